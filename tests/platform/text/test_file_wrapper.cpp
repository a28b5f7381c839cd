// The flattened form of an RTFD folder, checked against the bytes the platform
// is known to write and against an independent writer and reader in Python.

#include "TestSupport.h"

#include "platform/text/FileWrapper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace text;

namespace {

// The layout as the Python peer knows it, kept apart from our C++ on purpose.
const char kPeer[] = R"PY(
import struct, sys, json, base64

def blob(b): return struct.pack('<II', 1, len(b)) + b

def dictionary(entries):
    names = [n.encode('utf-8') for n, _ in entries]
    values = [v for _, v in entries]
    out = struct.pack('<I', len(entries))
    for n in names: out += struct.pack('<I', len(n)) + n
    for v in values: out += struct.pack('<I', len(v))
    for v in values: out += v
    return out

def listing(children):
    out = struct.pack('<I', len(children))
    for n, _, _ in children: out += struct.pack('<I', len(n.encode())) + n.encode()
    for _ in children: out += struct.pack('<I', 16)
    for _, mtime, kind in children: out += struct.pack('<IIII', mtime, 0o644 if kind == 0 else 0o755, kind, 0)
    return blob(out)

def write(path):
    rtf = b'{\\rtf1\\ansi {{\\NeXTGraphic Pasted Graphic.png \\width160 \\height120\n}\xac} text}'
    png = bytes(range(256)) * 3
    inner = dictionary([('deep.txt', blob(b'deep')), ('.', listing([('deep.txt', 1600000000, 0)]))])
    entries = [('Pasted Graphic.png', blob(png)), ('TXT.rtf', blob(rtf)),
               ('folder', struct.pack('<I', 3) + inner),
               ('.', listing([('Pasted Graphic.png', 1700000000, 0), ('TXT.rtf', 1700000001, 0), ('folder', 0, 1)]))]
    open(path, 'wb').write(b'rtfd' + struct.pack('<II', 0, 3) + dictionary(entries))

def read(data, at, end, depth=0):
    (n,) = struct.unpack_from('<I', data, at); at += 4
    names = []
    for _ in range(n):
        (l,) = struct.unpack_from('<I', data, at); at += 4
        names.append(data[at:at + l].decode('utf-8')); at += l
    sizes = list(struct.unpack_from('<%dI' % n, data, at)); at += 4 * n
    out = {}
    for name, size in zip(names, sizes):
        (kind,) = struct.unpack_from('<I', data, at)
        if kind == 1:
            (l,) = struct.unpack_from('<I', data, at + 4)
            assert 8 + l == size
            out[name] = base64.b64encode(data[at + 8:at + 8 + l]).decode()
        else:
            assert kind == 3
            out[name] = read(data, at + 4, at + size, depth + 1)
        at += size
    assert at == end
    return out

if sys.argv[1] == 'write':
    write(sys.argv[2])
else:
    data = open(sys.argv[2], 'rb').read()
    assert data[:4] == b'rtfd' and struct.unpack_from('<II', data, 4) == (0, 3)
    print(json.dumps(read(data, 12, len(data)), sort_keys=True))
)PY";

// Writes the four bytes least significant first by shifting, so the result is the same whatever
// the byte order of the host. For example le(300) gives 2C 01 00 00.
QByteArray le(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// A file's value is the kind word 1, a length word and then the bytes, so it takes 8 bytes more
// than its content: blob("Test1") is 13 bytes long.
QByteArray blob(const QByteArray &b)
{
    return le(1) + le(quint32(b.size())) + b;
}

// Needs three passes because the layout is not interleaved: the count, then all names with their
// lengths, then all value sizes, then all values. A size covers the whole value, its kind word
// included. Names and values are taken as given, which lets the malformed rows build duplicates
// and bad names with it.
QByteArray dictionary(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray out = le(quint32(entries.size()));
    for (const auto &e : entries)
        out += le(quint32(e.first.size())) + e.first;
    for (const auto &e : entries)
        out += le(quint32(e.second.size()));
    for (const auto &e : entries)
        out += e.second;
    return out;
}

// Puts the 12-byte header before the dictionary: the magic, a zero word and the kind word 3 that
// marks a folder. The peer's reader starts its dictionary at offset 12 for the same reason.
QByteArray flattened(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    return QByteArray("rtfd") + le(0) + le(3) + dictionary(entries);
}

// Builds one folder holding each case the tests below rely on: binary content, a name outside
// ASCII, an empty file, a nested folder, an empty folder and a link.
FileWrapper sampleFolder()
{
    FileWrapper root = FileWrapper::directory();
    QByteArray binary(300, '\0');
    // Since 7 and 256 share no factor, the first 256 bytes take every value once, zero included;
    // index 37 gives 259, stored as 3. Code that stops at a NUL or changes high bytes would show
    // up here.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    root.setChild(QStringLiteral("TXT.rtf"), FileWrapper::regularFile("{\\rtf1 x}"));
    root.setChild(QStringLiteral("Pasted Graphic.png"), FileWrapper::regularFile(binary));
    root.setChild(QStringLiteral("Caf\u00e9 \u65e5\u672c.txt"), FileWrapper::regularFile("unicode name"));
    root.setChild(QStringLiteral("empty"), FileWrapper::regularFile({}));
    FileWrapper inner = FileWrapper::directory();
    inner.setChild(QStringLiteral("a.txt"), FileWrapper::regularFile("a"));
    inner.setChild(QStringLiteral("empty folder"), FileWrapper::directory());
    root.setChild(QStringLiteral("Folder"), inner);
    // The destination is relative to the folder, so it still leads to the nested file once the
    // tree is written to disk somewhere.
    root.setChild(QStringLiteral("link"), FileWrapper::symbolicLink(QStringLiteral("Folder/a.txt")));
    return root;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, except that malformed_data() only fills the
// table whose rows malformed() is then run with.
class TestFileWrapper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The one byte-exact sample of the platform's output that is public.
    void emptyFolderNamedTest1()
    {
        // Two entries with names of 19 and 23 bytes, and both values 13 bytes: kind word, length
        // word and the five letters of the name. The preferred name is stored once under each key.
        const QByteArray expected = QByteArray("rtfd") + le(0) + le(3) + le(2) + le(19) + "__@PreferredName@__" + le(23)
                                    + "__@UTF8PreferredName@__" + le(13) + le(13) + le(1) + le(5) + "Test1" + le(1) + le(5)
                                    + "Test1";
        // Checks the helpers against literal bytes first. Otherwise a mistake in le() could be
        // matched by the same mistake in the writer and go unseen.
        QCOMPARE(expected.toHex(' ').toUpper(),
                 QByteArray("72 74 66 64 00 00 00 00 03 00 00 00 02 00 00 00 13 00 00 00 5F 5F 40 50 72 65 66 65 72 72 65 64 "
                            "4E 61 6D 65 40 5F 5F 17 00 00 00 5F 5F 40 55 54 46 38 50 72 65 66 65 72 72 65 64 4E 61 6D 65 40 "
                            "5F 5F 0D 00 00 00 0D 00 00 00 01 00 00 00 05 00 00 00 54 65 73 74 31 01 00 00 00 05 00 00 00 54 "
                            "65 73 74 31"));
        FileWrapper folder = FileWrapper::directory();
        folder.setPreferredFilename(QStringLiteral("Test1"));
        QCOMPARE(folder.serializedRepresentation(), expected);
        const auto read = FileWrapper::fromSerializedRepresentation(expected);
        QVERIFY(read);
        QVERIFY(read->isDirectory());
        // The two entries that carry the preferred name must not turn up as files of the folder.
        QCOMPARE(read->childCount(), 0);
        QCOMPARE(read->preferredFilename(), QStringLiteral("Test1"));
    }

    void roundTrip()
    {
        FileWrapper root = sampleFolder();
        // Works on a local wrapper and sets it again under the same name, so that root carries the
        // chosen time and there is a known value to look for after reading.
        FileWrapper txt = *root.child(QStringLiteral("TXT.rtf"));
        txt.setModificationTime(1700000123);
        root.setChild(QStringLiteral("TXT.rtf"), txt);
        const auto back = FileWrapper::fromSerializedRepresentation(root.serializedRepresentation());
        QVERIFY(back);
        QCOMPARE(*back, root);
        // Names and the modification time are compared on their own as well, so a failure tells
        // which part was lost.
        QCOMPARE(back->childNames(), root.childNames());
        QCOMPARE(back->child(QStringLiteral("TXT.rtf"))->modificationTime(), quint32(1700000123));
        QVERIFY(back->child(QStringLiteral("link"))->isSymbolicLink());
        QCOMPARE(back->child(QStringLiteral("link"))->symbolicLinkDestination(), QStringLiteral("Folder/a.txt"));
        QVERIFY(back->child(QStringLiteral("Folder"))->child(QStringLiteral("empty folder"))->isDirectory());
        // Writing what was read must give the same bytes, which also covers the order of the
        // entries and the listing.
        QCOMPARE(back->serializedRepresentation(), root.serializedRepresentation());
    }

    void pythonPeerWritesWeRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("peer.rtfd-data"));
        QByteArray err;
        // A result of 0 means that the script ran to its end; a Python exception or failed assert
        // makes the exit code nonzero.
        QCOMPARE(testsupport::runPython(QString::fromLatin1(kPeer), {QStringLiteral("write"), path}, nullptr, &err), 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto folder = FileWrapper::fromSerializedRepresentation(f.readAll());
        QVERIFY(folder);
        // The peer also writes a "." entry at both levels. It is the listing of the folder, so it
        // must not appear among the children.
        QCOMPARE(folder->childNames(), (QStringList{QStringLiteral("Pasted Graphic.png"), QStringLiteral("TXT.rtf"),
                                                    QStringLiteral("folder")}));
        // Rebuilds the peer's bytes(range(256)) * 3, that is 768 bytes.
        QByteArray png;
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 256; ++i)
                png.append(char(i));
        QCOMPARE(folder->child(QStringLiteral("Pasted Graphic.png"))->regularFileContents(), png);
        // This time is only in the "." listing, not in the file's own value, so it shows that the
        // listing was read and matched by name.
        QCOMPARE(folder->child(QStringLiteral("TXT.rtf"))->modificationTime(), quint32(1700000001));
        QCOMPARE(folder->child(QStringLiteral("folder"))->child(QStringLiteral("deep.txt"))->regularFileContents(),
                 QByteArray("deep"));
    }

    void weWritePythonPeerReads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ours.rtfd-data"));
        FileWrapper root = sampleFolder();
        // The peer's read() knows the value kinds 1 and 3 and asserts on others, so the link is
        // taken out before writing.
        root.removeChild(QStringLiteral("link"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(root.serializedRepresentation());
        // Closing flushes the buffered bytes; the Python process opens the file by its path and
        // has to find all of them there.
        f.close();
        QByteArray out, err;
        QCOMPARE(testsupport::runPython(QString::fromLatin1(kPeer), {QStringLiteral("read"), path}, &out, &err), 0);
        const QString json = QString::fromUtf8(out);
        QVERIFY2(json.contains(QStringLiteral("\"TXT.rtf\": \"%1\"").arg(QString::fromLatin1(QByteArray("{\\rtf1 x}").toBase64()))),
                 qPrintable(json));
        // json.dumps escapes characters outside ASCII, so the name is looked for with literal
        // backslashes and not as the characters themselves.
        QVERIFY2(json.contains(QStringLiteral("\"Caf\\u00e9 \\u65e5\\u672c.txt\"")), qPrintable(json));
        // An empty folder is expected as a dictionary with no entries at all, not even a "."
        // listing.
        QVERIFY2(json.contains(QStringLiteral("\"empty folder\": {}")), qPrintable(json));
        QVERIFY2(json.contains(QStringLiteral("\"a.txt\": \"YQ==\"")), qPrintable(json));
        QVERIFY2(json.contains(QStringLiteral("\".\": ")), qPrintable(json));
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("data");
        // A correct listing with one 16-byte record for "a": time 0, mode 0644, kind 0 and a last
        // zero word. It is the base for the leftovers row below.
        const QByteArray listing1 = blob(le(1) + le(1) + "a" + le(16) + le(0) + le(0644) + le(0) + le(0));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other magic") << QByteArray("RTFD") + le(0) + le(3) + le(0);
        QTest::newRow("other version") << QByteArray("rtfd") + le(1) + le(3) + le(0);
        // The value itself is well formed, but the outermost one has to be a folder.
        QTest::newRow("single file at the top") << QByteArray("rtfd") + le(0) + le(1) + le(1) + "x";
        QTest::newRow("unknown value kind") << flattened({{"a", le(2) + le(0)}});
        QTest::newRow("size larger than the data") << QByteArray("rtfd") + le(0) + le(3) + le(1) + le(1) + "a" + le(100) + blob("x");
        // The entry's size comes out as 4 + 4 + 3 = 11, while the length word of 5 calls for 13.
        QTest::newRow("size and length disagree") << flattened({{"a", le(1) + le(5) + "abc"}});
        QTest::newRow("trailing bytes") << flattened({{"a", blob("x")}}) + "junk";
        // A huge count with no bytes after it: the reader has to refuse it rather than make room
        // for that many entries.
        QTest::newRow("count beyond the data") << QByteArray("rtfd") + le(0) + le(3) + le(0x7fffffff);
        QTest::newRow("duplicate names") << flattened({{"a", blob("x")}, {"a", blob("y")}});
        // Names become file names when a wrapper is written to a folder, so names that lead
        // elsewhere, or are empty, are refused on reading.
        QTest::newRow("parent name") << flattened({{"..", blob("x")}});
        QTest::newRow("slash in a name") << flattened({{"../etc/passwd", blob("x")}});
        QTest::newRow("empty name") << flattened({{"", blob("x")}});
        // The byte E9 opens a three-byte UTF-8 sequence, but the name ends right after it.
        QTest::newRow("invalid UTF-8 name") << flattened({{"caf\xe9", blob("x")}});
        // Three bytes are too few even for the listing's count word.
        QTest::newRow("listing that does not parse") << flattened({{"a", blob("x")}, {".", blob("xyz")}});
        QTest::newRow("listing with a wrong record size") << flattened({{"a", blob("x")}, {".", blob(le(1) + le(1) + "a" + le(12) + le(0) + le(0) + le(0) + le(0))}});
        // mid(8) strips the kind and length words, and blob() puts new ones around the longer
        // content. The outer sizes therefore agree, and only the listing's own reader can notice
        // the extra byte.
        QTest::newRow("listing with leftovers") << flattened({{"a", blob("x")}, {".", blob(listing1.mid(8) + "z")}});
        // Wraps an empty dictionary in 20 folders from the inside out. The size is nested.size() +
        // 4 because it includes the kind word, so each layer adds 17 bytes: 4, 21, 38 and so on.
        // All sizes are right, which leaves the depth as the reason to refuse.
        QByteArray nested = le(0);
        for (int i = 0; i < 20; ++i)
            nested = le(1) + le(1) + "d" + le(quint32(nested.size() + 4)) + le(3) + nested;
        QTest::newRow("nested too deep") << QByteArray("rtfd") + le(0) + le(3) + nested;
    }

    void malformed()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!FileWrapper::fromSerializedRepresentation(data));
    }

    // Every cut-short copy of valid data is refused, never read as something else.
    void truncations()
    {
        const QByteArray data = sampleFolder().serializedRepresentation();
        // Stops one byte short of the full length, since the whole data is valid; n is the message
        // that tells which cut was accepted.
        for (qsizetype n = 0; n < data.size(); ++n)
            QVERIFY2(!FileWrapper::fromSerializedRepresentation(data.left(n)), qPrintable(QString::number(n)));
    }

    void folderOnDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Doc.rtfd"));
        const FileWrapper root = sampleFolder();
        QString error;
        QVERIFY2(root.writeToFolder(path, &error), qPrintable(error));
        // symLinkTarget() gives an absolute path even for a relative link, hence the folder's path
        // in front.
        QCOMPARE(QFileInfo(path + QStringLiteral("/link")).symLinkTarget(), path + QStringLiteral("/Folder/a.txt"));
        const auto back = FileWrapper::readFromFolder(path);
        QVERIFY(back);
        QCOMPARE(*back, root);
        // The name comes from the folder on disk. root was given no preferred name in this test,
        // so the comparison above relies on equality leaving that name out.
        QCOMPARE(back->preferredFilename(), QStringLiteral("Doc.rtfd"));

        // Writing again replaces the folder as a whole: files no longer there are gone.
        FileWrapper smaller = FileWrapper::directory();
        smaller.setChild(QStringLiteral("TXT.rtf"), FileWrapper::regularFile("new"));
        QVERIFY(smaller.writeToFolder(path, &error));
        // QDir::System makes Qt list broken links too. A leftover "link" would be one, as its
        // target is gone, and without this flag it would be missed.
        QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{QStringLiteral("TXT.rtf")});
        // Looks beside the folder, hidden names included, for anything a replacing write might
        // have left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Doc.rtfd")});
    }

    // A write that fails leaves the old folder as it was.
    void failedWriteKeepsTheOldFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Doc.rtfd"));
        FileWrapper good = FileWrapper::directory();
        good.setChild(QStringLiteral("TXT.rtf"), FileWrapper::regularFile("old"));
        QVERIFY(good.writeToFolder(path));
        FileWrapper bad = FileWrapper::directory();
        bad.setChild(QStringLiteral("TXT.rtf"), FileWrapper::regularFile("new"));
        // The slash in this name is what makes the write fail. The other child is valid and has
        // new content, so a write made in place could already have changed the old file.
        bad.setChild(QStringLiteral("sub/escape"), FileWrapper::regularFile("x"));
        QString error;
        QVERIFY(!bad.writeToFolder(path, &error));
        QVERIFY(!error.isEmpty());
        QFile f(path + QStringLiteral("/TXT.rtf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        // The failed write must also clear away whatever it had put next to the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Doc.rtfd")});
    }

    void folderTooDeepIsRefused()
    {
        QTemporaryDir dir;
        QString p = dir.filePath(QStringLiteral("Deep.rtfd"));
        // Makes a chain of kMaximumDepth + 2 folders inside the top one, and takes the limit from
        // the class so that the test follows when it changes.
        QDir().mkpath(p + QString(QStringLiteral("/d")).repeated(FileWrapper::kMaximumDepth + 2));
        QVERIFY(!FileWrapper::readFromFolder(p));
        QVERIFY(!FileWrapper::readFromFolder(dir.filePath(QStringLiteral("missing.rtfd"))));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included here,
// after the class.
NORVANE_TEST_MAIN(TestFileWrapper)
#include "test_file_wrapper.moc"

/*
 * Feeds tables of text to the helpers for web addresses, file paths, file names, points and Pascal
 * strings, and compares the results exactly. The text helpers are checked through their return
 * values alone, while the folder and file size tests work on the real file system, mostly in
 * temporary folders. For Mac OS Roman the expected text comes from a Python process, so the
 * conversion table is checked against a second source. Several rows turn on the difference between
 * a null string and an empty one.
 */
#include "TestSupport.h"

#include "QKFileManagerCategories.h"
#include "QKFilePathStringCategories.h"
#include "QKInternetStringCategories.h"
#include "QKPascalStringCategories.h"
#include "QKPropertyListStringCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace QKFilePathStringCategories;
using namespace QKInternetStringCategories;

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}
}  // namespace

class TestPathCategories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleaningURLs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("defaultScheme");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << q("") << QString() << q("");
        QTest::newRow("single word") << q("example") << QString() << q("http://www.example.com/");
        QTest::newRow("host with a dot") << q("news.example.org") << QString() << q("http://news.example.org/");
        QTest::newRow("complete") << q("https://a.b/c?d") << QString() << q("https://a.b/c?d");
        QTest::newRow("file address keeps its empty host") << q("file:///tmp/x") << QString() << q("file:///tmp/x");
        QTest::newRow("default scheme") << q("example") << q("https://") << q("https://www.example.com/");
        QTest::newRow("word with path") << q("example/page") << QString() << q("http://www.example.com/page");
        QTest::newRow("scheme with single word host") << q("ftp://files") << QString() << q("ftp://www.files.com/");
        QTest::newRow("empty default scheme") << q("a.b") << q("") << q("http://a.b/");
    }
    void cleaningURLs()
    {
        QFETCH(QString, text);
        QFETCH(QString, defaultScheme);
        QFETCH(QString, expected);
        QCOMPARE(stringByCleaningURLWithDefaultScheme(text, defaultScheme), expected);
        // The shorter call must act like a null default scheme. The row with an empty, non-null
        // scheme skips this check.
        if (defaultScheme.isNull())
            QCOMPARE(stringByCleaningURL(text), expected);
    }

    void percentEscapes_data()
    {
        // One bad escape makes the whole result null instead of leaving the text partly decoded.
        // That covers wrong digits, an escape cut short and bytes that do not form UTF-8: "%E2%82"
        // has valid hex but only two of the three bytes of the euro sign.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // null: nothing
        QTest::newRow("space") << q("a%20b") << q("a b");
        QTest::newRow("euro sign") << q("%E2%82%AC") << q("\xE2\x82\xAC");
        QTest::newRow("lower-case hex") << q("%e2%82%ac") << q("\xE2\x82\xAC");
        QTest::newRow("plain") << q("plain") << q("plain");
        QTest::newRow("empty") << q("") << q("");
        QTest::newRow("not hex") << q("%zz") << QString();
        QTest::newRow("cut short") << q("100%") << QString();
        QTest::newRow("one digit") << q("%2") << QString();
        QTest::newRow("not UTF-8") << q("%FF") << QString();
        QTest::newRow("half a sequence") << q("%E2%82") << QString();
    }
    void percentEscapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString result = stringByReplacingPercentEscapes(text);
        QCOMPARE(result, expected);
        // Qt treats a null and an empty string as equal, so the comparison above would accept
        // either one. This line separates failure from an empty text decoded correctly.
        QCOMPARE(result.isNull(), expected.isNull());
    }

    // Every file URL the application reads, from the defaults, a datafile or
    // the desktop, becomes a local path in this one way.
    void fileURLsToLocalPaths_data()
    {
        // An accepted URL becomes an absolute path without a trailing slash, except for the root.
        // Only an absent or empty host or localhost, in any case, counts as local; another host,
        // another scheme or a relative path gives an empty result.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");  // "~" for the home folder; empty: no local path
        QTest::newRow("as the Datafiles folder is stored") << q("file://localhost/a/b%20c/") << q("/a/b c");
        QTest::newRow("localhost in capitals") << q("FILE://LocalHost/a") << q("/a");
        QTest::newRow("empty host") << q("file:///a/b/") << q("/a/b");
        QTest::newRow("no host part") << q("file:/a/b") << q("/a/b");
        QTest::newRow("the root") << q("file:///") << q("/");
        QTest::newRow("localhost alone") << q("file://localhost") << q("/");
        QTest::newRow("escaped accent") << q("file:///tmp/Donn%C3%A9es") << q("/tmp/Donn\u00e9es");
        // The escaped ? and # belong to the folder name, so the query and fragment must be split
        // off before decoding. Decoding first would cut this path off after "My ".
        QTest::newRow("escaped question mark and hash") << q("file://localhost/My%20%3FFolder%20%231/")
                                                        << q("/My ?Folder #1");
        // Escapes are decoded once only: "%2520" becomes "%20" and not a space, because the file
        // name itself contains "%20".
        QTest::newRow("an escaped escape stays one") << q("file:///a/My%2520File.nv3") << q("/a/My%20File.nv3");
        // Unlike stringByReplacingPercentEscapes, which gives null for "100%", a stray percent
        // sign is kept here. Bytes that are not UTF-8 are still refused, as is an escaped NUL.
        QTest::newRow("a percent sign that starts no escape") << q("file:///a/100%") << q("/a/100%");
        QTest::newRow("query and fragment are no part of the path") << q("file:///a/page.html?x=1#part")
                                                                   << q("/a/page.html");
        QTest::newRow("plain path") << q("/a/b/") << q("/a/b");
        QTest::newRow("home folder path") << q("~/Datafiles/") << q("~/Datafiles");
        QTest::newRow("another machine") << q("file://server/a/") << q("");
        QTest::newRow("another scheme") << q("https://example.org/a") << q("");
        QTest::newRow("relative path") << q("a/b") << q("");
        QTest::newRow("another user's home folder") << q("~ann/a") << q("");
        QTest::newRow("no path after the scheme") << q("file:a") << q("");
        QTest::newRow("escapes that are not UTF-8") << q("file:///a%FF") << q("");
        QTest::newRow("an escaped NUL") << q("file:///a%00b") << q("");
        QTest::newRow("nothing") << q("") << q("");
    }
    void fileURLsToLocalPaths()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        // The home folder differs between machines, so the table writes "~" and the real path is
        // put in when the row runs.
        if (path.startsWith(QLatin1Char('~')))
            path = QDir::homePath() + path.mid(1);
        QCOMPARE(pathForFileURL(url), path);
    }

    void cleaningFileNames_data()
    {
        // Slashes and colons become hyphens, and outer spaces are removed. The check for "." and
        // ".." comes after the trimming, so " . " also falls back to the default. In "../x" the
        // slash is replaced, which leaves the harmless single name "..-x".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash and colon, spaces around") << q("  a/b:c  ") << q("a-b-c");
        QTest::newRow("spaces only") << q("   ") << q("Untitled");
        QTest::newRow("empty") << q("") << q("Untitled");
        QTest::newRow("parent folder") << q("..") << q("Untitled");
        QTest::newRow("this folder") << q(" . ") << q("Untitled");
        // The length of 3 is given because a plain C string would end at the NUL and the b would
        // never reach the helper.
        QTest::newRow("NUL dropped") << QString::fromLatin1("a\0b", 3) << q("ab");
        QTest::newRow("dots inside stay") << q("v1.2..txt") << q("v1.2..txt");
        QTest::newRow("leading dots with a name") << q("../x") << q("..-x");
    }
    void cleaningFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(stringByCleaningFilenameWithDefault(name, q("Untitled")), expected);
        // Whatever the name, the file lands inside the folder.
        const QString path = stringByAppendingPathComponentCleanWithDefault(q("/tmp/out"), name, q("Untitled"));
        QCOMPARE(path, q("/tmp/out/") + expected);
        // Cleaning the joined path would resolve a remaining "..", so the parent is still /tmp/out
        // only if the name has not climbed out of the folder.
        QCOMPARE(QFileInfo(QDir::cleanPath(path)).path(), q("/tmp/out"));
    }

    void pathParts_data()
    {
        // Only the last dot starts an extension, and the backup mark goes in front of it:
        // "b.tar.gz" becomes "b.tar~.gz". A dot that begins the name or stands in a folder name
        // does not count, so ".profile" becomes ".profile~".
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("backup");
        QTest::newRow("datafile") << q("/a/b.nv3") << q("b") << q("/a/b~.nv3");
        QTest::newRow("two extensions") << q("/a/b.tar.gz") << q("b.tar") << q("/a/b.tar~.gz");
        QTest::newRow("no extension") << q("/a/b") << q("b") << q("/a/b~");
        QTest::newRow("dot in a folder name") << q("/a.d/b") << q("b") << q("/a.d/b~");
        QTest::newRow("hidden file") << q("/a/.profile") << q(".profile") << q("/a/.profile~");
        QTest::newRow("trailing slash") << q("/a/b.nv3/") << q("b") << q("/a/b~.nv3");
        QTest::newRow("relative") << q("b.nvm") << q("b") << q("b~.nvm");
    }
    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, backup);
        QCOMPARE(lastPathComponentWithoutExtension(path), name);
        QCOMPARE(backupFilePath(path), backup);
    }

    void trailingSlashes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("without");
        QTest::newRow("one") << q("/a/b/") << q("/a/b");
        QTest::newRow("several") << q("/a/b///") << q("/a/b");
        QTest::newRow("none") << q("/a/b") << q("/a/b");
        QTest::newRow("the root stays") << q("/") << q("/");
        // Removing each slash would leave an empty string, which no longer means the root, so one
        // has to stay.
        QTest::newRow("slashes alone are the root") << q("///") << q("/");
        QTest::newRow("relative") << q("a/") << q("a");
        QTest::newRow("inner slashes stay") << q("a//b") << q("a//b");
        QTest::newRow("empty") << QString() << QString();
    }
    void trailingSlashes()
    {
        QFETCH(QString, path);
        QFETCH(QString, without);
        QCOMPARE(withoutTrailingSlash(path), without);
    }

    void standardizing_data()
    {
        // The tilde is expanded only at the start of the path. Dot parts and doubled slashes are
        // resolved in the text, and ".." at the root stays at the root.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("underHome");  // expected, relative to the home folder when it starts with "~"
        QTest::newRow("tilde") << q("~") << q("~");
        QTest::newRow("tilde folder") << q("~/a/./b/../c") << q("~/a/c");
        QTest::newRow("doubled slashes") << q("/a//b/") << q("/a/b");
        QTest::newRow("parent at the root") << q("/../a") << q("/a");
        QTest::newRow("tilde inside stays") << q("/a/~b") << q("/a/~b");
    }
    void standardizing()
    {
        QFETCH(QString, path);
        QFETCH(QString, underHome);
        QString expected = underHome;
        if (expected.startsWith(QLatin1Char('~')))
            expected = QDir::homePath() + expected.mid(1);
        QCOMPARE(stringByStandardizingPath(path), expected);
    }

    void validatedPathsCreateFolders()
    {
        QTemporaryDir dir;
        const QString base = dir.path();
        // The dot parts are resolved in the returned path, so the result leads straight from "one"
        // to "three".
        const QString wanted = base + q("/one/./two/../three/four");
        const QString result = validatedDirectoryPath(wanted);
        QCOMPARE(result, base + q("/one/three/four"));
        QVERIFY(QFileInfo(result).isDir());
        // The folder "two" may or may not be made on the way, since the path passes through it.
        // Either outcome is accepted as long as whatever exists there is a folder.
        QVERIFY(!QFileInfo::exists(base + q("/one/two")) || QFileInfo(base + q("/one/two")).isDir());

        // For a file, only the folders above it are made. The file itself must not appear, since
        // the caller may take its existence to mean there is data to read.
        const QString file = validatedFilePath(base + q("/five/six/data.nv3"));
        QCOMPARE(file, base + q("/five/six/data.nv3"));
        QVERIFY(QFileInfo(base + q("/five/six")).isDir());
        QVERIFY(!QFileInfo::exists(file));

        // The tilde leads to QDir::homePath(), so this folder is made there and not under the
        // temporary folder.
        const QString home = validatedDirectoryPath(q("~/Documents/Datafiles"));
        QCOMPARE(home, QDir::homePath() + q("/Documents/Datafiles"));
        QVERIFY(QFileInfo(home).isDir());
    }

    void validatedPathGoesOnPastAFolderItCannotMake()
    {
        QTemporaryDir dir;
        // An ordinary file stands where a folder is needed, so "file/below" cannot be created. The
        // path still comes back unchanged, which means a caller has to check the folder itself to
        // learn of the failure.
        QFile blocker(dir.filePath(q("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString wanted = dir.filePath(q("file/below"));
        QCOMPARE(validatedDirectoryPath(wanted), wanted);
        QVERIFY(!QFileInfo(wanted).isDir());
    }

    void fileSizes()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(q("three")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        // Closing writes out the buffered bytes; until then the size on disk could still be 0.
        file.close();
        QCOMPARE(QKFileManagerCategories::fileSizeAtPath(file.fileName()), qint64(3));
        // A missing file and an empty path both give 0, so the result alone cannot tell them from
        // an empty file.
        QCOMPARE(QKFileManagerCategories::fileSizeAtPath(dir.filePath(q("missing"))), qint64(0));
        QCOMPARE(QKFileManagerCategories::fileSizeAtPath(QString()), qint64(0));
    }

    void points_data()
    {
        // The parts are separated by a comma and a space. "1,2" lacks the space, so only x is read
        // and y stays 0, as it does when there is a single part. Numbers pass through single
        // precision, so "0.1" gives the float nearest to 0.1, widened to double.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPointF>("point");
        QTest::newRow("both parts") << q("1.5, -2.25") << QPointF(1.5, -2.25);
        QTest::newRow("written form") << q("10.000000, 20.000000") << QPointF(10, 20);
        QTest::newRow("one part") << q("3") << QPointF(3, 0);
        QTest::newRow("empty") << q("") << QPointF(0, 0);
        QTest::newRow("comma without space") << q("1,2") << QPointF(1, 0);
        QTest::newRow("single precision") << q("0.1, 0") << QPointF(double(0.1f), 0);
    }
    void points()
    {
        QFETCH(QString, text);
        QFETCH(QPointF, point);
        const QPointF read = QKPropertyListStringCategories::pointValue(text);
        QCOMPARE(read.x(), point.x());
        QCOMPARE(read.y(), point.y());
        QCOMPARE(QKPropertyListStringCategories::stringWithPoint(QPointF(10, 20)), q("10.000000, 20.000000"));
        // Writing keeps six decimals, which is enough for these points: the float 0.1 is written
        // as "0.100000" and reads back as the same float.
        QCOMPARE(QKPropertyListStringCategories::pointValue(QKPropertyListStringCategories::stringWithPoint(point)), point);
    }

    void pascalStringsMatchMacRoman()
    {
        // Every high byte decoded as another implementation decodes it.
        QByteArray pascal(1, char(128));
        // The counter is an int because a char cannot hold 0x100, the value that ends the loop.
        for (int b = 0x80; b <= 0xFF; ++b)
            pascal.append(char(b));
        const QString ours = QKPascalStringCategories::stringWithPascalString(pascal);
        QByteArray out;
        const char *script = "import sys\nsys.stdout.buffer.write(bytes(range(0x80, 0x100)).decode('mac_roman').encode('utf-8'))";
        QCOMPARE(testsupport::runPython(QString::fromUtf8(script), {}, &out), 0);
        QCOMPARE(ours, QString::fromUtf8(out));

        QByteArray back;
        // Converting back must give the same 129 bytes, so no two high bytes may decode to the
        // same character.
        QVERIFY(QKPascalStringCategories::getPascalStringMaxLength(ours, back, 255));
        QCOMPARE(back, pascal);
    }

    void pascalStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split after the length byte because C, a and f are hex digits and would
        // be read as part of the escape. The length is 5: the accented letter takes two bytes in
        // UTF-8 but one, 0x8E, in Mac OS Roman.
        QTest::newRow("accent") << q("Caf\xC3\xA9!") << 255 << true << QByteArray("\x05" "Caf\x8E!");
        QTest::newRow("cut") << q("abcdef") << 3 << true << QByteArray("\x03" "abc");
        QTest::newRow("0 means 255") << q("ab") << 0 << true << QByteArray("\x02" "ab");
        // One length byte can count no further than 255, so larger limits are brought down to that
        // and 300 characters are cut to 255. Cutting still counts as converted.
        QTest::newRow("300 means 255") << QString(300, QLatin1Char('x')) << 300 << true
                                       << (QByteArray(1, char(255)) + QByteArray(255, 'x'));
        QTest::newRow("no Mac OS Roman form") << q("\xE6\x97\xA5") << 255 << false << QByteArray();
        QTest::newRow("empty") << q("") << 10 << true << QByteArray(1, '\0');
    }
    void pascalStrings()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(bool, converted);
        QFETCH(QByteArray, bytes);
        // Old contents show that the buffer is replaced and not appended to, and that a failed
        // conversion leaves it empty.
        QByteArray buffer("left over");
        QCOMPARE(QKPascalStringCategories::getPascalStringMaxLength(text, buffer, maxLength), converted);
        QCOMPARE(buffer, bytes);
    }

    void pascalStringLengthBeyondTheBytes()
    {
        // The length byte claims nine characters but three follow, so reading must stop at the end
        // of the data. The last case is the reverse: a length of 2 leaves the c out.
        QCOMPARE(QKPascalStringCategories::stringWithPascalString(QByteArray("\x09" "abc")), q("abc"));
        QCOMPARE(QKPascalStringCategories::stringWithPascalString(QByteArray()), q(""));
        QCOMPARE(QKPascalStringCategories::stringWithPascalString(QByteArray("\x02" "abc")), q("ab"));
    }
};

NORVANE_TEST_MAIN(TestPathCategories)
#include "test_categories_paths.moc"

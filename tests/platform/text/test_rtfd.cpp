// RTFD as records store it: attachments beside TXT.rtf by name, and the rule that
// data this reader cannot read is kept as it came until the user edits the text.

#include "TestSupport.h"
#include "TextTestHelpers.h"

#include "platform/text/Rtf.h"
#include "platform/text/Rtfd.h"

#include <QTextDocument>

using namespace text;

namespace {

QTextCharFormat helvetica()
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Helvetica")});
    f.setFontPointSize(12);
    return f;
}

// Every call makes a new attachment, even for the same name and contents. To place one attachment
// twice, a test has to insert the same pointer again.
AttachmentPtr file(const QString &name, const QByteArray &contents)
{
    return std::make_shared<TextAttachment>(FileWrapper::regularFile(contents), name);
}

// Builds the flattened form of a folder whose only child is TXT.rtf. The bytes are not checked, so
// tests can pass text that is not RTF and get a valid folder with an unreadable inside.
QByteArray folderWithText(const QByteArray &rtf)
{
    FileWrapper f = FileWrapper::directory();
    f.setChild(QStringLiteral("TXT.rtf"), FileWrapper::regularFile(rtf));
    return f.serializedRepresentation();
}

}  // namespace

class TestRtfd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void attachmentFiles()
    {
        AttributedString s(QStringLiteral("a"), helvetica());
        // Inserted twice through one pointer, so it must be written as a single file, while the
        // second "image.png" is another attachment and needs a name of its own.
        const AttachmentPtr once = file(QStringLiteral("image.png"), "one");
        s.insertAttachment(once, s.length());
        s.insertAttachment(file(QStringLiteral("image.png"), "two"), s.length());
        s.insertAttachment(once, s.length());
        // This name belongs to the text itself, so the attachment has to give way and is stored as
        // "Attachment". In the next one the slash cannot be part of a file name and becomes a
        // colon.
        s.insertAttachment(file(QStringLiteral("TXT.rtf"), "clash"), s.length());
        s.insertAttachment(file(QStringLiteral("a/b.txt"), "slash"), s.length());
        auto missing = std::make_shared<TextAttachment>(FileWrapper::regularFile({}), QStringLiteral("gone.tiff"));
        // A missing attachment gets no file in the folder. Its name survives only in the RTF, from
        // which it is read back as missing.
        missing->setMissing(true);
        s.insertAttachment(missing, s.length());

        const FileWrapper folder = rtfdFileWrapper(s);
        // Six attachments give four files, one being shared and one missing, and TXT.rtf makes
        // five. The names come in code order: capitals before small letters, and "image 2.png"
        // before "image.png" because a space sorts before a dot.
        QCOMPARE(folder.childNames(), (QStringList{QStringLiteral("Attachment"), QStringLiteral("TXT.rtf"), QStringLiteral("a:b.txt"),
                                                   QStringLiteral("image 2.png"), QStringLiteral("image.png")}));
        QCOMPARE(folder.child(QStringLiteral("image.png"))->regularFileContents(), QByteArray("one"));
        QCOMPARE(folder.child(QStringLiteral("image 2.png"))->regularFileContents(), QByteArray("two"));
        QCOMPARE(folder.child(QStringLiteral("Attachment"))->regularFileContents(), QByteArray("clash"));

        const auto back = attributedStringFromRtfd(folder.serializedRepresentation());
        QVERIFY(back);
        QCOMPARE(back->string(), QStringLiteral("a\ufffc\ufffc\ufffc\ufffc\ufffc\ufffc"));
        const QStringList names = {QStringLiteral("image.png"), QStringLiteral("image 2.png"), QStringLiteral("image.png"),
                                   QStringLiteral("Attachment"), QStringLiteral("a:b.txt"), QStringLiteral("gone.tiff")};
        // Character 0 is the "a", so attachment i sits at i + 1. The names are those given when
        // writing, not the ones originally set.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(back->attachmentAtIndex(i + 1)->fileName(), names.at(i));
        QVERIFY(back->attachmentAtIndex(6)->isMissing());
        QVERIFY(!back->attachmentAtIndex(1)->isMissing());
    }

    // An attached folder travels as a folder.
    void folderAttachment()
    {
        FileWrapper inner = FileWrapper::directory();
        inner.setChild(QStringLiteral("x.txt"), FileWrapper::regularFile("x"));
        AttributedString s(QStringLiteral("see "), helvetica());
        s.insertAttachment(std::make_shared<TextAttachment>(inner, QStringLiteral("Project")), s.length());
        const auto back = attributedStringFromRtfd(writeRtfd(s));
        QVERIFY(back);
        // "see " takes indexes 0 to 3, which puts the attachment at 4.
        const AttachmentPtr a = back->attachmentAtIndex(4);
        QVERIFY(a && a->fileWrapper().isDirectory());
        QCOMPARE(a->fileWrapper().child(QStringLiteral("x.txt"))->regularFileContents(), QByteArray("x"));
    }

    void storedStates_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("state");
        QTest::newRow("empty") << QByteArray() << int(StoredRtfd::State::Empty);
        QTest::newRow("ours") << writeRtfd(AttributedString(QStringLiteral("hi"), helvetica())) << int(StoredRtfd::State::Readable);
        // The length is passed because the bytes contain NULs, which would otherwise cut the data
        // short after "rtfd": 4 + 4 + 4 + 2 = 14.
        QTest::newRow("garbage") << QByteArray("rtfd\0\0\0\0\3\0\0\0\xff\xff", 14) << int(StoredRtfd::State::Unreadable);
        QTest::newRow("plain RTF instead of RTFD") << QByteArray("{\\rtf1 hi}") << int(StoredRtfd::State::Unreadable);
        // The rows fail at different depths: the flattened format itself, a valid folder with no
        // text file, and a text file whose contents are not RTF. All of them must end in the same
        // state.
        QTest::newRow("folder without TXT.rtf") << FileWrapper::directory().serializedRepresentation()
                                                << int(StoredRtfd::State::Unreadable);
        QTest::newRow("TXT.rtf that is not RTF") << folderWithText("hello") << int(StoredRtfd::State::Unreadable);
        QTest::newRow("a later version") << QByteArray("rtfd\1\0\0\0\3\0\0\0\0\0\0\0", 16) << int(StoredRtfd::State::Unreadable);
    }

    void storedStates()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, state);
        const StoredRtfd stored = StoredRtfd::load(data);
        QCOMPARE(int(stored.state()), state);
        // The loaded bytes are kept in every state, the unreadable ones included. dataToStore()
        // relies on this to give them back.
        QCOMPARE(stored.data(), data);
        if (stored.state() == StoredRtfd::State::Readable)
            QCOMPARE(stored.text().string(), QStringLiteral("hi"));
        else
            QCOMPARE(stored.text().string(), QString());
    }

    // Loaded data goes back untouched while the text is unchanged, readable or not
    // (written afresh it would not be the same bytes); a change replaces it.
    void loadedDataIsKept_data()
    {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<bool>("readable");
        QTest::newRow("unreadable") << folderWithText("not rtf at all") << false;
        // The uneven spaces are ones that a fresh write would not reproduce, so equal bytes can
        // only mean that the loaded data itself was returned.
        QTest::newRow("readable, written elsewhere") << folderWithText("{\\rtf1\\ansi  spaced   out}") << true;
    }
    void loadedDataIsKept()
    {
        QFETCH(QByteArray, loaded);
        QFETCH(bool, readable);
        const QByteArray foreign = loaded;
        const StoredRtfd stored = StoredRtfd::load(foreign);
        QCOMPARE(stored.isReadable(), readable);
        // Differs from the loaded text on purpose: with the flag false the text passed in has no
        // effect, and with true it is all that gets written.
        const AttributedString shown(QStringLiteral("the record's plain text"), helvetica());
        QCOMPARE(stored.dataToStore(shown, false), foreign);
        const QByteArray edited = stored.dataToStore(shown, true);
        // Comes before the read back, so that returning the old bytes despite the change is
        // reported as just that.
        QCOMPARE_NE(edited, foreign);
        const auto back = attributedStringFromRtfd(edited);
        QVERIFY(back);
        QCOMPARE(back->string(), shown.string());
    }

    // Loading straight into a view: readable data replaces the view's text, unreadable data leaves it.
    void loadIntoAView()
    {
        QTextDocument view;
        view.setPlainText(QStringLiteral("previous record"));
        const StoredRtfd readable = StoredRtfd::loadInto(writeRtfd(AttributedString(QStringLiteral("hi"), helvetica())), &view);
        QVERIFY(readable.isReadable());
        QCOMPARE(TextStorage(&view).string(), QStringLiteral("hi"));
        const QByteArray foreign = folderWithText("not rtf");
        // The view still holds "hi" from the first load, so finding it again shows that the failed
        // load neither cleared the view nor replaced its text.
        const StoredRtfd unreadable = StoredRtfd::loadInto(foreign, &view);
        QVERIFY(unreadable.isUnreadable());
        QCOMPARE(TextStorage(&view).string(), QStringLiteral("hi"));
        // The view shows text that is not from this data. Storing without a change must still give
        // back the foreign bytes and not a rewrite of "hi".
        QCOMPARE(unreadable.dataToStore(TextStorage(&view), false), foreign);
    }

    // Readable data, once the text changed, is written from the text shown, with the
    // document attributes it came with.
    void readableDataKeepsDocumentAttributes()
    {
        DocumentAttributes attrs;
        attrs.setPaperSize(QSizeF(612, 792));
        attrs.setInfo("title", QStringLiteral("Kept"));
        const StoredRtfd stored = StoredRtfd::load(writeRtfd(AttributedString(QStringLiteral("old"), helvetica()), attrs));
        QVERIFY(stored.isReadable());
        QCOMPARE(stored.documentAttributes(), attrs);
        DocumentAttributes again;
        // dataToStore() is given only the text, so the attributes read back into "again" can only
        // have come from those kept at load time.
        const auto back = attributedStringFromRtfd(stored.dataToStore(AttributedString(QStringLiteral("new"), helvetica()), true), &again);
        QVERIFY(back);
        QCOMPARE(back->string(), QStringLiteral("new"));
        QCOMPARE(again, attrs);
    }

    // The platform's own RTFD, flattened and read again, keeps its text and attachments.
    void platformFolderThroughData()
    {
        const QString fixture = testsupport::fixturePath(QStringLiteral("text/Notes.rtfd"));
        const auto folder = FileWrapper::readFromFolder(fixture);
        QVERIFY2(folder, qPrintable(QStringLiteral("cannot read ") + fixture));
        QTextDocument doc;
        DocumentAttributes attrs;
        QVERIFY(readRtfd(folder->serializedRepresentation(), &doc, &attrs));
        // Works on the document it is given, so the document has to outlive it. It also serves as
        // the text to write and to compare with.
        TextStorage s(&doc);
        QCOMPARE(s.string(), QStringLiteral("Picture: \ufffc\nFile: \ufffc done"));
        QCOMPARE(attrs.viewSize(), std::optional<QSizeF>(QSizeF(540, 420)));
        // Paper and view settings are not part of the text and have to be handed over separately,
        // or the second copy would be written without them.
        const auto again = attributedStringFromRtfd(writeRtfd(s, attrs));
        QVERIFY(again);
        TEXT_COMPARE_SAME(*again, s);
    }

    // Reading into a view's document that fails leaves the view's text alone.
    void failedReadLeavesTheDocument()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("shown"));
        QVERIFY(!readRtfd(QByteArray("junk"), &doc));
        // The first input fails as a flattened folder. This one passes that stage and fails only
        // at its RTF, so the document has to stay untouched until both have succeeded.
        QVERIFY(!readRtfd(folderWithText("junk"), &doc));
        QCOMPARE(doc.toPlainText(), QStringLiteral("shown"));
    }
};

NORVANE_TEST_MAIN(TestRtfd)
#include "test_rtfd.moc"

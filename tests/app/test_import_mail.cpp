// Mail import through the File menu: mailbox files of the six mail programs
// into a new datafile (sorted newest first and saved) or appended and merged
// into the one in front, styled or plain text as the sheet says, the stop keys,
// files refused; and folders of mail message files read on the worker thread,
// with the stop keys, closing the window and quitting while it runs.

#include "ImportTestSupport.h"

#include "exchange/ImportEmailSheetController.h"
#include "platform/widgets/Sheets.h"
#include "text/Rtfd.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>

using namespace importtest;
using C = ImportEmailSheetController;

namespace {

// The order matters: tests compare it with the catalog's fields and read joined records by
// position. A mailbox import leaves "File Name" empty, while a folder import puts the message
// file's name there, as in "||||2.emlx|".
const QStringList kMailFields{"Subject", "Date", "From", "Reply to", "To", "cc", "File Name", "References"};

QString mailFixture(const QString &name)
{
    return testsupport::fixturePath(QStringLiteral("exchange/mail/") + name);
}

// The first field of each selected record, in catalog order.
QStringList subjects(EditorWindowController *editor)
{
    // With a null editor the loop ends at once and the list is empty, so a caller's comparison
    // fails instead of crashing. Values keep the blank after the header's colon: "Subject: Message
    // 1" is read back as " Message 1", which is why the expected subjects begin with a space.
    QStringList all;
    for (qint64 i = 0; editor && i < editor->session().selectedRecordCount(); ++i)
        all.append(editor->session()
                       .recordAtIndex(i)
                       ->fields()
                       ->value(editor->session().fieldInformationAtIndex(0)->string("Identifier"))
                       .toString());
    return all;
}

// Null for a sheet of another kind, such as the progress sheet. plainTextOnly() uses the result
// unchecked, so it has to be given the options sheet.
ImportEmailSheetController *mailSheetOf(QWidget *dialog)
{
    return qobject_cast<ImportEmailSheetController *>(WindowController::controllerForWidget(dialog));
}

// Gives false when there is no editor, no window or no sheet. The object name tells the progress
// sheet from other sheets that may hang on the same window.
bool progressSheetUp(EditorWindowController *editor)
{
    QWidget *sheet = editor && editor->window() ? Sheets::attachedSheet(editor->window()) : nullptr;
    return sheet && sheet->objectName() == QLatin1String("progressPanel");
}

// A Mailsmith mailbox of count messages, one a day from 1 January 2024.
QByteArray manyMessages(int count)
{
    QByteArray box;
    for (int i = 0; i < count; ++i) {
        // The separator line has the same date in each message, so sorting can only work from the
        // Date header. Message 1 is dated 1 January 2024 and message 600 is 599 days later, on 22
        // August 2025: a higher number is newer. UTC keeps the headers the same in every time
        // zone.
        box += "From ???@??? Mon Jan  1 10:00:00 2024\nSubject: Message " + QByteArray::number(i + 1) +
               "\nDate: " + QDateTime(QDate(2024, 1, 1).addDays(i), QTime(10, 0), Qt::UTC)
                                 .toString(Qt::RFC2822Date)
                                 .toLatin1() +
               "\nFrom: a@b.example\n\nBody " + QByteArray::number(i + 1) + "\n\n";
    }
    return box;
}

// count message files in nested folders, one a day from 1 January 2024.
void writeMessageFiles(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        // The files go round five folders: 1 and 6 land in Box0.mbox, 2 and 7 in Box1.mbox.
        // Messages of neighbouring dates are thus in different folders, and reading folder by
        // folder does not give them in date order.
        const QString sub = folder + QStringLiteral("/Box%1.mbox/Messages").arg(i % 5);
        QDir().mkpath(sub);
        const QByteArray m = "Subject: File " + QByteArray::number(i + 1) + "\nDate: " +
                             QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 0), Qt::UTC)
                                 .toString(Qt::RFC2822Date)
                                 .toLatin1() +
                             "\n\nBody\n";
        // The first line is the byte count of the message alone. It ends after "Body\n", so a
        // reader that keeps to the count leaves the property list behind it out of the text.
        testsupport::writeFileContents(sub + QStringLiteral("/%1.emlx").arg(i + 1),
                                       QByteArray::number(m.size()) + "\n" + m + "<?xml version=\"1.0\"?><plist/>");
    }
}

}  // namespace

// Mailbox imports are finished when import() returns, and their results can be checked at once.
// Folder imports go on in a worker thread after that, so those tests must call
// waitForTheFolderImport() before they look at the final records.
class ImportMailTest : public ImportTestBase {
    Q_OBJECT

    // File > Import > the item, the file or folder chosen, the sheet worked; the progress
    // sheet is given progressWork (null: left to run).
    void import(const QString &action, const QString &path, std::function<void(QWidget *)> work,
                std::function<void(QWidget *)> progressWork = {}, const QString &saveAs = QString())
    {
        m_driver->answerOpenPanel({path});
        if (!saveAs.isEmpty())
            m_driver->answerSavePanel(saveAs);
        // The options sheet's work is queued ahead of the progress sheet's, since they come up in
        // that order. Swapping the two would hand the progress work to the options sheet.
        m_driver->answerSheet(std::move(work));
        // An empty std::function tests as false. The progress sheet is then left up and the import
        // runs to its end.
        if (progressWork)
            m_driver->answerSheet(std::move(progressWork));
        else
            m_driver->leaveSheetOpen();
        // A failed check here leaves this helper only and the test carries on, so callers go on to
        // check the results themselves.
        QVERIFY2(chooseImport(m_controller.get(), action), qPrintable(action + QStringLiteral(" is in File > Import")));
        QVERIFY(m_driver->waitForIdle());
    }
    void waitForTheFolderImport()
    {
        // The QTRY macro keeps the event loop turning while it waits, which a plain sleep would
        // not do. It allows 20 seconds instead of the usual five; waitForIdle() then lets the work
        // that follows the end of the import settle.
        QTRY_VERIFY_WITH_TIMEOUT(!C::mailImportRunning(), 20000);
        QVERIFY(m_driver->waitForIdle());
    }
    static void plainTextOnly(QWidget *dialog)
    {
        // The choice has to be made before workSheet(), which presses OK and so ends the sheet.
        QTest::mouseClick(mailSheetOf(dialog)->importText(), Qt::LeftButton);
        workSheet(dialog, Mode::CreateNew);
    }

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    void mailboxIntoANewDatafile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("newestFirst");
        // Shared by the rows whose mailbox holds two messages, so the same result is asked of
        // different separators and line endings.
        const QStringList two{" Two", " One"};
        QTest::newRow("Eudora, CR") << "importEudoraMail:" << "eudora.mbx" << QStringList{" Three", " Two", " One"};
        QTest::newRow("Entourage, CR CR") << "importEntourageMail:" << "entourage.mbx" << two;
        QTest::newRow("Netscape, CR") << "importNetscapeMail:" << "netscape.mbx" << two;
        QTest::newRow("PowerMail, CR") << "importPowerMail:" << "powermail.mbx" << two;
        QTest::newRow("Mailsmith, CR LF read as LF") << "importMailsmithMail:" << "mailsmith-crlf.mbox" << two;
        QTest::newRow("Mailsmith, Python's mbox")
            << "importMailsmithMail:" << "mailsmith.mbox"
            << QStringList{" Windows-1252", " HTML only",       " ISO-2022-JP",    " GB2312",       " Big5",
                           " Base64 UTF-8", " With attachment", " Alternative",    " Cafe in UTF-8", " Plain ASCII"};
        // The ten subjects are the same as in the Mailsmith row before it: another program's
        // separator must not change which messages are found or how they are sorted.
        QTest::newRow("Mozilla, split at >From -")
            << "importMozillaMail:" << "mozilla.mbox"
            << QStringList{" Windows-1252", " HTML only",       " ISO-2022-JP",    " GB2312",       " Big5",
                           " Base64 UTF-8", " With attachment", " Alternative",    " Cafe in UTF-8", " Plain ASCII"};
        QTest::newRow("Mozilla, Python's mbox with From - lines")
            << "importMozillaMail:" << "thunderbird-style.mbox"
            << QStringList{" Windows-1252", " HTML only",       " ISO-2022-JP",    " GB2312",       " Big5",
                           " Base64 UTF-8", " With attachment", " Alternative",    " Cafe in UTF-8", " Plain ASCII"};
        // The expected subjects are decoded text on one line: encoded words have become
        // characters, and the folded subject is joined again without a line break.
        QTest::newRow("Mozilla, as its program writes today")
            << "importMozillaMail:" << "thunderbird.mbox"
            << QStringList{" Re: \U0001F384 Party",
                           " The photo you asked for, with a subject long enough to be folded by the sender",
                           " Weihnachtsgr\u00fc\u00dfe aus K\u00f6ln"};
        QTest::newRow("Mailsmith, encoded and folded headers")
            << "importMailsmithMail:" << "encoded.mbox"
            << QStringList{" Raw UTF-8 body",
                           " A plain subject that is long enough to be folded by the generator when it is written out",
                           " Eine sehr lange Betreffzeile mit Umlauten \u00e4\u00f6\u00fc, die \u00fcber mehrere kodierte "
                           "W\u00f6rter geht und noch l\u00e4nger ist",
                           " Gr\u00fc\u00dfe aus K\u00f6ln \u2013 \u201eAnf\u00fchrung\u201c"};
    }
    void mailboxIntoANewDatafile()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(QStringList, newestFirst);
        const QString saved = pathFor(QStringLiteral("Mail.nv3"));
        import(action, mailFixture(file), [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, {}, saved);
        QCOMPARE(unexpected(), QString());
        // Panel 0 is the open panel and panel 1 the Save panel, which proposes "Email" as the
        // name.
        QCOMPARE(m_driver->panels().at(0).message, QStringLiteral("Select a message File to Import"));
        QCOMPARE(m_driver->panels().at(1).name, QStringLiteral("Email"));
        QCOMPARE(datafiles().size(), 1);
        EditorWindowController *editor = editorOf(datafiles().first());
        QCOMPARE(fieldNames(editor), kMailFields);
        QCOMPARE(editor->settings()->textName(), QStringLiteral("Message"));
        QCOMPARE(subjects(editor), newestFirst);
        // storedDatafile() gives the field names first and then one entry for each record, so
        // three messages make four entries.
        QCOMPARE(storedDatafile(saved).size(), newestFirst.size() + 1);
        QVERIFY(!progressSheetUp(editor));
        // With the import over, the new datafile's window must be the main one, not a window left
        // from the options or progress sheet.
        QCOMPARE(WindowTracker::shared().mainWindow(), editor->window());
    }

    void whatTheRecordsHold()
    {
        import(QStringLiteral("importEudoraMail:"), mailFixture(QStringLiteral("eudora.mbx")),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, {}, pathFor(QStringLiteral("Two.nv3")));
        QCOMPARE(unexpected(), QString());
        EditorWindowController *editor = editorOf(datafiles().first());
        // Newest first: Three, Two, One.
        QCOMPARE(recordTexts(editor),
                 (QStringList{" Three| Wed, 03 Jan 2024 10:00:00 +0000| ann@example.org||||| / Bold three",
                              " Two| Tue, 02 Jan 2024 10:00:00 +0000| ann@example.org| x@example.org|| "
                              "carl@example.org|| / Caf\u00e9 au lait, softbreak",
                              " One| Mon, 01 Jan 2024 10:00:00 +0000| ann@example.org|| bob@example.org||| / Body one"}));
        // Eudora's HTML is styled text.
        const auto styled = text::attributedStringFromRtfd(editor->session().recordAtIndex(0)->textRTFD());
        // Stops the test before the dereference that follows if the stored rich text cannot be
        // read.
        QVERIFY2(styled, "the HTML message's RTFD reads");
        QCOMPARE(styled->attributesAtIndex(0).fontWeight(), int(QFont::Bold));
        // An imported record is marked for syncing, and saving the datafile does not clear the
        // mark.
        QVERIFY(editor->session().recordAtIndex(0)->needsSync());
    }

    // Python's mailbox module wrote it: encoded words, folded headers, a quoted From line, 8-bit bodies without a charset.
    void whatEncodedHeadersAndBodiesShow()
    {
        const QString saved = pathFor(QStringLiteral("Encoded.nv3"));
        import(QStringLiteral("importMailsmithMail:"), mailFixture(QStringLiteral("encoded.mbox")),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, {}, saved);
        QCOMPARE(unexpected(), QString());
        // Four records are expected, newest first. The body of the last has a line that begins
        // with "From": it must come back without its quote mark and must not be taken for the
        // start of a fifth message. Raw 8-bit bodies without a charset have to turn into proper
        // characters too.
        const QStringList records{
            " Raw UTF-8 body| Thu, 04 Jan 2024 10:00:00 +0000| ann@example.org|| bob@example.org||| / Gr\u00fc\u00dfe "
            "\u2013 \u20ac5\n\n",
            " A plain subject that is long enough to be folded by the generator when it is written out| Wed, 03 Jan 2024 "
            "10:00:00 +0000| ann@example.org|| bob@example.org||| / \u201cSmart quotes\u201d \u2013 caf\u00e9",
            " Eine sehr lange Betreffzeile mit Umlauten \u00e4\u00f6\u00fc, die \u00fcber mehrere kodierte W\u00f6rter geht "
            "und noch l\u00e4nger ist| Tue, 02 Jan 2024 10:00:00 +0000| ann@example.org|| bob@example.org||| / Long subject",
            " Gr\u00fc\u00dfe aus K\u00f6ln \u2013 \u201eAnf\u00fchrung\u201c| Mon, 01 Jan 2024 10:00:00 +0000| J\u00f6rg "
            "M\u00fcller <joerg@example.org>|| Zo\u00eb <zoe@example.org>||| / Hello,\nFrom here on the line begins with "
            "From.\nBye"};
        EditorWindowController *editor = editorOf(datafiles().first());
        QCOMPARE(recordTexts(editor), records);
        // The datafile on disk holds the same, after its field names.
        QCOMPARE(storedDatafile(saved).mid(1), records);
    }

    // Covers real header forms: encoded words, an address with a name, a folded subject and a cc.
    // The date keeps its +0100 and is not converted to UTC, and the body line "From Köln with
    // love." stays in its message.
    void whatAThunderbirdMailboxShows()
    {
        import(QStringLiteral("importMozillaMail:"), mailFixture(QStringLiteral("thunderbird.mbox")),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, {}, pathFor(QStringLiteral("Tb.nv3")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(recordTexts(editorOf(datafiles().first())),
                 (QStringList{" Re: \U0001F384 Party| Thu, 24 Dec 2026 10:09:00 +0100| Carl <carl@example.org>|| "
                              "bob@example.net| Ren\u00e9e <renee@example.org>|| / See you at the party \u2013 bring "
                              "snacks.\n\n",
                              " The photo you asked for, with a subject long enough to be folded by the sender| Thu, 24 Dec "
                              "2026 10:04:00 +0100| Ann Example <ann@example.org>|| Bob Example <bob@example.net>||| / Here "
                              "it is.\n",
                              " Weihnachtsgr\u00fc\u00dfe aus K\u00f6ln| Thu, 24 Dec 2026 09:59:00 +0100| J\u00f6rg "
                              "M\u00fcller <joerg@example.org>|| Bob Example <bob@example.net>||| / Frohe Weihnachten!\nFrom "
                              "K\u00f6ln with love.\n"}));
    }

    void plainTextOnlyKeepsNoStyles()
    {
        import(QStringLiteral("importMailsmithMail:"), mailFixture(QStringLiteral("mailsmith.mbox")), plainTextOnly, {},
               pathFor(QStringLiteral("Plain.nv3")));
        QCOMPARE(unexpected(), QString());
        EditorWindowController *editor = editorOf(datafiles().first());
        // " Alternative" (never shown, so never written back from the window) has its text part and no styles.
        QCOMPARE(subjects(editor).at(7), QStringLiteral(" Alternative"));
        QCOMPARE(editor->session().recordAtIndex(7)->textString(), QStringLiteral("Plain body \u00fc\n"));
        // Empty rich text is how a record without styles shows. The message also has an HTML part,
        // which must leave no trace here.
        QVERIFY(editor->session().recordAtIndex(7)->textRTFD().isEmpty());
        // The sheet keeps the choice for the next import.
        m_driver->answerOpenPanel({});
        // No file is given this time and no sheet answer is queued, so the remembered choice is
        // read from the shared sheet controller and not from a dialog on screen.
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importMailsmithMail:")));
        QVERIFY(QKSheetController::controller<ImportEmailSheetController>()->importText()->isChecked());
    }

    void appendKeepsTheOrderMergeSortsAndRemovesDuplicates()
    {
        // The rows give a subject and a date only; the other six fields stay blank. That makes
        // this " Two" different from the imported one, which matters for the merge further down.
        EditorWindowController *front =
            openDatafile(pathFor(QStringLiteral("Mine.nv3")), kMailFields,
                         {{" Old", " Sun, 31 Dec 2023 10:00:00 +0000"}, {" Two", " Tue, 02 Jan 2024 10:00:00 +0000"}});
        import(QStringLiteral("importMailsmithMail:"), mailFixture(QStringLiteral("mailsmith-crlf.mbox")),
               [](QWidget *dialog) { workSheet(dialog, Mode::Append); });
        QCOMPARE(unexpected(), QString());
        // Append puts the new records after the old ones in file order, One then Two, and sorts
        // nothing.
        QCOMPARE(subjects(front), (QStringList{" Old", " Two", " One", " Two"}));
        QVERIFY(front->document()->isDocumentEdited());

        import(QStringLiteral("importMailsmithMail:"), mailFixture(QStringLiteral("mailsmith-crlf.mbox")),
               [](QWidget *dialog) { workSheet(dialog, Mode::Merge); });
        QCOMPARE(unexpected(), QString());
        // The records of the second import equal those of the first: one of each stays, newest first.
        QCOMPARE(subjects(front), (QStringList{" Two", " Two", " One", " Old"}));
        // Counts the whole catalog and not the selection, so duplicates that were only deselected
        // would be noticed.
        QCOMPARE(front->session().catalog()->count(), 4);
        QCOMPARE(datafiles().size(), 1);
    }

    // Mail needs a place for each of its eight fields, so an open datafile with three is no target
    // and the sheet offers a new one only.
    void appendNeedsEightFields()
    {
        openDatafile(pathFor(QStringLiteral("Three.nv3")), {"A", "B", "C"}, {{"1", "2", "3"}});
        QString state;
        m_driver->answerOpenPanel({mailFixture(QStringLiteral("eudora.mbx"))});
        m_driver->answerSheet([&state](QWidget *dialog) {
            // The state is read while the sheet is still up and compared after it has been
            // cancelled.
            state = sheetState(sheetOf(dialog));
            QTest::mouseClick(sheetOf(dialog)->cancelButton(), Qt::LeftButton);
        });
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importEudoraMail:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(state, QStringLiteral("new x x | <No suitable datafile open>"));
    }

    void escapeStopsAMailboxImport()
    {
        // Enough messages that the import is still under way when the progress sheet gets the key.
        // With a handful it could be over first, and the upper bound below would fail.
        const QString path = writeFile(QStringLiteral("many.mbox"), manyMessages(600));
        import(QStringLiteral("importMailsmithMail:"), path, [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); },
               [](QWidget *progress) { QTest::keyClick(progress, Qt::Key_Escape); }, pathFor(QStringLiteral("Stopped.nv3")));
        QCOMPARE(unexpected(), QString());
        EditorWindowController *editor = editorOf(datafiles().first());
        const QStringList made = subjects(editor);
        // Both bounds are needed: above zero shows that records made before the key are kept,
        // below 600 that the key stopped the import.
        QVERIFY2(made.size() > 0 && made.size() < 600, qPrintable(made.join(',')));
        // What was made is kept, sorted newest first, and saved.
        QCOMPARE(made.first(), QStringLiteral(" Message %1").arg(made.size()));
        QCOMPARE(made.last(), QStringLiteral(" Message 1"));
        QVERIFY(!progressSheetUp(editor));
        QVERIFY(QFile::exists(pathFor(QStringLiteral("Stopped.nv3"))));
    }

    void filesThatGiveNoRecord_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("bytes");
        // Read once and given to five programs whose separators it does not contain.
        const QByteArray thunderbird = testsupport::readFixture(QStringLiteral("exchange/mail/thunderbird.mbox"));
        QTest::newRow("an empty file") << "importMailsmithMail:" << QByteArray();
        QTest::newRow("no From line") << "importMailsmithMail:" << QByteArray("Subject: nothing\n\nno separator here\n");
        // A mailbox in which the item's separator is never found is of another program: no record hides its messages.
        QTest::newRow("Mozilla's mailbox as Eudora's") << "importEudoraMail:" << thunderbird;
        QTest::newRow("Mozilla's mailbox as Entourage's") << "importEntourageMail:" << thunderbird;
        QTest::newRow("Mozilla's mailbox as Mailsmith's") << "importMailsmithMail:" << thunderbird;
        QTest::newRow("Mozilla's mailbox as Netscape's") << "importNetscapeMail:" << thunderbird;
        QTest::newRow("Mozilla's mailbox as PowerMail's") << "importPowerMail:" << thunderbird;
        QTest::newRow("Eudora's mailbox as Mozilla's")
            << "importMozillaMail:" << testsupport::readFixture(QStringLiteral("exchange/mail/eudora.mbx"));
        // The separator text is right here, but the lines end in LF and not in CR as in the Eudora
        // mailbox that imports. The file must still be refused and not come in as one odd record.
        QTest::newRow("one message of LF lines as Eudora's")
            << "importEudoraMail:" << QByteArray("From ???@??? Mon Jan  1 10:00:00 2024\nSubject: One\n\nBody\n");
    }
    // The steps are written out because import() would also queue an answer for the progress
    // sheet. Here the options sheet is the only one expected, followed by the alert and the Save
    // panel.
    void filesThatGiveNoRecord()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, bytes);
        m_driver->answerOpenPanel({writeFile(QStringLiteral("none.mbox"), bytes)});
        m_driver->answerSheet([](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); });
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        // A Save panel comes up although nothing was imported. What is stored is the line of field
        // names and then "|||||||", the seven bars between eight empty fields.
        m_driver->answerSavePanel(pathFor(QStringLiteral("None.nv3")));
        QVERIFY(chooseImport(m_controller.get(), action));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        // alertTexts() joins the message and the explanation below it with " / ", so both are
        // compared in one string.
        QCOMPARE(alertTexts(), QStringList{QStringLiteral(
                                   "No records were imported. / Either the file was empty, or it had the wrong format.")});
        QVERIFY(!m_driver->alerts().first().sheet);
        // The new datafile keeps its one empty record, and is saved all the same.
        QCOMPARE(storedDatafile(pathFor(QStringLiteral("None.nv3"))),
                 (QStringList{kMailFields.join(QLatin1Char(',')), "|||||||"}));
    }

    // The size is one byte past the limit, which tests the refusing side of the boundary. The
    // alert has to name the size as the reason and not give the usual text about an empty or
    // wrongly formatted file.
    void aMailboxOverTwoGigabytesIsRefused()
    {
        const QString path = pathFor(QStringLiteral("huge.mbox"));
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // A sparse file: the size is what is checked, before anything is read.
        QVERIFY(huge.resize(C::kMaximumMailboxSize + 1));
        // Closed before the import so that the new size is in place and the file is not held open
        // while the import looks at it.
        huge.close();
        m_driver->answerOpenPanel({path});
        m_driver->answerSheet([](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); });
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        m_driver->answerSavePanel(pathFor(QStringLiteral("Huge.nv3")));
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importMailsmithMail:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("No records were imported. / The file is too large to import: "
                                                          "mailbox files of more than 2 GB cannot be imported.")});
        // The one record left is the empty one of the new datafile. QString() compares equal to an
        // empty string, so it does not matter whether the value is null or just empty.
        QCOMPARE(subjects(editorOf(datafiles().first())), QStringList{QString()});
    }

    // ---- folders of mail message files

    void folderOfMessageFiles()
    {
        const QString folder = pathFor(QStringLiteral("Inbox.mbox"));
        // The folders are made before anything is copied into them; the second one puts a mailbox
        // inside the mailbox, so the reader has to go down the tree.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Messages")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Sub.mbox/Messages")));
        // An empty result from copyFixture() counts as failure, so a fixture that is not copied
        // stops the test here and does not show up later as a missing record.
        QVERIFY(testsupport::copyFixture(QStringLiteral("exchange/mail/Inbox.mbox/Messages/12345.emlx"),
                                         folder + QStringLiteral("/Messages/12345.emlx"))
                    .size());
        QVERIFY(testsupport::copyFixture(QStringLiteral("exchange/mail/Inbox.mbox/Messages/3.emlx"),
                                         folder + QStringLiteral("/Messages/3.emlx"))
                    .size());
        // This hidden file and notes.txt in the same folder must be passed over. With them
        // ignored, three message files are left: 12345.emlx, 3.emlx and the nested 2.emlx.
        QVERIFY(testsupport::copyFixture(QStringLiteral("exchange/mail/Inbox.mbox/Messages/.hidden.emlx"),
                                         folder + QStringLiteral("/Messages/.hidden.emlx"))
                    .size());
        QVERIFY(testsupport::copyFixture(QStringLiteral("exchange/mail/Inbox.mbox/Messages/notes.txt"),
                                         folder + QStringLiteral("/Messages/notes.txt"))
                    .size());
        QVERIFY(testsupport::copyFixture(QStringLiteral("exchange/mail/Inbox.mbox/Sub.mbox/Messages/2.emlx"),
                                         folder + QStringLiteral("/Sub.mbox/Messages/2.emlx"))
                    .size());
        // A link back up the tree, and a link to a folder of messages elsewhere: neither is followed.
        QVERIFY(QFile::link(folder, folder + QStringLiteral("/Sub.mbox/loop")));
        // These three messages act as an alarm: if the link to them were followed, the import
        // would give six records instead of three.
        writeMessageFiles(pathFor(QStringLiteral("Elsewhere")), 3);
        QVERIFY(QFile::link(pathFor(QStringLiteral("Elsewhere")), folder + QStringLiteral("/Elsewhere")));

        import(QStringLiteral("importNewAppleMail:"), folder, [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); });
        waitForTheFolderImport();
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).message, QStringLiteral("Select a Messages Folder to Import"));
        QCOMPARE(m_driver->panels().at(0).prompt, QStringLiteral("Select"));
        EditorWindowController *editor = editorOf(datafiles().first());
        // The draft name is the folder's name without ".mbox", followed by "Email".
        QCOMPARE(datafiles().first()->defaultDraftName(), QStringLiteral("Inbox Email"));
        // No other datafile was made for the options sheet: this is the first untitled one.
        QCOMPARE(datafiles().first()->displayName(), QStringLiteral("Untitled"));
        QCOMPARE(fieldNames(editor), kMailFields);
        // Newest first; the byte count ends the message, and a count past the file is clamped.
        const QStringList records = recordTexts(editor);
        QCOMPARE(records.mid(0, 2),
                 (QStringList{" Nested| Wed, 3 Jan 2024 09:00:00 +0100| c@d.example||||2.emlx| / Caf\u00e9 in Latin-1, raw\n",
                              " Hi| Tue, 2 Jan 2024 09:00:00 +0100| a@b.example||||12345.emlx| / Hello there.\n"}));
        QCOMPARE(records.size(), 3);
        // The count in this file is larger than the message, so its text runs on to the end of the
        // file and takes in the property list. Only the beginning is compared, and the message
        // argument shows the whole record on failure.
        QVERIFY2(records.at(2).startsWith(" Short count| Mon, 1 Jan 2024 09:00:00 +0100| e@f.example||||3.emlx| / All "
                                          "of it\n<?xml version=\"1.0\""),
                 qPrintable(records.at(2)));
        // The property list's subject turns up in the body for the same reason, while the Subject
        // field still comes from the mail header.
        QVERIFY(records.at(2).contains("Plist subject never imported"));
        // Neither saved nor asked about: no panel after the first, no alert.
        QCOMPARE(m_driver->panels().size(), 1);
        QVERIFY(m_driver->alerts().isEmpty());
        QVERIFY(!progressSheetUp(editor));
        QVERIFY(editor->document()->isDocumentEdited());
    }

    // A message file that cannot be read is passed over, and the user is told of it.
    void aMessageFileThatCannotBeReadIsToldOf()
    {
        const QString folder = pathFor(QStringLiteral("Box"));
        // File 1 goes to Box0.mbox and file 2 to Box1.mbox, so the Messages folder that the broken
        // link is put into exists by then.
        writeMessageFiles(folder, 2);
        // A link to nothing fails for every user, the superuser too.
        QVERIFY(QFile::link(pathFor(QStringLiteral("nowhere.emlx")),
                            folder + QStringLiteral("/Box0.mbox/Messages/gone.emlx")));
        // Queued before the import starts, because the alert comes up from the running import
        // while the test is waiting for it.
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("Some files were not imported."));
        import(QStringLiteral("importNewAppleMail:"), folder, [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); });
        waitForTheFolderImport();
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("Some files were not imported. / 1 file could not be read: No "
                                                          "such file or directory.")});
        // One bad file does not end the import: both readable messages are still there.
        QCOMPARE(subjects(editorOf(datafiles().first())).size(), 2);
    }

    // A second mail import must not start while one runs, whichever kind it is, so the folder item
    // and the mailbox item are both off. CSV import is not a mail import and stays available.
    void oneMailImportAtATime()
    {
        // Enough files that the worker is still reading when the menu items are asked for their
        // state.
        writeMessageFiles(pathFor(QStringLiteral("Box")), 200);
        QStringList enabled;
        import(QStringLiteral("importNewAppleMail:"), pathFor(QStringLiteral("Box")),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, [this, &enabled](QWidget *) {
                   // Runs as the progress sheet's work, the moment at which an import is surely
                   // going on. The items are validated directly, without opening the menu.
                   for (const char *action : {"importNewAppleMail:", "importEudoraMail:", "importCSV:"})
                       enabled << QString::fromLatin1(action) + (importItem(m_controller.get(), QString::fromLatin1(action))->validate() ? " on" : " off");
               });
        waitForTheFolderImport();
        QCOMPARE(unexpected(), QString());
        QCOMPARE(enabled, (QStringList{"importNewAppleMail: off", "importEudoraMail: off", "importCSV: on"}));
        // Once the import has ended, the mail items must come on again.
        QVERIFY(importItem(m_controller.get(), QStringLiteral("importEudoraMail:"))->validate());
        // Asking the menu items did not disturb the import: all 200 files arrived.
        QCOMPARE(subjects(editorOf(datafiles().first())).size(), 200);
    }

    void stopKeysEndAFolderImport_data()
    {
        // Key and modifiers travel as plain int, which needs no metatype of its own, and are
        // turned back into Qt's types at the key click.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+period") << int(Qt::Key_Period) << int(Qt::ControlModifier);
    }
    void stopKeysEndAFolderImport()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        writeMessageFiles(pathFor(QStringLiteral("Box")), 300);
        import(QStringLiteral("importNewAppleMail:"), pathFor(QStringLiteral("Box")),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, [key, modifiers](QWidget *progress) {
                   QTest::keyClick(progress, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
               });
        waitForTheFolderImport();
        QCOMPARE(unexpected(), QString());
        EditorWindowController *editor = editorOf(datafiles().first());
        const QStringList made = subjects(editor);
        // Unlike in the mailbox test, no lower bound is set: the key can arrive before the worker
        // has handed over its first record. The loop below cuts " File " (six characters) off each
        // subject and compares the numbers, so " File 12" must come before " File 11"; with fewer
        // than two records it checks nothing.
        QVERIFY2(made.size() < 300, qPrintable(QString::number(made.size())));
        // What was made before the key is in the datafile, sorted, and the progress sheet has gone.
        for (qsizetype i = 1; i < made.size(); ++i)
            QVERIFY2(made.at(i - 1).mid(6).toInt() > made.at(i).mid(6).toInt(), qPrintable(made.join(',')));
        QVERIFY(!progressSheetUp(editor));
        // Equal counts mean that the records put in are all selected, so none is hidden from the
        // list after a stop.
        QCOMPARE(editor->session().selectedRecordCount(), editor->session().catalog()->count());
    }

    void closingTheWindowDuringAFolderImport()
    {
        writeMessageFiles(pathFor(QStringLiteral("Box")), 300);
        // A QPointer turns null by itself when its object is destroyed, so the test can ask later
        // whether the document has really gone. A plain pointer would be left dangling.
        QPointer<DatafileDocument> document;
        import(QStringLiteral("importNewAppleMail:"), pathFor(QStringLiteral("Box")),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, [&document](QWidget *progress) {
                   // The progress sheet's parent is the window it is attached to, and that
                   // window's controller leads to the document being filled.
                   auto *editor = qobject_cast<EditorWindowController *>(
                       WindowController::controllerForWidget(progress->parentWidget()));
                   QVERIFY2(editor, "the progress sheet hangs on an editor window");
                   document = editor->document();
                   // Makes sure that the close below really happens during the import; otherwise
                   // the test would pass without trying the case it is for.
                   QVERIFY(C::mailImportRunning());
                   document->close();
               });
        // The running state belongs to the import and not to the window, so it can still be waited
        // for after the window has closed.
        waitForTheFolderImport();
        QCOMPARE(unexpected(), QString());
        // Null shows that nothing, the import included, keeps the closed document alive.
        QVERIFY(!document);
        QVERIFY(datafiles().isEmpty());
        // The next import runs as ever.
        import(QStringLiteral("importNewAppleMail:"), pathFor(QStringLiteral("Box")),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); });
        waitForTheFolderImport();
        // The full 300 shows that the broken-off import left neither a running state that blocks
        // the next one nor a stop request that cuts it short.
        QCOMPARE(subjects(editorOf(datafiles().first())).size(), 300);
    }

    void quittingDuringAFolderImport()
    {
        // Many more files than in the other tests, because the import has to outlast the wait for
        // the first records, the clock step and the way to the quit item.
        writeMessageFiles(pathFor(QStringLiteral("Inbox")), 2000);
        import(QStringLiteral("importNewAppleMail:"), pathFor(QStringLiteral("Inbox")),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); });
        EditorWindowController *editor = editorOf(datafiles().first());
        // Under way: some records are in. The window's password gate has opened, as it does after a second.
        QTRY_VERIFY(editor->session().catalog()->count() > 3);
        // Moves the driver's clock past the one-second gate without waiting. Until the gate opens
        // the session cannot save changes, and quitting would not reach the save question tested
        // here.
        m_driver->advanceClock(2.0);
        QVERIFY(editor->session().canSaveChanges());
        // The answer has to be queued before quitting, since the question comes up while the
        // application is ending.
        m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Do you want to save"));
        // Both results are noted inside the lambda and compared afterwards, because the editor
        // they are read from is gone once the application has ended.
        bool runningAtQuit = false;
        QString afterQuit;
        QVERIFY(apptest::applicationEnds([&] {
            // Read before the quit item is triggered; afterwards the import has already been
            // stopped, and this could not show that it was running.
            runningAtQuit = C::mailImportRunning();
            MenuItem *quit = MenuBuilder::itemWithAction(editor->window()->findChild<QMenuBar *>(), QStringLiteral("quit:"));
            QVERIFY(quit);
            quit->trigger();
            // The import has put in what it had, and the save question is to come.
            afterQuit = QStringLiteral("%1 %2 %3")
                            .arg(C::mailImportRunning() ? "running" : "stopped")
                            .arg(progressSheetUp(editor) ? "progress" : "no progress")
                            .arg(editor->session().selectedRecordCount() == editor->session().catalog()->count()
                                     ? "all selected"
                                     : "not selected") +
                        (editor->document()->isDocumentEdited() ? " edited" : " unedited");
        }));
        QCOMPARE(unexpected(), QString());
        QVERIFY(runningAtQuit);
        // In this order: the import has stopped, the progress sheet has gone, the records put in
        // are all selected and the document counts as edited. The last is what makes the save
        // question appear.
        QCOMPARE(afterQuit, QStringLiteral("stopped no progress all selected edited"));
        // One alert in total: quitting in the middle of an import asks about saving and does not
        // add a message about the import being cut short.
        QCOMPARE(m_driver->alertMessages().size(), 1);
        QVERIFY2(m_driver->alertMessages().first().startsWith("Do you want to save the changes"),
                 qPrintable(m_driver->alertMessages().first()));
        QVERIFY(datafiles().isEmpty());
    }
};

NORVANE_TEST_MAIN(ImportMailTest)
#include "test_import_mail.moc"

/*
 * Takes documents through opening, editing, saving, reverting and closing, using real files in a
 * temporary folder and a document class that holds one text. Edits go through the undo stack, from
 * which the edited state follows, and saves go through a write queue that can be held, so a test
 * can look at a document while its write is pending. Panels and alerts get their answers from a
 * test driver: an answer is queued before the step that needs it, and waitForIdle comes before the
 * results are checked. The document controller is shared between tests, so cleanup has to leave it
 * empty.
 */
#include "Document.h"
#include "DocumentController.h"
#include "FilePanel.h"
#include "Responder.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "WindowController.h"
#include "WriteQueue.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoCommand>
#include <QUndoStack>
#include <QWidget>

namespace {

// The content of a refused open that is a folder, not a file.
const QByteArray kFolder = QByteArrayLiteral("<folder>");

// A document of one text file.
class TextDocument : public Document {
public:
    // The whole content: a read replaces it, a write stores it as UTF-8 and SetText swaps it.
    QString text;
    // A write then fails before the file is touched, so what was on disk must still be there
    // afterwards.
    bool failWrites = false;
    bool saveCommandsOff = false;  // like a datafile that refuses Save and Save As
    // Attempts to write, failed ones included. It shows whether several Saves were joined into one
    // write.
    int writes = 0;
    // Offered as the name in the save panel; while it is empty the panel keeps the name it came
    // with.
    QString draftName;

    // Sets text only once the data is accepted. A failed revert depends on this: the text in
    // memory must outlive a read that is refused.
    bool readFromURLOfTypeError(const QString &path, const QString &, QString *error) override
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = f.readAll();
        // The prefix stands for a file that can be read but is not in the right format, so tests
        // can cause a refusal by content alone.
        if (data.startsWith("BAD")) {
            *error = QStringLiteral("Not a text of ours.");
            return false;
        }
        text = QString::fromUtf8(data);
        return true;
    }
    bool writeToURLOfTypeError(const QString &path, const QString &, QString *error) override
    {
        // Counted before the failure check, so a refused write counts as well.
        ++writes;
        if (failWrites) {
            *error = QStringLiteral("The disk is full.");
            return false;
        }
        // QSaveFile writes to a temporary file and puts it in the target's place only in commit(),
        // so a write that breaks off leaves the earlier content whole.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(text.toUtf8());
        return f.commit();
    }
    // Gives the document one plain window, which the controller shows on opening and to which
    // sheets are attached. A document made untitled has no window until this is called.
    void makeWindowControllers() override
    {
        auto *window = new QWidget;
        window->resize(300, 200);
        addWindowController(new WindowController(window));
    }
    // Turns off the command only. The close question must still be able to write, which
    // closeQuestionSaveWritesEvenWithoutTheSaveCommand checks.
    void saveDocument(QObject *sender) override
    {
        if (!saveCommandsOff)
            Document::saveDocument(sender);
    }
    void saveDocumentAs(QObject *sender) override
    {
        if (!saveCommandsOff)
            Document::saveDocumentAs(sender);
    }
    bool prepareSavePanel(SavePanel &panel) override
    {
        if (!draftName.isEmpty())
            panel.setNameFieldStringValue(draftName);
        return true;
    }
};

// An edit that can be undone. It takes the old text from the document when it is built, so it has
// to be pushed before anything else changes the text, or undo would bring back the wrong one.
class SetText : public QUndoCommand {
public:
    SetText(TextDocument *doc, QString text) : m_doc(doc), m_new(std::move(text)), m_old(doc->text) {}
    // QUndoStack::push calls this at once, so pushing the command is what applies the edit.
    void redo() override { m_doc->text = m_new; }
    void undo() override { m_doc->text = m_old; }

private:
    // Borrowed, so the command must not be run after the document is gone.
    TextDocument *m_doc;
    QString m_new, m_old;
};

// The least that validation needs from a menu item: only the action name says anything, and the
// rest is empty, zero or null.
class Item : public ValidatedItem {
public:
    explicit Item(QString action) : m_action(std::move(action)) {}
    QString action() const override { return m_action; }
    int tag() const override { return 0; }
    QString title() const override { return QString(); }
    void setTitle(const QString &) override {}
    QObject *itemObject() const override { return nullptr; }

private:
    QString m_action;
};

// A file that cannot be opened reads as "<missing>", so a comparison tells an absent file from an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncating keeps a shorter text from leaving the tail of a longer one. The file is closed when f
// goes out of scope, so the content is there for whoever opens it next. A failed QVERIFY leaves
// only this helper, not the test that called it.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The type names must match in three places: the registration in initTestCase, the type found from
// an extension (nv3 for this one, nvm for the next) and a document's fileType.
const QString kPro = QStringLiteral("Norvane Pro Datafile");
const QString kMobile = QStringLiteral("Norvane Mobile Datafile");

}  // namespace

// Tests can reuse names such as w.nv3, because cleanup leaves neither open documents nor files
// behind.
class TestDocument : public QObject {
    Q_OBJECT
private:
    // Its path stays the same for the whole run: cleanup deletes the folder and makes it again in
    // the same place.
    QTemporaryDir m_dir;
    DocumentController &controller() { return DocumentController::sharedDocumentController(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Opens (and shows) a file holding text.
    TextDocument *open(const QString &name, const QByteArray &text = "on disk")
    {
        writeAll(file(name), text);
        TextDocument *doc = nullptr;
        // The callback has to run before this call returns, since its result is returned right
        // below. A refused open gives null. The cast holds because both registered types make a
        // TextDocument.
        controller().openDocumentWithContentsOfURLDisplay(file(name), true, [&](Document *d, bool, const QString &) {
            doc = static_cast<TextDocument *>(d);
        });
        return doc;
    }
    // Goes through the undo stack instead of setting text, so the document becomes edited as well.
    void edit(TextDocument *doc, const QString &text) { doc->undoManager()->push(new SetText(doc, text)); }

private Q_SLOTS:
    void initTestCase()
    {
        // Both types make the same class, so tests can cast to TextDocument whichever extension
        // they use.
        controller().registerDocumentClass(kPro, [] { return new TextDocument; });
        controller().registerDocumentClass(kMobile, [] { return new TextDocument; });
    }
    void cleanup()
    {
        // The order matters. Held writes would never end, so the hold is lifted before the wait,
        // and the wait comes before closing so that no write is under way when its document and
        // folder go.
        WriteQueue::holdWrites(false);
        QVERIFY(WriteQueue::waitForAll(10000));
        for (Document *d : controller().documents())
            d->close();
        // Objects given to deleteLater go only when this event is delivered. Sending it by hand
        // removes them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // This removes the folder itself too, so it has to be made again for the next test.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // The type comes from what follows the last dot of the last path component, in upper or lower
    // case. So /a/b.tar.nv3 counts as nv3, while the dot in the folder of /a/x.nv3/file does not
    // count.
    void typeOfAFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("nv3") << "/a/b.nv3" << kPro;
        QTest::newRow("upper case") << "/a/B.NV3" << kPro;
        QTest::newRow("mixed nvm") << "/a/b.Nvm" << kMobile;
        QTest::newRow("last dot counts") << "/a/b.tar.nv3" << kPro;
        // An empty type means that the extension belongs to no known type.
        QTest::newRow("other extension") << "/a/b.txt" << "";
        QTest::newRow("no extension") << "/a/nv3" << "";
        // A name that is nothing but a dot and letters has no extension, even when the letters
        // match one.
        QTest::newRow("leading dot only") << "/a/.nv3" << "";
        QTest::newRow("folder has the extension") << "/a/x.nv3/file" << "";
        // The slash at the end is passed over, so the last component is x.nvm and not an empty
        // name.
        QTest::newRow("trailing slash") << "/a/x.nvm/" << kMobile;
    }
    void typeOfAFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QCOMPARE(DocumentController::typeForContentsOfURL(path), type);
    }

    void displayNames()
    {
        TextDocument named;
        named.setFileURL(QStringLiteral("/a/My File.nv3"));
        QCOMPARE(named.displayName(), QStringLiteral("My File"));
        // Only the last extension is dropped, so x.y.nv3 shows as x.y.
        named.setFileURL(QStringLiteral("/a/x.y.nv3"));
        QCOMPARE(named.displayName(), QStringLiteral("x.y"));
        QString error;
        // These documents are not added to the controller, so cleanup would not find them; the
        // unique_ptr has to delete them.
        std::unique_ptr<Document> first(controller().makeUntitledDocumentOfTypeError(kPro, &error));
        std::unique_ptr<Document> second(controller().makeUntitledDocumentOfTypeError(kMobile, &error));
        QCOMPARE(first->fileType(), kPro);
        QCOMPARE(second->fileType(), kMobile);
        QCOMPARE(first->displayName(), QStringLiteral("Untitled"));
        // The types share one numbering: this Mobile document gets 2 because a Pro document
        // already holds the plain name.
        QCOMPARE(second->displayName(), QStringLiteral("Untitled 2"));
        QCOMPARE(first->displayName(), QStringLiteral("Untitled"));  // stays
        // Deleting the document gives its number back. The third then takes the plain name,
        // although "Untitled 2" is still in use.
        first.reset();
        std::unique_ptr<Document> third(controller().makeUntitledDocumentOfTypeError(kPro, &error));
        QCOMPARE(third->displayName(), QStringLiteral("Untitled"));  // the number is free again
        // A type that was never registered gives null and a message.
        QVERIFY(!controller().makeUntitledDocumentOfTypeError(QStringLiteral("Plain Text"), &error));
        QVERIFY(!error.isEmpty());
    }

    void openingThroughTheController()
    {
        // Made before the open, because a spy records only the signals sent after it exists.
        QSignalSpy added(&controller(), &DocumentController::documentAdded);
        TextDocument *doc = open(QStringLiteral("a.nv3"), "hello");
        QVERIFY(doc);
        QCOMPARE(doc->text, QStringLiteral("hello"));
        QCOMPARE(doc->fileURL(), file(QStringLiteral("a.nv3")));
        QCOMPARE(doc->fileType(), kPro);
        QCOMPARE(controller().documents(), QList<Document *>{doc});
        QCOMPARE(added.size(), 1);
        QCOMPARE(doc->windowControllers().size(), 1);
        QVERIFY(doc->windowForSheet());
        QVERIFY(doc->windowForSheet()->isVisible());
        // Reading the file and showing the window must not count as a change.
        QVERIFY(!doc->isDocumentEdited());

        // The same file under another spelling is the same document.
        Document *again = nullptr;
        bool alreadyOpen = false;
        // The path differs as text but leads to the same file. Reading it again would give two
        // documents with separate edits for one file, so the controller must hand back the open
        // one and say so.
        controller().openDocumentWithContentsOfURLDisplay(m_dir.path() + QStringLiteral("/./a.nv3"), true,
                                                          [&](Document *d, bool already, const QString &) {
                                                              again = d;
                                                              alreadyOpen = already;
                                                          });
        QCOMPARE(again, doc);
        QVERIFY(alreadyOpen);
        QCOMPARE(controller().documents().size(), 1);
        QCOMPARE(controller().documentForURL(file(QStringLiteral("a.nv3"))), doc);
    }

    void refusedOpens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // empty: no file; kFolder: a folder
        // The file exists and can be read, so the extension alone must bring the refusal.
        QTest::newRow("unknown extension") << "notes.txt" << QByteArray("text");
        QTest::newRow("missing file") << "gone.nv3" << QByteArray();
        QTest::newRow("reader refuses") << "bad.nvm" << QByteArray("BAD data");
        // The extension is a known one, so looking up the type does not stop this; the refusal
        // must come from its being a folder.
        QTest::newRow("a folder") << "folder.nv3" << kFolder;
    }
    void refusedOpens()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        if (content == kFolder)
            QDir().mkpath(file(name));
        else if (!content.isEmpty())
            writeAll(file(name), content);
        // A marker that is never dereferenced. Starting from null, the check below would pass even
        // if the callback had never run.
        Document *doc = reinterpret_cast<Document *>(1);
        QString error;
        controller().openDocumentWithContentsOfURLDisplay(file(name), true, [&](Document *d, bool, const QString &e) {
            doc = d;
            error = e;
        });
        QCOMPARE(doc, nullptr);
        // Only the start is compared, because the reason that may follow differs from row to row.
        QVERIFY2(error.startsWith(QStringLiteral("The document “%1” could not be opened.").arg(name)), qPrintable(error));
        QCOMPARE(controller().documents(), QList<Document *>());
    }

    void fileOpenCommandShowsFailures()
    {
        TestDriver driver;
        writeAll(file(QStringLiteral("good.nv3")), "good");
        writeAll(file(QStringLiteral("bad.nv3")), "BAD");
        // Both files are picked in one panel. The bad one must not keep the good one from opening,
        // and only the bad one brings an alert.
        driver.answerOpenPanel({file(QStringLiteral("good.nv3")), file(QStringLiteral("bad.nv3"))});
        driver.answerAlert(1000, QStringLiteral("could not be opened"));
        controller().openDocument(nullptr);
        // There is no waitForIdle here: the panel, both opens and the alert must be over when the
        // command returns.
        QCOMPARE(controller().documents().size(), 1);
        QCOMPARE(driver.panels().first().allowedFileTypes, (QStringList{"nv3", "nvm"}));
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().first().message, QStringLiteral("The document “bad.nv3” could not be opened."));
        // The reader's own message becomes the smaller text, under a headline that names the file.
        QCOMPARE(driver.alerts().first().informative, QStringLiteral("Not a text of ours."));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void editedStateFollowsTheUndoStack()
    {
        TextDocument *doc = open(QStringLiteral("e.nv3"));
        QSignalSpy changed(doc, &Document::documentEditedChanged);
        QUndoStack *undo = doc->undoManager();
        edit(doc, QStringLiteral("one"));
        QVERIFY(doc->isDocumentEdited());
        undo->undo();
        QVERIFY(!doc->isDocumentEdited());
        undo->redo();
        QVERIFY(doc->isDocumentEdited());
        // The edit, the undo and the redo each turned the state over once. A signal sent without a
        // change would make this more than three.
        QCOMPARE(changed.size(), 3);
        doc->saveDocument(nullptr);
        // The write may still be running when saveDocument returns, so the state is checked only
        // after the queue is empty.
        QVERIFY(WriteQueue::waitForAll(5000));
        QVERIFY(!doc->isDocumentEdited());
        // The save made "one" the clean state, so going back to "on disk" is now itself an unsaved
        // change.
        undo->undo();  // away from what is on disk
        QVERIFY(doc->isDocumentEdited());
        // A push after an undo drops the undone command, here the one that led to "one", the text
        // on disk. The undo below therefore ends at "on disk", which is still not what the file
        // holds.
        edit(doc, QStringLiteral("two"));  // the saved state can no longer be reached
        QVERIFY(doc->isDocumentEdited());
        undo->undo();
        QVERIFY(doc->isDocumentEdited());
        // QUndoStack::clear also returns the stack to its clean state. The document must not take
        // that for a save, since the file still differs from the text.
        undo->clear();  // emptying the stack does not make the changes saved
        QVERIFY(doc->isDocumentEdited());
        // This is how a document is declared saved when the undo stack cannot tell.
        doc->updateChangeCount(Document::ChangeType::Cleared);
        QVERIFY(!doc->isDocumentEdited());
        // Done counts a change made outside the undo stack, and one Undone takes it back.
        doc->updateChangeCount(Document::ChangeType::Done);
        QVERIFY(doc->isDocumentEdited());
        doc->updateChangeCount(Document::ChangeType::Undone);
        QVERIFY(!doc->isDocumentEdited());
        // The window shows the edited mark.
        edit(doc, QStringLiteral("three"));
        QVERIFY(doc->windowForSheet()->isWindowModified());
    }

    void saveWritesTheFile()
    {
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("s.nv3"));
        edit(doc, QStringLiteral("saved text"));
        doc->saveDocument(nullptr);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(readAll(file(QStringLiteral("s.nv3"))), QByteArray("saved text"));
        QVERIFY(!doc->isDocumentEdited());
        QCOMPARE(driver.alertMessages(), QStringList());
        // Through the responder, as the Save menu item does.
        edit(doc, QStringLiteral("by action"));
        // The save is reached by its action name this time: the document must know the action,
        // allow the item and then carry it out.
        Item save(QStringLiteral("saveDocument:"));
        QVERIFY(doc->respondsToAction(QStringLiteral("saveDocument:")));
        QVERIFY(doc->validateUserInterfaceItem(save));
        QVERIFY(doc->performAction(QStringLiteral("saveDocument:"), nullptr));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(readAll(file(QStringLiteral("s.nv3"))), QByteArray("by action"));
    }

    void saveAs_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("failWrite");
        QTest::newRow("chosen") << false << false;
        QTest::newRow("cancelled") << true << false;
        QTest::newRow("write fails") << false << true;
    }
    // One flow with three ends. Cancelling and a failed write must both leave the document at its
    // old path and still edited; only a finished write moves it.
    void saveAs()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, failWrite);
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("orig.nv3"), "original");
        // Differs from the file's own name, orig, so the name seen in the panel can only have come
        // from here.
        doc->draftName = QStringLiteral("Proposed");
        edit(doc, QStringLiteral("changed"));
        const QString target = file(QStringLiteral("copy"));  // the panel adds the extension
        if (cancel)
            driver.cancelPanel();
        else
            driver.answerSavePanel(target);
        if (failWrite) {
            doc->failWrites = true;
            // The alert needs an answer in place before the save starts, or it would count as
            // unexpected.
            driver.answerAlert(1000, QStringLiteral("could not be saved"));
        }
        doc->saveDocumentAs(nullptr);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.panels().size(), 1);
        const auto &panel = driver.panels().first();
        QVERIFY(panel.sheet);
        QCOMPARE(panel.name, QStringLiteral("Proposed"));  // prepareSavePanel ran
        QCOMPARE(panel.directory, m_dir.path());
        // Only the extension of the document's own type is offered, so a Pro document does not get
        // nvm.
        QCOMPARE(panel.allowedFileTypes, QStringList{"nv3"});
        // This holds in all three cases, because Save As writes to another file and leaves the
        // first alone.
        QCOMPARE(readAll(file(QStringLiteral("orig.nv3"))), QByteArray("original"));
        if (cancel || failWrite) {
            QCOMPARE(doc->fileURL(), file(QStringLiteral("orig.nv3")));
            QVERIFY(doc->isDocumentEdited());
            // Neither a cancelled nor a failed save may leave a file at the new path.
            QCOMPARE(readAll(target + QStringLiteral(".nv3")), QByteArray("<missing>"));
        } else {
            // The path, the name, the edited state and the window title all change together once
            // the write has succeeded.
            QCOMPARE(doc->fileURL(), target + QStringLiteral(".nv3"));
            QCOMPARE(doc->displayName(), QStringLiteral("copy"));
            QVERIFY(!doc->isDocumentEdited());
            QCOMPARE(readAll(target + QStringLiteral(".nv3")), QByteArray("changed"));
            // Qt needs the [*] in the title as the place for the modified mark, and windowTitle()
            // returns it as it was set.
            QCOMPARE(doc->windowForSheet()->windowTitle(), QStringLiteral("copy[*]"));
        }
        if (failWrite) {
            QCOMPARE(driver.alerts().size(), 1);
            // The message says "orig" and not "copy", since the document has not moved to the new
            // name.
            QCOMPARE(driver.alerts().first().message, QStringLiteral("The document “orig” could not be saved."));
            QCOMPARE(driver.alerts().first().informative, QStringLiteral("The disk is full."));
        } else {
            QCOMPARE(driver.alertMessages(), QStringList());
        }
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void untitledSaveAsksForAFile()
    {
        TestDriver driver;
        QString error;
        auto *doc = static_cast<TextDocument *>(controller().makeUntitledDocumentOfTypeError(kPro, &error));
        // From here on the controller lists the document, so cleanup closes it like an opened one.
        controller().addDocument(doc);
        doc->text = QStringLiteral("new");
        // The text was set directly, past the undo stack, so the change has to be counted by hand.
        doc->updateChangeCount(Document::ChangeType::Done);
        driver.answerSavePanel(file(QStringLiteral("fresh.nv3")));
        doc->saveDocument(nullptr);  // no window: the panel is application-modal
        QVERIFY(driver.waitForIdle());
        QVERIFY(!driver.panels().first().sheet);
        // With no draftName set, the panel proposes the display name.
        QCOMPARE(driver.panels().first().name, QStringLiteral("Untitled"));
        QCOMPARE(doc->fileURL(), file(QStringLiteral("fresh.nv3")));
        QCOMPARE(readAll(file(QStringLiteral("fresh.nv3"))), QByteArray("new"));
        QVERIFY(!doc->isDocumentEdited());
    }

    void revert()
    {
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("r.nv3"), "disk text");
        Item revertItem(QStringLiteral("revertDocumentToSaved:"));
        // Before any edit there is nothing to go back from, so the command is off.
        QVERIFY(!doc->validateUserInterfaceItem(revertItem));
        edit(doc, QStringLiteral("memory text"));
        QVERIFY(doc->validateUserInterfaceItem(revertItem));

        driver.answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("revert"));
        doc->revertDocumentToSaved(nullptr);
        QVERIFY(driver.waitForIdle());
        // Cancel must leave the edit in place, which also lets the second round start from the
        // same state.
        QCOMPARE(doc->text, QStringLiteral("memory text"));

        driver.answerAlertButton(QStringLiteral("Revert"), QStringLiteral("revert"));
        doc->revertDocumentToSaved(nullptr);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(doc->text, QStringLiteral("disk text"));
        QVERIFY(!doc->isDocumentEdited());
        // The old commands hold texts from before the revert; undoing one would bring discarded
        // text back, so the stack is emptied.
        QCOMPARE(doc->undoManager()->count(), 0);
        QVERIFY(!doc->validateUserInterfaceItem(revertItem));

        // A file that became unreadable: the revert fails and the document is unchanged.
        edit(doc, QStringLiteral("again"));
        writeAll(file(QStringLiteral("r.nv3")), "BAD now");
        QString error;
        // Called directly, without the question, so that the result itself can be checked. The
        // reader refuses the BAD prefix before it sets the text, and the edit has to survive.
        QVERIFY(!doc->revertToContentsOfURLOfTypeError(doc->fileURL(), doc->fileType(), &error));
        QCOMPARE(doc->text, QStringLiteral("again"));
        QVERIFY(doc->isDocumentEdited());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::newRow("Save writes") << "Save" << true << QByteArray("edited");
        QTest::newRow("Don't Save discards") << "Don't Save" << true << QByteArray("on disk");
        QTest::newRow("Cancel keeps it open") << "Cancel" << false << QByteArray("on disk");
    }
    void closeQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(QByteArray, onDisk);
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("c.nv3"));
        // QPointers turn null when their object is deleted, so they can be asked after the close,
        // when plain pointers might dangle.
        QPointer<TextDocument> guard = doc;
        QPointer<QWidget> window = doc->windowForSheet();
        QSignalSpy last(&controller(), &DocumentController::lastDocumentClosed);
        edit(doc, QStringLiteral("edited"));
        driver.answerAlertButton(answer, QStringLiteral("Do you want to save"));
        window->close();  // the person clicks the close button
        QVERIFY(window->isVisible());  // the question is a sheet: nothing is decided yet
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        const auto &asked = driver.alerts().first();
        QCOMPARE(asked.message, QStringLiteral("Do you want to save the changes made to the document “c”?"));
        QCOMPARE(asked.informative, QStringLiteral("Your changes will be lost if you don't save them."));
        QCOMPARE(asked.buttons, (QStringList{"Save", "Cancel", "Don't Save"}));
        QVERIFY(asked.sheet);
        // Only Save may change the file: the other two answers leave "on disk".
        QCOMPARE(readAll(file(QStringLiteral("c.nv3"))), onDisk);
        QCOMPARE(controller().documents().size(), closes ? 0 : 1);
        // The signal comes when the list becomes empty, so it must not come after Cancel.
        QCOMPARE(last.size(), closes ? 1 : 0);
        // A closed document and its window are deleted later, not at once, so the pointers are
        // checked only after those events have run.
        driver.processDeferredDeletes();
        QCOMPARE(guard.isNull(), closes);
        QCOMPARE(window.isNull(), closes);
        if (!closes) {
            QVERIFY(window->isVisible());
            QVERIFY(doc->isDocumentEdited());
        }
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void closeQuestionSaveWritesEvenWithoutTheSaveCommand()
    {
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("m.nvm"));
        doc->saveCommandsOff = true;
        edit(doc, QStringLiteral("mobile edit"));
        // Nothing is started here, so the file can be checked without waiting.
        doc->saveDocument(nullptr);  // the command does nothing
        QCOMPARE(readAll(file(QStringLiteral("m.nvm"))), QByteArray("on disk"));
        driver.answerAlertButton(QStringLiteral("Save"));
        bool closed = false;
        // The answer arrives through the callback, after the question and the write. Starting from
        // false shows that it really came, and with true.
        doc->canClose([&](bool ok) { closed = ok; });
        QVERIFY(driver.waitForIdle());
        QVERIFY(closed);
        QCOMPARE(readAll(file(QStringLiteral("m.nvm"))), QByteArray("mobile edit"));
    }

    void failedSaveOnCloseKeepsTheDocumentOpen()
    {
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("f.nv3"));
        QPointer<QWidget> window = doc->windowForSheet();
        doc->failWrites = true;
        edit(doc, QStringLiteral("unsaved"));
        // The two answers match two alerts in turn: first the question, then the failure of the
        // save it led to.
        driver.answerAlertButton(QStringLiteral("Save"), QStringLiteral("Do you want to save"));
        driver.answerAlert(1000, QStringLiteral("could not be saved"));
        window->close();
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 2);
        QCOMPARE(driver.alerts().at(1).message, QStringLiteral("The document “f” could not be saved."));
        QCOMPARE(driver.alerts().at(1).informative, QStringLiteral("The disk is full."));
        // A failed save ends the close just as Cancel does, since closing would lose the only copy
        // of the edit.
        QCOMPARE(controller().documents(), QList<Document *>{doc});
        QVERIFY(window->isVisible());
        QVERIFY(doc->isDocumentEdited());
        QCOMPARE(readAll(file(QStringLiteral("f.nv3"))), QByteArray("on disk"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // ---- writes off the main thread (held at the queue's test hold)

    // An edit made while a write runs is not in it and keeps the document edited;
    // Saves asked for meanwhile make one more write, and one with nothing new none.
    void editsWhileAWriteRunsStayToBeSaved()
    {
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("w.nv3"));
        const QString path = file(QStringLiteral("w.nv3"));
        edit(doc, QStringLiteral("first"));
        // With the hold on, a write that has been started stays pending, which leaves time to edit
        // the document meanwhile.
        WriteQueue::holdWrites(true);
        bool firstSaved = false, editedAfterFirst = false;
        QByteArray diskAfterFirst;
        // Called directly instead of saveDocument, because its callback can record the file and
        // the edited state as the first write ends, before the second replaces them.
        QVERIFY(doc->saveToURL(path, kPro, Document::SaveOperation::Save, [&](bool saved) {
            firstSaved = saved;
            editedAfterFirst = doc->isDocumentEdited();
            diskAfterFirst = readAll(path);
        }));
        // Runs the event loop until the write has reached the hold. Only then is the next edit
        // sure to come too late for it.
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        QVERIFY(doc->isDocumentEdited());  // until the write is over
        edit(doc, QStringLiteral("second"));
        doc->saveDocument(nullptr);
        doc->saveDocument(nullptr);  // joins the one that waits
        WriteQueue::holdWrites(false);
        QVERIFY(driver.waitForIdle());
        QVERIFY(firstSaved);
        // The write stored "first" while the text was already "second", so its success must not
        // mark the document as saved.
        QVERIFY(editedAfterFirst);
        QCOMPARE(diskAfterFirst, QByteArray("first"));
        QCOMPARE(readAll(path), QByteArray("second"));
        // Three saves were asked for but two writes made: the first, and one that serves both
        // later requests.
        QCOMPARE(doc->writes, 2);
        QVERIFY(!doc->isDocumentEdited());
        // Nothing has changed since the last write, so the count must stay at two.
        doc->saveDocument(nullptr);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(doc->writes, 2);
        QVERIFY(driver.alerts().isEmpty());
    }

    void aFailedWriteIsToldWhenItEnds()
    {
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("x.nv3"));
        doc->failWrites = true;
        edit(doc, QStringLiteral("unsaved"));
        WriteQueue::holdWrites(true);
        doc->saveDocument(nullptr);
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        // While the write is held its outcome is not known, so nothing may be shown yet.
        QVERIFY(driver.alerts().isEmpty());
        // Queued before the hold is lifted, because the alert may come as soon as the write ends.
        driver.answerAlert(1000, QStringLiteral("could not be saved"));
        WriteQueue::holdWrites(false);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().first().message, QStringLiteral("The document “x” could not be saved."));
        QCOMPARE(driver.alerts().first().informative, QStringLiteral("The disk is full."));
        QVERIFY(driver.alerts().first().sheet);
        QVERIFY(doc->isDocumentEdited());
        QVERIFY(driver.unexpected().isEmpty());
    }

    // The window waits for the write and its failure alert before it goes (or asks).
    void closingWaitsForTheWrites_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("written") << false;
        QTest::newRow("fails: told, then asked") << true;
    }
    void closingWaitsForTheWrites()
    {
        QFETCH(bool, fails);
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("k.nv3"));
        QPointer<QWidget> window = doc->windowForSheet();
        // One flag decides both paths: with it off the write succeeds and the window closes
        // without a word; with it on the person is told and then asked.
        doc->failWrites = fails;
        edit(doc, QStringLiteral("kept"));
        WriteQueue::holdWrites(true);
        doc->saveDocument(nullptr);
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        window->close();
        window->close();  // asked twice: still one question at most
        // Gives a window that closes too soon, or a question asked too soon, the time to show up.
        QTest::qWait(50);
        QVERIFY(window->isVisible());
        QVERIFY(driver.alerts().isEmpty());
        if (fails) {
            // The order counts: the failure is told first, and the question follows because the
            // document is then still edited.
            driver.answerAlert(1000, QStringLiteral("could not be saved"));
            driver.answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Do you want to save"));
        }
        WriteQueue::holdWrites(false);
        QVERIFY(driver.waitForIdle());
        QVERIFY(controller().documents().isEmpty());
        QStringList told;
        for (const auto &alert : driver.alerts())
            told << alert.message;
        const QStringList expected = fails ? QStringList{"The document “k” could not be saved.",
                                                         "Do you want to save the changes made to the document “k”?"}
                                           : QStringList();
        // Comparing the whole list checks the order and also that closing twice did not ask twice.
        QCOMPARE(told, expected);
        QCOMPARE(readAll(file(QStringLiteral("k.nv3"))), fails ? QByteArray("on disk") : QByteArray("kept"));
        QVERIFY(driver.unexpected().isEmpty());
    }

    void untitledCloseWithSave_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("file chosen") << true;
        QTest::newRow("panel cancelled") << false;
    }
    void untitledCloseWithSave()
    {
        QFETCH(bool, choose);
        TestDriver driver;
        QString error;
        auto *doc = static_cast<TextDocument *>(controller().makeUntitledDocumentOfTypeError(kPro, &error));
        controller().addDocument(doc);
        // The close starts from a window, so unlike in untitledSaveAsksForAFile one has to be made
        // here.
        doc->makeWindowControllers();
        doc->showWindows();
        doc->text = QStringLiteral("new text");
        doc->updateChangeCount(Document::ChangeType::Done);
        driver.answerAlertButton(QStringLiteral("Save"));
        // With no file yet, answering Save leads on to the save panel. Cancelling that panel must
        // call off the close too, or the text would be lost.
        if (choose)
            driver.answerSavePanel(file(QStringLiteral("named.nv3")));
        else
            driver.cancelPanel();
        doc->windowForSheet()->close();
        QVERIFY(driver.waitForIdle());
        QCOMPARE(controller().documents().size(), choose ? 0 : 1);
        QCOMPARE(readAll(file(QStringLiteral("named.nv3"))), choose ? QByteArray("new text") : QByteArray("<missing>"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void uneditedDocumentClosesWithoutAQuestion()
    {
        TestDriver driver;
        TextDocument *doc = open(QStringLiteral("u.nv3"));
        doc->windowForSheet()->close();
        QVERIFY(driver.waitForIdle());
        // With no edit there is nothing to lose, so neither a question nor a write is wanted.
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(controller().documents(), QList<Document *>());
        QCOMPARE(readAll(file(QStringLiteral("u.nv3"))), QByteArray("on disk"));
    }

    void closeAllStopsAtTheFirstCancel()
    {
        TestDriver driver;
        TextDocument *a = open(QStringLiteral("a.nv3"));
        TextDocument *b = open(QStringLiteral("b.nv3"));
        TextDocument *c = open(QStringLiteral("c.nv3"));
        // Only a and c are edited; b lies between them and has to close without a question.
        edit(a, QStringLiteral("a edit"));
        edit(c, QStringLiteral("c edit"));
        driver.answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("“a”"));
        driver.answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("“c”"));
        // Starts at -1, so a callback that never came cannot be taken for a false, which is 0.
        int result = -1;
        controller().closeAllDocuments([&](bool all) { result = all; });
        QVERIFY(driver.waitForIdle());
        QCOMPARE(result, 0);
        // What was closed before the Cancel stays closed: a was discarded and b was clean, so only
        // c is left.
        QCOMPARE(controller().documents(), QList<Document *>{c});  // b had nothing to ask
        Q_UNUSED(b);

        // Made after the first round, which left c open, so the one signal counted belongs to the
        // second.
        QSignalSpy last(&controller(), &DocumentController::lastDocumentClosed);
        driver.answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("“c”"));
        controller().closeAllDocuments([&](bool all) { result = all; });
        QVERIFY(driver.waitForIdle());
        QCOMPARE(result, 1);
        QCOMPARE(last.size(), 1);
        // One question for a and two for c, one in each round.
        QCOMPARE(driver.alerts().size(), 3);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void closingTheDocumentClosesItsWindows()
    {
        TextDocument *doc = open(QStringLiteral("w.nv3"));
        // A second window for the same document. It was added after the open had shown the first,
        // so it has to be shown separately below.
        doc->addWindowController(new WindowController(new QWidget));
        QCOMPARE(doc->windowControllers().size(), 2);
        QPointer<QWidget> first = doc->windowControllers().at(0)->window();
        QPointer<QWidget> second = doc->windowControllers().at(1)->window();
        doc->windowControllers().at(1)->showWindow();
        // Closing the second window leaves the document open.
        second->close();
        // A closed window takes its controller off the document; the document itself stays open
        // while another window is left.
        QCOMPARE(doc->windowControllers().size(), 1);
        QCOMPARE(controller().documents().size(), 1);
        doc->close();
        // The document is still there for this call, because deletion waits for the events sent
        // below.
        doc->close();  // a second close does nothing
        QVERIFY(!first->isVisible());
        QCOMPARE(controller().documents(), QList<Document *>());
        // Before this the windows are only hidden, so first could still be asked; afterwards both
        // pointers must be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
    }
};

NORVANE_TEST_MAIN(TestDocument)
#include "test_document.moc"

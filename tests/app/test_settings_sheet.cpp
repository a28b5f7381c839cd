// The Settings sheet from the File menu: every group of settings changed on
// the sheet's controls and found again after the datafile was closed and
// opened again (read by Python's plistlib as well), the password's buttons and
// question, the Title and URL fields, and the address block pane with its
// field chips.

#include "DatafileFixtures.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "app/SettingsSheetController.h"
#include "editor/EditorWindowController.h"
#include "model/AddressLayout.h"
#include "model/DatafileSettingsData.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/UserDefaults.h"
#include "platform/WriteQueue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using datafilefixtures::fieldId;
using datafilefixtures::recordId;

namespace {

// The qobject_cast gives null for a null controller as well as for one of another class, so each
// caller checks the result with QVERIFY before it uses a control.
SettingsSheetController *sheetOf(QWidget *dialog)
{
    return qobject_cast<SettingsSheetController *>(WindowController::controllerForWidget(dialog));
}

// A click as a person gives it: a disabled control takes none.
bool click(QAbstractButton *button)
{
    if (!button || !button->isEnabled())
        return false;
    // A check box or radio button stretched by its layout takes clicks only around its indicator
    // and label, so the centre, where QTest clicks by default, could miss. Six pixels from the
    // left edge at half height keeps to the indicator's end: a button 20 high is clicked at (6,
    // 10).
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    return true;
}

// Sends key events instead of calling setText, so the field's validator, length limit and
// textEdited signal take part as they do for a person. The result is true only if the field ends
// up holding exactly the text; a dropped character gives false.
bool typeInto(QLineEdit *edit, const QString &text)
{
    if (!edit || !edit->isEnabled())
        return false;
    edit->setFocus(Qt::OtherFocusReason);
    // Selects and deletes what the field already shows. Without this the keys would be added to
    // it: "fresh" typed into a field that shows "secret" would leave both words in it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    return edit->text() == text;
}

bool choose(QComboBox *popUp, const QString &title)
{
    if (!popUp || !popUp->isEnabled())
        return false;
    // findText matches the whole title and its case by default and gives -1 when there is no such
    // entry, which the caller sees as false.
    const int index = popUp->findText(title);
    if (index < 0)
        return false;
    // Emits currentIndexChanged if the index changes, but not activated, which Qt keeps for a
    // choice made by the user.
    popUp->setCurrentIndex(index);
    return true;
}

// Evaluates a Python expression in which d is the loaded datafile. The expression must give a list
// or a dictionary, because QJsonDocument holds only an array or an object at its top; that is why
// callers put even a single value in brackets.
QJsonDocument readWithPython(const QString &path, const QString &expression)
{
    // The path is read from sys.argv and is not pasted into the script, so quotes or backslashes
    // in it need no escaping. Values that JSON cannot hold, such as binary data, are printed as
    // their length: 12 bytes come out as 12.
    const QString script = QStringLiteral("import plistlib, json, sys\n"
                                          "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                          "print(json.dumps(%1, default=lambda o: len(o)))\n")
                               .arg(expression);
    QByteArray out, err;
    if (testsupport::runPython(script, {path}, &out, &err) != 0)
        qWarning("python: %s", err.constData());
    return QJsonDocument::fromJson(out);
}

}  // namespace

// Each test writes and opens a datafile, registers with the driver what is to be done on the
// sheet, and only then sends the action that shows it. After waitForIdle the settings are read
// from the open window, from the reopened datafile, or from the file through Python.
class TestSettingsSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the directory, so it is destroyed before it; cleanup resets the two in the
    // same order.
    std::unique_ptr<TestDriver> m_driver;
    // Not reset between tests: Qt Test runs all of them on one object, so the number keeps rising
    // and each datafile gets a path of its own, settings1.nv3, settings2.nv3 and so on.
    int m_files = 0;

    // Three fields (Name, City, Web), two records; the password given when there is one.
    EditorWindowController *open(QString *path, const plist::DictionaryPtr &settings = plist::Dictionary::make(),
                                 int fieldCount = 3)
    {
        *path = m_dir->filePath(QStringLiteral("settings%1.nv3").arg(++m_files));
        const QStringList names = {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Web")};
        QList<plist::DictionaryPtr> fields;
        // The count may run from 0 to 3, since names.at asserts beyond the last name. IDs start at
        // 1, so Name is fieldId(1), City fieldId(2) and Web fieldId(3), which the expected values
        // further down rely on.
        for (int f = 0; f < fieldCount; ++f)
            fields.append(datafilefixtures::fieldDictionary(fieldId(f + 1), names.at(f), 150.0));
        QList<datafilefixtures::CatalogRecord> records;
        for (int r = 1; r <= 2; ++r)
            records.append({datafilefixtures::recordDictionary(recordId(r), plist::Dictionary::make(),
                                                               QStringLiteral("text %1").arg(r)),
                            true});
        datafilefixtures::writeDatafile(*path, settings, fields, records);
        EditorWindowController *wc = datafilefixtures::openEditor(*path);
        if (!wc)
            return nullptr;
        m_driver->advanceClock(1.1);
        // Stands in for giving the password. A test that needs a window without the right to save
        // has to take it back after open returns.
        if (!wc->settings()->password().isEmpty())
            wc->remoteSetCanSaveChanges(true);
        return wc;
    }
    bool openSheet(EditorWindowController *wc)
    {
        // The answers to the sheet, and to any alert it raises, must be registered with the driver
        // before this call.
        return ActionRouter::sendAction(QStringLiteral("editDatafileSettings:"), nullptr, wc->window());
    }
    // Closes the datafile (its settings written as it closes) and opens it again.
    EditorWindowController *reopen(EditorWindowController *wc, const QString &path)
    {
        // The controller passed in must not be used after this; callers go on with the one
        // returned.
        wc->document()->close();
        // The settings have to be on disk before the file is read again. If the writes do not
        // finish in time, the null result fails the caller's check instead of letting it compare
        // old contents.
        if (!WriteQueue::waitForAll(10000))
            return nullptr;
        // Carries out the deletions that closing left pending, before the same path is opened a
        // second time.
        m_driver->processDeferredDeletes();
        // Unlike open, this does not grant saving for a datafile with a password; the callers only
        // need its settings or its file.
        EditorWindowController *again = datafilefixtures::openEditor(path);
        m_driver->advanceClock(1.1);
        return again;
    }

private Q_SLOTS:
    // Runs once for the class, while init and cleanup run around every test and every data row.
    void initTestCase()
    {
        datafilefixtures::registerEditor();
        SettingsSheetController::registerWithEditorWindows();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY2(m_dir->isValid(), qPrintable(m_dir->errorString()));
        m_driver = std::make_unique<TestDriver>();
        // The defaults are shared by the tests, and the first one expects this list to hold its
        // own path and nothing else. A path left over would break that comparison.
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("AutoOpenDatafilePaths"));
    }
    void cleanup()
    {
        datafilefixtures::closeAllDocuments(*m_driver);
        // Compared after the documents are closed, so that whatever closing brings up counts too,
        // and before the driver that recorded it goes away.
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        m_dir.reset();
    }

    void everyGroupIsKeptAfterClosingAndOpeningAgain()
    {
        QString path;
        EditorWindowController *wc = open(&path);
        QVERIFY(wc);
        // A QVERIFY or QCOMPARE that fails in here returns from the lambda only. Qt Test still
        // records the failure, and the test goes on after openSheet.
        m_driver->answerSheet([&](QWidget *dialog) {
            SettingsSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            QCOMPARE(sheet->tabView()->currentIndex(), 0);
            // Opening and saving.
            QVERIFY(click(sheet->autoOpenCheck()));
            QVERIFY(click(sheet->saveChangesCheck()));
            QVERIFY(click(sheet->customSortingCheck()));
            QVERIFY(click(sheet->warnWhenTooLargeCheck()));
            QVERIFY(click(sheet->pasteClipboardCheck()));
            QVERIFY(click(sheet->automaticallyEnableLinksCheck()));
            QVERIFY(click(sheet->openToLastRecordButton()));
            // The argument is also the value stored: newRecordLocation is expected to be 2 after
            // reopening.
            QVERIFY(click(sheet->addNewRecordButton(2)));
            QVERIFY(click(sheet->duplicateRecordLocationMatchesCheck()));
            // Field wrapping: its options follow the box.
            QCOMPARE(sheet->liveFieldWrappingCheck()->isEnabled(), false);
            // Must come before the next two clicks: click refuses a disabled control, and the live
            // box has just been found disabled.
            QVERIFY(click(sheet->fieldWrappingCheck()));
            QVERIFY(click(sheet->liveFieldWrappingCheck()));
            // Stored as fieldWrappingCriterion 1.
            QVERIFY(click(sheet->preferSpeedButton()));
            // Protection: network sharing only while not read-only.
            QVERIFY(click(sheet->networkSharedCheck()));
            QCOMPARE(sheet->readOnlyWarningCheck()->isEnabled(), false);
            // Text and fonts.
            QVERIFY(typeInto(sheet->textName(), QStringLiteral("Notes")));
            // Box 1 is the size for the fields; it comes back as fieldsFontSize.
            sheet->fontSizeBox(1)->setValue(17);
            // Printing.
            QVERIFY(click(sheet->hideMarginsDialogCheck()));
            QVERIFY(click(sheet->dontPrintEmptyFieldsCheck()));
            QVERIFY(click(sheet->printBoldFieldNamesCheck()));
            QVERIFY(click(sheet->printRecordNumbersCheck()));
            // Web grabs.
            QVERIFY(choose(sheet->titleFieldPopup(), QStringLiteral("Name")));
            QVERIFY(choose(sheet->urlFieldPopup(), QStringLiteral("Web")));
            // The address block from fields: Name, a line break, City.
            QListWidget *names = sheet->addressFieldNameList();
            QCOMPARE(names->count(), 3);
            QVERIFY(click(sheet->addressModeFieldsRadio()));
            QVERIFY(names->isEnabled());
            // A list's items are drawn in its viewport, which also takes the mouse, and
            // visualItemRect is in the viewport's coordinates.
            QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(0)).center());
            // The key lands behind the chip just made, so the layout becomes Name, a "\n" literal,
            // then City. Typed earlier or later it would give other runs.
            QTest::keyClick(sheet->addressBlockTextView(), Qt::Key_Return);
            QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(1)).center());
            sheet->okayButton()->click();
        });
        QVERIFY(openSheet(wc));
        QVERIFY(m_driver->waitForIdle());
        // Opening automatically is kept in the user defaults by path, not looked up among the
        // datafile's settings, so it can be checked before closing.
        QCOMPARE(UserDefaults::standardUserDefaults().stringArrayForKey(QStringLiteral("AutoOpenDatafilePaths")),
                 QStringList{path});

        EditorWindowController *again = reopen(wc, path);
        QVERIFY(again);
        const auto s = again->settings();
        QCOMPARE(s->autoSaveChanges(), true);
        QCOMPARE(s->customSorting(), true);
        // A click flips a box, so those that start out ticked are expected to be false here: this
        // one and the two below it.
        QCOMPARE(s->warnWhenTooLarge(), false);
        QCOMPARE(s->pasteClipboard(), false);
        QCOMPARE(s->automaticallyEnableLinks(), false);
        QCOMPARE(s->openToFirstRecord(), false);
        QCOMPARE(s->openToLastRecord(), true);
        QCOMPARE(s->newRecordLocation(), qint64(2));
        QCOMPARE(s->duplicateRecordLocationMatchesNewRecordLocation(), true);
        QCOMPARE(s->fieldWrapping(), true);
        QCOMPARE(s->liveFieldWrapping(), true);
        QCOMPARE(s->fieldWrappingCriterion(), qint64(1));
        QCOMPARE(s->networkShared(), true);
        QCOMPARE(s->textName(), QStringLiteral("Notes"));
        QCOMPARE(s->fieldsFontSize(), qint64(17));
        QCOMPARE(s->hideMargins(), true);
        QCOMPARE(s->basicViewDontPrintEmptyFields(), true);
        QCOMPARE(s->basicViewPrintBoldFieldNames(), true);
        QCOMPARE(s->basicViewPrintRecordNumbers(), true);
        // The pop-ups are chosen by field name, but the field's ID is what is stored.
        QCOMPARE(s->titleField(), fieldId(1));
        QCOMPARE(s->urlField(), fieldId(3));
        QCOMPARE(s->addressInText(), false);
        const AddressLayout layout = AddressLayout::fromData(s->addressBlockLayout());
        // Compared run by run, in order; a field run carries both the name and the ID.
        QCOMPARE(layout.runs(), (QList<AddressLayoutRun>{AddressLayoutRun::field(QStringLiteral("Name"), fieldId(1)),
                                                         AddressLayoutRun::literal(QStringLiteral("\n")),
                                                         AddressLayoutRun::field(QStringLiteral("City"), fieldId(2))}));
        // An independent reader finds the same keys in the file.
        const QJsonArray onDisk = readWithPython(path, QStringLiteral("[d['Settings']['NewRecordLocation'], "
                                                                      "d['Settings']['TextName'], "
                                                                      "d['Settings']['URLField']]"))
                                      .array();
        QCOMPARE(onDisk.at(0).toInt(), 2);
        QCOMPARE(onDisk.at(1).toString(), QStringLiteral("Notes"));
        QCOMPARE(onDisk.at(2).toString(), fieldId(3));
    }

    // The steps are words separated by spaces and carried out from left to right. "type:a,b" puts
    // a in the first password field and b in the second, so typed text can hold neither a space
    // nor a comma.
    void thePassword_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("steps");  // what is done on the sheet, in order
        QTest::addColumn<QString>("answer"); // the answer to "... but have not set it", or ""
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("beeps");
        // With a password already shown, OK asks the question even though nothing was typed, and
        // either answer leaves "secret" in place.
        QTest::newRow("the password shown, OK, Do Not Set: unchanged") << "secret" << "ok" << "Do Not Set"
                                                                         << "secret" << 0;
        QTest::newRow("the password shown, OK, Set: the same again") << "secret" << "ok" << "Set" << "secret" << 0;
        QTest::newRow("a new one typed, Do Not Set: the old one stays") << "secret" << "type:fresh,fresh ok"
                                                                        << "Do Not Set" << "secret" << 0;
        QTest::newRow("a new one typed and set") << "secret" << "type:fresh,fresh set ok" << "" << "fresh" << 0;
        QTest::newRow("a first password set") << "" << "type:first,first set ok" << "" << "first" << 0;
        // Set beeps once and takes nothing over, and the OK that follows is expected to raise no
        // question.
        QTest::newRow("differing fields beep, the old one stays") << "secret" << "type:one,two set ok" << ""
                                                                  << "secret" << 1;
        // Removing empties the field at once but reaches the settings only with OK, as this row
        // and the next show between them.
        QTest::newRow("removed, then Cancel: the old one stays") << "secret" << "remove cancel" << "" << "secret" << 0;
        QTest::newRow("removed, then OK: none") << "secret" << "remove ok" << "" << "" << 0;
    }
    void thePassword()
    {
        QFETCH(QString, old);
        QFETCH(QString, steps);
        QFETCH(QString, answer);
        QFETCH(QString, after);
        QFETCH(int, beeps);
        QString path;
        auto settings = plist::Dictionary::make();
        // A row without an old password leaves the key out altogether.
        if (!old.isEmpty())
            settings->insert(QStringLiteral("Munge"), plist::Value(old));
        EditorWindowController *wc = open(&path, settings);
        QVERIFY(wc);
        m_driver->answerSheet([&](QWidget *dialog) {
            SettingsSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            QCOMPARE(sheet->enterPasswordField()->text(), old);
            QCOMPARE(sheet->removePasswordButton()->isEnabled(), !old.isEmpty());
            for (const QString &step : steps.split(QLatin1Char(' '))) {
                if (step.startsWith(QLatin1String("type:"))) {
                    // "type:fresh,fresh" loses its five-character prefix and splits into two
                    // words. Both must be there, because at(1) asserts on a shorter list.
                    const QStringList typed = step.mid(5).split(QLatin1Char(','));
                    QVERIFY(typeInto(sheet->enterPasswordField(), typed.at(0)));
                    QVERIFY(typeInto(sheet->reEnterPasswordField(), typed.at(1)));
                } else if (step == QLatin1String("set")) {
                    QVERIFY(click(sheet->setPasswordButton()));
                } else if (step == QLatin1String("remove")) {
                    QVERIFY(click(sheet->removePasswordButton()));
                    QCOMPARE(sheet->enterPasswordField()->text(), QString());
                } else if (step == QLatin1String("ok")) {
                    sheet->okayButton()->click();
                } else if (step == QLatin1String("cancel")) {
                    sheet->cancelButton()->click();
                } else {
                    QFAIL("unknown step");
                }
            }
        });
        // Registered before the sheet opens, because the OK pressed inside the sheet's handler is
        // what raises the question. Rows with no answer expect no question.
        if (!answer.isEmpty())
            m_driver->answerAlertButton(answer, QStringLiteral("You have entered a password, but have not set it"));
        QVERIFY(openSheet(wc));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->beeps(), beeps);
        QCOMPARE(wc->settings()->password(), after);
        // Kept as typed, where the phone app reads it.
        EditorWindowController *again = reopen(wc, path);
        QVERIFY(again);
        // get with a default lets a datafile without the key read as an empty password, where
        // indexing would stop the script with a KeyError.
        QCOMPARE(readWithPython(path, QStringLiteral("[d['Settings'].get('Munge', '')]")).array().at(0).toString(),
                 after);
    }

    void theTitleAndURLFieldsMayNotBeTheSameField()
    {
        QString path;
        EditorWindowController *wc = open(&path);
        QVERIFY(wc);
        // Has to be registered first: the first OK below raises this alert while the sheet's
        // handler is still running.
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("The Title field and the URL field are the same"));
        m_driver->answerSheet([&](QWidget *dialog) {
            SettingsSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            QVERIFY(choose(sheet->titleFieldPopup(), QStringLiteral("City")));
            QVERIFY(choose(sheet->urlFieldPopup(), QStringLiteral("City")));
            sheet->okayButton()->click();
            // Refused: the sheet stays, on its last tab.
            QVERIFY(sheet->isInUse());
            QCOMPARE(sheet->tabView()->currentIndex(), sheet->tabView()->count() - 1);
            // The freeform text may take both.
            QVERIFY(choose(sheet->titleFieldPopup(), QStringLiteral("Freeform Text Area")));
            QVERIFY(choose(sheet->urlFieldPopup(), QStringLiteral("Freeform Text Area")));
            sheet->okayButton()->click();
        });
        QVERIFY(openSheet(wc));
        QVERIFY(m_driver->waitForIdle());
        // One alert for two presses of OK: City with City is refused, the freeform text for both
        // is accepted in silence.
        QCOMPARE(m_driver->alerts().size(), 1);
        // The freeform choice is stored as the word "Text" in place of a field ID.
        QCOMPARE(wc->settings()->titleField(), QStringLiteral("Text"));
        QCOMPARE(wc->settings()->urlField(), QStringLiteral("Text"));
    }

    // The datafile has a password, so open grants saving and the test withdraws it before the
    // sheet shows. The stored password must come through unchanged.
    void aWindowThatMayNotSaveOffersOnlyCancel()
    {
        QString path;
        auto settings = plist::Dictionary::make();
        settings->insert(QStringLiteral("Munge"), plist::Value(QStringLiteral("secret")));
        EditorWindowController *wc = open(&path, settings);
        QVERIFY(wc);
        // The password was not given.
        wc->remoteSetCanSaveChanges(false);
        m_driver->answerSheet([&](QWidget *dialog) {
            SettingsSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            QCOMPARE(sheet->okayButton()->isEnabled(), false);
            QCOMPARE(sheet->enterPasswordField()->isEnabled(), false);
            QCOMPARE(sheet->removePasswordButton()->isEnabled(), false);
            sheet->cancelButton()->click();
        });
        QVERIFY(openSheet(wc));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(wc->settings()->password(), QStringLiteral("secret"));
    }

    void theAddressPane_data()
    {
        QTest::addColumn<int>("fieldCount");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("addressInText");
        QTest::addColumn<qint64>("startingLine");
        QTest::addColumn<int>("chips");
        QTest::newRow("without fields: freeform, the fields mode disabled") << 0 << "" << true << qint64(1) << 0;
        // The start line is 1 when left alone, as the other rows show, so 0 proves that the
        // letters were taken and converted.
        QTest::newRow("a start line of letters is 0") << 3 << "start:abc" << true << qint64(0) << 0;
        QTest::newRow("a name clicked in freeform mode switches to fields") << 3 << "chip" << false << qint64(1) << 1;
    }
    void theAddressPane()
    {
        QFETCH(int, fieldCount);
        QFETCH(QString, steps);
        QFETCH(bool, addressInText);
        QFETCH(qint64, startingLine);
        QFETCH(int, chips);
        QString path;
        EditorWindowController *wc = open(&path, plist::Dictionary::make(), fieldCount);
        QVERIFY(wc);
        m_driver->answerSheet([&](QWidget *dialog) {
            SettingsSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            QCOMPARE(sheet->addressModeFreeformRadio()->isChecked(), true);
            // With no fields there is nothing to build a layout from, so the fields mode is on
            // offer only when the count is above 0.
            QCOMPARE(sheet->addressModeFieldsRadio()->isEnabled(), fieldCount > 0);
            if (steps.startsWith(QLatin1String("start:"))) {
                // "start:abc" without its six-character prefix is "abc". typeInto succeeds only if
                // the field keeps the letters, so they are not filtered out while typing.
                QVERIFY(typeInto(sheet->addressFreeformStartField(), steps.mid(6)));
            } else if (steps == QLatin1String("chip")) {
                // Called directly, not through a mouse click on the list, while the freeform mode
                // is still chosen; the call itself has to switch the mode.
                sheet->addressFieldNamesHit(1);
                QCOMPARE(sheet->addressModeFieldsRadio()->isChecked(), true);
            }
            sheet->okayButton()->click();
        });
        QVERIFY(openSheet(wc));
        QVERIFY(m_driver->waitForIdle());
        const auto s = wc->settings();
        QCOMPARE(s->addressInText(), addressInText);
        QCOMPARE(s->addressBlockStartingLine(), startingLine);
        int made = 0;
        const AddressLayout layout = AddressLayout::fromData(s->addressBlockLayout());
        // Only field runs count as chips. A layout of Name, a line break and City has three runs
        // but would give 2.
        for (const AddressLayoutRun &run : layout.runs())
            made += run.isField() ? 1 : 0;
        QCOMPARE(made, chips);
    }
};

// The moc file is included below because a class with Q_OBJECT that is defined in a .cpp file
// needs its generated code in the same translation unit, after the class.
NORVANE_TEST_MAIN(TestSettingsSheet)
#include "test_settings_sheet.moc"

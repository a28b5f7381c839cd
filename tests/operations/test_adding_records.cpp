// New Record and its quieter forms: where the new record goes, what it is
// stamped with, the auto-add content, the reused empty record, and the
// refusals in a clone window and during a synchronisation.

#include "records_test_support.h"

#include "FreeformTextView.h"
#include "NotificationCenter.h"
#include "QKKeyedRecordData.h"

#include <QAbstractButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace recordstest;

// Most tests perform the command "addRecord:" on a freshly opened datafile and then compare the
// catalog, the shown record and the number on the record button. The quieter forms have no command
// here and are called directly on EditorWindowRecordsController.
class TestAddingRecords : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("add")};

    EditorWindowController *open(const DatafileSpec &spec, QString *path = nullptr) { return m_files.open(spec, path); }

    // Relies on New Record having left a field in editing, and does not start the editing itself.
    // The text is not yet in the record afterwards: it is committed by endEditing() or by the next
    // New Record.
    static void typeIntoField(EditorWindowController *wc, const QString &text)
    {
        FieldEditor *editor = wc->editorTableController()->fieldEditor();
        QVERIFY(editor);
        QVERIFY2(wc->editorTableController()->isEditing(), "a field is in editing");
        QTest::keyClicks(editor, text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the editor is registered and any window opens, so that the results don't
        // depend on the language settings of the machine.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerEditor();
    }
    // Runs after every data row too, so the next row starts without open documents.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    // Three new records in an empty datafile of three fields, each typed into.
    void threeNewRecordsAreStampedAndSaved()
    {
        TestDriver driver;
        QString path;
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        EditorWindowController *wc = open(spec, &path);
        QVERIFY(wc);
        QVERIFY(!wc->session().shownRecord());
        // The dates are read back from ISO text without fractions of a second, so a stamp may
        // appear up to a second early. The subtracted second allows for that.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

        // Each pass commits the name typed in the pass before, since New Record ends the editing
        // first. The third name is still uncommitted when the loop ends.
        for (const QString &name : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            QVERIFY(perform(wc, QStringLiteral("addRecord:")));
            typeIntoField(wc, name);
        }
        QVERIFY(perform(wc, QStringLiteral("addRecord:")));  // commits "three", adds a fourth
        QCOMPARE(catalogNames(wc), (QStringList{"one", "two", "three", ""}));
        QCOMPARE(wc->recordNumberButton()->text(), QStringLiteral("#4"));
        QVERIFY(wc->document()->isDocumentEdited());

        // The empty fourth record is reused by the next New Record: nothing is added.
        QVERIFY(perform(wc, QStringLiteral("addRecord:")));
        // Five performed commands have produced four records, because the last one found the shown
        // record still empty.
        QCOMPARE(wc->session().catalog()->count(), 4);

        driver.advanceClock(1.1);  // the window may save from now on
        wc->document()->saveDocument(nullptr);
        QVERIFY(driver.waitForIdle());
        QVERIFY(!wc->document()->isDocumentEdited());
        // Records are stored by identifier, so the script walks the catalog to get them in their
        // order. The outer brackets make the result a list with one element, which is why it is
        // unpacked with at(0).
        const QJsonDocument json = readWithPython(
            path, QStringLiteral("[ [d['Records'][e['Identifier']] for e in d['Catalog']] ]"));
        const QJsonArray records = json.array().at(0).toArray();
        QCOMPARE(records.size(), 4);
        const QString user = QKKeyedRecordData::fullUserName();
        const QStringList names{"one", "two", "three"};
        // Stops at three because the fourth record was never typed into.
        for (int i = 0; i < 3; ++i) {
            const QJsonObject r = records.at(i).toObject();
            QCOMPARE(r.value("Fields").toObject().value(fieldId(1)).toString(), names.at(i));
            for (const char *key : {"RecordCreatedBy", "RecordModifiedBy", "RecordViewedBy"})
                QCOMPARE(r.value(QLatin1String(key)).toString(), user);
            for (const char *key : {"RecordCreatedDate", "RecordModifiedDate", "RecordViewedDate"}) {
                const QDateTime when = QDateTime::fromString(r.value(QLatin1String(key)).toString(), Qt::ISODate);
                QVERIFY2(when.isValid() && when >= before, key);
            }
            // Saving must not clear this mark: the records still have to be taken along by the
            // next synchronisation.
            QVERIFY(r.value("NeedsSync").toBool());
            QCOMPARE(r.value("RecordIdentifier").toString().size(), 36);
        }
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The location column is the stored code: 0 is after the shown record, 1 first, 2 last.
    // "shown" is an index among the selected records, while "catalog" lists all records.
    void placement_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("selection");  // one flag per record A..E
        QTest::addColumn<int>("shown");          // selection index shown first
        QTest::addColumn<QStringList>("catalog");
        QTest::addColumn<QString>("status");
        QTest::newRow("after the shown record") << 0 << "11111" << 1 << QStringList{"A", "B", "new", "C", "D", "E"}
                                                << "#3";
        QTest::newRow("first") << 1 << "11111" << 3 << QStringList{"new", "A", "B", "C", "D", "E"} << "#1";
        QTest::newRow("last") << 2 << "11111" << 1 << QStringList{"A", "B", "C", "D", "E", "new"} << "#6";
        QTest::newRow("an unknown code acts as after") << 7 << "11111" << 4
                                                       << QStringList{"A", "B", "C", "D", "E", "new"} << "#6";
        // B, C and D are selected. First means first in the whole catalog, before the unselected
        // A, and since the new record is selected it also becomes "#1".
        QTest::newRow("first among a subset") << 1 << "01110" << 1 << QStringList{"new", "A", "B", "C", "D", "E"}
                                              << "#1";
        // B and D are selected and B is shown. The new record goes right after B in the catalog,
        // before the unselected C, and the selection becomes B, new, D, hence "#2".
        QTest::newRow("after the shown record of a subset") << 0 << "01010" << 0
                                                            << QStringList{"A", "B", "new", "C", "D", "E"} << "#2";
    }
    void placement()
    {
        QFETCH(int, location);
        QFETCH(QString, selection);
        QFETCH(int, shown);
        QFETCH(QStringList, catalog);
        QFETCH(QString, status);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "B", "C", "D", "E"});
        spec.settings->insert(QStringLiteral("NewRecordLocation"), plist::Value(location));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        // The selection has to be set before the record is shown, because the index in the next
        // line counts within it: with "01010", index 0 is B and not A.
        selectOnly(wc, selection);
        wc->session().showRecordAtIndex(shown);
        QVERIFY(perform(wc, QStringLiteral("addRecord:")));
        typeIntoField(wc, QStringLiteral("new"));
        // Commits the typed name. Without it the catalog would still show "" for the new record.
        wc->endEditing();
        QCOMPARE(catalogNames(wc), catalog);
        QCOMPARE(shownName(wc), QStringLiteral("new"));
        QCOMPARE(wc->recordNumberButton()->text(), status);
        // The new record is selected and entered in the viewed-record history.
        QVERIFY(wc->session().catalog()->isSelectedIdentifier(wc->session().shownRecord()->identifier()));
        QCOMPARE(wc->session().viewedRecordList().last(), wc->session().shownRecord()->identifier());
    }

    void autoAddContent_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("number");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("lastAfter");
        // The counter holds the last number used, so New Record writes 41 + 1 = 42, padded to four
        // digits and placed between prefix and suffix, and stores 42 as the new last number.
        QTest::newRow("prefix, padded number, suffix") << "A-" << "/x" << true << 4 << 41 << "A-0042/x" << 42;
        QTest::newRow("digit count 0") << "" << "" << true << 0 << 6 << "7" << 7;
        QTest::newRow("digit count 1") << "" << "" << true << 1 << 6 << "7" << 7;
        // The digit count is a minimum: 12345 keeps its five digits though the count is 2.
        QTest::newRow("more digits than the count") << "#" << "" << true << 2 << 12344 << "#12345" << 12345;
        QTest::newRow("number off: the counter stays") << "Ref" << "" << false << 3 << 9 << "Ref" << 9;
        // -6 + 1 = -5, and the sign is one of the three characters, so a single zero is put in
        // after it.
        QTest::newRow("zeros after the minus sign") << "" << "" << true << 3 << -6 << "-05" << -5;
        QTest::newRow("everything empty still stores a value") << "" << "" << false << 1 << 0 << "" << 0;
    }
    void autoAddContent()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(bool, number);
        QFETCH(int, digits);
        QFETCH(int, last);
        QFETCH(QString, value);
        QFETCH(int, lastAfter);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A"}, {QStringLiteral("Name"), QStringLiteral("Number")});
        // The settings are held by a pointer, so the inserts through "s" reach the spec itself.
        // They must be in place before the datafile is opened.
        auto s = spec.settings;
        s->insert(QStringLiteral("AutoAddContentFieldID"), plist::Value(fieldId(2)));
        s->insert(QStringLiteral("AutoAddPrefix"), plist::Value(prefix));
        s->insert(QStringLiteral("AutoAddSuffix"), plist::Value(suffix));
        s->insert(QStringLiteral("AutoAddNumber"), plist::Value(number));
        s->insert(QStringLiteral("AutoAddDigitCount"), plist::Value(digits));
        s->insert(QStringLiteral("LastAutoAddInteger"), plist::Value(last));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        QVERIFY(perform(wc, QStringLiteral("addRecord:")));
        // Checked apart from the value, because in the row with everything empty an expected ""
        // would not tell a stored empty string from a missing entry.
        QVERIFY(wc->session().shownRecord()->fields()->contains(fieldId(2)));
        QCOMPARE(valueOf(wc->session().shownRecord(), fieldId(2)), value);
        QCOMPARE(wc->settings()->lastAutoAddInteger(), qint64(lastAfter));
    }

    void autoAddContentOffWritesNothing()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords({"A"}));
        QVERIFY(wc);
        QVERIFY(perform(wc, QStringLiteral("addRecord:")));
        // Without an auto-add field the new record's dictionary has no entries, not even empty
        // ones for the existing field.
        QCOMPARE(*wc->session().shownRecord()->fields(), plist::Dictionary());
        QCOMPARE(wc->settings()->lastAutoAddInteger(), qint64(0));
    }

    void anEmptyShownRecordIsReused()
    {
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "", "C"});
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        wc->session().showRecordAtIndex(1);
        const RecordDataPtr empty = wc->session().shownRecord();
        int added = 0;
        QObject context;
        // The nullptr leaves the sender open, so a notification from any object would be counted
        // and the expected 0 is strict.
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("DidAddRecordNotification"), nullptr,
                                                        [&added](const Notification &) { ++added; });
        // Clears the edited mark first, so that the check at the end shows whether New Record
        // itself set it. Reusing a record must not count as a change.
        wc->document()->updateChangeCount(Document::ChangeType::Cleared);
        QVERIFY(perform(wc, QStringLiteral("addRecord:")));
        QCOMPARE(added, 0);
        QCOMPARE(wc->session().catalog()->count(), 3);
        QCOMPARE(wc->session().shownRecord(), empty);
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void theQuieterForms_data()
    {
        QTest::addColumn<bool>("forModification");
        QTest::newRow("for modification") << true;
        QTest::newRow("not shown") << false;
    }
    // The two forms differ on an empty shown record: the one for modification reuses it, the other
    // adds a record regardless and leaves the shown one alone. Both place an added record after
    // the shown one, though the setting says first.
    void theQuieterForms()
    {
        QFETCH(bool, forModification);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "", "C"});
        // Placement is for New Record only.
        spec.settings->insert(QStringLiteral("NewRecordLocation"), plist::Value(1));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        wc->session().showRecordAtIndex(1);
        const RecordDataPtr emptyShown = wc->session().shownRecord();
        if (forModification)
            EditorWindowRecordsController::addRecordForModification(wc);
        else
            EditorWindowRecordsController::addNewRecord(wc);
        if (forModification) {
            // The empty shown record is used.
            QCOMPARE(wc->session().catalog()->count(), 3);
            QCOMPARE(wc->session().shownRecord(), emptyShown);
            // Moves to A, which is not empty, so that this time a record has to be added. It goes
            // to the second place and becomes the shown one.
            wc->session().showRecordAtIndex(0);
            EditorWindowRecordsController::addRecordForModification(wc);
            QCOMPARE(wc->session().catalog()->count(), 4);
            QCOMPARE(wc->recordNumberButton()->text(), QStringLiteral("#2"));
            QCOMPARE_NE(wc->session().shownRecord(), emptyShown);
        } else {
            // A record is always added, right after the shown one, which stays shown.
            QCOMPARE(wc->session().catalog()->count(), 4);
            QCOMPARE(wc->session().shownRecord(), emptyShown);
            QCOMPARE(catalogNames(wc), (QStringList{"A", "", "", "C"}));
            QCOMPARE_NE(wc->session().recordAtCatalogIndex(2), emptyShown);
        }
    }

    void theFreeformTextAreaStartsPlain()
    {
        TestDriver driver;
        DatafileSpec spec;
        // Without fields there is nothing to edit in a table, so New Record has to put the typing
        // into the freeform text area.
        spec.fieldNames = {};
        spec.records.append(RecordSpec{{}, QStringLiteral("some text")});
        spec.settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        FreeformTextView *text = wc->freeformTextView();
        // The shown record's text is a link on yellow.
        {
            QTextCursor cursor(text->document());
            cursor.select(QTextCursor::Document);
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorHref(QStringLiteral("https://example.com"));
            format.setBackground(QColor(Qt::yellow));
            cursor.mergeCharFormat(format);
            // The caret is left at the end of the formatted text, where typing would normally take
            // over the link and the background. New Record has to reset that format and not just
            // clear the text.
            text->setTextCursor(cursor);
            text->moveCursor(QTextCursor::End);
        }
        QVERIFY(perform(wc, QStringLiteral("addRecord:")));
        QCOMPARE(wc->session().catalog()->count(), 2);
        QVERIFY(text->hasFocus() || wc->freeformTextAreaActive());
        QCOMPARE(text->rawString(), QString());
        QTest::keyClicks(text, QStringLiteral("typed"));
        // The format is read from the first piece of text, which exists only after something has
        // been typed.
        const QTextCharFormat typed = text->document()->begin().begin().fragment().charFormat();
        QVERIFY(!typed.isAnchor());
        QCOMPARE(typed.anchorHref(), QString());
        QVERIFY(!typed.hasProperty(QTextFormat::BackgroundBrush));
        QCOMPARE(typed.foreground().color(), QColor(Qt::black));
        QCOMPARE(text->palette().color(QPalette::Base), wc->settings()->backgroundFTAcolor());
    }

    void refusedInACloneAndWhileSynchronising()
    {
        TestDriver driver;
        EditorWindowController *main = open(namedRecords({"A", "B"}));
        QVERIFY(main);
        DatafileDocument *doc = main->document();
        // A second window on the same document. It is marked as a clone before prepare() sets it
        // up.
        auto *clone = new EditorWindowController(doc);
        doc->addWindowController(clone);
        clone->setIsClone(true);
        clone->prepare();
        clone->showWindow();

        QVERIFY(!perform(clone, QStringLiteral("addRecord:")));
        // perform() has already refused the command, so the functions are now called directly to
        // show that they refuse on their own as well. Each must beep once, hence the two beeps.
        const int beeps = driver.beeps();
        EditorWindowRecordsController::addRecord(clone);
        EditorWindowRecordsController::addNewRecord(clone);
        QCOMPARE(driver.beeps(), beeps + 2);
        QCOMPARE(main->session().catalog()->count(), 2);

        main->setNowSyncing(true);
        QVERIFY(!perform(main, QStringLiteral("addRecord:")));
        // The direct call must be refused here too, since a record added during a synchronisation
        // would change the catalog under it. Once the flag is off, the same command adds a record
        // again.
        EditorWindowRecordsController::addRecord(main);
        QCOMPARE(main->session().catalog()->count(), 2);
        main->setNowSyncing(false);
        QVERIFY(perform(main, QStringLiteral("addRecord:")));
        QCOMPARE(main->session().catalog()->count(), 3);
    }
};

NORVANE_TEST_MAIN(TestAddingRecords)
#include "test_adding_records.moc"

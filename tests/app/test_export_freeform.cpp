// The freeform text datafile export through File > Export: the format typed
// into its sheet and field names clicked into it as a person does, the Save
// panel answered, and the new datafile read back from the disk: one record per
// selected record, in order, no fields, the source's settings without its Sync
// ID and deleted-records list, and the new datafile opened. A write that fails
// says why and leaves no file.

#include "ImportTestSupport.h"

#include "exchange/ExportAsFreeformSheetController.h"
#include "exchange/FreeformDatafileExport.h"
#include "platform/widgets/Sheets.h"
#include "platform/widgets/WindowTracker.h"
#include "platform/plist/PropertyList.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QListWidget>
#include <QMenuBar>
#include <QTextEdit>

using namespace importtest;

namespace {

// Null when another kind of controller owns the dialog; chooseExport checks for that before it
// hands the sheet to a test.
ExportAsFreeformSheetController *freeformSheetOf(QWidget *dialog)
{
    return qobject_cast<ExportAsFreeformSheetController *>(WindowController::controllerForWidget(dialog));
}

// Clicks the field's name in the sheet's list.
void clickField(ExportAsFreeformSheetController *sheet, const QString &name)
{
    // Item views take mouse events on their viewport, and visualItemRect is in the viewport's
    // coordinates, so the click goes there and not to the list widget. The name must match
    // exactly. A failed check returns from this helper only, and the calling test goes on, marked
    // as failed.
    QListWidget *list = sheet->fieldNameList();
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name + QStringLiteral(" is in the list")));
    const QRect rect = list->visualItemRect(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// The cursor is moved to the end first, so the text follows whatever a click on a field has put
// in. A line feed is sent as the Return key, as a person would press it.
void type(ExportAsFreeformSheetController *sheet, const QString &text)
{
    QTextEdit *view = sheet->freeformText();
    view->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(view, Qt::Key_Return);
        else
            QTest::keyClicks(view, QString(c));
    }
}

// The stored datafile: its settings and its records' texts in catalog order.
struct Stored {
    // Null when the file could not be read as a dictionary, so a test should check it before using
    // the settings.
    plist::DictionaryPtr settings;
    // texts and rtfds get one entry for each catalog entry, so the same index means the same
    // record in both.
    QStringList texts;
    QList<QByteArray> rtfds;
    int selected = 0;
};

// The records lie in a dictionary under their identifiers, which has no order to rely on. The
// catalog is walked for that reason, and each entry's identifier leads to its record.
Stored readBack(const QString &path)
{
    Stored stored;
    const std::optional<plist::Value> root = plist::readFile(path);
    const plist::DictionaryPtr top = root ? root->toDictionary() : nullptr;
    if (!top)
        return stored;
    stored.settings = top->dictionary(QStringLiteral("Settings"));
    const plist::DictionaryPtr records = top->dictionary(QStringLiteral("Records"));
    for (const plist::Value &entry : top->array(QStringLiteral("Catalog"))->items()) {
        const plist::DictionaryPtr e = entry.toDictionary();
        const plist::DictionaryPtr record = records->dictionary(e->value(QStringLiteral("Identifier")).toString());
        // A catalog entry without a record still adds a placeholder and empty data, which keeps
        // the two lists in step and makes the comparison of the texts fail visibly.
        stored.texts.append(record ? record->value(QStringLiteral("TextString")).toString() : QStringLiteral("<none>"));
        stored.rtfds.append(record ? record->value(QStringLiteral("TextRTFD")).toData() : QByteArray());
        stored.selected += e->value(QStringLiteral("CurrentlySelected")).toBool() ? 1 : 0;
        // The new datafile should hold no field values. Any that are found are noted in the text
        // itself, so the tests' comparison of the texts covers this rule as well.
        if (record && record->dictionary(QStringLiteral("Fields")) &&
            !record->dictionary(QStringLiteral("Fields"))->isEmpty())
            stored.texts.last() += QStringLiteral(" <has field values>");
    }
    return stored;
}

}  // namespace

// The tests open their own source datafile, because they need different kinds and contents; init
// only starts the application. m_editor must be set before chooseExport, which uses its window's
// menu.
class ExportFreeformTest : public ImportTestBase {
    Q_OBJECT

    EditorWindowController *m_editor = nullptr;
    QString m_source;

    // Builds the datafile from its parts, because it needs a Sync ID, a list of deleted records
    // and one styled text. Bob's phone and text and Cy's mail are empty, which is what the
    // expected texts turn on.
    EditorWindowController *open(const QString &name)
    {
        const QStringList fields{"Name", "Phone", "Mail"};
        const QList<QStringList> values{{"Ann", "1", "a@x"}, {"Bob", "", "b@x"}, {"Cy", "7", ""}};
        const QStringList texts{"Hi", "", "own"};
        QList<plist::DictionaryPtr> definitions;
        // Field and record identifiers count from 1. The values below are stored under the same
        // fieldId(f + 1), which is what ties them to these definitions.
        for (int f = 0; f < fields.size(); ++f)
            definitions.append(datafilefixtures::fieldDictionary(datafilefixtures::fieldId(f + 1), fields.at(f), 120.0));
        QList<datafilefixtures::CatalogRecord> entries;
        for (int i = 0; i < values.size(); ++i) {
            auto fieldValues = plist::Dictionary::make();
            for (int f = 0; f < fields.size(); ++f)
                fieldValues->insert(datafilefixtures::fieldId(f + 1), plist::Value(values.at(i).at(f)));
            auto record = datafilefixtures::recordDictionary(datafilefixtures::recordId(i + 1), fieldValues, texts.at(i));
            // Only Cy, the third record, has styled text. Its characters are the same "own" as the
            // plain text, so both forms of the record agree.
            if (i == 2) {
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                record->insert(QStringLiteral("TextRTFD"),
                               plist::Value(text::writeRtfd(text::AttributedString(QStringLiteral("own"), bold))));
            }
            datafilefixtures::setRecordDates(record, 1600000000.0 + i);
            // All three records start out selected; leaving one out later brings the count to 2.
            entries.append({record, true});
        }
        // The first two settings must be missing from the exported datafile, while TextName must
        // be carried over to it.
        auto settings = plist::Dictionary::make();
        settings->insert(QStringLiteral("SyncID"), plist::Value(QStringLiteral("S-1")));
        auto deleted = plist::Array::make();
        deleted->append(plist::Value(QStringLiteral("R-gone")));
        settings->insert(QStringLiteral("DeletedRecords"), plist::Value(deleted));
        settings->insert(QStringLiteral("TextName"), plist::Value(QStringLiteral("Notes")));
        m_source = datafilefixtures::writeDatafile(pathFor(name), settings, definitions, entries);
        return datafilefixtures::editorOf(datafilefixtures::openDatafile(m_source));
    }

    // File > Export > Freeform Text Datafile..., the sheet worked by work, the Save panel answered with path.
    bool chooseExport(const QString &path, std::function<void(ExportAsFreeformSheetController *)> work)
    {
        // work is moved into the queued lambda, which runs later, when the item is triggered. The
        // sheet is accepted here, so work has only to fill in the format. If the check on the
        // sheet fails, the lambda returns before the okay button is pressed.
        m_driver->answerSheet([work = std::move(work)](QWidget *dialog) {
            ExportAsFreeformSheetController *sheet = freeformSheetOf(dialog);
            QVERIFY2(sheet, "the freeform sheet is up");
            work(sheet);
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        m_driver->answerSavePanel(path);
        MenuItem *item =
            MenuBuilder::itemWithAction(m_editor->window()->findChild<QMenuBar *>(), QStringLiteral("exportAsFreeformDatafile:"));
        if (!item || !item->validate()) {
            // The caller's QVERIFY shows only that false came back; the warning tells this case
            // from a wait that did not end well.
            qWarning("export item missing or disabled");
            return false;
        }
        item->trigger();
        return m_driver->waitForIdle();
    }

    // Builds Name, a line with "Tel: " and Phone, a line with Phone alone, and a line with Mail.
    // Phone is there twice so that an empty value can be seen both beside other text and alone on
    // its line. Being static, the method can be passed to chooseExport by its address.
    static void nameThenMail(ExportAsFreeformSheetController *sheet)
    {
        clickField(sheet, QStringLiteral("Name"));
        type(sheet, QStringLiteral("\nTel: "));
        clickField(sheet, QStringLiteral("Phone"));
        type(sheet, QStringLiteral("\n"));
        clickField(sheet, QStringLiteral("Phone"));
        type(sheet, QStringLiteral("\n"));
        clickField(sheet, QStringLiteral("Mail"));
    }

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    void theSelectedRecordsBecomeAFieldlessDatafile()
    {
        m_editor = open(QStringLiteral("People.nv3"));
        QVERIFY(m_editor);
        // Ann is left out of the selection: Records > Omit This Record on her, the first.
        MenuItem *omit =
            MenuBuilder::itemWithAction(m_editor->window()->findChild<QMenuBar *>(), QStringLiteral("deselectCurrentRecord:"));
        QVERIFY(omit && omit->validate());
        omit->trigger();
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_editor->session().selectedRecordCount(), 2);
        const QString path = pathFor(QStringLiteral("People FF.nv3"));
        QVERIFY(chooseExport(path, &nameThenMail));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).title, QStringLiteral("Export As Freeform Text"));
        QCOMPARE(m_driver->panels().at(0).name, QStringLiteral("People FF"));

        // Bob has no phone: "Tel: " stays because the line has other text, while the line with the
        // phone alone goes together with its line feed. Cy gives "Cy", "Tel: 7" and "7"; the line
        // feed before the empty mail remains, and two more part the expansion from the text, so
        // three stand before "own".
        const Stored stored = readBack(path);
        QVERIFY2(stored.settings, qPrintable(path + QStringLiteral(" reads as a datafile")));
        // Bob's phone line goes; his own text is empty, so nothing follows it.
        QCOMPARE(stored.texts, (QStringList{"Bob\nTel: \nb@x", "Cy\nTel: 7\n7\n\n\nown"}));
        // The catalog of the new datafile has both records marked as selected.
        QCOMPARE(stored.selected, 2);
        // The list of fields must be there and be empty; a missing list would not do.
        QVERIFY(stored.settings->array(QStringLiteral("Fields")));
        QCOMPARE(stored.settings->array(QStringLiteral("Fields"))->size(), 0);
        QCOMPARE(stored.settings->value(QStringLiteral("TextName")).toString(), QStringLiteral("Notes"));
        QVERIFY(!stored.settings->contains(QStringLiteral("SyncID")));
        QVERIFY(!stored.settings->contains(QStringLiteral("DeletedRecords")));
        // Index 1 is Cy, the one exported record whose source had styled text.
        const std::optional<text::AttributedString> styled = text::attributedStringFromRtfd(stored.rtfds.at(1));
        QVERIFY2(styled, "Cy's new text is RTFD");
        QCOMPARE(styled->string(), stored.texts.at(1));
        // The bold of the source text has to survive behind the expanded format, so it is looked
        // up where "own" now begins and not at the start.
        QCOMPARE(styled->attributesAtIndex(styled->string().indexOf(QLatin1String("own"))).fontWeight(), int(QFont::Bold));

        // The new datafile is open in its own window; the source is as it was.
        QVERIFY2(DocumentController::sharedDocumentController().documentForURL(path), "the new datafile is open");
        // Selection, Sync ID and fields of the source are checked again, because the export leaves
        // all three out of or changes them in the new datafile and must not do so in the open one.
        QCOMPARE(m_editor->session().selectedRecordCount(), 2);
        QCOMPARE(m_editor->settings()->syncID(), QStringLiteral("S-1"));
        QCOMPARE(m_editor->session().fieldNames(), (QStringList{"Name", "Phone", "Mail"}));
    }

    void aMobileDatafileGivesPlainTextOnly()
    {
        m_editor = open(QStringLiteral("List.nvm"));
        QVERIFY(m_editor);
        // The .nvm extension is all that sets this source apart from the other tests' datafile, as
        // open writes the same records for both.
        QVERIFY(m_editor->isMobile());
        const QString path = pathFor(QStringLiteral("List FF.nvm"));
        QVERIFY(chooseExport(path, [](ExportAsFreeformSheetController *sheet) {
            clickField(sheet, QStringLiteral("Mail"));
            type(sheet, QStringLiteral("\n-"));
        }));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).name, QStringLiteral("List FF"));
        // The format is Mail, a line feed and a hyphen. Cy has no mail, so that line goes with its
        // line feed and "-" alone is left. The records' own texts "Hi" and "own" do not follow the
        // expansion here, unlike in the desktop export.
        const Stored stored = readBack(path);
        QCOMPARE(stored.texts, (QStringList{"a@x\n-", "b@x\n-", "-"}));
        // Cy's source record does hold RTFD, so the empty data shows that styled text is left out
        // for a mobile datafile.
        QCOMPARE(stored.rtfds, (QList<QByteArray>{{}, {}, {}}));
    }

    void fieldValuesKeepEveryCharacter_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("desktop") << "People.nv3";
        QTest::newRow("mobile") << "List.nvm";
    }
    void fieldValuesKeepEveryCharacter()
    {
        QFETCH(QString, source);
        // Has a CR LF, a lone CR, U+2028, U+2029 and a tab, each between two words, so a changed
        // or lost character can be told by its place.
        const QString note = QStringLiteral("one\r\ntwo\rthree\u2028four\u2029five\tsix");
        m_editor = openDatafile(pathFor(source), {"Name", "Note"}, {{"Ann", note}});
        QVERIFY(m_editor);
        const bool mobile = m_editor->isMobile();
        const QString path = pathFor(mobile ? QStringLiteral("List FF.nvm") : QStringLiteral("People FF.nv3"));
        // The bar typed after the note marks where the value ends. No record text is given, so the
        // expansion is the whole of the new text.
        QVERIFY(chooseExport(path, [](ExportAsFreeformSheetController *sheet) {
            clickField(sheet, QStringLiteral("Name"));
            type(sheet, QStringLiteral("\n"));
            clickField(sheet, QStringLiteral("Note"));
            type(sheet, QStringLiteral("|"));
        }));
        QCOMPARE(unexpected(), QString());

        const QString expansion = QStringLiteral("Ann\n") + note + QLatin1Char('|');
        const Stored stored = readBack(path);
        QCOMPARE(stored.texts, QStringList{expansion});
        // The file holds the characters themselves, as the source datafile does.
        const QByteArray written = testsupport::fileContents(path);
        // readBack sees only what the property list reader makes of the file, so the raw bytes are
        // searched too. The expansion has no character that XML must escape, so it can be looked
        // for as it is.
        QVERIFY2(written.contains("<string>" + expansion.toUtf8() + "</string>"), written.constData());
        if (mobile) {
            QCOMPARE(stored.rtfds.first(), QByteArray());
            return;
        }
        // The styled text has one paragraph break for each CR LF, CR and paragraph separator.
        const std::optional<text::AttributedString> styled = text::attributedStringFromRtfd(stored.rtfds.first());
        QVERIFY2(styled, "the new text is RTFD");
        // Unlike the plain text, the styled text does not keep the kind of line end: the CR LF is
        // one break and not two, the lone CR and U+2029 are breaks as well, and U+2028 and the tab
        // stay themselves.
        QCOMPARE(styled->string(), QStringLiteral("Ann\none\ntwo\nthree\u2028four\nfive\tsix|"));
    }

    void eachExportStartsFromAnEmptyFormat()
    {
        m_editor = open(QStringLiteral("People.nv3"));
        QVERIFY(m_editor);
        // A field clicked twice is put in twice, with nothing between: "AnnAnn". Two line feeds
        // then part it from Ann's own text.
        QVERIFY(chooseExport(pathFor(QStringLiteral("one.nv3")), [](ExportAsFreeformSheetController *sheet) {
            clickField(sheet, QStringLiteral("Name"));
            clickField(sheet, QStringLiteral("Name"));
        }));
        // value(0) gives an empty string when nothing could be read, so the comparison fails where
        // at(0) would stop the program.
        QCOMPARE(readBack(pathFor(QStringLiteral("one.nv3"))).texts.value(0), QStringLiteral("AnnAnn\n\nHi"));
        // The second export should be judged by itself, without what the driver recorded for the
        // first.
        m_driver->clearRecords();
        // The source's window comes forward again.
        WindowTracker::shared().makeKeyAndOrderFront(m_editor->window());
        // Starts as something other than empty, because empty is the result hoped for: if the
        // sheet never came up, the comparison below would fail instead of passing by chance.
        QString shownAtBegin = QStringLiteral("<not seen>");
        QVERIFY(chooseExport(pathFor(QStringLiteral("two.nv3")), [&](ExportAsFreeformSheetController *sheet) {
            shownAtBegin = sheet->freeformText()->toPlainText();
            type(sheet, QStringLiteral("x"));
        }));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(shownAtBegin, QString());
        // Only the "x" typed this time stands before the record's text, so nothing of the first
        // format was carried over.
        QCOMPARE(readBack(pathFor(QStringLiteral("two.nv3"))).texts.value(0), QStringLiteral("x\n\nHi"));
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<bool>("inSheet");
        QTest::newRow("in the sheet") << true;
        QTest::newRow("in the save panel") << false;
    }
    // The menu item is worked directly, since chooseExport would accept the sheet and answer the
    // Save panel with a path.
    void cancelWritesNothing()
    {
        QFETCH(bool, inSheet);
        m_editor = open(QStringLiteral("People.nv3"));
        QVERIFY(m_editor);
        if (inSheet)
            m_driver->answerSheetWithCode(QKSheetController::NSModalResponseCancel);
        else
            m_driver->answerSheet([](QWidget *dialog) { QTest::mouseClick(freeformSheetOf(dialog)->okayButton(), Qt::LeftButton); });
        // The answer is queued for both rows, though a cancelled sheet should never get as far as
        // a panel; the count of panels below shows whether it did.
        m_driver->cancelPanel();
        MenuItem *item =
            MenuBuilder::itemWithAction(m_editor->window()->findChild<QMenuBar *>(), QStringLiteral("exportAsFreeformDatafile:"));
        QVERIFY(item && item->validate());
        item->trigger();
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->panels().size(), inSheet ? 0 : 1);
        // The folder must hold the source datafile and nothing else.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("People.nv3")});
    }

    void aFailedWriteSaysWhyAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        // The reasons differ: for the missing folder the message must name the file, and for the
        // read-only source it must say so.
        QTest::newRow("the folder is gone") << "gone/People FF.nv3" << false << "People FF.nv3";
        QTest::newRow("a read-only source") << "People FF.nv3" << true << "read-only";
    }
    void aFailedWriteSaysWhyAndLeavesNoFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        m_editor = open(QStringLiteral("People.nv3"));
        QVERIFY(m_editor);
        // Read-only is set in the open datafile's settings and not as a permission on the file, so
        // the target folder itself could be written to.
        if (readOnly)
            m_editor->settings()->setReadOnly(true);
        const QString path = pathFor(target);
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("could not be exported"));
        QVERIFY(chooseExport(path, [](ExportAsFreeformSheetController *sheet) { clickField(sheet, QStringLiteral("Name")); }));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->alertMessages(), QStringList{QStringLiteral("The records could not be exported.")});
        QVERIFY2(m_driver->alerts().first().informative.contains(reason), qPrintable(m_driver->alerts().first().informative));
        QVERIFY(!QFileInfo::exists(path));
        // Hidden files are listed too, so a leftover of an unfinished write would be found beside
        // the source.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("People.nv3")});
        // A failed export must not leave a document open for a file that does not exist.
        QVERIFY(!DocumentController::sharedDocumentController().documentForURL(path));
    }

    // Without fields there is nothing to click into a format. The item must still be in the menu,
    // but disabled, so it is looked up and checked before validate is asked.
    void offeredOnlyWithFields()
    {
        m_editor = openDatafile(pathFor(QStringLiteral("Bare.nv3")), {}, {{}}, QStringLiteral("Basic"), {"t"});
        QVERIFY(m_editor);
        MenuItem *item =
            MenuBuilder::itemWithAction(m_editor->window()->findChild<QMenuBar *>(), QStringLiteral("exportAsFreeformDatafile:"));
        QVERIFY2(item, "File > Export offers the freeform datafile");
        QVERIFY(!item->validate());
    }

    void suggestedNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QString>("name");
        // The extension of the datafile's kind is taken off and " FF" put on, so "List.nvm" gives
        // "List FF". Names without an extension, even one as short as "ab", only gain the ending.
        QTest::newRow("desktop") << "Contacts.nv3" << false << "Contacts FF";
        QTest::newRow("mobile") << "List.nvm" << true << "List FF";
        QTest::newRow("no extension") << "Contacts" << false << "Contacts FF";
        QTest::newRow("shorter than six") << "ab" << false << "ab FF";
    }
    void suggestedNames()
    {
        QFETCH(QString, title);
        QFETCH(bool, mobile);
        QFETCH(QString, name);
        QCOMPARE(FreeformDatafileExport::suggestedName(title, mobile), name);
    }
};

NORVANE_TEST_MAIN(ExportFreeformTest)
#include "test_export_freeform.moc"

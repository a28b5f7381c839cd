// The find box as a person uses it: its option button and arrows, its keys,
// Select mode narrowing the selection, the Find menu, an empty find box, and
// nothing at all while the window synchronises.

#include "search_test_support.h"

#include "MenuBuilder.h"
#include "MenuItem.h"
#include "QKSharedController.h"
#include "Strings.h"
#include "SubsetSortedData.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

using namespace searchtest;

namespace {

// Three records; the first holds a sharp s.
Datafile streets()
{
    Datafile d;
    d.fields = {QStringLiteral("Street"), QStringLiteral("Town")};
    d.records = {{{QStringLiteral("Hauptstra\u00dfe 1"), QStringLiteral("Bern")}, QStringLiteral("near the cafe")},
                 {{QStringLiteral("Main Street"), QStringLiteral("Bath")}, QStringLiteral("the old cafe")},
                 {{QStringLiteral("Rue Haute"), QStringLiteral("Bern")}, QString()}};
    return d;
}

QString imageOf(QAbstractButton *button)
{
    return button->property("imageName").toString() + QLatin1Char('/') +
           button->property("alternateImageName").toString();
}

// The find box's buttons: option image, reverse image, forward image.
QString buttonImages(EditorSearchController *search)
{
    return search->findToggleButton()->property("imageName").toString() + QLatin1Char(' ') +
           imageOf(search->reverseSearchButton()) + QLatin1Char(' ') + imageOf(search->forwardSearchButton());
}

// What the command folders added to the main menu.
struct MenuAdditions : QKSharedController {
    using QKSharedController::mainMenuAdditions;
};

// A menu built from what the search commands added to the main menu's Edit menu.
MenuItem *editMenuItem(QMenu &menu, const QString &action)
{
    for (const QKMainMenuAddition &addition : MenuAdditions::mainMenuAdditions())
        if (addition.menuName == QLatin1String("Edit"))
            MenuBuilder::addItems(&menu, addition.items);
    return MenuBuilder::itemWithAction(&menu, action);
}

// The option button's menu used as a person uses it: a right-click on the
// button, or a press on its arrow (the menu then runs until it is closed). It
// answers the titles checked in the menu as it showed ("-" when no menu
// opened) and chooses the item titled choice, or closes the menu with Escape.
QString useOptionMenu(QToolButton *button, bool arrow, const QString &choice)
{
    QString checked = QStringLiteral("-");
    const auto work = [&checked, choice] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QStringList titles;
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->isChecked())
                titles << a->text();
            if (a->text() == choice)
                chosen = a;
        }
        checked = titles.join(QStringLiteral(", "));
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
    };
    if (arrow) {
        QTimer::singleShot(0, button, work);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
        QCoreApplication::processEvents();
    } else {
        const QPoint at = button->rect().center();
        QTest::mouseClick(button, Qt::RightButton, {}, at);
        // What the window system sends after a right-click.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &menuEvent);
        work();
    }
    return checked;
}

// "mode style case" of the datafile's settings.
QString searchOptions(EditorWindowController *wc)
{
    const auto s = wc->settings();
    return QStringLiteral("%1 %2 %3").arg(s->findDisplayState()).arg(s->findEntryMode()).arg(int(s->caseSensitiveSearches()));
}

}  // namespace

class TestFindBox : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    EditorWindowController *openStreets(Datafile spec = streets())
    {
        return open(write(m_dir.filePath(QStringLiteral("box%1.nv3").arg(++m_files)), spec));
    }

private Q_SLOTS:
    void initTestCase() { registerAll(); }
    void cleanup()
    {
        TestDriver driver;
        datafilefixtures::closeAllDocuments(driver);
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("MagnifyingGlassDisabled"));
        WindowTracker::shared().setCurrentEventModifiers({});
    }

    void buttonsShowTheDatafilesModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("images");
        QTest::newRow("Find mode, classic style")
            << 0 << 0 << false << "TB_C_findButtonAmper TB_C_findBwd/TB_C_findBwdDark TB_C_findFwd/TB_C_findFwdDark";
        QTest::newRow("Select mode, Internet style, case-sensitive")
            << 1 << 1 << true
            << "TB_C_findButtonQuotesCase TB_C_selectAllButton/TB_C_selectAllButtonDark "
               "TB_C_selectButton/TB_C_selectButtonDark";
        QTest::newRow("an unknown style shows as Internet") << 0 << 5 << false
                                                           << "TB_C_findButtonQuotes TB_C_findBwd/TB_C_findBwdDark "
                                                              "TB_C_findFwd/TB_C_findFwdDark";
    }
    void buttonsShowTheDatafilesModes()
    {
        QFETCH(int, mode);
        QFETCH(int, style);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, images);
        TestDriver driver;
        Datafile spec = streets();
        spec.settings->insert(QStringLiteral("FindDisplayState"), plist::Value(mode));
        spec.settings->insert(QStringLiteral("FindEntryStyle"), plist::Value(style));
        spec.settings->insert(QStringLiteral("CaseSensitiveSearches"), plist::Value(caseSensitive));
        EditorWindowController *wc = openStreets(spec);
        EditorSearchController *search = EditorSearchController::of(wc);
        QVERIFY(search);
        QCOMPARE(buttonImages(search), images);
        QVERIFY(search->forwardSearchButton()->isVisible());
        QCOMPARE(search->findToggleButton()->isChecked(), mode == 1);
        // The second line names the key as this desktop writes it.
        QCOMPARE(search->forwardSearchButton()->toolTip(),
                 mode == 1 ? QStringLiteral("Select records that contain text in Find Box.\nCtrl+G")
                           : QStringLiteral("Perform forward search for text in Find Box.\nCtrl+G"));
        QCOMPARE(search->reverseSearchButton()->toolTip(),
                 mode == 1 ? QStringLiteral("Select ALL records.\nCtrl+Shift+G")
                           : QStringLiteral("Perform reverse search for text in Find Box.\nCtrl+Shift+G"));
        // The option button's tooltip tells what works here: no Option- or Control-click.
        const QString tip = search->findToggleButton()->toolTip();
        QVERIFY2(tip.startsWith(QLatin1String("Click to toggle between Find and Select.\nCtrl-click to toggle "
                                              "Case-sensitive searching.\nRight-click or click the arrow")),
                 qPrintable(tip));
        QVERIFY2(!tip.contains(QLatin1String("Option-click")) && !tip.contains(QLatin1String("Control-click")),
                 qPrintable(tip));
    }

    // Each click changes one thing: the mode (the arrows follow), with Alt the
    // entry style, with Ctrl or Super the case option (the option image follows).
    void theOptionButtonToggles_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("settings");  // mode style case after the click
        QTest::addColumn<QString>("images");
        QTest::newRow("a click: Select mode") << int(Qt::NoModifier) << "1 0 0"
                                             << "TB_C_findButtonAmper TB_C_selectAllButton/TB_C_selectAllButtonDark "
                                                "TB_C_selectButton/TB_C_selectButtonDark";
        QTest::newRow("Option-click: the Internet style") << int(Qt::AltModifier) << "0 1 0"
                                                         << "TB_C_findButtonQuotes TB_C_findBwd/TB_C_findBwdDark "
                                                            "TB_C_findFwd/TB_C_findFwdDark";
        QTest::newRow("Ctrl-click: case-sensitive") << int(Qt::ControlModifier) << "0 0 1"
                                                   << "TB_C_findButtonAmperCase TB_C_findBwd/TB_C_findBwdDark "
                                                      "TB_C_findFwd/TB_C_findFwdDark";
        QTest::newRow("Super-click: case-sensitive") << int(Qt::MetaModifier) << "0 0 1"
                                                    << "TB_C_findButtonAmperCase TB_C_findBwd/TB_C_findBwdDark "
                                                       "TB_C_findFwd/TB_C_findFwdDark";
        QTest::newRow("Alt-Ctrl-click: the style only") << int(Qt::AltModifier | Qt::ControlModifier) << "0 1 0"
                                                             << "TB_C_findButtonQuotes TB_C_findBwd/TB_C_findBwdDark "
                                                                "TB_C_findFwd/TB_C_findFwdDark";
    }
    void theOptionButtonToggles()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, settings);
        QFETCH(QString, images);
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        EditorSearchController *search = EditorSearchController::of(wc);
        auto s = wc->settings();
        QVERIFY(!s->datafileSettingsDidChange());
        QTest::mouseClick(search->findToggleButton(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(s->findDisplayState()).arg(s->findEntryMode()).arg(int(s->caseSensitiveSearches())),
                 settings);
        QCOMPARE(buttonImages(search), images);
        QCOMPARE(search->findToggleButton()->isChecked(), s->findDisplayState() == 1);
        // Written when the window closes, though no record changed.
        QVERIFY(s->datafileSettingsDidChange());
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(driver.beeps(), 0);
    }

    void theLockedOptionButtonOnlyBeeps()
    {
        TestDriver driver;
        UserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("MagnifyingGlassDisabled"));
        EditorWindowController *wc = openStreets();
        EditorSearchController *search = EditorSearchController::of(wc);
        QCOMPARE(search->findToggleButton()->toolTip(),
                 QStringLiteral("This button is disabled. See the last item in the Find sub-menu under the Edit menu."));
        QTest::mouseClick(search->findToggleButton(), Qt::LeftButton);
        QCOMPARE(driver.beeps(), 1);
        // Its menu neither opens: by the arrow and by a right-click it beeps too.
        QCOMPARE(useOptionMenu(search->findToggleButton(), true, QStringLiteral("Select Mode")), QStringLiteral("-"));
        QCOMPARE(useOptionMenu(search->findToggleButton(), false, QStringLiteral("Select Mode")), QStringLiteral("-"));
        QCOMPARE(driver.beeps(), 3);
        QCOMPARE(wc->settings()->findDisplayState(), qint64(0));
        QVERIFY(!search->findToggleButton()->isChecked());
        QVERIFY(!wc->settings()->datafileSettingsDidChange());
    }

    // The option button's menu, by its arrow or a right-click: the three options
    // as checked items; each chosen changes that one option.
    void theOptionMenuSetsEachOption_data()
    {
        QTest::addColumn<bool>("arrow");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("settings");  // mode style case after the choice
        QTest::addColumn<QString>("images");
        QTest::addColumn<QString>("checked");   // as the menu shows when opened again
        QTest::newRow("right-click, Select Mode")
            << false << "Select Mode" << "1 0 0"
            << "TB_C_findButtonAmper TB_C_selectAllButton/TB_C_selectAllButtonDark TB_C_selectButton/TB_C_selectButtonDark"
            << "Select Mode, Classic Norvane-Style Searching";
        QTest::newRow("arrow, Internet-Style Searching")
            << true << "Internet-Style Searching" << "0 1 0"
            << "TB_C_findButtonQuotes TB_C_findBwd/TB_C_findBwdDark TB_C_findFwd/TB_C_findFwdDark"
            << "Find Mode, Internet-Style Searching";
        QTest::newRow("right-click, Case-Sensitive Searching")
            << false << "Case-Sensitive Searching" << "0 0 1"
            << "TB_C_findButtonAmperCase TB_C_findBwd/TB_C_findBwdDark TB_C_findFwd/TB_C_findFwdDark"
            << "Find Mode, Classic Norvane-Style Searching, Case-Sensitive Searching";
    }
    void theOptionMenuSetsEachOption()
    {
        QFETCH(bool, arrow);
        QFETCH(QString, choice);
        QFETCH(QString, settings);
        QFETCH(QString, images);
        QFETCH(QString, checked);
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        EditorSearchController *search = EditorSearchController::of(wc);
        QToolButton *button = search->findToggleButton();
        QCOMPARE(useOptionMenu(button, arrow, QString()), QStringLiteral("Find Mode, Classic Norvane-Style Searching"));
        QVERIFY(!wc->settings()->datafileSettingsDidChange());
        QCOMPARE(useOptionMenu(button, arrow, choice), QStringLiteral("Find Mode, Classic Norvane-Style Searching"));
        QCOMPARE(searchOptions(wc), settings);
        QCOMPARE(buttonImages(search), images);
        QCOMPARE(button->isChecked(), wc->settings()->findDisplayState() == 1);
        QCOMPARE(useOptionMenu(button, !arrow, QString()), checked);
        QVERIFY(wc->settings()->datafileSettingsDidChange());
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(driver.beeps(), 0);
        // Choosing what is set already changes nothing.
        wc->settings()->setDatafileSettingsDidChange(false);
        useOptionMenu(button, arrow, choice == QLatin1String("Case-Sensitive Searching") ? QStringLiteral("Find Mode")
                                                                                         : choice);
        QCOMPARE(searchOptions(wc), settings);
        QVERIFY(!wc->settings()->datafileSettingsDidChange());
    }

    // Edit > Find holds the same options, checked as the datafile's are, and
    // Go to Find Box (Ctrl+F) puts the focus in the find box, its text selected.
    void theFindMenuHoldsTheOptions()
    {
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        EditorSearchController *search = EditorSearchController::of(wc);
        QMenu menu;
        QVERIFY(editMenuItem(menu, QStringLiteral("chooseFindEntryStyle:")));
        auto *find = menu.findChild<QMenu *>(QStringLiteral("FindMenu"));
        QVERIFY(find);
        const auto shownChecked = [find] {
            Q_EMIT find->aboutToShow();
            QStringList titles;
            for (QAction *a : find->actions())
                if (a->isChecked())
                    titles << a->text();
            return titles.join(QStringLiteral(", "));
        };
        const auto item = [find](const QString &title) -> QAction * {
            for (QAction *a : find->actions())
                if (a->text() == title)
                    return a;
            return nullptr;
        };
        QCOMPARE(shownChecked(), QStringLiteral("Find Mode, Classic Norvane-Style Searching"));
        QVERIFY(item(QStringLiteral("Internet-Style Searching")));
        item(QStringLiteral("Internet-Style Searching"))->trigger();
        item(QStringLiteral("Case-Sensitive Searching"))->trigger();
        item(QStringLiteral("Select Mode"))->trigger();
        QCOMPARE(searchOptions(wc), QStringLiteral("1 1 1"));
        QCOMPARE(buttonImages(search), QStringLiteral("TB_C_findButtonQuotesCase TB_C_selectAllButton/TB_C_selectAllButtonDark "
                                                      "TB_C_selectButton/TB_C_selectButtonDark"));
        QVERIFY(search->findToggleButton()->isChecked());
        QCOMPARE(shownChecked(), QStringLiteral("Select Mode, Internet-Style Searching, Case-Sensitive Searching"));
        // The lock is the last item, as the locked button's tooltip says.
        QCOMPARE(qobject_cast<MenuItem *>(find->actions().constLast())->actionName(),
                 QStringLiteral("toggleSearchOptionLock:"));

        typeIntoFindBox(wc, QStringLiteral("cafe"));
        wc->activateFreeformText(nullptr);
        QAction *goToFindBox = item(QStringLiteral("Go to Find Box"));
        QVERIFY(goToFindBox);
        QCOMPARE(goToFindBox->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        goToFindBox->trigger();
        QVERIFY(wc->searchFieldAreaActive());
        QCOMPARE(wc->searchField()->selectedText(), QStringLiteral("cafe"));
    }

    void theArrowButtonsSearch()
    {
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        EditorSearchController *search = EditorSearchController::of(wc);
        typeIntoFindBox(wc, QStringLiteral("cafe"));
        QTest::mouseClick(search->forwardSearchButton(), Qt::LeftButton);
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 9,4 (9,4)"));
        QTest::mouseClick(search->forwardSearchButton(), Qt::LeftButton);
        QCOMPARE(hitShown(wc), QStringLiteral("R1 text 8,4 (8,4)"));
        QTest::mouseClick(search->reverseSearchButton(), Qt::LeftButton);
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 9,4 (9,4)"));
        // The find box keeps the focus after a hit in the text, its text selected.
        QVERIFY(wc->searchFieldAreaActive());
        QCOMPARE(wc->searchField()->selectedText(), QStringLiteral("cafe"));
    }

    void theFindBoxKeys()
    {
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        typeIntoFindBox(wc, QStringLiteral("cafe"));
        // Enter is Return; Shift-Return searches backward.
        pressInFindBox(wc, Qt::Key_Enter);
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 9,4 (9,4)"));
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(hitShown(wc), QStringLiteral("R1 text 8,4 (8,4)"));
        pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 9,4 (9,4)"));
        // The find box never takes a line break.
        QCOMPARE(wc->searchField()->text(), QStringLiteral("cafe"));
        // Tab goes into the current field instead.
        typeIntoFindBox(wc, QStringLiteral("bern"));
        pressInFindBox(wc, Qt::Key_Return);
        // The search goes on from the last hit: a new text does not start it again.
        QCOMPARE(hitShown(wc), QStringLiteral("R2 F1 0,4"));
        wc->searchField()->setFocus();
        QVERIFY(!wc->editorTableController()->isEditing());
        pressInFindBox(wc, Qt::Key_Tab);
        QVERIFY(wc->editorTableController()->isEditing());
        QCOMPARE(wc->editorTableController()->fieldEditor()->string(), QStringLiteral("Bern"));
        QCOMPARE(wc->searchField()->text(), QStringLiteral("bern"));
    }

    // Control held keeps the focus at the hit instead of the find box.
    void controlKeepsTheFocusAtTheHit()
    {
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        typeIntoFindBox(wc, QStringLiteral("cafe"));
        pressInFindBox(wc, Qt::Key_Return, Qt::MetaModifier);
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 9,4 (9,4)"));
        QVERIFY(wc->freeformTextAreaActive());
    }

    void anEmptyFindBoxMovesThroughTheRecords()
    {
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        typeIntoFindBox(wc, QString());
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(wc->recordNumberButton()->text(), QStringLiteral("#2"));
        pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
        pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(wc->recordNumberButton()->text(), QStringLiteral("#3"));
        QCOMPARE(driver.beeps(), 0);
    }

    // Select mode: Return keeps the records holding every term; the status line
    // tells how many; the reverse button selects them all again.
    void selectModeNarrowsTheSelection()
    {
        TestDriver driver;
        Datafile spec = streets();
        spec.settings->insert(QStringLiteral("FindDisplayState"), plist::Value(1));
        EditorWindowController *wc = openStreets(spec);
        EditorSearchController *search = EditorSearchController::of(wc);
        wc->session().showRecordAtIndex(2);
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("3 of 3 selected"));

        typeIntoFindBox(wc, QStringLiteral("cafe&&bern"));
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("1 of 3 selected"));
        QCOMPARE(shownRecord(wc), QStringLiteral("R0"));
        QCOMPARE(wc->session().lastHitField(), DatafileSession::NoHitField);
        QCOMPARE(wc->searchField()->selectedText(), QStringLiteral("cafe&&bern"));

        // Compared as Find mode compares: full case folding.
        QTest::mouseClick(search->reverseSearchButton(), Qt::LeftButton);
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("3 of 3 selected"));
        typeIntoFindBox(wc, QStringLiteral("STRASSE"));
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("1 of 3 selected"));

        // Nobody holds it: the selection stays, a beep.
        typeIntoFindBox(wc, QStringLiteral("zebra"));
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("1 of 3 selected"));
        QCOMPARE(driver.beeps(), 1);

        // Shift-Return selects all again; with all selected and an empty find box
        // it goes to the previous record instead.
        pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("3 of 3 selected"));
        QVERIFY(wc->settings()->criteria()->selectAllRecords());
        typeIntoFindBox(wc, QString());
        wc->session().showRecordAtIndex(0);
        pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(wc->recordNumberButton()->text(), QStringLiteral("#3"));
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("3 of 3 selected"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // What was typed into the shown record's text and not yet written back is searched.
    void typedTextIsSearched()
    {
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        // The password gate lets typing in once it has run.
        driver.advanceClock(1.1);
        FreeformTextView *text = wc->freeformTextView();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral(" zebra"));
        typeIntoFindBox(wc, QStringLiteral("zebra"));
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 14,5 (14,5)"));
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("near the cafe zebra"));
    }

    void nothingHappensWhileSynchronising()
    {
        TestDriver driver;
        Datafile spec = streets();
        EditorWindowController *wc = openStreets(spec);
        typeIntoFindBox(wc, QStringLiteral("cafe"));
        wc->setNowSyncing(true);
        pressInFindBox(wc, Qt::Key_Return);
        pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
        QMenu menu;
        MenuItem *findNext = editMenuItem(menu, QStringLiteral("forwardSearchForFindBoxText:"));
        QVERIFY(findNext);
        findNext->trigger();
        QCOMPARE(hitShown(wc), QStringLiteral("R0 -"));
        QCOMPARE(wc->session().lastHitField(), DatafileSession::NoHitField);
        // Select mode neither.
        wc->settings()->setFindDisplayState(1);
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("3 of 3 selected"));
        QCOMPARE(driver.beeps(), 0);
        wc->setNowSyncing(false);
    }

    // Edit > Find: Find Next (Ctrl+G) and Find Previous (Ctrl+Shift+G) search
    // for the find box's text wherever the focus is; the skip commands start in
    // the next or previous record.
    void theFindMenu()
    {
        TestDriver driver;
        EditorWindowController *wc = openStreets();
        typeIntoFindBox(wc, QStringLiteral("cafe"));
        QMenu menu;
        MenuItem *next = editMenuItem(menu, QStringLiteral("forwardSearchForFindBoxText:"));
        MenuItem *previous = MenuBuilder::itemWithAction(&menu, QStringLiteral("reverseSearchForFindBoxText:"));
        MenuItem *nextStaying = MenuBuilder::itemWithAction(&menu, QStringLiteral("forwardSearchHighlight:"));
        MenuItem *skipForward = MenuBuilder::itemWithAction(&menu, QStringLiteral("skipThenSearchForward:"));
        MenuItem *skipBack = MenuBuilder::itemWithAction(&menu, QStringLiteral("skipThenReverseSearch:"));
        QVERIFY(next && previous && nextStaying && skipForward && skipBack);
        QCOMPARE(next->text(), localizedString(QStringLiteral("Find Next")));
        QCOMPARE(next->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QCOMPARE(previous->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
        QCOMPARE(next->parent()->objectName(), QStringLiteral("FindMenu"));

        wc->editorTableController()->basicTableView()->setFocus();
        next->trigger();
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 9,4 (9,4)"));
        QVERIFY(wc->searchFieldAreaActive());
        nextStaying->trigger();
        QCOMPARE(hitShown(wc), QStringLiteral("R1 text 8,4 (8,4)"));
        QVERIFY(wc->freeformTextAreaActive());
        previous->trigger();
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 9,4 (9,4)"));
        // From the top of the next record, and from the end of the previous one.
        skipForward->trigger();
        QCOMPARE(hitShown(wc), QStringLiteral("R1 text 8,4 (8,4)"));
        skipBack->trigger();
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text 9,4 (9,4)"));
        QCOMPARE(driver.beeps(), 0);
    }
};

NORVANE_TEST_MAIN(TestFindBox)
#include "test_find_box.moc"

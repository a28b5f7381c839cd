// The link panel on the Freeform Text Area, and the links of a field being
// edited removed from the Records menu, worked as a person does: the
// panel opened by its toolbar item, its menu item or its key, the address
// typed into it, its buttons clicked; what the text shows, what Undo takes
// back and what the saved file holds. The panel follows the focus and the main
// window, and is empty and disabled where the window refuses it.

#include "EditingTestSupport.h"

#include "editor/EditorTableController.h"
#include "editor/EditorTableView.h"
#include "editor/EditorToolbarController.h"
#include "editor/FieldEditor.h"
#include "platform/widgets/LinkPanel.h"
#include "platform/widgets/Toolbar.h"
#include "platform/widgets/WindowTracker.h"
#include "text/AttributedString.h"

#include <QLineEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

using namespace editingtest;

namespace {

// Works the application's one LinkPanel against the text of a datafile window through real clicks
// and key presses. pageFile() makes the datafile, a Session opens it, and openPanel() brings the
// panel up for the current selection; afterwards panelShows() and linksOf() turn the panel and the
// links into short strings to compare. Selecting comes before opening, since the panel shows the
// link found at the selection. The waits between the steps are needed because focus and window
// activation arrive with a delay.
const QString kText = QStringLiteral("see the page");  // "page" is 8..12
const QString kOld = QStringLiteral("http://old.example/");

// The record's text, with "page" linked to link unless it is empty.
Datafile pageFile(const QString &link, const QString &value = QStringLiteral("Ann"))
{
    // Builds a datafile of one record with one field, Name. Without a link the record has only its
    // plain text and no rich text. The value can be replaced for tests that need an address in the
    // field itself.
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    Record record{{value}, kText, {}};
    if (!link.isEmpty()) {
        text::AttributedString rich(kText);
        // The range is a start and a length: 4 characters from 8, which is "page". Selections in
        // the tests are given as start and end instead, so the same word is 8 and 12 there.
        rich.addLink(link, {8, 4});
        record.rtfd = text::writeRtfd(rich);
    }
    d.records = {record};
    return d;
}

// "text->address" for each link, in order.
QString linksOf(const text::TextStorage &text)
{
    QStringList links;
    for (const text::LinkRun &link : text.links())
        links.append(text.substring(link.range) + QStringLiteral("->") + link.address);
    return links.join(QLatin1Char(' '));
}

QString linksInView(EditorWindowController *wc)
{
    // Reads the document behind the view on the screen, so it shows a change before anything is
    // saved. The saved file is compared separately, through storedRichText().
    return linksOf(text::TextStorage(wc->freeformTextView()->document()));
}

QToolButton *openLinkPanelButton(EditorWindowController *wc)
{
    Toolbar *toolbar = wc->editorToolbarController()->toolbar();
    QToolBar *bar = toolbar ? toolbar->toolBarWidget() : nullptr;
    // Two widgets have the same object name: the one placed in the toolbar and the button inside
    // it. findChild() looks only among descendants, so the second search finds the button and not
    // the widget it starts from. The result is null if the toolbar or the item is absent.
    QWidget *placed = bar ? bar->findChild<QWidget *>(QStringLiteral("OpenLinkPanel")) : nullptr;
    return placed ? placed->findChild<QToolButton *>(QStringLiteral("OpenLinkPanel")) : nullptr;
}

// What the panel shows: "hidden", or its address and which of its parts are enabled.
QString panelShows()
{
    LinkPanel *panel = LinkPanel::shared();
    if (!panel->isVisible())
        return QStringLiteral("hidden");
    // The address stands in quotes so that an empty one can still be seen. An empty address with
    // only the field enabled gives "\"\" field", and a panel refused by the window gives just
    // "\"\"", with no part named after it.
    QStringList parts{QLatin1Char('"') + panel->addressField()->text() + QLatin1Char('"')};
    if (panel->addressField()->isEnabled())
        parts << QStringLiteral("field");
    if (panel->setLinkButton()->isEnabled())
        parts << QStringLiteral("set");
    if (panel->removeLinkButton()->isEnabled())
        parts << QStringLiteral("remove");
    return parts.join(QLatin1Char(' '));
}

// Opens the panel the way named, for the Freeform Text Area's selection;
// whether it came up as the key window.
[[nodiscard]] bool openPanel(EditorWindowController *wc, const QString &how)
{
    if (how == QLatin1String("toolbar")) {
        QToolButton *button = openLinkPanelButton(wc);
        // The button's state can lag behind the selection made just before, so it is waited for. A
        // click on a button that is still disabled would do nothing, and the failure would only
        // show up later.
        if (!button || !QTest::qWaitFor([button] { return button->isEnabled(); }))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (how == QLatin1String("key")) {
        // The key is sent to the text itself and not to the window, as the text has the focus when
        // a person presses Ctrl+Shift+L.
        QTest::keyClick(wc->freeformTextView(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (how != QLatin1String("menu") || !choose(wc, QStringLiteral("orderFrontLinkPanel:"))) {
        // Reached for an unknown way and for a menu item that could not be chosen. For "menu" the
        // choice is made inside the condition above: if choose() succeeds, this branch is skipped
        // and the wait below follows.
        return false;
    }
    // Being visible is not enough: the window system may activate the panel a little later, and
    // the tests go on to type into it. Both have to hold at the same moment.
    return QTest::qWaitFor([] {
        return LinkPanel::shared()->isVisible() && QApplication::activeWindow() == LinkPanel::shared();
    });
}

// Escape in the panel; whether the datafile window is active again.
[[nodiscard]] bool closePanel(EditorWindowController *wc)
{
    // The key goes to whichever widget has the focus, so the panel must be open and active when
    // this is called.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Waits for two things in turn, the panel hidden and the datafile window active again. Saving
    // and undoing come next in the tests, and they are meant for the datafile window.
    return QTest::qWaitFor([] { return !LinkPanel::shared()->isVisible(); }) &&
           QTest::qWaitForWindowActive(wc->window());
}

void typeAddress(const QString &address)
{
    QLineEdit *field = LinkPanel::shared()->addressField();
    // Selects what the field holds, so that the typing replaces it. Otherwise the new address
    // would be added to the link already shown.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, address);
}

// The item chosen with the keyboard alone: Alt takes the menu bar, the arrow
// keys go to the menu and down it to the item, Return chooses it. Whether the
// item was reached.
[[nodiscard]] bool chooseWithKeys(EditorWindowController *wc, const QString &menuTitle, const QString &action)
{
    auto *window = qobject_cast<QMainWindow *>(wc->window());
    QMenuBar *bar = window ? window->menuBar() : nullptr;
    if (!bar)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // Alt pressed and released with no other key between gives the menu bar the keyboard. From
    // there on the keys are sent to the bar and then to the open menu.
    QTest::keyPress(focus, Qt::Key_Alt);
    QTest::keyRelease(focus, Qt::Key_Alt);
    // Goes right until the wanted title is active. The number of menus limits the steps, so an
    // unknown title ends the loop; whichever menu is then opened does not hold the item, and the
    // search below ends with false.
    for (int i = 0; i < bar->actions().size() && bar->activeAction() &&
                    bar->activeAction()->text().remove(QLatin1Char('&')) != menuTitle;
         ++i)
        QTest::keyClick(bar, Qt::Key_Right);
    if (!bar->activeAction())
        return false;
    // Opens the menu under the active title. It is then found as the active popup, so nothing
    // needs to be known about which QMenu belongs to the title.
    QTest::keyClick(bar, Qt::Key_Down);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    // Looks one time more than there are actions, because the first look comes before the first
    // Down. If no item is active when the menu opens, a menu of 5 actions still gets 5 steps and a
    // look after each.
    for (int i = 0; i <= menu->actions().size(); ++i) {
        auto *item = qobject_cast<MenuItem *>(menu->activeAction());
        if (item && item->actionName() == action) {
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
        QTest::keyClick(menu, Qt::Key_Down);
    }
    // Closes the menu that did not hold the item. Left open, it would take the keys that the test
    // presses next.
    QTest::keyClick(menu, Qt::Key_Escape);
    return false;
}

}  // namespace

// Each test makes its own Session and datafile, but they share the panel, which does not belong to
// a window. A test therefore has to leave it closed or rely on cleanup(), and must not assume that
// the panel still points at the text it used last.
class TestLinkPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The document types and the commands have to be known before
    // a Session opens a datafile or a menu item is looked up.
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }
    void cleanup()
    {
        // Qt Test calls this after a failed test too, so a panel left open by one does not disturb
        // the next. It also runs after the test that deletes the panel, so shared() has to give a
        // usable one again.
        if (LinkPanel::shared()->isVisible())
            LinkPanel::shared()->close();
    }

    void aLinkIsAddedChangedAndRemoved_data()
    {
        QTest::addColumn<QString>("stored");  // the link of "page" in the file
        QTest::addColumn<QString>("how");     // the panel opened by
        QTest::addColumn<int>("from");        // the selection
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("shown");   // the panel, as it opens
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("links");   // in the text, and in the file saved
        const QString record = QStringLiteral("uuid://6F9619FF-8B86-D011-B42D-00C04FC964FF");
        QTest::newRow("a telephone link put on the selected word from the toolbar")
            << "" << "toolbar" << 8 << 12 << "\"\" field" << "Return" << "tel://5551234"
            << "page->tel://5551234";
        // The address is typed with two spaces before it and one after it, while the expected link
        // has none. Spaces around an address are dropped when it is set, which matters for
        // addresses pasted from other places.
        QTest::newRow("a record link put on the selected word by the key, as typed")
            << "" << "key" << 8 << 12 << "\"\" field" << "Set Link" << "  " + record + " " << "page->" + record;
        // The selection is empty, with the caret at 10 inside "page". Setting the address must
        // change the whole link from 8 to 12, not insert anything at the caret.
        QTest::newRow("the link the caret is in changed from the menu")
            << kOld << "menu" << 10 << 10 << "\"" + kOld + "\" field set remove" << "Set Link"
            << "https://new.example/a?b=c" << "page->https://new.example/a?b=c";
        // The selection from 4 to 12 is "the page", of which only the last word is linked. The
        // panel shows that link's address, and setting a new one covers the whole selection, so
        // one link is left and not two.
        QTest::newRow("a selection over a link and plain text linked whole")
            << kOld << "key" << 4 << 12 << "\"" + kOld + "\" field set remove" << "Return" << "mailto:a@b.example"
            << "the page->mailto:a@b.example";
        // The caret is at 12, just behind the last letter of the link. That end still counts as
        // being in the link, so the panel shows the address and removes the link as a whole.
        QTest::newRow("the link the caret ends removed")
            << kOld << "key" << 12 << 12 << "\"" + kOld + "\" field set remove" << "Remove Link" << "" << "";
        // A real selection limits the removal: from 8 to 10 only "pa" loses its link, and "ge"
        // keeps the old address. With an empty selection, as in the row before, the whole link
        // goes.
        QTest::newRow("half a link removed, the other half kept")
            << kOld << "toolbar" << 8 << 10 << "\"" + kOld + "\" field set remove" << "Remove Link" << ""
            << "ge->" + kOld;
    }
    // Takes a row through the full way: open, select, show the panel, act, compare the view,
    // close, save and read the file again. The view and the file are compared with the same
    // string, so a link that is shown but not saved fails in the second half.
    void aLinkIsAddedChangedAndRemoved()
    {
        QFETCH(QString, stored);
        QFETCH(QString, how);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, shown);
        QFETCH(QString, act);
        QFETCH(QString, address);
        QFETCH(QString, links);
        Session session;
        const QString path = write(session.path(QStringLiteral("Links.nv3")), pageFile(stored));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        selectInFreeform(wc, from, to);
        QVERIFY2(openPanel(wc, how), qPrintable("the panel did not open by the " + how));
        QCOMPARE(panelShows(), shown);
        LinkPanel *panel = LinkPanel::shared();
        // Opening the panel has to put the focus in the address field, so that a person can type
        // without clicking first.
        QCOMPARE(QApplication::focusWidget(), panel->addressField());

        if (act == QLatin1String("Return")) {
            typeAddress(address);
            QTest::keyClick(panel->addressField(), Qt::Key_Return);
        } else if (act == QLatin1String("Set Link")) {
            typeAddress(address);
            QTest::mouseClick(panel->setLinkButton(), Qt::LeftButton);
        } else if (act == QLatin1String("Remove Link")) {
            QTest::mouseClick(panel->removeLinkButton(), Qt::LeftButton);
        } else {
            QFAIL("unknown act");
        }
        QCOMPARE(linksInView(wc), links);
        // Changing a link must leave the characters alone. The check is separate because linksOf()
        // would not notice a change in the unlinked part of the text.
        QCOMPARE(wc->freeformTextView()->rawString(), kText);
        QVERIFY(wc->document()->isDocumentEdited());
        // The panel shows what the selection holds now.
        QCOMPARE(panel->addressField()->text(), LinkPanel::linkAddressAtSelection(wc->freeformTextView()));

        QVERIFY2(closePanel(wc), "Escape did not close the panel");
        QVERIFY(wc->freeformTextAreaActive());
        save(wc);
        const text::AttributedString saved = storedRichText(path, 1);
        QCOMPARE(saved.string(), kText);
        QCOMPARE(linksOf(saved), links);
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void undoTakesTheLinkBack()
    {
        Session session;
        const QString path = write(session.path(QStringLiteral("Undo.nv3")), pageFile(kOld));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        selectInFreeform(wc, 8, 12);
        QVERIFY2(openPanel(wc, QStringLiteral("key")), "the panel did not open by its key");
        typeAddress(QStringLiteral("tel://5551234"));
        QTest::keyClick(LinkPanel::shared()->addressField(), Qt::Key_Return);
        QCOMPARE(linksInView(wc), QStringLiteral("page->tel://5551234"));
        // The address field is a QLineEdit with an undo of its own. The panel is closed first so
        // that the undo below is meant for the text.
        QVERIFY2(closePanel(wc), "Escape did not close the panel");

        // One undo has to bring back the old address and not merely take the new one away, so the
        // change counts as a single step. Undo is tried from the menu first, then redo and undo by
        // their keys.
        QVERIFY(choose(wc, QStringLiteral("undo:")));
        QCOMPARE(linksInView(wc), "page->" + kOld);
        QTest::keyClick(wc->freeformTextView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(linksInView(wc), QStringLiteral("page->tel://5551234"));
        QTest::keyClick(wc->freeformTextView(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(linksInView(wc), "page->" + kOld);
        QCOMPARE(wc->freeformTextView()->rawString(), kText);
    }

    void thePanelFollowsTheFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("back");  // the text clicked again afterwards shows the link again
        QTest::newRow("a field being edited") << "field" << true;
        QTest::newRow("the find box") << "find box" << true;
        QTest::newRow("a mobile datafile's text") << "mobile" << true;
        QTest::newRow("a clone window's text") << "clone" << true;
        QTest::newRow("a locked record's text") << "locked" << false;
    }
    // Begins with the panel showing a link in the first window, then moves the focus to a place
    // where links cannot be set. The panel has to stay open but become empty and disabled, and
    // come back to life when the first text is used again.
    void thePanelFollowsTheFocus()
    {
        QFETCH(QString, focus);
        QFETCH(bool, back);
        Session session;
        const QString path = write(session.path(QStringLiteral("Follow.nv3")), pageFile(kOld));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        selectInFreeform(wc, 9, 9);
        QVERIFY2(openPanel(wc, QStringLiteral("key")), "the panel did not open by its key");
        const QString linked = "\"" + kOld + "\" field set remove";
        QCOMPARE(panelShows(), linked);

        // Stands for the window whose toolbar and menu are expected to refuse the panel. It stays
        // the first window for the field, the find box and the lock, and becomes the new one for
        // the mobile datafile and the clone.
        EditorWindowController *other = wc;
        // A click in the datafile window makes it key first.
        if (focus == QLatin1String("field") || focus == QLatin1String("find box")) {
            wc->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        }
        if (focus == QLatin1String("field")) {
            ZVTableView *cells = wc->editorTableController()->basicTableView();
            const QPoint at = cells->visualRect(cells->model()->index(0, 1)).center();
            QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, at);
            QTRY_VERIFY(wc->editorTableController()->isEditing());
        } else if (focus == QLatin1String("find box")) {
            QTest::mouseClick(wc->searchField(), Qt::LeftButton);
            QTRY_VERIFY(wc->searchFieldAreaActive());
        } else if (focus == QLatin1String("mobile")) {
            other = session.open(write(session.path(QStringLiteral("Phone.nvm")), pageFile(QString())));
            QVERIFY(other && other->isMobile());
            selectInFreeform(other, 8, 12);
        } else if (focus == QLatin1String("clone")) {
            QVERIFY(choose(wc, QStringLiteral("openCloneWindow:")));
            QTRY_COMPARE(wc->document()->windowControllers().size(), qsizetype(2));
            // The clone is a second window of the same document and is expected at the end of its
            // list, so the wait for two windows has to come first. isClone() then confirms that
            // the right one was taken.
            other = qobject_cast<EditorWindowController *>(wc->document()->windowControllers().last());
            QVERIFY(other && other->session().isClone());
            other->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(other->window()));
            selectInFreeform(other, 8, 12);
        } else if (focus == QLatin1String("locked")) {
            // The caret stays in the link here and only the right to change it goes. The panel
            // must notice the lock itself, without a change of focus or selection to tell it.
            QTest::mouseClick(wc->recordLockedButton(), Qt::LeftButton);
            QTRY_VERIFY(wc->session().shownRecord()->recordLocked());
        } else {
            QFAIL("unknown focus");
        }
        QTRY_COMPARE(panelShows(), QStringLiteral("\"\""));
        // An empty look is not enough: the panel must also have let go of the text it worked on,
        // or a later command could still change a view that is no longer meant.
        QCOMPARE(LinkPanel::shared()->targetView(), nullptr);
        QTRY_VERIFY(!openLinkPanelButton(other)->isEnabled());
        QVERIFY(!enabled(other, QStringLiteral("orderFrontLinkPanel:")));
        // The locked row ends here, since its record stays locked and clicking the text again
        // would not bring the link back to the panel.
        if (!back)
            return;
        if (other != wc) {
            wc->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        }
        selectInFreeform(wc, 9, 9);
        QTRY_COMPARE(panelShows(), linked);
        QTRY_VERIFY(openLinkPanelButton(wc)->isEnabled());
    }

    void thePanelCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("with Escape") << "Escape";
        QTest::newRow("with the Close key") << "Ctrl+W";
        QTest::newRow("from its title bar") << "close";
    }
    void thePanelCloses()
    {
        QFETCH(QString, how);
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Close.nv3"), pageFile(kOld));
        QVERIFY(wc);
        selectInFreeform(wc, 9, 9);
        QVERIFY2(openPanel(wc, QStringLiteral("key")), "the panel did not open by its key");
        LinkPanel *panel = LinkPanel::shared();
        // One panel for the application, wholly on the screen.
        const auto tops = QApplication::topLevelWidgets();
        // Counts the top-level widgets by object name, so a second panel made by mistake would be
        // found even if it were hidden.
        QCOMPARE(std::count_if(tops.begin(), tops.end(),
                               [](const QWidget *w) { return w->objectName() == QLatin1String("LinkPanel"); }),
                 1);
        // The frame is measured and not only the content, so the title bar has to lie within the
        // usable part of the screen too.
        QVERIFY(panel->screen()->availableGeometry().contains(panel->frameGeometry()));
        if (how == QLatin1String("Escape"))
            QTest::keyClick(panel->addressField(), Qt::Key_Escape);
        else if (how == QLatin1String("Ctrl+W"))
            QTest::keyClick(panel->addressField(), Qt::Key_W, Qt::ControlModifier);
        else if (how == QLatin1String("close"))
            panel->close();
        else
            QFAIL("unknown way to close");
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        // Being active again is not enough for the window: the focus has to be back in the text
        // where it was before the panel opened.
        QTRY_VERIFY(wc->freeformTextAreaActive());
        // The datafile window is still open, and the panel comes back the same.
        QVERIFY(wc->window()->isVisible());
        QVERIFY2(openPanel(wc, QStringLiteral("key")), "the panel did not open by its key");
        // Closing only hides the panel. The same object must come back, so a pointer to it stays
        // good after a close.
        QCOMPARE(LinkPanel::shared(), panel);
    }

    // As the application ends, with the focus in its address field.
    void thePanelGoesWhileItsFieldHasTheFocus()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Gone.nv3"), pageFile(kOld));
        QVERIFY(wc);
        selectInFreeform(wc, 9, 9);
        QVERIFY2(openPanel(wc, QStringLiteral("key")), "the panel did not open by its key");
        // A QPointer turns null when its object is destroyed, which lets the check after the
        // delete show that the panel is gone. A plain pointer would keep the old address.
        QPointer<LinkPanel> panel = LinkPanel::shared();
        // Destroying a widget that has the focus makes Qt move the focus while the panel is half
        // taken down. What follows that change of focus must cope with it, and the text and its
        // window must come through unharmed.
        delete panel.data();
        QVERIFY(panel.isNull());
        QTRY_VERIFY(wc->window()->isVisible());
        QCOMPARE(wc->freeformTextView()->rawString(), kText);
    }

    void theToolTipNamesTheKey()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Tip.nv3"), pageFile(QString()));
        QVERIFY(wc);
        MenuItem *item = menuItem(wc, QStringLiteral("orderFrontLinkPanel:"));
        QVERIFY(item);
        const QString key = item->shortcut().toString(QKeySequence::NativeText);
        QCOMPARE(key, QStringLiteral("Ctrl+Shift+L"));
        // The expected text is built from the menu item's own shortcut, so the tool tip and the
        // menu have to name the same key in the same form. The key stands on a second line.
        QCOMPARE(openLinkPanelButton(wc)->toolTip(), "Open Link Panel.\n" + key);
    }

    // The links a field shows while it is edited are removed from it by the
    // menu item; its value stays, and so does the datafile.
    void aFieldLinkIsRemovedByItsMenuItem_data()
    {
        QTest::addColumn<bool>("keys");
        QTest::newRow("the item clicked") << false;
        QTest::newRow("the item reached with Alt and the arrow keys") << true;
    }
    void aFieldLinkIsRemovedByItsMenuItem()
    {
        QFETCH(bool, keys);
        Session session;
        const QString path =
            write(session.path(QStringLiteral("Field.nv3")), pageFile(QString(), QStringLiteral("see www.example.com now")));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        EditorTableController *table = wc->editorTableController();
        ZVTableView *cells = table->basicTableView();
        const QPoint at = cells->visualRect(cells->model()->index(0, 1)).center();
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(table->isEditing());
        FieldEditor *field = table->fieldEditor();
        QVERIFY(field);
        QCOMPARE(linksOf(text::TextStorage(field->document())), QStringLiteral("www.example.com->http://www.example.com"));
        QVERIFY(!enabled(wc, QStringLiteral("removeLink:")));
        QTextCursor c(field->document());
        c.setPosition(8);
        const QPoint onTheLink = field->cursorRect(c).center();
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, onTheLink);
        QCOMPARE(session.driver().openedURLs(), QStringList{QStringLiteral("http://www.example.com")});
        // Forgets the address just opened. The empty list compared after the second click then
        // shows that this click opened nothing.
        session.driver().clearRecords();

        if (keys)
            QVERIFY(chooseWithKeys(wc, QStringLiteral("Records"), QStringLiteral("deactivateFieldLink:")));
        else
            QVERIFY(choose(wc, QStringLiteral("deactivateFieldLink:")));
        // Using the menu takes the focus away for a moment. It has to return to the same field
        // editor with the editing still going on, or the value would be committed by the use of
        // the item.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QVERIFY(table->isEditing());
        QCOMPARE(linksOf(text::TextStorage(field->document())), QString());
        QCOMPARE(field->string(), QStringLiteral("see www.example.com now"));
        // A click on the address now only puts the caret there.
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, onTheLink);
        QVERIFY(table->isEditing());
        QCOMPARE(session.driver().openedURLs(), QStringList());
        // The links were never part of the value, so taking them away changes nothing that would
        // be saved.
        QVERIFY(!wc->document()->isDocumentEdited());

        // Elsewhere the item is disabled.
        selectInFreeform(wc, 0, 3);
        // Tried from the text and then from the find box: the item belongs to a field being
        // edited, and having removed links there before must not leave it enabled.
        QVERIFY(!enabled(wc, QStringLiteral("deactivateFieldLink:")));
        QTest::mouseClick(wc->searchField(), Qt::LeftButton);
        QVERIFY(!enabled(wc, QStringLiteral("deactivateFieldLink:")));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestLinkPanel)
#include "test_link_panel.moc"

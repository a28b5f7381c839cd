// The editor window's toolbar as a person meets it: the default set on a first
// start, the palette's items and groups, both image sets drawn from the icon
// theme, an arrangement made in the customisation palette that is still there
// after a restart and after switching the image set, and items that follow the
// window (the view switch, the history buttons, the lock button).

#include "test_editorwindow_support.h"

#include "ActionRouter.h"
#include "EditorStatusBar.h"
#include "EditorToolbarController.h"
#include "QKImageCategories.h"
#include "Toolbar.h"
#include "ToolbarCustomizationPalette.h"
#include "UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace editortest;

namespace {

// The defaults key that chooses the image set. Registered as 5, it selects the theme's own look.
// The tests treat any other number as the one-colour look, and toggleToolbarStyle: moves it
// between 5 and 6.
const QString kFormat = QStringLiteral("GeneralToolbarFormat");

// Compared whole with itemIdentifiers(), so the order counts as much as the content. The 18
// entries are also the basis for the counts in the palette tests, and enabledButtons() looks for
// buttons only inside items named here.
const QStringList kDefaultSet{
    "BackForwardGroup", "RecordNavigationGroup", "AddDeleteGroup", "SwitchView", "GrabURL", "InsertFileLink",
    "DateTime", "ToggleHighlighter", "Ampersand", "ScaleGroup", "ApplyDefaultFontAndRuler", "ToggleFreeformRuler",
    "LinkActivationGroup", "OpenLinkPanel", "PrintRecord", "RecordInfo", "NSToolbarFlexibleSpaceItem", "User Guide"};

// Also compared in order. Groups stand beside their members, so a person can place either the
// group or one of its buttons. AlignTextGroup is the exception: its four members have no entries
// of their own.
const QStringList kPalette{
    "BackForwardGroup", "BackOneRecord", "ForwardOneRecord", "RecordNavigationGroup", "FirstRecord",
    "PreviousRecord", "NextRecord", "LastRecord", "AddDeleteGroup", "AddRecord", "DeleteRecord", "SwitchView",
    "GrabURL", "InsertFileLink", "DateTime", "ToggleHighlighter", "Ampersand", "ScaleGroup", "Reduce Scale",
    "Enlarge Scale", "ApplyDefaultFontAndRuler", "ToggleFreeformRuler", "LinkActivationGroup", "Activate Links",
    "Remove Links", "OpenLinkPanel", "PrintRecord", "User Guide", "AlignTextGroup", "SharedCheckSpelling",
    "Preferences...", "ShowFonts", "ShowColors", "RecordInfo", "NSToolbarFlexibleSpaceItem", "NSToolbarSpaceItem"};

Toolbar *toolbarOf(EditorWindowController *wc)
{
    // Gives null for a null window as well as for a window without a controller, so callers can
    // test one pointer. The tests dereference the result freely because openDatafile() has already
    // reported a missing toolbar as a failure.
    return wc && wc->editorToolbarController() ? wc->editorToolbarController()->toolbar() : nullptr;
}

// Every item and group member the controller made.
ToolbarItemArray allItems(EditorWindowController *wc)
{
    ToolbarItemArray all;
    // Each item is followed by its members. The groups themselves stay in the result, so a caller
    // that wants only things with an image of their own has to skip them.
    for (const ToolbarItemPtr &item : wc->editorToolbarController()->toolbarItems()) {
        all.append(item);
        all.append(item->subitems());
    }
    return all;
}

// The button a person clicks: identifier, inside the placed item placedAs.
QToolButton *button(EditorWindowController *wc, const QString &placedAs, const QString &identifier)
{
    Toolbar *toolbar = toolbarOf(wc);
    QToolBar *bar = toolbar ? toolbar->toolBarWidget() : nullptr;
    // Two lookups by object name: first the placed item, then the button below it. findChild()
    // searches descendants and not the widget itself, so a single item needs a button of the same
    // name inside it, as in SwitchView within SwitchView. A failed step gives null.
    QWidget *placed = bar ? bar->findChild<QWidget *>(placedAs) : nullptr;
    return placed ? placed->findChild<QToolButton *>(identifier) : nullptr;
}

// What the buttons of the placed items show as enabled, in order: "BackOneRecord 0 ...".
QString enabledButtons(EditorWindowController *wc, const QStringList &identifiers)
{
    QStringList seen;
    // For NextRecord the search passes BackForwardGroup, finds the button in RecordNavigationGroup
    // and keeps that first hit. A button that is not there reads "missing", so the comparison
    // shows the gap as text and no null pointer is followed. An item outside the default set, such
    // as ShowColors, would also read "missing".
    for (const QString &id : identifiers) {
        QToolButton *b = nullptr;
        for (const QString &placed : kDefaultSet)
            if (!b)
                b = button(wc, placed, id);
        seen << id + (b ? (b->isEnabled() ? " 1" : " 0") : " missing");
    }
    return seen.join(QLatin1String(", "));
}

}  // namespace

class TestToolbar : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    EditorWindowController *openDatafile(const QString &name = QStringLiteral("t.nv3"))
    {
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name"), QStringLiteral("City")};
        spec.records = {RecordSpec({"Ann", "Oslo"}, "one"), RecordSpec({"Bob", "Rome"}, "two"),
                        RecordSpec({"Cy", "Lima"}, "three")};
        // The second record, index 1, is the only locked one. itemsFollowTheWindow() steps onto it
        // to see the lock button's image change, so the position matters.
        spec.records[1].locked = true;
        const QString path = m_dir.filePath(name);
        // The file is written once for each name. m_dir lives as long as the test object, so a
        // window opened later, in the same test or in another, gets the file already there.
        if (!QFileInfo::exists(path))
            writeDatafile(path, spec);
        EditorWindowController *wc = openEditor(path);
        // QVERIFY cannot be used here, because on failure it returns without a value and this
        // function returns a pointer. qFail() records the failure and execution goes on to the
        // return.
        if (wc && !toolbarOf(wc))
            QTest::qFail("the editor window has no toolbar", __FILE__, __LINE__);
        return wc;
    }

    // As the application registers it at launch.
    static void registerFormatDefault()
    {
        auto defaults = plist::Dictionary::make();
        defaults->insert(kFormat, plist::Value(5));
        UserDefaults::standardUserDefaults().registerDefaults(defaults);
    }

    static void setFormat(qint64 format)
    {
        // Called before openDatafile() in the tests that use it, so the toolbar is built with this
        // format from the start and not switched afterwards.
        UserDefaults::standardUserDefaults().setIntegerForKey(format, kFormat);
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void init()
    {
        // Makes each test a first start. The reset after the removal makes the next access read
        // the defaults again, now with no file to find, so no arrangement or format of an earlier
        // test carries over. The registered default comes last because it has to be in the fresh
        // defaults.
        UserDefaults::resetStandardUserDefaults();
        QFile::remove(UserDefaults::defaultPersistentDomainPath());
        UserDefaults::resetStandardUserDefaults();
        registerFormatDefault();
    }
    void cleanup()
    {
        // The test's own driver went out of scope with the test function, so closing the documents
        // needs a new one. Qt Test calls this after a failed test too, which keeps a left-over
        // window out of the next one.
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void aNewUserSeesTheDefaultSetAndThePaletteOffersEveryItem()
    {
        TestDriver driver;
        EditorWindowController *wc = openDatafile();
        QVERIFY(wc);
        Toolbar *toolbar = toolbarOf(wc);
        QCOMPARE(toolbar->identifier(), QStringLiteral("DatafileEditor"));
        QVERIFY(toolbar->allowsUserCustomization());
        QCOMPARE(toolbar->itemIdentifiers(), kDefaultSet);
        QCOMPARE(toolbar->allowedItemIdentifiers(), kPalette);
        // Six groups; the alignment commands come only as their group.
        QStringList groups;
        for (const ToolbarItemPtr &item : wc->editorToolbarController()->toolbarItems())
            if (item->isGroup())
                groups << item->itemIdentifier() + "(" + QString::number(item->subitems().size()) + ")";
        // The number in brackets is the count of members. The order is that of the controller's
        // own list, and single items are left out.
        QCOMPARE(groups, (QStringList{"BackForwardGroup(2)", "RecordNavigationGroup(4)", "AddDeleteGroup(2)",
                                      "ScaleGroup(2)", "LinkActivationGroup(2)", "AlignTextGroup(4)"}));
        QCOMPARE(toolbar->itemForIdentifier(QStringLiteral("AlignLeft"), false), ToolbarItemPtr());
        // A group's label spans its buttons.
        QCOMPARE(toolbar->itemForIdentifier(QStringLiteral("BackForwardGroup"), false)->label(),
                 QStringLiteral("  Back  Forward "));
        // The item lists alone do not show that a group became widgets. This finds a member's real
        // button inside the placed group.
        QVERIFY(button(wc, QStringLiteral("BackForwardGroup"), QStringLiteral("ForwardOneRecord")));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void toolTipsOfAGroupMemberAndOfTheItemDiffer()
    {
        TestDriver driver;
        EditorWindowController *wc = openDatafile();
        QVERIFY(wc);
        // LastRecord exists twice: as a member of the navigation group and as an item of its own.
        // The member has to be searched for among the subitems, because the lookup by identifier
        // below gives the separate item.
        ToolbarItemPtr member;
        for (const ToolbarItemPtr &sub :
             toolbarOf(wc)->itemForIdentifier(QStringLiteral("RecordNavigationGroup"), false)->subitems())
            if (sub->itemIdentifier() == QLatin1String("LastRecord"))
                member = sub;
        QVERIFY(member);
        QCOMPARE(member->toolTip(), QStringLiteral("Go to last record.\nCommand-Control-Apostrophe"));
        const ToolbarItemPtr item = toolbarOf(wc)->itemForIdentifier(QStringLiteral("LastRecord"), false);
        // The double hyphen is the difference this test pins: the member's text has one hyphen
        // after Command, the item's has two. Making the two strings alike would fail one of the
        // comparisons.
        QCOMPARE(item->toolTip(), QStringLiteral("Go to last record.\nCommand--Control-Apostrophe"));
        // The other desktop's key names are never shown; without menus no key is.
        QCOMPARE(button(wc, QStringLiteral("RecordNavigationGroup"), QStringLiteral("LastRecord"))->toolTip(),
                 QStringLiteral("Go to last record."));
    }

    void everyItemHasAnImageOfItsSet_data()
    {
        // QFETCH requires the very type named for the column, hence the explicit qint64 in each
        // row where a plain 5 would be an int.
        QTest::addColumn<qint64>("format");
        QTest::newRow("format 5: the theme's own look") << qint64(5);
        QTest::newRow("format 6: the one-colour look") << qint64(6);
        QTest::newRow("any other format: the one-colour look") << qint64(7);
    }
    void everyItemHasAnImageOfItsSet()
    {
        QFETCH(qint64, format);
        setFormat(format);
        TestDriver driver;
        EditorWindowController *wc = openDatafile();
        QVERIFY(wc);
        // Wrong items are gathered and compared with an empty list at the end, so one run names
        // each of them with its image and icon and does not stop at the first.
        QStringList wrong;
        for (const ToolbarItemPtr &item : allItems(wc)) {
            if (item->isGroup())
                continue;
            const QString name = item->imageName();
            // The first set uses two prefixes: ShowColors, for example, is ToolbarColors there but
            // TB_M_color.icns in the one-colour set. A test for TB_C_ alone would reject it.
            const bool firstSet = name.startsWith(QLatin1String("TB_C_")) || name.startsWith(QLatin1String("Toolbar"));
            const bool ofItsSet = format == 5 ? firstSet : name.startsWith(QLatin1String("TB_M_"));
            // The theme gave the very icon named for the image, in its look.
            const QString icon = QKImageCategories::themeIconName(name);
            // The last comparison works both ways. With format 5 the icon name must not end in
            // -symbolic; with 6 or 7 it must. A one-colour icon in the first set is therefore as
            // wrong as a coloured one in the second.
            const bool shown = !item->image().isNull() && item->image().name() == icon &&
                               icon.endsWith(QLatin1String("-symbolic")) == (format != 5);
            if (!ofItsSet || !shown)
                wrong << item->itemIdentifier() + " " + name + " -> '" + item->image().name() + "'";
        }
        QCOMPARE(wrong, QStringList());
        // The loop looks at the items only. This checks that an image also reached the button on
        // the toolbar.
        QVERIFY(!button(wc, QStringLiteral("SwitchView"), QStringLiteral("SwitchView"))->icon().isNull());
    }

    void anArrangementOutlivesARestartAndTheOtherImageSet()
    {
        // The default set without GrabURL and with ShowColors at the end. One out and one in makes
        // 18 again, the count checked in the palette below.
        const QStringList arranged = [] {
            QStringList ids = kDefaultSet;
            ids.removeAll(QStringLiteral("GrabURL"));
            ids.append(QStringLiteral("ShowColors"));
            return ids;
        }();
        {
            // The block ends the first driver's life before the defaults are reset, so the second
            // half starts with a driver and a window of its own.
            TestDriver driver;
            EditorWindowController *wc = openDatafile();
            QVERIFY(wc);
            // The answer is set up before the command that opens the sheet. A failed QVERIFY or
            // QCOMPARE in here leaves only this lambda, so Done is then not clicked and the test
            // function itself runs on to its own checks.
            driver.answerSheet([](QWidget *dialog) {
                auto *palette = qobject_cast<ToolbarCustomizationPalette *>(dialog);
                QVERIFY(palette);
                QListWidget *current = palette->currentItemsList();
                // The lists show labels, not identifiers: "Grab Web Address" is GrabURL. The exact
                // match and the count of one make sure that the right row is deleted.
                const auto grab = current->findItems(QStringLiteral("Grab Web Address"), Qt::MatchExactly);
                QCOMPARE(grab.size(), 1);
                QTRY_VERIFY(current->visualItemRect(grab.first()).isValid());
                current->scrollToItem(grab.first());
                // The click makes the row current, so that the Delete key acts on it. The
                // rectangle is asked for again after scrolling because it is in viewport
                // coordinates, which scrolling changes. Mouse events go to the viewport, key
                // events to the list.
                QTest::mouseClick(current->viewport(), Qt::LeftButton, {}, current->visualItemRect(grab.first()).center());
                QTest::keyClick(current, Qt::Key_Delete);
                QListWidget *allowed = palette->allowedItemsList();
                const auto colors = allowed->findItems(QStringLiteral("Show Color Panel"), Qt::MatchExactly);
                QCOMPARE(colors.size(), 1);
                // The palette lays its icons out once it is shown; the item is scrolled to.
                QTRY_VERIFY(allowed->visualItemRect(colors.first()).isValid());
                allowed->scrollToItem(colors.first());
                const QRect cell = allowed->visualItemRect(colors.first());
                QTest::mouseClick(allowed->viewport(), Qt::LeftButton, {}, cell.center());
                // The double click adds the item to the toolbar's list. With GrabURL gone there
                // were 17 rows, and this one makes 18. A single click that added it too would give
                // 19.
                QTest::mouseDClick(allowed->viewport(), Qt::LeftButton, {}, cell.center());
                QCOMPARE(palette->currentItemsList()->count(), 18);
                QTest::mouseClick(palette->findChild<QPushButton *>(QStringLiteral("doneButton")), Qt::LeftButton);
            });
            QVERIFY(ActionRouter::sendAction(QStringLiteral("customizeToolbar:"), nullptr, wc->window()));
            QVERIFY(driver.waitForIdle());
            // Exactly one sheet shows that the command really opened the palette, so the
            // arrangement below comes from the steps above.
            QCOMPARE(driver.sheets().size(), 1);
            QCOMPARE(toolbarOf(wc)->itemIdentifiers(), arranged);
            // The window closes first and synchronize() follows, so the file holds what the
            // defaults contain once the window is gone. After the reset below, that file is the
            // only carrier of the arrangement.
            closeAllDocuments(driver);
            QVERIFY(UserDefaults::standardUserDefaults().synchronize());
        }
        // A restart: the defaults are read again from their file.
        UserDefaults::resetStandardUserDefaults();
        registerFormatDefault();
        // The key ends in the toolbar's identifier, DatafileEditor. Renaming the toolbar would
        // leave saved arrangements under the old key.
        const plist::DictionaryPtr saved = UserDefaults::standardUserDefaults().dictionaryForKey(
            QStringLiteral("NSToolbar Configuration DatafileEditor"));
        QVERIFY(saved);
        QVERIFY(saved->value(QStringLiteral("TB Item Identifiers")).isArray());

        TestDriver driver;
        EditorWindowController *wc = openDatafile();
        QVERIFY(wc);
        QCOMPARE(toolbarOf(wc)->itemIdentifiers(), arranged);
        // ShowColors is not in the default set, so its button can only be here because the saved
        // arrangement was applied.
        QVERIFY(button(wc, QStringLiteral("ShowColors"), QStringLiteral("ShowColors")));

        // The other image set keeps the arrangement.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("toggleToolbarStyle:"), nullptr, wc->window()));
        QCOMPARE(UserDefaults::standardUserDefaults().integerForKey(kFormat), qint64(6));
        QCOMPARE(toolbarOf(wc)->itemIdentifiers(), arranged);
        // The item is looked up again after each switch, so the check holds whether the switch
        // changes the item or puts a new one in its place.
        QCOMPARE(toolbarOf(wc)->itemForIdentifier(QStringLiteral("ShowColors"), false)->imageName(),
                 QStringLiteral("TB_M_color.icns"));
        QVERIFY(ActionRouter::sendAction(QStringLiteral("toggleToolbarStyle:"), nullptr, wc->window()));
        QCOMPARE(UserDefaults::standardUserDefaults().integerForKey(kFormat), qint64(5));
        QCOMPARE(toolbarOf(wc)->itemForIdentifier(QStringLiteral("ShowColors"), false)->imageName(),
                 QStringLiteral("ToolbarColors"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // What a person meets in the palette: a caption over each list, the images
    // of a group's members in its row, and an item dragged with the mouse from
    // the palette into the toolbar's list lands there (and on the toolbar).
    void thePaletteIsWorkedWithTheMouse()
    {
        TestDriver driver;
        EditorWindowController *wc = openDatafile();
        QVERIFY(wc);
        // Filled inside the sheet's handler and compared after waitForIdle(). The handler holds
        // them by reference, so it has to have run before this function returns.
        QStringList captions;
        QString groupImage;
        driver.answerSheet([&](QWidget *dialog) {
            auto *palette = qobject_cast<ToolbarCustomizationPalette *>(dialog);
            QVERIFY(palette);
            for (const char *name : {"currentItemsCaption", "allowedItemsCaption", "defaultSetCaption"}) {
                auto *label = palette->findChild<QLabel *>(QLatin1String(name));
                // A caption that is missing and one that is hidden both read "none", so either
                // case fails the comparison with the three texts below.
                captions << (label && label->isVisible() ? label->text() : QStringLiteral("none"));
            }
            QListWidget *allowed = palette->allowedItemsList();
            const auto groups = allowed->findItems(QStringLiteral("Record Navigation"), Qt::MatchExactly);
            QCOMPARE(groups.size(), 1);
            const QPixmap strip = groups.first()->data(Qt::DecorationRole).value<QPixmap>();
            const QImage shown = strip.toImage();
            // Only whether anything is painted matters, not how much, since the number of pixels
            // depends on the theme's drawing. A transparent strip of the right size would still be
            // reported as "no".
            int painted = 0;
            for (int x = 0; x < shown.width(); ++x)
                for (int y = 0; y < shown.height(); ++y)
                    painted += qAlpha(shown.pixel(x, y)) > 0 ? 1 : 0;
            // The size is taken in device-independent pixels. A screen with a scale of 2 has a
            // 192x48 pixmap but gives the same 96x24.
            groupImage = QStringLiteral("%1x%2, %3 pixels painted")
                             .arg(strip.deviceIndependentSize().width())
                             .arg(strip.deviceIndependentSize().height())
                             .arg(painted > 0 ? "some" : "no");

            const auto colors = allowed->findItems(QStringLiteral("Show Color Panel"), Qt::MatchExactly);
            QCOMPARE(colors.size(), 1);
            QTRY_VERIFY(allowed->visualItemRect(colors.first()).isValid());
            allowed->scrollToItem(colors.first());
            const QPoint from = allowed->visualItemRect(colors.first()).center();
            QListWidget *current = palette->currentItemsList();
            QTest::mousePress(allowed->viewport(), Qt::LeftButton, {}, from);
            // The pointer ends three drag distances from the press, well past the point where Qt
            // takes a held button for a drag. With a distance of 10 it stops at 10, 20 and 30
            // pixels to the right.
            for (int step = 1; step <= 3; ++step)
                QTest::mouseMove(allowed->viewport(), from + QPoint(step * QApplication::startDragDistance(), 0));
            // The mouse has started a drag of the item. The offscreen platform carries no
            // drag to its drop (under X it does); the drop is made as the desktop makes it.
            auto *drag = allowed->findChild<QDrag *>();
            QVERIFY2(drag && drag->mimeData(), "the mouse drags the item out of the palette");
            const QPoint at = current->viewport()->rect().bottomRight() - QPoint(4, 4);
            QDragEnterEvent enter(at, drag->supportedActions(), drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(current->viewport(), &enter);
            // sendEvent() would deliver the drop even after a refused enter, while a desktop would
            // not. Acceptance therefore has to be checked here.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(at), drag->supportedActions(), drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(current->viewport(), &drop);
            // Ends the press begun on the palette's list, so that the list no longer has a held
            // button when Done is clicked.
            QTest::mouseRelease(allowed->viewport(), Qt::LeftButton, {}, from);
            // Nothing was taken out this time, so the 18 default items become 19.
            QCOMPARE(current->count(), kDefaultSet.size() + 1);
            QTest::mouseClick(palette->findChild<QPushButton *>(QStringLiteral("doneButton")), Qt::LeftButton);
        });
        QVERIFY(ActionRouter::sendAction(QStringLiteral("customizeToolbar:"), nullptr, wc->window()));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(captions, (QStringList{"Your toolbar: drag items to move them, or out of it to remove them.",
                                        "Drag your favorite items into the toolbar...",
                                        "...or drag the default set into the toolbar."}));
        // 96x24 leaves each of the group's four members a width of 24.
        QCOMPARE(groupImage, QStringLiteral("96x24, some pixels painted"));
        QCOMPARE(toolbarOf(wc)->itemIdentifiers().last(), QStringLiteral("ShowColors"));
        QVERIFY(button(wc, QStringLiteral("ShowColors"), QStringLiteral("ShowColors")));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // A label shows as written, "&" and all: the button takes it for no key marker.
    void labelsShowTheirAmpersand()
    {
        TestDriver driver;
        EditorWindowController *wc = openDatafile();
        QVERIFY(wc);
        QToolButton *b = button(wc, QStringLiteral("ApplyDefaultFontAndRuler"), QStringLiteral("ApplyDefaultFontAndRuler"));
        QVERIFY(b);
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // What the button draws: "&&" shows one "&", a lone "&" marks the key and is not drawn.
        QString shown = b->text();
        // Pairs are set aside as a control character before lone marks are removed; in the other
        // order they would vanish too. "Default Font && Ruler" comes out with one "&", whereas a
        // button text with a single "&" would come out with none and fail.
        shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
        QCOMPARE(shown, QStringLiteral("Default Font & Ruler"));
        // mnemonic() skips a doubled "&", so an empty sequence means that the label claims no Alt
        // shortcut.
        QCOMPARE(QKeySequence::mnemonic(b->text()), QKeySequence());
    }

    void theViewSwitchShowsTheOtherView_data()
    {
        QTest::addColumn<qint64>("format");
        QTest::addColumn<QString>("inBasic");
        QTest::addColumn<QString>("inList");
        // The item shows the view a click leads to: the list image while in Basic view, the basic
        // image while in List view.
        QTest::newRow("format 5") << qint64(5) << "TB_C_listView" << "TB_C_basicView";
        QTest::newRow("format 6") << qint64(6) << "TB_M_listView" << "TB_M_basicView";
    }
    void theViewSwitchShowsTheOtherView()
    {
        QFETCH(qint64, format);
        QFETCH(QString, inBasic);
        QFETCH(QString, inList);
        setFormat(format);
        TestDriver driver;
        EditorWindowController *wc = openDatafile();
        QVERIFY(wc);
        const auto switchItem = [wc] { return toolbarOf(wc)->itemForIdentifier(QStringLiteral("SwitchView"), false); };
        QCOMPARE(switchItem()->imageName(), inBasic);
        QToolButton *b = button(wc, QStringLiteral("SwitchView"), QStringLiteral("SwitchView"));
        QVERIFY(b);
        // Buttons are enabled by a validation that may come after the window opens, and a click on
        // a disabled button would do nothing.
        QTRY_VERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(wc->settings()->mode(), QStringLiteral("List"));
        QCOMPARE(switchItem()->imageName(), inList);
        // This is the button found before the click, so it took the new icon without a rebuild. It
        // is not used after showChangedStyle() below, which may replace it.
        QCOMPARE(b->icon().name(), QKImageCategories::themeIconName(inList));
        // A rebuilt toolbar shows it too.
        wc->editorToolbarController()->showChangedStyle();
        QCOMPARE(switchItem()->imageName(), inList);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void itemsFollowTheWindow()
    {
        TestDriver driver;
        EditorWindowController *wc = openDatafile();
        QVERIFY(wc);
        // The order matters: mid(0, 2) below picks the two history buttons and mid(2, 2) the two
        // navigation buttons.
        const QStringList ids{"BackOneRecord", "ForwardOneRecord", "FirstRecord", "NextRecord", "GrabURL", "DateTime"};
        // Commands that come later stay disabled; so does Back with one viewed record.
        QTRY_COMPARE(enabledButtons(wc, ids),
                     QStringLiteral("BackOneRecord 0, ForwardOneRecord 0, FirstRecord 1, NextRecord 1, GrabURL 0, "
                                    "DateTime 1"));
        QAbstractButton *lock = wc->statusBar()->recordLockedButton();
        QCOMPARE(lock->property("imageName").toString(), QStringLiteral("TB_C_recordunlocked"));
        QVERIFY(!lock->icon().isNull());

        QTest::mouseClick(button(wc, QStringLiteral("RecordNavigationGroup"), QStringLiteral("NextRecord")),
                          Qt::LeftButton);
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(1));
        // Two records have been viewed and the second is shown, so there is a step back but none
        // forward. Going back below turns the two values round.
        QTRY_COMPARE(enabledButtons(wc, ids.mid(0, 2)), QStringLiteral("BackOneRecord 1, ForwardOneRecord 0"));
        QCOMPARE(lock->property("imageName").toString(), QStringLiteral("TB_C_recordlocked"));

        QTest::mouseClick(button(wc, QStringLiteral("BackForwardGroup"), QStringLiteral("BackOneRecord")),
                          Qt::LeftButton);
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(0));
        QTRY_COMPARE(enabledButtons(wc, ids.mid(0, 2)), QStringLiteral("BackOneRecord 0, ForwardOneRecord 1"));

        // While synchronising every item is disabled, and a click does nothing.
        wc->setNowSyncing(true);
        // Setting the flag is followed by a request to validate the window's items. The result is
        // awaited with QTRY_COMPARE because it need not be there at once.
        ActionRouter::setNeedsValidation(wc->window());
        QTRY_COMPARE(enabledButtons(wc, ids.mid(2, 2)), QStringLiteral("FirstRecord 0, NextRecord 0"));
        QTest::mouseClick(button(wc, QStringLiteral("RecordNavigationGroup"), QStringLiteral("NextRecord")),
                          Qt::LeftButton);
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(0));
        // Put back before cleanup() closes the window, so that closing does not happen in the
        // synchronising state.
        wc->setNowSyncing(false);
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestToolbar)
#include "test_toolbar.moc"

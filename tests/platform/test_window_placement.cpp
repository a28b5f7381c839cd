// Where windows go: whole on their screen, title bar included, smaller where
// a stored size does not fit; and the windows of the modal layer placed so.

#include "FakeScreen.h"
#include "FilePanel.h"
#include "Sheets.h"
#include "TestSupport.h"
#include "WindowPlacement.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

using testsupport::kScaledTitleBarMargins;
using testsupport::kTitleBarMargins;

namespace {

// A screen of 1024x700 and, at scale 2, the 1400x1000 one as 700x500 and the
// 1280x800 one as 640x400.
const QRect kSmallScreen(0, 0, 1024, 700);
const QRect kScaledScreen(0, 0, 700, 500);
const QRect kSmallScaledScreen(0, 0, 640, 400);

// "the <what> at x,y wxh", for a failure's message.
QString placedAt(const QString &what, const QWidget &window)
{
    // geometry() leaves out the window frame, so the message shows the client area, the same
    // rectangle the tests compare.
    const QRect r = window.geometry();
    return QStringLiteral("the %1 at %2,%3 %4x%5").arg(what).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

// The first two tests check WindowPlacement's arithmetic on plain rectangles; the others show real
// widgets on a FakeScreen, which supplies the available area and the frame margins, and read back
// where they ended up. Each rectangle is a client area: title bar and borders lie outside it and
// are described by the margins. QTest runs a test once for each row filled in by the slot of the
// same name with _data appended.
class TestWindowPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placedFrame_data()
    {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QRect>("available");
        // An invalid QSize() in this column means no minimum, so the window may shrink as far as
        // the screen requires.
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("placed");

        QTest::newRow("a frame that fits stays where it is")
            << QRect(100, 100, 400, 300) << kTitleBarMargins << kSmallScreen << QSize() << QRect(100, 100, 400, 300);
        // The frame's corner goes to the screen's corner, so the client area starts one margin in:
        // 2 from the left and 20 from the top. The size already fits and is kept.
        QTest::newRow("a window stored at the corner gets its title bar on screen")
            << QRect(0, 0, 560, 506) << kTitleBarMargins << kSmallScreen << QSize() << QRect(2, 20, 560, 506);
        // Both dimensions are too large. Less the margins, 700x500 leaves 700 - 2 - 2 = 696 by 500
        // - 10 - 3 = 487, and a window filling that room can only start at 2,10.
        QTest::newRow("a window saved at scale 1 shrinks and comes up on a scaled screen")
            << QRect(342, 220, 720, 640) << kScaledTitleBarMargins << kScaledScreen << QSize()
            << QRect(2, 10, 696, 487);
        // Only y changes: the bottom border needs 5, so the client area must end at 695, and 695 -
        // 300 gives 395.
        QTest::newRow("a window below the screen comes up until its bottom border shows")
            << QRect(100, 600, 400, 300) << kTitleBarMargins << kSmallScreen << QSize() << QRect(100, 395, 400, 300);
        // Each axis is clamped on its own. The right edge may reach 1022, so x is 1022 - 600 =
        // 422; 300 + 400 passes 695 by 5, so y drops to 295.
        QTest::newRow("a frame from a screen that is gone comes back at the nearest edge")
            << QRect(2500, 300, 600, 400) << kTitleBarMargins << kSmallScreen << QSize() << QRect(422, 295, 600, 400);
        QTest::newRow("above and left of the screen")
            << QRect(-500, -300, 400, 300) << kTitleBarMargins << kSmallScreen << QSize() << QRect(2, 20, 400, 300);
        // The available area starts at y 28, below the panel, so the title bar's 20 is counted
        // from there: 28 + 20 = 48.
        QTest::newRow("a panel at the top of the screen is left free")
            << QRect(0, 0, 400, 300) << kTitleBarMargins << QRect(0, 28, 1024, 672) << QSize()
            << QRect(2, 48, 400, 300);
        // Positions count from the available area's own origin, not from zero: 1024 + 2 = 1026.
        // The window straddled the left edge of this screen and is moved wholly onto it.
        QTest::newRow("a screen to the right of the primary one")
            << QRect(900, 0, 400, 300) << kTitleBarMargins << QRect(1024, 0, 1280, 1024) << QSize()
            << QRect(1026, 20, 400, 300);
        // The minimum wins over the screen, so 900x800 is not reduced and the frame can't fit. The
        // left and top edges take precedence then, and the overflow goes off the right and the
        // bottom, which keeps the title bar within reach.
        QTest::newRow("a minimum larger than the screen keeps the title bar and left edge on it")
            << QRect(200, 200, 900, 800) << kScaledTitleBarMargins << kScaledScreen << QSize(900, 800)
            << QRect(2, 10, 900, 800);
        QTest::newRow("no margins known: the client area alone is kept inside")
            << QRect(0, 0, 560, 506) << QMargins() << kSmallScreen << QSize() << QRect(0, 0, 560, 506);
        // An empty available area gives nothing to clamp against, so the wanted rectangle comes
        // back unchanged, negative origin included.
        QTest::newRow("no screen: nothing moves")
            << QRect(-50, -50, 560, 506) << kTitleBarMargins << QRect() << QSize() << QRect(-50, -50, 560, 506);
    }
    void placedFrame()
    {
        QFETCH(QRect, wanted);
        QFETCH(QMargins, margins);
        QFETCH(QRect, available);
        QFETCH(QSize, minimum);
        QFETCH(QRect, placed);
        QCOMPARE(WindowPlacement::placedFrame(wanted, margins, available, minimum), placed);
    }

    // Zooming takes only a width. Position and height come from the screen and the margins: for
    // the small screen, 700 - 20 - 5 = 675 high, starting at 2,20.
    void zoomedFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("the whole frame spans the screen's height at its left edge")
            << 484 << kTitleBarMargins << kSmallScreen << QRect(2, 20, 484, 675);
        QTest::newRow("at scale 2") << 484 << kScaledTitleBarMargins << kScaledScreen << QRect(2, 10, 484, 487);
        // The width is limited like the height: 900 is cut to 700 - 2 - 2 = 696.
        QTest::newRow("never wider than the screen") << 900 << kScaledTitleBarMargins << kScaledScreen
                                                     << QRect(2, 10, 696, 487);
    }
    void zoomedFrame()
    {
        QFETCH(int, width);
        QFETCH(QMargins, margins);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(WindowPlacement::zoomedFrame(width, margins, available), placed);
    }

    // Whatever put a window where its title bar is off the screen, it is
    // brought whole onto it once it shows.
    void aWindowShownWithItsTitleBarOffTheScreenComesOnIt_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("at the corner") << QRect(0, 0, 300, 200) << QRect(4, 24, 300, 200);
        // With margins of 4, 24, 4 and 6 the room is 1024 - 8 = 1016 by 700 - 30 = 670, so the
        // window is cut in both directions as well as moved.
        QTest::newRow("larger than the screen") << QRect(-40, 100, 1200, 900) << QRect(4, 24, 1016, 670);
        // Guards against needless moves: a frame that is already whole on the screen must keep its
        // exact position.
        QTest::newRow("already whole on it") << QRect(50, 60, 300, 200) << QRect(50, 60, 300, 200);
    }
    void aWindowShownWithItsTitleBarOffTheScreenComesOnIt()
    {
        QFETCH(QRect, geometry);
        QFETCH(QRect, placed);
        // Margins wider than the offscreen platform's own, which keeps those on its screen.
        const testsupport::FakeScreen screen(kSmallScreen, QMargins(4, 24, 4, 6));
        QWidget window;
        window.setGeometry(geometry);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The correction may come after the window is exposed, so the comparison is retried until
        // it holds or times out.
        QTRY_COMPARE(window.geometry(), placed);
    }

    void aSheetOverAWindowNearTheBottomStaysOnScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("margins");
        QTest::newRow("small screen") << kSmallScreen << kTitleBarMargins;
        QTest::newRow("scaled screen") << kScaledScreen << kScaledTitleBarMargins;
    }
    void aSheetOverAWindowNearTheBottomStaysOnScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, margins);
        // Declared before the widgets, so that it is destroyed after them and stays in force for
        // as long as they exist.
        const testsupport::FakeScreen screen(available, margins);
        QWidget window;
        // bottom() is the last row inside the rectangle, so on the small screen the window starts
        // at 699 - 200 = 499. A sheet at least 320 high that began there would run past 700, so it
        // has to move up to fit.
        window.setGeometry(available.left() + 40, available.bottom() - 200, 500, 150);
        QDialog sheet;
        auto *layout = new QVBoxLayout(&sheet);
        auto *body = new QWidget(&sheet);
        // The body's minimum makes the sheet tall enough to overflow, yet still smaller than
        // either screen, so moving it is enough and it need not shrink.
        body->setMinimumSize(300, 320);
        layout->addWidget(body);
        // Starts at a value endSheet is not given, so the final comparison with 0 also proves that
        // the callback ran.
        int result = -1;
        QVERIFY(Sheets::presentSheet(&window, &sheet, [&](int code) { result = code; }));
        QVERIFY(sheet.isVisible());
        QVERIFY2(testsupport::frameInside(sheet.geometry(), margins, available),
                 qPrintable(placedAt(QStringLiteral("sheet"), sheet)));
        // Still over its window.
        QCOMPARE(sheet.geometry().center().x(), window.geometry().center().x());
        QVERIFY(Sheets::endSheet(&sheet, 0));
        QCOMPARE(result, 0);
    }

    // Placed by the window manager, which does not make it smaller: Qt's own
    // file dialog asks for more than 400 high.
    void aFileDialogTallerThanTheScreenFitsIt_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save panel") << true;
        QTest::newRow("open panel") << false;
    }
    void aFileDialogTallerThanTheScreenFitsIt()
    {
        QFETCH(bool, save);
        const testsupport::FakeScreen screen(kSmallScaledScreen, kScaledTitleBarMargins);
        QTemporaryDir dir;
        QWidget window;
        window.setGeometry(20, 40, 560, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OpenPanel open;
        // Both rows go through one SavePanel variable, so the rest of the test is the same for
        // either panel. The open one is obtained by converting an OpenPanel.
        SavePanel panel = save ? SavePanel() : static_cast<SavePanel>(open);
        panel.setDirectory(dir.path());
        int result = -1;
        panel.beginSheetModalForWindow(&window, [&](int r) { result = r; });
        // The panel doesn't hand out its dialog, so it is looked up among the window's
        // descendants.
        auto *dialog = window.findChild<QFileDialog *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // A precondition of the test: if the dialog asked for no more than 400, fitting on the
        // screen would prove nothing about shrinking it.
        QVERIFY2(dialog->sizeHint().height() > kSmallScaledScreen.height(), "the dialog asks for less than the screen");
        QTRY_VERIFY2(testsupport::frameInside(dialog->geometry(), kScaledTitleBarMargins, kSmallScaledScreen),
                     qPrintable(placedAt(QStringLiteral("dialog"), *dialog)));
        // Its buttons inside it, as its layout fits what it was given.
        const auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        for (const QAbstractButton *button : buttons->buttons()) {
            // A button's own position is relative to its parent, so its corner is mapped into the
            // dialog's coordinates, in which rect() starts at 0,0.
            const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
            QVERIFY2(dialog->rect().contains(inDialog), qPrintable(button->text()));
        }
        dialog->reject();
        QTRY_COMPARE(result, SavePanel::Cancel);
    }

    // Qt's print dialog grows by its options once shown; the window manager
    // leaves it where it was.
    void aWindowThatGrowsOnceShownStaysOnScreen_data()
    {
        QTest::addColumn<QSize>("grown");
        QTest::addColumn<QRect>("placed");
        // The scaled screen less its margins: x from 2, 696 wide; y from 10, 487 high.
        QTest::newRow("still whole on it") << QSize(300, 180) << QRect(100, 300, 300, 180);
        // The client area may reach 10 + 487 = 497, so at 350 high it has to start at 497 - 350 =
        // 147. x is left alone.
        QTest::newRow("past the bottom") << QSize(300, 350) << QRect(100, 147, 300, 350);
        // 600 is more than the 487 available, so the height is cut to that and y goes to the top
        // limit, 10.
        QTest::newRow("taller than the screen") << QSize(300, 600) << QRect(100, 10, 300, 487);
    }
    void aWindowThatGrowsOnceShownStaysOnScreen()
    {
        QFETCH(QSize, grown);
        QFETCH(QRect, placed);
        const testsupport::FakeScreen screen(kScaledScreen, kScaledTitleBarMargins);
        QDialog dialog;
        dialog.setGeometry(100, 300, 300, 150);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Waits for the first placement to settle before growing the dialog, so that what follows
        // is caused by the resize alone.
        QTRY_COMPARE(dialog.geometry(), QRect(100, 300, 300, 150));
        dialog.resize(grown);
        // A retried comparison passes at the first match, even a passing one, which is why the
        // geometry is compared once more after a pause.
        QTRY_COMPARE(dialog.geometry(), placed);
        // And it stays there.
        QTest::qWait(50);
        QCOMPARE(dialog.geometry(), placed);
    }
};

// Q_OBJECT is used in a source file here, so the moc output has to be included at the end, after
// the class is complete.
NORVANE_TEST_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"

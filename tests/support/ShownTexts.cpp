/*
 * Finds out which texts a widget draws by rendering it onto a paint device whose engine drops
 * everything except text. shownTexts() makes a fresh device for each call and sorts the collected
 * runs by position. shownInMenu() opens a menu by a click, reads it the same way while it is up,
 * and closes it again.
 */
#include "ShownTexts.h"

#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

struct Run {
    QPointF at;
    QString text;
};

// Paints nothing; keeps the text runs and where they go.
class TextRunEngine : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating missing ones, which could turn text
    // into paths or images that this engine discards.
    TextRunEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        // Child widgets draw in their own coordinates, so the point is mapped to the device's to
        // make runs comparable: text at (4, 12) in a child offset by (10, 30) is kept at (14, 42).
        runs.append({state->transform().map(at), item.text()});
    }
    Type type() const override { return User; }

    QList<Run> runs;
};

class TextRunDevice : public QPaintDevice {
public:
    explicit TextRunDevice(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<Run> runs() const { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        // Millimetres at 96 dots per inch, in whole numbers: 25.4 / 96 is 254 / 960, so 960 pixels
        // give 254 mm.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        default: return 96;  // the resolutions
        }
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const yet has to hand out an engine that painting changes.
    mutable TextRunEngine m_engine;
};

}  // namespace

namespace testsupport {

QStringList shownTexts(QWidget *widget)
{
    TextRunDevice device(widget->size());
    widget->render(&device);
    QList<Run> runs = device.runs();
    // Top to bottom, then left to right. Heights are compared exactly, so runs at 20 and 20.5
    // count as different rows whatever their x; runs at the same point keep their drawing order.
    std::stable_sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
        return std::pair(a.at.y(), a.at.x()) < std::pair(b.at.y(), b.at.x());
    });
    QStringList texts;
    for (const Run &run : std::as_const(runs))
        texts.append(run.text);
    return texts;
}

QStringList shownInMenu(QMenuBar *bar, const QString &title)
{
    QAction *menuAction = nullptr;
    for (QAction *a : bar->actions()) {
        // The mnemonic marker is dropped before comparing, so "&File" matches the title "File". If
        // several menus match, the last one is taken.
        if (QString(a->text()).remove(QLatin1Char('&')) == title)
            menuAction = a;
    }
    QMenu *menu = menuAction ? menuAction->menu<QMenu *>() : nullptr;
    if (!menu) {
        fail(QStringLiteral("the menu bar has no menu ") + title);
        return {};
    }
    // A real click opens the menu as a person would, so the bar has to be shown, with the title
    // laid out.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) {
        fail(title + QStringLiteral(" did not open"));
        return {};
    }
    // Read before Escape is sent, while the menu is still open and has its shown size.
    const QStringList shown = shownTexts(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    if (!QTest::qWaitFor([menu] { return !menu->isVisible(); }))
        fail(title + QStringLiteral(" did not close"));
    return shown;
}

}  // namespace testsupport

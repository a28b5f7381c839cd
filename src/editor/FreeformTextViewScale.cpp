// The Freeform Text Area's display scale: the text is laid out for the width
// it has at that scale (or for a printed width, shown small enough to fit the
// view), painted through a scaled painter, and the mouse is mapped back to the
// text's own coordinates. The scroll bars count scaled pixels. Shown at 1.0
// the view is a plain text edit.

#include "FreeformTextView.h"

#include "text/PointLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

void FreeformTextView::setDisplayScale(double scale)
{
    if (scale <= 0.0 || scale == m_displayScale)
        return;
    m_displayScale = scale;
    applyLineWrap();
    scalingChanged();
}

void FreeformTextView::scalingChanged()
{
    if (shownScale() != 1.0 && !m_scaledSignalsConnected) {
        m_scaledSignalsConnected = true;
        // Qt's own adjustments of the scroll bars come first; the scaled ranges follow.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &FreeformTextView::adjustScaledScrollBars, Qt::UniqueConnection);
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &FreeformTextView::adjustScaledScrollBars,
                Qt::UniqueConnection);
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &FreeformTextView::adjustScaledScrollBars,
                Qt::UniqueConnection);
        connect(this, &QTextEdit::cursorPositionChanged, this,
                [this] { QTimer::singleShot(0, this, &FreeformTextView::ensureScaledCursorVisible); });
    }
    adjustScaledScrollBars();
    viewport()->update();
}

void FreeformTextView::fitPrintedWidth()
{
    const double before = m_fitScale;
    m_fitScale = 1.0;
    if (m_printedTextWidth > 0) {
        // Measured as if the vertical scroll bar were shown, so that its coming
        // and going does not change the fit.
        QScrollBar *v = verticalScrollBar();
        const int room = viewport()->width() - (v->isVisible() ? 0 : v->sizeHint().width());
        m_fitScale = std::clamp(double(room) / double(lineWrapColumnOrWidth()), 0.05, 1.0);
    }
    if (m_fitScale != before)
        scalingChanged();
}

namespace {

// The document's margin as it is laid out on the print's device: the text
// system scales it from screen units.
double marginOnPointDevice(qreal margin)
{
    QTextDocument probe;
    probe.documentLayout()->setPaintDevice(text::pointLayoutDevice());
    probe.setDocumentMargin(margin);
    QTextCursor(&probe).insertText(QStringLiteral("x"));
    probe.setTextWidth(1000.0);
    return probe.documentLayout()->blockBoundingRect(probe.begin()).left();
}

}  // namespace

void FreeformTextView::applyLineWrap()
{
    if (m_printedTextWidth > 0) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        // The document's margin goes round the printed width, as it goes round
        // the view's (exactly where twice it is whole, as on screens of 96 or 72
        // dots to the inch; else within half a point).
        setLineWrapColumnOrWidth(m_printedTextWidth
                                 + int(std::lround(2.0 * marginOnPointDevice(document()->documentMargin()))));
    } else if (m_displayScale == 1.0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
    } else {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(qMax(1, int(viewport()->width() / m_displayScale)));
    }
}

void FreeformTextView::setPrintedTextWidth(int points)
{
    points = std::max(0, points);
    QWidget *top = window();
    if (top)
        top->removeEventFilter(this);
    m_printedTextWidth = points;
    m_printedWindowWidth = top ? top->width() : 0;
    if (points > 0 && top)
        top->installEventFilter(this);
    // Fonts in points measure on the print's device, so glyphs, spaces and
    // breaks come out as on paper; the view's own device measures in screen pixels.
    document()->documentLayout()->setPaintDevice(points > 0 ? text::pointLayoutDevice() : viewport());
    applyLineWrap();
    // Laid out anew for the device, whether the wrap width changed or not.
    document()->markContentsDirty(0, document()->characterCount());
    fitPrintedWidth();
    adjustScaledScrollBars();
    viewport()->update();
}

bool FreeformTextView::eventFilter(QObject *watched, QEvent *event)
{
    // A window made wider or narrower by hand shows the text for its own width again.
    if (watched == window() && event->type() == QEvent::Resize && m_printedTextWidth > 0
        && static_cast<QResizeEvent *>(event)->size().width() != m_printedWindowWidth)
        setPrintedTextWidth(0);
    return GatedTextEdit::eventFilter(watched, event);
}

void FreeformTextView::adjustScaledScrollBars()
{
    if (shownScale() == 1.0 || m_adjustingScrollBars)
        return;
    m_adjustingScrollBars = true;
    const QSizeF size = document()->documentLayout()->documentSize() * shownScale();
    const QSize shown = viewport()->size();
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, qMax(0, int(std::ceil(size.height())) - shown.height()));
    v->setPageStep(shown.height());
    v->setSingleStep(qMax(1, int(20 * shownScale())));
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, qMax(0, int(std::ceil(size.width())) - shown.width()));
    h->setPageStep(shown.width());
    m_adjustingScrollBars = false;
}

void FreeformTextView::ensureScaledCursorVisible()
{
    if (shownScale() == 1.0)
        return;
    // cursorRect() is the text's own rectangle less the scroll offsets.
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    const QRectF text = QRectF(cursorRect()).translated(h->value(), v->value());
    const qreal top = text.top() * shownScale();
    const qreal bottom = text.bottom() * shownScale();
    const int height = viewport()->height();
    if (top < v->value())
        v->setValue(int(top));
    else if (bottom > v->value() + height)
        v->setValue(int(std::ceil(bottom)) - height);
    const qreal x = text.left() * shownScale();
    if (x < h->value() || x > h->value() + viewport()->width())
        h->setValue(int(x) - viewport()->width() / 2);
    viewport()->update();
}

void FreeformTextView::paintEvent(QPaintEvent *event)
{
    if (shownScale() == 1.0) {
        GatedTextEdit::paintEvent(event);
        return;
    }
    // The view's own updates name unscaled rectangles: the whole view is drawn again.
    if (event->rect() != viewport()->rect()) {
        viewport()->update();
        return;
    }
    const qreal s = shownScale();
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QPainter painter(viewport());
    painter.translate(-offset);
    painter.scale(s, s);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = QRectF(offset / s, QSizeF(viewport()->size()) / s);
    if (hasFocus() && !isReadOnly())
        context.cursorPosition = textCursor().position();
    const QList<QTextEdit::ExtraSelection> extras = extraSelections();
    for (const QTextEdit::ExtraSelection &extra : extras)
        context.selections.append({extra.cursor, extra.format});
    if (textCursor().hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = textCursor();
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    painter.setClipRect(context.clip);
    document()->documentLayout()->draw(&painter, context);
}

QRectF FreeformTextView::shownTextArea() const
{
    const qreal s = shownScale();
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return QRectF(offset / s, QSizeF(viewport()->size()) / s);
}

int FreeformTextView::textPositionAt(const QPoint &viewportPoint) const
{
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QPointF unscaled = (QPointF(viewportPoint) + offset) / shownScale() - offset;
    return cursorForPosition(unscaled.toPoint()).position();
}

std::unique_ptr<QMouseEvent> FreeformTextView::unscaledEvent(const QMouseEvent *event) const
{
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QPointF position = (event->position() + offset) / shownScale() - offset;
    return std::make_unique<QMouseEvent>(event->type(), position, event->scenePosition(), event->globalPosition(),
                                         event->button(), event->buttons(), event->modifiers(), event->source());
}

void FreeformTextView::mousePressEvent(QMouseEvent *event)
{
    if (shownScale() == 1.0)
        return GatedTextEdit::mousePressEvent(event);
    GatedTextEdit::mousePressEvent(unscaledEvent(event).get());
    viewport()->update();
}

void FreeformTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (shownScale() == 1.0)
        return GatedTextEdit::mouseMoveEvent(event);
    GatedTextEdit::mouseMoveEvent(unscaledEvent(event).get());
    viewport()->update();
}

void FreeformTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (shownScale() == 1.0)
        return GatedTextEdit::mouseReleaseEvent(event);
    GatedTextEdit::mouseReleaseEvent(unscaledEvent(event).get());
    viewport()->update();
}

void FreeformTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (shownScale() == 1.0)
        return GatedTextEdit::mouseDoubleClickEvent(event);
    GatedTextEdit::mouseDoubleClickEvent(unscaledEvent(event).get());
    viewport()->update();
}

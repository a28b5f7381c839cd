// The Freeform Text Area's display scale: the text is laid out for the width
// it has at that scale, painted through a scaled painter, and the mouse is
// mapped back to the text's own coordinates. The scroll bars count scaled
// pixels. At 1.0 the view is a plain text edit.

#include "FreeformTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

void FreeformTextView::setDisplayScale(double scale)
{
    if (scale <= 0.0 || scale == m_displayScale)
        return;
    const bool wasScaled = m_displayScale != 1.0;
    m_displayScale = scale;
    if (!wasScaled && scale != 1.0) {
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
    if (scale == 1.0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
    } else {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(qMax(1, int(viewport()->width() / scale)));
    }
    adjustScaledScrollBars();
    viewport()->update();
}

void FreeformTextView::adjustScaledScrollBars()
{
    if (m_displayScale == 1.0 || m_adjustingScrollBars)
        return;
    m_adjustingScrollBars = true;
    const QSizeF size = document()->documentLayout()->documentSize() * m_displayScale;
    const QSize shown = viewport()->size();
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, qMax(0, int(std::ceil(size.height())) - shown.height()));
    v->setPageStep(shown.height());
    v->setSingleStep(qMax(1, int(20 * m_displayScale)));
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, qMax(0, int(std::ceil(size.width())) - shown.width()));
    h->setPageStep(shown.width());
    m_adjustingScrollBars = false;
}

void FreeformTextView::ensureScaledCursorVisible()
{
    if (m_displayScale == 1.0)
        return;
    // cursorRect() is the text's own rectangle less the scroll offsets.
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    const QRectF text = QRectF(cursorRect()).translated(h->value(), v->value());
    const qreal top = text.top() * m_displayScale;
    const qreal bottom = text.bottom() * m_displayScale;
    const int height = viewport()->height();
    if (top < v->value())
        v->setValue(int(top));
    else if (bottom > v->value() + height)
        v->setValue(int(std::ceil(bottom)) - height);
    const qreal x = text.left() * m_displayScale;
    if (x < h->value() || x > h->value() + viewport()->width())
        h->setValue(int(x) - viewport()->width() / 2);
    viewport()->update();
}

void FreeformTextView::paintEvent(QPaintEvent *event)
{
    if (m_displayScale == 1.0) {
        GatedTextEdit::paintEvent(event);
        return;
    }
    // The view's own updates name unscaled rectangles: the whole view is drawn again.
    if (event->rect() != viewport()->rect()) {
        viewport()->update();
        return;
    }
    const qreal s = m_displayScale;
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

std::unique_ptr<QMouseEvent> FreeformTextView::unscaledEvent(const QMouseEvent *event) const
{
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QPointF position = (event->position() + offset) / m_displayScale - offset;
    return std::make_unique<QMouseEvent>(event->type(), position, event->scenePosition(), event->globalPosition(),
                                         event->button(), event->buttons(), event->modifiers(), event->source());
}

void FreeformTextView::mousePressEvent(QMouseEvent *event)
{
    if (m_displayScale == 1.0)
        return GatedTextEdit::mousePressEvent(event);
    GatedTextEdit::mousePressEvent(unscaledEvent(event).get());
    viewport()->update();
}

void FreeformTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_displayScale == 1.0)
        return GatedTextEdit::mouseMoveEvent(event);
    GatedTextEdit::mouseMoveEvent(unscaledEvent(event).get());
    viewport()->update();
}

void FreeformTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_displayScale == 1.0)
        return GatedTextEdit::mouseReleaseEvent(event);
    GatedTextEdit::mouseReleaseEvent(unscaledEvent(event).get());
    viewport()->update();
}

void FreeformTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_displayScale == 1.0)
        return GatedTextEdit::mouseDoubleClickEvent(event);
    GatedTextEdit::mouseDoubleClickEvent(unscaledEvent(event).get());
    viewport()->update();
}

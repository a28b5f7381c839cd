#include "ScrollingPane.h"

ScrollingPane::ScrollingPane(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The keyboard goes to the controls it holds, never to the pane.
    setFocusPolicy(Qt::NoFocus);
}

QSize ScrollingPane::sizeHint() const
{
    const QWidget *held = widget();
    if (!held)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return held->sizeHint().expandedTo(held->minimumSizeHint()) + QSize(frame, frame);
}

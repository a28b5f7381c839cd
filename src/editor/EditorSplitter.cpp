/*
 * Builds a vertical pair of panes and limits a dragged divider before Qt sees its position. The
 * custom handle turns the pointer into a divider position, passes it through
 * constrainedDividerPosition() and then moves the splitter. Drags and window resizes both end in
 * panesMoved(), which stores the top height and emits didResizeSubviews(). The stored height is
 * what separates a real change of the panes from a resize that left them alone.
 */
#include "EditorSplitter.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitterHandle>
#include <QVBoxLayout>

namespace {

// A divider that keeps to the splitter's limits while it is dragged.
class EditorSplitterHandle : public QSplitterHandle {
public:
    EditorSplitterHandle(Qt::Orientation orientation, EditorSplitter *parent)
        : QSplitterHandle(orientation, parent), m_editorSplitter(parent)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            // Where in the handle the press fell; without it the divider's top edge would jump to
            // the pointer.
            m_offset = int(event->position().y());
            m_dragging = true;
        }
        QSplitterHandle::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
            QSplitterHandle::mouseMoveEvent(event);
            return;
        }
        dragTo(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_dragging && event->button() == Qt::LeftButton) {
            dragTo(event);
            m_dragging = false;
            event->accept();
            return;
        }
        QSplitterHandle::mouseReleaseEvent(event);
    }

private:
    void dragTo(QMouseEvent *event)
    {
        // The handle moves while dragged, so the position is taken in the splitter's coordinates:
        // pointer at 200, pressed 3 into the handle, gives 197.
        const int y = m_editorSplitter->mapFromGlobal(event->globalPosition().toPoint()).y() - m_offset;
        moveSplitter(m_editorSplitter->constrainedDividerPosition(y));
        event->accept();
    }

    EditorSplitter *m_editorSplitter;
    int m_offset = 0;
    bool m_dragging = false;
};

QWidget *makeBox(const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}

}  // namespace

EditorSplitter::EditorSplitter(QWidget *parent) : QSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("splitterView"));
    setChildrenCollapsible(false);
    m_topBox = makeBox(QStringLiteral("splitterTopBox"), this);
    m_bottomBox = makeBox(QStringLiteral("splitterBottomBox"), this);
    // Explicit minimums, so that the panes' contents do not decide the limits.
    m_topBox->setMinimumHeight(1);
    m_bottomBox->setMinimumHeight(kMinimumBottomHeight);
    addWidget(m_topBox);
    addWidget(m_bottomBox);
    // Set for this pane alone, it overrides setChildrenCollapsible(false) above.
    setCollapsible(0, true);
    setCollapsible(1, false);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    connect(this, &QSplitter::splitterMoved, this, [this](int, int) { panesMoved(); });
}

QSplitterHandle *EditorSplitter::createHandle()
{
    return new EditorSplitterHandle(orientation(), this);
}

int EditorSplitter::topHeight() const
{
    const QList<int> s = sizes();
    return s.isEmpty() ? 0 : s.first();
}

int EditorSplitter::bottomHeight() const
{
    const QList<int> s = sizes();
    return s.size() < 2 ? 0 : s.at(1);
}

void EditorSplitter::layOutPanes()
{
    // Calling the base handler directly skips the override, so no signal goes out. The old height
    // is put back so that a later resize event still reports the change.
    const int last = m_lastTopHeight;
    QResizeEvent event(size(), size());
    QSplitter::resizeEvent(&event);
    m_lastTopHeight = last;
}

void EditorSplitter::setPaneHeights(int top, int bottom)
{
    setSizes({qMax(0, top), qMax(0, bottom)});
    // Recorded here so that the next resize does not report these heights as a change.
    m_lastTopHeight = topHeight();
}

int EditorSplitter::constrainedDividerPosition(int position) const
{
    // With a height of 300 the limit is 279: 9 becomes 0, 10 becomes 21 and 285 becomes 279. In a
    // splitter too short for both limits the upper one wins, but never below 0.
    const int maximum = height() - kMinimumDividerDistance;
    if (position < kMinimumDividerDistance) {
        // Past half the minimum the top pane collapses, as a person drags it shut.
        position = position < kMinimumDividerDistance / 2 ? 0 : kMinimumDividerDistance;
    }
    if (position > maximum)
        position = qMax(0, maximum);
    return position;
}

void EditorSplitter::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    // Only a change of the panes counts: showing the window or a change of width alone is none.
    if (topHeight() != m_lastTopHeight)
        panesMoved();
}

void EditorSplitter::panesMoved()
{
    m_lastTopHeight = topHeight();
    Q_EMIT didResizeSubviews();
}

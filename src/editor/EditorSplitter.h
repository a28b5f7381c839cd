#pragma once

// The editor window's splitter: the tables' pane above, the Freeform Text
// Area's pane below.
//
// The top pane may collapse, the bottom one never. A dragged divider keeps at
// least 21 points from the top (or collapses the top pane) and from the bottom.
// When the window changes height the bottom pane takes the change until it is
// 12 points high; then the top pane gives way.

#include <QSplitter>

class EditorSplitter : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kMinimumDividerDistance = 21;
    static constexpr int kMinimumBottomHeight = 12;

    explicit EditorSplitter(QWidget *parent = nullptr);

    QWidget *topBox() const { return m_topBox; }
    QWidget *bottomBox() const { return m_bottomBox; }

    int topHeight() const;
    int bottomHeight() const;
    // The divider's thickness.
    int dividerThickness() const { return handleWidth(); }
    // The splitter's own height.
    int totalHeight() const { return height(); }

    // Shares the splitter's height out among the panes now, also while the window
    // is not shown yet (Qt does it when the splitter first gets its size).
    void layOutPanes();
    // Sets the two panes' heights (the rest of the splitter goes to the bottom pane).
    void setPaneHeights(int top, int bottom);

    // Where a dragged divider may go: 0 (top pane collapsed), or between the two limits.
    int constrainedDividerPosition(int position) const;

Q_SIGNALS:
    // The panes changed size: the divider was dragged, or the window resized them.
    void didResizeSubviews();

protected:
    QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void panesMoved();

    QWidget *m_topBox = nullptr;
    QWidget *m_bottomBox = nullptr;
    int m_lastTopHeight = -1;
};

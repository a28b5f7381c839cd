#pragma once

// A pane as large as what it holds where the screen has room for it, and
// smaller, scrolling, where it has not: a window built on it can always be
// placed whole on its screen (WindowPlacement.h), on a small or a scaled one.

#include <QScrollArea>

class ScrollingPane : public QScrollArea {
public:
    explicit ScrollingPane(QWidget *parent = nullptr);

    // What it holds wants all its room (a plain scroll area offers a few lines).
    QSize sizeHint() const override;
};

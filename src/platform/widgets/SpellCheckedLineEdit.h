#pragma once

// A line edit that checks its spelling as it is typed: misspelt words get a red
// wavy underline drawn over the line edit's own painting (the text itself is
// not touched), and a right click on one offers the dictionary's guesses
// first. The word being typed at the caret is underlined once the caret
// leaves it.

#include "SpellChecker.h"

#include <QLineEdit>

class SpellCheckedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SpellCheckedLineEdit(QWidget *parent = nullptr);

    void setContinuousSpellChecking(bool on);
    bool continuousSpellChecking() const { return m_on; }
    // The words underlined now (positions of text()).
    QList<SpellingWord> underlinedWords() const { return m_underlined; }
    // Where a position of text() is drawn, in the widget's coordinates.
    qreal xForPosition(int position) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void check();

    bool m_on = false;
    int m_typingAt = -1;  // the caret just after the user's typing, whose word waits
    QList<SpellingWord> m_underlined;
};

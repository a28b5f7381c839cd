/*
 * Keeps a list of misspelt ranges and draws their wavy lines in a second pass over the normal
 * painting. Edits, caret moves, focus loss and changes to the checker's words can each lead to
 * check(), which rebuilds the list and repaints when it differs. Painting and the context menu
 * read that list without checking anything themselves. While m_typingAt is 0 or more, a word
 * ending there is held back.
 */
#include "SpellCheckedLineEdit.h"

#include "SpellingPanel.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

SpellCheckedLineEdit::SpellCheckedLineEdit(QWidget *parent) : QLineEdit(parent)
{
    // Only the user's typing leaves its word waiting, not a text set by the window.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_typingAt = cursorPosition();
        check();
    });
    connect(this, &QLineEdit::textChanged, this, &SpellCheckedLineEdit::check);
    // The caret arriving at the recorded position is the typing itself and keeps the word waiting;
    // a move elsewhere ends the wait and checks again.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (m_typingAt >= 0 && now != m_typingAt) {
            m_typingAt = -1;
            check();
        }
    });
    connect(&SpellChecker::shared(), &SpellChecker::wordsChanged, this, &SpellCheckedLineEdit::check);
}

void SpellCheckedLineEdit::setContinuousSpellChecking(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        SpellChecker::shared().load();
    check();
}

void SpellCheckedLineEdit::check()
{
    QList<SpellingWord> words;
    if (m_on && echoMode() == QLineEdit::Normal)
        words = SpellChecker::shared().misspelledWords(text(), window());
    // With helo typed into an empty field, m_typingAt is 4 and the word {0, 4} ends at 4, so it is
    // dropped; typing a space makes m_typingAt 5 and the word stays in the list.
    words.removeIf([this](const SpellingWord &w) { return m_typingAt >= 0 && w.end() == m_typingAt; });
    if (words != m_underlined) {
        m_underlined = words;
        update();
    }
}

void SpellCheckedLineEdit::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus moves no caret, so the wait has to be ended here or the last word typed
    // would stay without its line.
    QLineEdit::focusOutEvent(event);
    if (m_typingAt >= 0) {
        m_typingAt = -1;
        check();
    }
}

qreal SpellCheckedLineEdit::xForPosition(int position) const
{
    // The line edit lays its text out on one line in its font and shows it scrolled;
    // its caret rectangle says where that line is now (it starts 5 pixels left of the caret).
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return 0.0;
    // If the caret is at 50 in the widget and at 120 in the unscrolled line, the line starts at 50
    // - 120 = -70, and a position at 30 is drawn at -40.
    const qreal caret = cursorRect().x() + 5;
    return caret - qRound(line.cursorToX(cursorPosition())) + line.cursorToX(position);
}

void SpellCheckedLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (m_underlined.isEmpty())
        return;
    // The text again, in its place but unseen, with the look of a text view's
    // misspelt words: only their wavy lines show.
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    QTextCharFormat unseen;
    unseen.setForeground(Qt::transparent);
    QList<QTextLayout::FormatRange> formats{{0, int(text().size()), unseen}};
    QTextCharFormat misspelt = unseen;
    misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt.setUnderlineColor(QColor(Qt::red));
    for (const SpellingWord &w : std::as_const(m_underlined))
        formats.append({int(w.start), int(w.length), misspelt});
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    QPainter painter(this);
    // Scrolled text can start left of the contents area; without the clip its wavy lines would run
    // over the frame.
    painter.setClipRect(style()->subElementRect(QStyle::SE_LineEditContents, &frame, this).marginsRemoved(textMargins()));
    layout.draw(&painter, QPointF(xForPosition(0), cursorRect().y()));
}

void SpellCheckedLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const int at = cursorPositionAt(event->pos());
    const SpellingWord *word = nullptr;
    // Both ends count as a hit, since cursorPositionAt() gives a place between characters: a click
    // on the right half of the last letter yields end().
    for (const SpellingWord &w : std::as_const(m_underlined))
        if (at >= w.start && at <= w.end())
            word = &w;
    if (!word)
        return QLineEdit::contextMenuEvent(event);
    QMenu *menu = createStandardContextMenu();
    // The guess is picked after popup() has returned, so the range is copied: check() may by then
    // have replaced the list that word points into.
    const SpellingWord range = *word;
    const QPointer<SpellCheckedLineEdit> self(this);
    SpellingMenu::addGuesses(menu, text().mid(range.start, range.length), window(), !isReadOnly(),
                             [self, range](const QString &guess) {
                                 if (!self || self->isReadOnly())
                                     return;
                                 self->setSelection(int(range.start), int(range.length));
                                 self->insert(guess);
                             });
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

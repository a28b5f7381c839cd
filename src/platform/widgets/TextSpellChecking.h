#pragma once

// Continuous spell checking of a text view (QTextEdit): misspelt words get the
// red wavy spelling underline.
//
// The underline is only drawn: the view shows it as extra selections over the
// words in sight, never as a format of the document, so it reaches no saved
// text, no undo step and no edited state, costs no layout, and a copy of the
// document (printing) has none. What each paragraph holds misspelt is kept
// with the paragraph (its user data), with the round of checking it is from.
//
// The event loop is never held long: an edit checks the paragraphs it touched
// at once when they are short, and everything else (a text loaded or pasted, a
// word learned, checking turned on) is checked in slices of a few milliseconds
// on a timer, the paragraphs in sight first. A new round costs nothing until a
// slice comes to a paragraph; checking turned off takes the underlines away at once.
//
// The word being typed at the caret is not underlined until the caret leaves it.
// A right click on an underlined word offers the dictionary's guesses first.

#include "SpellChecker.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <optional>

class QTextBlock;
class QTextDocument;

class TextSpellChecking : public QObject {
    Q_OBJECT
public:
    // Attaches to the view (as its child), continuous checking off.
    explicit TextSpellChecking(QTextEdit *view);
    ~TextSpellChecking() override;

    // The checking attached to the view, or null.
    static TextSpellChecking *of(const QWidget *view);
    // The look of a misspelt word.
    static QTextCharFormat underlineFormat();

    void setContinuous(bool on);
    bool isContinuous() const { return m_on; }

    // The part of the document the view shows, in the document's coordinates
    // (the default: the viewport at the scroll bars' values), and the document
    // position under a point of the viewport; for a view that draws its text scaled.
    void setVisibleArea(std::function<QRectF()> area) { m_visibleArea = std::move(area); }
    void setPositionAt(std::function<int(const QPoint &)> positionAt) { m_positionAt = std::move(positionAt); }
    // How the underlines in sight are shown (the default: as the view's extra
    // selections, in place of any other); for a view that has extra selections of its own.
    using ShowUnderlines = std::function<void(const QList<QTextEdit::ExtraSelection> &)>;
    void setShowUnderlines(ShowUnderlines show) { m_showUnderlines = std::move(show); }

    // The misspelt word at or just before position (document positions).
    std::optional<SpellingWord> underlinedWordAt(int position) const;
    // Every misspelt word found, in order (underlined where it is in sight).
    QList<SpellingWord> underlinedWords() const;
    // Nothing is left to check, and what is in sight is shown.
    bool isUpToDate() const { return m_upToDate; }

    // The first misspelt word that starts at or after from, outside links; once
    // the end is reached the search goes on from the start up to from.
    static std::optional<SpellingWord> nextMisspelledWord(const QTextDocument *document, int from,
                                                          const QObject *scope);
    // Puts word in place of the range, in the style of its first character, as the
    // user's edit; false when the view takes no edits.
    static bool replaceWord(QTextEdit *view, SpellingWord range, const QString &word);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // An edit is checked as it is made (no layout may be asked for then), and shown once it is laid out.
    void contentsChanged(int position, int removed, int added);
    void editEnded();
    void checkAgain();
    void schedule();
    void runSlice();
    void findSight();
    // Shows the underlines of the paragraphs in sight when they changed (or anyway).
    void showUnderlines(bool force = false);
    // Checks the paragraph and marks it done in this round.
    void process(const QTextBlock &block);
    bool isDone(const QTextBlock &block) const;
    void markPending(const QTextBlock &block, bool textMoved) const;
    void caretMoved();
    void leaveTypedWord(bool show = true);
    bool showContextMenu(const QPoint &at, const QPoint &global);
    QObject *scope() const;

    QPointer<QTextEdit> m_view;
    const QObject *m_viewObject = nullptr;
    const QObject *m_viewport = nullptr;
    QPointer<QTextDocument> m_document;
    bool m_on = false;
    bool m_upToDate = true;
    // The round of checking: a paragraph checked in an earlier one is checked again.
    int m_round = 1;
    QTimer m_slice;
    bool m_sightPending = true;
    int m_resumeAt = 0;      // the paragraph number the sweep goes on from
    int m_doneInARow = 0;    // paragraphs seen done, one after the other, since anything became pending
    int m_firstInSight = 0;  // the paragraph numbers in sight when last looked
    int m_lastInSight = -1;
    int m_sightFrom = 0;  // the positions of the lines in sight
    int m_sightTo = -1;
    QList<SpellingWord> m_shown;  // the underlines shown
    bool m_showAfterEdit = false;
    int m_typingAt = -1;     // where the last edit of the user's typing ended, while it is checked
    int m_typedWordEnd = -1; // the end of the word left without its underline while it is typed
    std::function<QRectF()> m_visibleArea;
    std::function<int(const QPoint &)> m_positionAt;
    ShowUnderlines m_showUnderlines;
};

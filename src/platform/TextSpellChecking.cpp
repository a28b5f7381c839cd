/*
 * Underlines misspelt words in a text view through extra formats on the paragraph layouts, so the
 * document's own character formats stay untouched. Small edits are checked at once in
 * contentsChanged; large ones, and the full rounds started by checkAgain, are left to a
 * zero-interval timer that calls runSlice until every paragraph is done. Each block's user state
 * holds the round that checked it, so raising m_round outdates them all together. The word being
 * typed is held back in m_typedWordEnd until the caret leaves it, the view loses focus or an edit
 * elsewhere releases it.
 */
#include "TextSpellChecking.h"

#include "SpellingPanel.h"
#include "TextFormatting.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// What one slice may take, and how much text an edit has checked at once.
constexpr qint64 kSliceNanoseconds = 4'000'000;
// Counted in characters, with each paragraph's separator included. It also decides in
// leaveTypedWord whether one paragraph is short enough to check at once.
constexpr int kCheckedAtOnce = 20000;
// The most paragraphs taken for the part in sight.
constexpr int kMostInSight = 400;

// Where the block's links are, relative to the block.
QList<SpellingWord> linksOf(const QTextBlock &block)
{
    QList<SpellingWord> links;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().isAnchor())
            links.append({fragment.position() - block.position(), fragment.length()});
    }
    return links;
}

// Ranges are half-open, so touching is not overlapping: a word at 0 to 4 is clear of a link at 4
// to 8, while a word at 3 to 6 is not.
bool overlaps(const SpellingWord &word, const QList<SpellingWord> &ranges)
{
    for (const SpellingWord &r : ranges)
        if (word.start < r.end() && r.start < word.end())
            return true;
    return false;
}

// The misspelt words of the block outside its links, relative to the block.
QList<SpellingWord> misspelledIn(const QTextBlock &block, const QObject *scope)
{
    QList<SpellingWord> words = SpellChecker::shared().misspelledWords(block.text(), scope);
    if (words.isEmpty())
        return words;
    const QList<SpellingWord> links = linksOf(block);
    if (!links.isEmpty())
        words.removeIf([&](const SpellingWord &w) { return overlaps(w, links); });
    return words;
}

}  // namespace

// The view is the parent and so owns this object. The object name set here is what of() searches
// for among the view's direct children, so the two strings must stay the same.
TextSpellChecking::TextSpellChecking(QTextEdit *view) : QObject(view), m_view(view), m_document(view->document())
{
    setObjectName(QStringLiteral("textSpellChecking"));
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &TextSpellChecking::runSlice);
    connect(m_document, &QTextDocument::contentsChange, this, &TextSpellChecking::contentsChanged);
    connect(&SpellChecker::shared(), &SpellChecker::wordsChanged, this, &TextSpellChecking::checkAgain);
    connect(view, &QTextEdit::cursorPositionChanged, this, &TextSpellChecking::caretMoved);
    // Scrolling costs nothing once a round is complete, since all paragraphs then have their
    // underlines. Before that it only asks the next slice to look at the part in sight again.
    const auto inSightChanged = [this] {
        m_sightPending = true;
        if (!m_upToDate)
            schedule();
    };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, inSightChanged);
    m_viewport = view->viewport();
    m_viewObject = view;
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
}

TextSpellChecking::~TextSpellChecking() = default;

TextSpellChecking *TextSpellChecking::of(const QWidget *view)
{
    return view ? view->findChild<TextSpellChecking *>(QStringLiteral("textSpellChecking"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

QTextCharFormat TextSpellChecking::underlineFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(Qt::red));
    return format;
}

QObject *TextSpellChecking::scope() const
{
    return m_view ? m_view->window() : nullptr;
}

void TextSpellChecking::setContinuous(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        SpellChecker::shared().load();
    // Needed when switching off too: with m_on false, process() finds no words and so clears the
    // underlines still shown.
    checkAgain();
}

// Starts a new round without visiting any block: a state saved under the old number no longer
// equals m_round. m_resumeAt can stay where it is, because runSlice wraps round and counts
// paragraphs instead of looking for the end.
void TextSpellChecking::checkAgain()
{
    ++m_round;
    m_doneInARow = 0;
    m_sightPending = true;
    m_upToDate = false;
    schedule();
}

void TextSpellChecking::schedule()
{
    if (!m_slice.isActive())
        m_slice.start();
}

bool TextSpellChecking::isDone(const QTextBlock &block) const
{
    return block.userState() == m_round;
}

// Qt gives a block that was never marked the state -1 as well, so new paragraphs count as
// unchecked. The copy is only a handle to the same block, which lets a const reference be marked.
void TextSpellChecking::markPending(const QTextBlock &block) const
{
    QTextBlock(block).setUserState(-1);
}

// Checks one paragraph, replaces its underlines and marks it done for this round. The word that
// ends where typing just happened gets no underline; its end is remembered for leaveTypedWord.
void TextSpellChecking::process(const QTextBlock &block)
{
    QList<QTextLayout::FormatRange> underlines;
    if (m_on) {
        const QList<SpellingWord> words = misspelledIn(block, scope());
        // Brings the typing position into the block's own coordinates: typing at 105 in a block
        // that starts at 100 gives 5, so a word from 1 to 5 is held back. With m_typingAt at -1
        // the result is negative and matches no word.
        const int typedEnd = m_typingAt - block.position();
        for (const SpellingWord &w : words) {
            if (w.end() == typedEnd) {
                m_typedWordEnd = m_typingAt;
                continue;
            }
            underlines.append({int(w.start), int(w.length), underlineFormat()});
        }
    }
    QTextLayout *layout = block.layout();
    // Comparing first spares a new layout and repaint when the underlines are the same as before,
    // which is the usual case while typing.
    if (layout && layout->formats() != underlines) {
        // New formats drop the lines laid out: a laid-out paragraph is laid out again.
        const bool laidOut = layout->lineCount() > 0;
        layout->setFormats(underlines);
        if (laidOut)
            m_document->markContentsDirty(block.position(), block.length());
    }
    QTextBlock(block).setUserState(m_round);
}

void TextSpellChecking::contentsChanged(int position, int removed, int added)
{
    if (!m_document || (removed == 0 && added == 0))
        return;
    const QTextBlock first = m_document->findBlock(position);
    // If this block is invalid, no block equals it and the loops below run on to the end of the
    // document.
    const QTextBlock last = m_document->findBlock(position + added);
    if (!first.isValid())
        return;
    qsizetype touched = 0;
    // Adds up the affected paragraphs, not just the changed characters, since whole paragraphs are
    // checked. It stops as soon as the limit is passed, so a huge paste is not walked twice in
    // full.
    for (QTextBlock b = first; b.isValid() && touched <= kCheckedAtOnce; b = b.next()) {
        touched += b.length();
        if (b == last)
            break;
    }
    const int typedBefore = m_typedWordEnd;
    // Cleared before process() runs, so that a value of 0 or more afterwards means this very edit
    // left a word waiting.
    m_typedWordEnd = -1;
    if (touched <= kCheckedAtOnce) {
        // Typing: checked now (the layout takes the new underlines with the edit).
        m_typingAt = added > 0 && m_view && m_view->hasFocus() ? position + added : -1;
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            process(b);
            if (b == last)
                break;
        }
        // Valid for this edit only. Left set, it would make a later slice hold back a word that
        // nobody is typing.
        m_typingAt = -1;
        // A word left waiting elsewhere (the edit was not typing at its end) is checked now.
        const int end = last.isValid() ? last.position() + last.length() : m_document->characterCount();
        // A waiting word behind the edit shifts with the text: an end at 50, after 2 characters at
        // position 10 became 5, is now at 53. One before the edit keeps its place.
        const int moved = typedBefore >= position + removed ? typedBefore + added - removed : typedBefore;
        // Inside the paragraphs just processed the old word has already been checked again, so
        // only one outside them needs releasing.
        if (typedBefore >= 0 && m_typedWordEnd < 0 && (moved < first.position() || moved >= end)) {
            m_typedWordEnd = moved;
            leaveTypedWord();
        }
        return;
    }
    // Much at once: left to the slices. Text that moved leaves no underline where it was.
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        markPending(b);
        // Formats are relative to their paragraph, so those wholly moved along with it still fit.
        // Only the two end paragraphs can have text shifted inside them, and equal counts, as for
        // a change of style, shift nothing.
        if (removed != added && (b == first || b == last) && b.layout() && !b.layout()->formats().isEmpty())
            b.layout()->setFormats({});
        if (b == last)
            break;
    }
    m_doneInARow = 0;
    m_sightPending = true;
    m_upToDate = false;
    schedule();
}

// Does one portion of the round: first the paragraphs in sight, then others from m_resumeAt
// onwards until the time is up. It schedules itself again until as many paragraphs in a row as the
// document has were found done, then announces it with becameUpToDate.
void TextSpellChecking::runSlice()
{
    if (!m_document || !m_view)
        return;
    // The dictionary's arrival starts the round again.
    if (m_on && SpellChecker::shared().state() == SpellChecker::State::Loading)
        return;
    QElapsedTimer clock;
    clock.start();
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    // A hidden view keeps the flag, so the part in sight is looked up when a slice runs after it
    // is shown.
    if (m_sightPending && m_view->isVisible()) {
        m_sightPending = false;
        const QRectF area = m_visibleArea
                                ? m_visibleArea()
                                : QRectF(QPointF(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value()),
                                         QSizeF(m_view->viewport()->size()));
        // From the paragraph at the top last time: those above are laid out, those below only as far as seen.
        // (A paragraph not laid out, as after a new text, would have all before it laid out at once.)
        QTextBlock b = m_document->findBlockByNumber(m_firstInSight);
        if (!b.isValid() || !b.layout() || b.layout()->lineCount() == 0)
            b = m_document->begin();
        // Moves up, then down, to the first paragraph that reaches into the visible area. Starting
        // from the last known one keeps this short for small scrolls.
        while (b.previous().isValid() && layout->blockBoundingRect(b).top() > area.top())
            b = b.previous();
        while (b.next().isValid() && layout->blockBoundingRect(b).bottom() < area.top())
            b = b.next();
        m_firstInSight = b.blockNumber();
        for (int n = 0; b.isValid() && n < kMostInSight && layout->blockBoundingRect(b).top() <= area.bottom();
             ++n, b = b.next()) {
            if (!isDone(b))
                process(b);
            // The walk below then continues under the visible part, where the user is likely to
            // scroll next.
            m_resumeAt = b.blockNumber() + 1;
        }
    }
    const int count = m_document->blockCount();
    QTextBlock b = m_document->findBlockByNumber(m_resumeAt);
    // The clock has run since before the visible part, which may have used up the whole slice. It
    // is read between paragraphs, so one long paragraph can overrun. With 10 paragraphs and a
    // start at 7, the order is 7, 8, 9, then 0 to 6; whatever marks many blocks as pending must
    // set m_doneInARow back to 0.
    while (m_doneInARow < count && clock.nsecsElapsed() < kSliceNanoseconds) {
        if (!b.isValid())
            b = m_document->begin();
        if (!isDone(b))
            process(b);
        ++m_doneInARow;
        b = b.next();
    }
    m_resumeAt = b.isValid() ? b.blockNumber() : 0;
    if (m_doneInARow >= count) {
        m_upToDate = true;
        Q_EMIT becameUpToDate();
        return;
    }
    schedule();
}

void TextSpellChecking::caretMoved()
{
    // Straight after typing, the caret stands exactly at the end of the waiting word, so the word
    // goes on waiting; any other position releases it.
    if (m_typedWordEnd >= 0 && m_view && m_view->textCursor().position() != m_typedWordEnd)
        leaveTypedWord();
}

void TextSpellChecking::leaveTypedWord()
{
    const int at = m_typedWordEnd;
    // Reset before the check, so the word is handled once. m_typingAt is -1 by now, so process()
    // underlines it if it is misspelt.
    m_typedWordEnd = -1;
    if (!m_document || at < 0 || at >= m_document->characterCount())
        return;
    const QTextBlock block = m_document->findBlock(at);
    if (block.length() <= kCheckedAtOnce) {
        process(block);
        return;
    }
    markPending(block);
    m_doneInARow = 0;
    m_sightPending = true;
    m_upToDate = false;
    schedule();
}

bool TextSpellChecking::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as objects: the viewport still has events while the view is being destroyed.
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            m_sightPending = true;
            if (!m_upToDate)
                schedule();
            break;
        case QEvent::ContextMenu: {
            const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            // Returning true keeps the view from opening its own menu as well. Off an underlined
            // word the event goes on and the usual menu appears.
            if (showContextMenu(menuEvent->pos(), menuEvent->globalPos()))
                return true;
            break;
        }
        default:
            break;
        }
    } else if (watched == m_viewObject && event->type() == QEvent::FocusOut && m_typedWordEnd >= 0) {
        leaveTypedWord();
    }
    return false;
}

bool TextSpellChecking::showContextMenu(const QPoint &at, const QPoint &global)
{
    const int position = m_positionAt ? m_positionAt(at) : m_view->cursorForPosition(at).position();
    const std::optional<SpellingWord> word = underlinedWordAt(position);
    if (!word)
        return false;
    const QTextBlock block = m_document->findBlock(int(word->start));
    const QString misspelt = block.text().mid(word->start - block.position(), word->length);
    // The standard menu's link actions want the point in the document's coordinates.
    const QPointF offset(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
    QMenu *menu = m_view->createStandardContextMenu((QPointF(at) + offset).toPoint());
    // popup() returns at once, so the view may be gone by the time a guess is chosen; the guarded
    // pointer then turns the choice into nothing.
    const QPointer<QTextEdit> view(m_view);
    const SpellingWord range = *word;
    SpellingMenu::addGuesses(menu, misspelt, scope(), TextFormatting::takesEdits(m_view),
                             [view, range](const QString &guess) {
                                 if (view)
                                     replaceWord(view, range, guess);
                             });
    // Nobody keeps the menu after this method returns, so it has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
    return true;
}

// Reads the underlines set on the layout and does no new check, so a word still held back during
// typing is not found.
std::optional<SpellingWord> TextSpellChecking::underlinedWordAt(int position) const
{
    if (!m_document || !m_on)
        return std::nullopt;
    const QTextBlock block = m_document->findBlock(position);
    if (!block.isValid() || !block.layout())
        return std::nullopt;
    const int inBlock = position - block.position();
    const auto formats = block.layout()->formats();
    for (const QTextLayout::FormatRange &r : formats) {
        // Both ends count, so a caret just behind the word still finds it: a word at 3 of length 4
        // answers to 3 through 7.
        if (inBlock >= r.start && inBlock <= r.start + r.length)
            return SpellingWord{block.position() + r.start, r.length};
    }
    return std::nullopt;
}

QList<SpellingWord> TextSpellChecking::underlinedWords() const
{
    QList<SpellingWord> words;
    if (!m_document)
        return words;
    for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next()) {
        if (!b.layout())
            continue;
        const auto formats = b.layout()->formats();
        for (const QTextLayout::FormatRange &r : formats)
            words.append({b.position() + r.start, r.length});
    }
    return words;
}

// Searches from a position to the end, then from the beginning back to that position. It checks
// the text itself, so it works without underlines or a TextSpellChecking object.
std::optional<SpellingWord> TextSpellChecking::nextMisspelledWord(const QTextDocument *document, int from,
                                                                  const QObject *scope)
{
    if (!document)
        return std::nullopt;
    const QTextBlock start = document->findBlock(from);
    QTextBlock b = start;
    for (bool wrapped = false; b.isValid();) {
        const QList<SpellingWord> words = misspelledIn(b, scope);
        for (const SpellingWord &w : words) {
            const qsizetype at = b.position() + w.start;
            // The starting paragraph is visited twice, each time for one part. With from at 120, a
            // word at 105 is skipped at first and returned only after wrapping, when nothing else
            // was found.
            const bool inRange = wrapped ? (b != start || at < from) : (b != start || at >= from);
            if (inRange)
                return SpellingWord{at, w.length};
        }
        if (wrapped && b == start)
            break;
        b = b.next();
        if (!b.isValid() && !wrapped) {
            wrapped = true;
            b = document->begin();
        }
    }
    return std::nullopt;
}

bool TextSpellChecking::replaceWord(QTextEdit *view, SpellingWord range, const QString &word)
{
    if (!view || !TextFormatting::takesEdits(view) || word.isEmpty())
        return false;
    QTextDocument *document = view->document();
    // The count includes the final paragraph separator: "teh" has 4 characters, so a range ending
    // at 3 is accepted and one ending at 4 is not.
    if (range.end() >= document->characterCount())
        return false;
    QTextCursor styleOf(document);
    // A cursor reports the format of the character before it, so it must stand one past the start
    // to read the word's first letter. At the start itself it could pick up the style of the
    // preceding text.
    styleOf.setPosition(int(range.start) + 1);
    const QTextCharFormat style = styleOf.charFormat();
    QTextCursor edit(document);
    edit.setPosition(int(range.start));
    edit.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    edit.insertText(word, style);
    // The insertion leaves this cursor behind the new word, and the view's caret is moved there.
    view->setTextCursor(edit);
    return true;
}

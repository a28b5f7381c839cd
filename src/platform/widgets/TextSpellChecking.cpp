/*
 * Finds misspelt words in a text view and underlines them without holding up the user. Each
 * paragraph keeps its words in a Marks object, stamped with the round in which it was checked;
 * raising m_round makes all of them outdated at once. Small edits are checked immediately in
 * contentsChanged(), the rest by runSlice(), a zero-interval timer that takes the paragraphs in
 * sight first and then walks the document in short turns. showUnderlines() turns the marks in
 * sight into extra selections. A word still being typed is held back in m_typedWordEnd until the
 * caret or the focus leaves it.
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
// Counted in characters, with each paragraph's separator included, as QTextBlock::length() gives
// them.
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

bool overlaps(const SpellingWord &word, const QList<SpellingWord> &ranges)
{
    // Ranges that merely touch do not overlap: a word from 4 to 8 beside a link from 8 to 12
    // stays, because 8 < 8 is false.
    for (const SpellingWord &r : ranges)
        if (word.start < r.end() && r.start < word.end())
            return true;
    return false;
}

// The misspelt words of the block outside its links, relative to the block.
QList<SpellingWord> misspelledIn(const QTextBlock &block, const QObject *scope)
{
    QList<SpellingWord> words = SpellChecker::shared().misspelledWords(block.text(), scope);
    // The fragments are walked for links only when there is a word they could rule out.
    if (words.isEmpty())
        return words;
    const QList<SpellingWord> links = linksOf(block);
    if (!links.isEmpty())
        words.removeIf([&](const SpellingWord &w) { return overlaps(w, links); });
    return words;
}

// What a paragraph holds misspelt, and in which round of checking that was found.
class Marks : public QTextBlockUserData {
public:
    // markPending() writes 0 here to have the paragraph checked again.
    int round = 0;
    QList<SpellingWord> words;  // relative to the paragraph
};

Marks *marksOf(const QTextBlock &block)
{
    // Null for a paragraph not checked yet, and for one whose user data is of another class.
    return dynamic_cast<Marks *>(block.userData());
}

}  // namespace

TextSpellChecking::TextSpellChecking(QTextEdit *view) : QObject(view), m_view(view), m_document(view->document())
{
    setObjectName(QStringLiteral("textSpellChecking"));
    // Named for the benchmark, which times the slices by it.
    m_slice.setObjectName(QStringLiteral("spellCheckingSlice"));
    m_slice.setSingleShot(true);
    // A zero interval fires once the event loop has dealt with what is waiting, so input gets its
    // turn between slices.
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &TextSpellChecking::runSlice);
    // Qt sends contentsChange with the extent of an edit, then contentsChanged. The words are
    // checked at the first, but positions on screen are only asked for at the second.
    connect(m_document, &QTextDocument::contentsChange, this, &TextSpellChecking::contentsChanged);
    connect(m_document, &QTextDocument::contentsChanged, this, &TextSpellChecking::editEnded);
    connect(&SpellChecker::shared(), &SpellChecker::wordsChanged, this, &TextSpellChecking::checkAgain);
    connect(view, &QTextEdit::cursorPositionChanged, this, &TextSpellChecking::caretMoved);
    const auto inSightChanged = [this] {
        m_sightPending = true;
        schedule();
    };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, inSightChanged);
    // Kept as plain object pointers for eventFilter() to compare with, not to call through.
    m_viewport = view->viewport();
    m_viewObject = view;
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
}

TextSpellChecking::~TextSpellChecking() = default;

TextSpellChecking *TextSpellChecking::of(const QWidget *view)
{
    // Looks among the direct children only, so a checker belonging to a view nested inside this
    // one is not found by mistake.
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
    if (!on) {
        // What was found stays with the paragraphs unseen, and is found anew when checking comes back.
        m_slice.stop();
        m_upToDate = true;
        showUnderlines();
        return;
    }
    SpellChecker::shared().load();
    // Starts a new round, so words learned or changed while checking was off are taken into
    // account.
    checkAgain();
}

void TextSpellChecking::checkAgain()
{
    if (!m_on)
        return;
    // Outdates every paragraph without visiting any. The words found before stay underlined until
    // their paragraph is checked again, which avoids flicker.
    ++m_round;
    m_doneInARow = 0;
    m_sightPending = true;
    m_upToDate = false;
    schedule();
}

void TextSpellChecking::schedule()
{
    // A timer already running is left alone; restarting it on each call would keep pushing the
    // slice back.
    if (!m_slice.isActive())
        m_slice.start();
}

bool TextSpellChecking::isDone(const QTextBlock &block) const
{
    const Marks *marks = marksOf(block);
    return marks && marks->round == m_round;
}

void TextSpellChecking::markPending(const QTextBlock &block, bool textMoved) const
{
    if (Marks *marks = marksOf(block)) {
        marks->round = 0;
        // Its words are no longer where they were found.
        if (textMoved)
            marks->words.clear();
    }
}

void TextSpellChecking::process(const QTextBlock &block)
{
    QList<SpellingWord> words = misspelledIn(block, scope());
    // The typing position relative to the paragraph: typing at 105 in a paragraph that starts at
    // 100 gives 5, and a misspelt word from 2 to 5 is held back rather than marked.
    const int typedEnd = m_typingAt - block.position();
    if (m_typingAt >= 0 && words.removeIf([typedEnd](const SpellingWord &w) { return w.end() == typedEnd; }) > 0)
        m_typedWordEnd = m_typingAt;
    Marks *marks = marksOf(block);
    if (!marks) {
        marks = new Marks;
        // The document takes ownership of the marks and deletes them with the paragraph. The copy
        // of the block is there because setUserData() is not const.
        QTextBlock(block).setUserData(marks);
    }
    marks->words = words;
    marks->round = m_round;
}

void TextSpellChecking::contentsChanged(int position, int removed, int added)
{
    // While checking is off edits go unrecorded; setContinuous() makes up for it with a new round.
    if (!m_document || !m_on || (removed == 0 && added == 0))
        return;
    const QTextBlock first = m_document->findBlock(position);
    // Can be invalid when the edit reaches the end of the document; the loops below then run to
    // the last paragraph.
    const QTextBlock last = m_document->findBlock(position + added);
    if (!first.isValid())
        return;
    qsizetype touched = 0;
    // Stops counting as soon as the limit is passed, so a huge paste is not walked in full just to
    // measure it.
    for (QTextBlock b = first; b.isValid() && touched <= kCheckedAtOnce; b = b.next()) {
        touched += b.length();
        if (b == last)
            break;
    }
    // Saved and cleared first, because process() sets the member again if the edit leaves a word
    // waiting at its end.
    const int typedBefore = m_typedWordEnd;
    m_typedWordEnd = -1;
    if (touched <= kCheckedAtOnce) {
        // Typing: checked now, and shown once the edit is laid out.
        m_typingAt = added > 0 && m_view && m_view->hasFocus() ? position + added : -1;
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            process(b);
            if (b == last)
                break;
        }
        // Must be reset before leaveTypedWord(), or process() would hold a word back again. It is
        // set only while this edit's paragraphs are checked.
        m_typingAt = -1;
        // A word left waiting elsewhere (the edit was not typing at its end) is checked now.
        const int end = last.isValid() ? last.position() + last.length() : m_document->characterCount();
        // Shifts the waiting position along with the text: with a word ending at 50, three
        // characters inserted at 10 give 53. A position before the edit stays.
        const int moved = typedBefore >= position + removed ? typedBefore + added - removed : typedBefore;
        // Paragraphs of the edit itself were checked just above, so only a word outside them still
        // needs it.
        if (typedBefore >= 0 && m_typedWordEnd < 0 && (moved < first.position() || moved >= end)) {
            m_typedWordEnd = moved;
            leaveTypedWord(false);
        }
        m_showAfterEdit = true;
        return;
    }
    // Much at once: left to the slices. Text that moved leaves no underline where it was.
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        // A change of format alone reports as many characters removed as added, so the words found
        // before stay in place until the new check.
        markPending(b, removed != added && (b == first || b == last));
        if (b == last)
            break;
    }
    // Counting from zero makes the slices go once round the whole document again; paragraphs still
    // up to date are skipped quickly.
    m_doneInARow = 0;
    m_sightPending = true;
    m_upToDate = false;
    m_showAfterEdit = true;
    schedule();
}

void TextSpellChecking::editEnded()
{
    // Once the view has laid the edit out: paragraphs may have come or gone in sight.
    if (!m_showAfterEdit || !m_view)
        return;
    // contentsChanged can also come without an edit handled above; the flag lets each such edit be
    // shown once.
    m_showAfterEdit = false;
    if (m_view->isVisible())
        findSight();
    // Forced, because the cursors behind the underlines may have moved although the list of words
    // is the same.
    showUnderlines(true);
}

void TextSpellChecking::runSlice()
{
    if (!m_document || !m_view || !m_on)
        return;
    // The dictionary's arrival starts the round again.
    if (SpellChecker::shared().state() == SpellChecker::State::Loading)
        return;
    QElapsedTimer clock;
    clock.start();
    // For a hidden view the flag stays up, and the Show event schedules the slice that uses it.
    if (m_sightPending && m_view->isVisible()) {
        m_sightPending = false;
        findSight();
        // Not limited by the clock: everything in sight is finished in one go, so that its
        // underlines appear together.
        for (QTextBlock b = m_document->findBlockByNumber(m_firstInSight); b.isValid() && b.blockNumber() <= m_lastInSight;
             b = b.next()) {
            if (!isDone(b))
                process(b);
        }
        if (m_lastInSight >= 0)
            m_resumeAt = m_lastInSight + 1;
    }
    const int count = m_document->blockCount();
    QTextBlock b = m_document->findBlockByNumber(m_resumeAt);
    // The clock is read between paragraphs, so a single long one can run past the slice. Of 10
    // paragraphs with 3 to 5 in sight, the walk goes 6 to 9, then 0 to 5, and ends at ten in a
    // row.
    while (m_doneInARow < count && clock.nsecsElapsed() < kSliceNanoseconds) {
        if (!b.isValid())
            b = m_document->begin();
        if (!isDone(b))
            process(b);
        ++m_doneInARow;
        b = b.next();
    }
    // Kept as a number, since edits between two slices can remove the block itself. A number past
    // the end makes the next slice start from the top.
    m_resumeAt = b.isValid() ? b.blockNumber() : 0;
    showUnderlines();
    // Tested with >= because paragraphs may have been deleted since the counting began.
    if (m_doneInARow >= count) {
        m_upToDate = true;
        return;
    }
    schedule();
}

void TextSpellChecking::findSight()
{
    // m_visibleArea, when set, replaces the scroll bars as the source of the visible part, in the
    // document's coordinates.
    const QRectF area = m_visibleArea
                            ? m_visibleArea()
                            : QRectF(QPointF(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value()),
                                     QSizeF(m_view->viewport()->size()));
    // From the paragraph at the top last time: those above are laid out, those below
    // only as far as seen (a paragraph not laid out, as after a new text, would have
    // all before it laid out at once).
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    QTextBlock b = m_document->findBlockByNumber(m_firstInSight);
    if (!b.isValid() || !b.layout() || b.layout()->lineCount() == 0)
        b = m_document->begin();
    // Up while the paragraph starts below the top edge, then down while it ends above it. One of
    // the two loops normally does nothing, and a small scroll takes few steps.
    while (b.previous().isValid() && layout->blockBoundingRect(b).top() > area.top())
        b = b.previous();
    while (b.next().isValid() && layout->blockBoundingRect(b).bottom() < area.top())
        b = b.next();
    m_firstInSight = b.blockNumber();
    m_lastInSight = m_firstInSight;
    // The positions of the lines in sight: a paragraph may hold thousands of words.
    const auto lineStart = [&](const QTextBlock &block, bool first) {
        const QTextLayout *lines = block.layout();
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        // Starts from the paragraph's full extent, which is the answer when it has no lines laid
        // out.
        int found = first ? block.position() : block.position() + block.length();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QRectF shown = line.rect().translated(origin);
            if (first && shown.bottom() >= area.top())
                return block.position() + line.textStart();
            // Goes on overwriting found, so the end of the last line that begins above the bottom
            // edge remains.
            if (!first && shown.top() <= area.bottom())
                found = block.position() + line.textStart() + line.textLength();
        }
        return found;
    };
    m_sightFrom = lineStart(b, true);
    for (int n = 0; b.isValid() && n < kMostInSight && layout->blockBoundingRect(b).top() <= area.bottom();
         ++n, b = b.next()) {
        m_lastInSight = b.blockNumber();
        // Each turn replaces the previous value, leaving the end of the last paragraph in sight.
        m_sightTo = lineStart(b, false);
    }
}

void TextSpellChecking::showUnderlines(bool force)
{
    if (!m_view || !m_document)
        return;
    QList<SpellingWord> shown;
    if (m_on) {
        for (QTextBlock b = m_document->findBlockByNumber(m_firstInSight); b.isValid() && b.blockNumber() <= m_lastInSight;
             b = b.next()) {
            // A word counts if any part of it lies between m_sightFrom and m_sightTo, so one cut
            // by the edge is still underlined.
            if (const Marks *marks = marksOf(b))
                for (const SpellingWord &w : marks->words)
                    if (b.position() + w.end() >= m_sightFrom && b.position() + w.start <= m_sightTo)
                        shown.append({b.position() + w.start, w.length});
        }
    }
    // After an edit the selections shown may have grown with text typed at their ends.
    if (shown == m_shown && !force)
        return;
    m_shown = shown;
    QList<QTextEdit::ExtraSelection> selections;
    const QTextCharFormat look = underlineFormat();
    for (const SpellingWord &w : std::as_const(shown)) {
        QTextCursor c(m_document);
        c.setPosition(int(w.start));
        c.setPosition(int(w.end()), QTextCursor::KeepAnchor);
        // Keeps the end of the selection in place when text is inserted right there, so letters
        // typed after a marked word are not underlined with it.
        c.setKeepPositionOnInsert(true);
        selections.append({c, look});
    }
    // setExtraSelections() replaces all extra selections of the view, so a view with others of its
    // own needs m_showUnderlines to combine them.
    if (m_showUnderlines)
        m_showUnderlines(selections);
    else
        m_view->setExtraSelections(selections);
}

void TextSpellChecking::caretMoved()
{
    // The caret standing exactly at the word's end means the word is still being typed.
    if (m_typedWordEnd >= 0 && m_view && m_view->textCursor().position() != m_typedWordEnd)
        leaveTypedWord();
}

void TextSpellChecking::leaveTypedWord(bool show)
{
    const int at = m_typedWordEnd;
    // Cleared before process(), which sets it again only while an edit is being handled.
    m_typedWordEnd = -1;
    if (!m_document || at < 0 || at >= m_document->characterCount())
        return;
    const QTextBlock block = m_document->findBlock(at);
    if (block.length() <= kCheckedAtOnce) {
        process(block);
        if (show)
            showUnderlines();
        return;
    }
    // Too long to check in the middle of a keystroke. Its words have not moved, so they stay shown
    // until a slice gets there.
    markPending(block, false);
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
            schedule();
            break;
        case QEvent::ContextMenu: {
            const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            // Returning true keeps the view from opening its standard menu on top; away from a
            // marked word the event goes on to it.
            if (showContextMenu(menuEvent->pos(), menuEvent->globalPos()))
                return true;
            break;
        }
        default:
            break;
        }
    } else if (watched == m_viewObject && event->type() == QEvent::FocusOut && m_typedWordEnd >= 0) {
        // Leaving the view ends the typing as well, though the caret has not moved.
        leaveTypedWord();
    }
    return false;
}

bool TextSpellChecking::showContextMenu(const QPoint &at, const QPoint &global)
{
    // m_positionAt, when set, takes the place of the view's own mapping from point to text
    // position.
    const int position = m_positionAt ? m_positionAt(at) : m_view->cursorForPosition(at).position();
    const std::optional<SpellingWord> word = underlinedWordAt(position);
    if (!word)
        return false;
    const QTextBlock block = m_document->findBlock(int(word->start));
    const QString misspelt = block.text().mid(word->start - block.position(), word->length);
    // The standard menu's link actions want the point in the document's coordinates.
    const QPointF offset(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
    QMenu *menu = m_view->createStandardContextMenu((QPointF(at) + offset).toPoint());
    const QPointer<QTextEdit> view(m_view);
    const SpellingWord range = *word;
    // The callback runs when a guess is chosen, by which time the view may be gone; hence the weak
    // pointer and a copy of the range.
    SpellingMenu::addGuesses(menu, misspelt, scope(), TextFormatting::takesEdits(m_view),
                             [view, range](const QString &guess) {
                                 if (view)
                                     replaceWord(view, range, guess);
                             });
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->popup(global);
    return true;
}

std::optional<SpellingWord> TextSpellChecking::underlinedWordAt(int position) const
{
    if (!m_document || !m_on)
        return std::nullopt;
    const QTextBlock block = m_document->findBlock(position);
    const Marks *marks = marksOf(block);
    if (!marks)
        return std::nullopt;
    const qsizetype inBlock = position - block.position();
    for (const SpellingWord &w : marks->words) {
        // Both ends count: for a word from 4 to 8, positions 4 and 8 both hit, since a click on
        // the last letter can give the position after it.
        if (inBlock >= w.start && inBlock <= w.end())
            return SpellingWord{block.position() + w.start, w.length};
    }
    return std::nullopt;
}

QList<SpellingWord> TextSpellChecking::underlinedWords() const
{
    QList<SpellingWord> words;
    if (!m_document || !m_on)
        return words;
    // Covers the whole document, not just the part in sight, but only with what has been checked
    // so far; before m_upToDate is set the list may be incomplete or hold words from an earlier
    // round.
    for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next()) {
        if (const Marks *marks = marksOf(b))
            for (const SpellingWord &w : marks->words)
                words.append({b.position() + w.start, w.length});
    }
    return words;
}

// Checks paragraphs afresh instead of reading their marks, so it works on a document with
// continuous checking off. It searches from the given position to the end, then from the top back
// to that position.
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
            // The starting paragraph is visited twice. With from at 20, a word at 12 is passed
            // over at first and found only at the end of the wrapped search, while one at 25 is
            // found straight away.
            const bool inRange = wrapped ? (b != start || at < from) : (b != start || at >= from);
            if (inRange)
                return SpellingWord{at, w.length};
        }
        // Back in the starting paragraph after wrapping, everything has been seen; without this
        // stop a text with no mistakes would be searched on past it.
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
    // The end must stay before the final paragraph separator's far side: "abc" counts 4
    // characters, so an end of 3 passes and 4 is refused.
    if (range.end() >= document->characterCount())
        return false;
    QTextCursor styleOf(document);
    // A cursor reports the format of the character before it, so one past the start gives the
    // style of the word's first letter.
    styleOf.setPosition(int(range.start) + 1);
    const QTextCharFormat style = styleOf.charFormat();
    QTextCursor edit(document);
    edit.setPosition(int(range.start));
    edit.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    // Inserting over a selection replaces it, and the explicit style keeps the new word looking
    // like the old.
    edit.insertText(word, style);
    // After the insertion the cursor stands behind the new word, and the view's caret follows it
    // there.
    view->setTextCursor(edit);
    return true;
}

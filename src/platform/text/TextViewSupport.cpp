/*
 * Lays link looks, temporary colours and the caller's own selections over a text view as extra
 * selections, leaving the document's formats alone, and keeps the typing attributes from carrying
 * a link or a display break onward. The view's signals lead to attach, which notices a new
 * document, and each edit's contentsChange renews the links of the paragraphs it touched. Links
 * are rebuilt in full only while m_linksDirty is set. The three lists meet in applySelections,
 * which has to run after any of them changes.
 */
#include "TextViewSupport.h"

#include "DisplayBreaks.h"
#include "TextAttachment.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace text {

namespace {

// The cursor is live: Qt moves it as text is edited before or inside it, so a look follows its
// text without being worked out again. The range must already lie within the document.
QTextEdit::ExtraSelection selection(QTextDocument *doc, TextRange range, const QTextCharFormat &format)
{
    QTextEdit::ExtraSelection s;
    s.cursor = QTextCursor(doc);
    s.cursor.setPosition(int(range.location));
    s.cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    s.format = format;
    return s;
}

TextRange rangeOf(const QTextCursor &c)
{
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

}  // namespace

TextViewSupport::TextViewSupport(QTextEdit *view) : QObject(view), m_textEdit(view)
{
    connect(view, &QTextEdit::cursorPositionChanged, this, &TextViewSupport::cursorMoved);
    // The document may be exchanged in the view at any time, so textChanged serves to look whether
    // it is still the same one. The call below does the first attaching.
    connect(view, &QTextEdit::textChanged, this, &TextViewSupport::documentReplaced);
    view->installEventFilter(this);
    documentReplaced();
}

TextViewSupport::TextViewSupport(QPlainTextEdit *view) : QObject(view), m_plainEdit(view)
{
    // Switched off before documentReplaced runs, which would otherwise build link looks on its
    // first refresh.
    m_showsLinks = false;
    connect(view, &QPlainTextEdit::cursorPositionChanged, this, &TextViewSupport::cursorMoved);
    connect(view, &QPlainTextEdit::textChanged, this, &TextViewSupport::documentReplaced);
    view->installEventFilter(this);
    documentReplaced();
}

// Moving the cursor to where it already is resets the typing attributes without
// telling anyone; so they are fixed again right before text comes in.
bool TextViewSupport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)
        cursorMoved();
    // The event goes on to the view as usual; only the typing attributes were put right before it.
    return QObject::eventFilter(watched, event);
}

QTextDocument *TextViewSupport::document() const
{
    if (m_textEdit)
        return m_textEdit->document();
    if (m_plainEdit)
        return m_plainEdit->document();
    return nullptr;
}

QTextCursor TextViewSupport::textCursor() const
{
    if (m_textEdit)
        return m_textEdit->textCursor();
    if (m_plainEdit)
        return m_plainEdit->textCursor();
    return {};
}

void TextViewSupport::setTextCursorFormat(const QTextCharFormat &format)
{
    if (m_textEdit)
        m_textEdit->setCurrentCharFormat(format);
    else if (m_plainEdit)
        m_plainEdit->setCurrentCharFormat(format);
}

void TextViewSupport::attach(QTextDocument *doc)
{
    // Called on each cursor move and text change, so the usual case of an unchanged document ends
    // here.
    if (m_document == doc)
        return;
    if (m_document)
        disconnect(m_document, &QTextDocument::contentsChange, this, &TextViewSupport::contentsChanged);
    m_document = doc;
    // These colours hold cursors into the old document and mean nothing in the new one. The links
    // are only marked as out of date; refresh rebuilds them.
    m_temporary.clear();
    m_linksDirty = true;
    if (doc) {
        AttachmentRenderer::install(doc);
        connect(doc, &QTextDocument::contentsChange, this, &TextViewSupport::contentsChanged);
    }
}

void TextViewSupport::documentReplaced()
{
    // Attaching comes first because it is what marks the links for a rebuild. For a plain edit
    // contentsChanged has already renewed them, and refresh is skipped.
    attach(document());
    if (m_linksDirty)
        refresh();
    cursorMoved();
}

// Only the paragraphs a change touches can have links that came or went: a
// keystroke in a long text looks at one paragraph, not at all of them.
void TextViewSupport::contentsChanged(int position, int removed, int added)
{
    Q_UNUSED(removed);
    QTextDocument *doc = m_document;
    // With a full rebuild still to come, mending single paragraphs would be wasted.
    if (!doc || !m_showsLinks || m_linksDirty)
        return;
    const QTextBlock first = doc->findBlock(position);
    // The reported change can reach past the last position a cursor can take, which is
    // characterCount() - 1, so the end is held to it.
    const QTextBlock last = doc->findBlock(std::min(position + added, doc->characterCount() - 1));
    if (!first.isValid() || !last.isValid())
        return;
    const int from = first.position(), to = last.position() + last.length();
    // Looks lie within one paragraph, so testing their start is enough: for a block at 10 with
    // length 8, those starting at 10 to 17 go and are made again. A look whose text was deleted
    // has an empty cursor and goes too, which is why the removed count is not needed.
    m_links.removeIf([&](const QTextEdit::ExtraSelection &s) {
        return !s.cursor.hasSelection() || (s.cursor.selectionStart() >= from && s.cursor.selectionStart() < to);
    });
    addLinkLooks(first, last.next());
    applySelections();
}

// Link looks end with their paragraph.
void TextViewSupport::addLinkLooks(QTextBlock b, const QTextBlock &to)
{
    QTextDocument *doc = document();
    QTextCharFormat look;
    look.setForeground(m_linkColor);
    look.setFontUnderline(true);
    for (; b.isValid() && b != to; b = b.next()) {
        qsizetype start = -1;
        QString current;
        // A start of -1 means that no link is open. Fragments sharing an address extend the open
        // one: linked pieces at 4 to 6 and 6 to 8 give a single look, {4, 4}. A different address
        // closes it, and the new link opens at the same position.
        auto close = [&](qsizetype end) {
            if (start >= 0 && end > start)
                m_links.append(selection(doc, {start, end - start}, look));
            start = -1;
            current.clear();
        };
        qsizetype pos = b.position();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QString link = linkOf(frag.charFormat());
            if (link != current)
                close(pos);
            if (!link.isEmpty() && start < 0) {
                start = pos;
                current = link;
            }
            pos += frag.length();
        }
        close(pos);
    }
}

// Text typed right after a link is no part of it: the typing attributes drop the
// link when the cursor sits at a link's end.
void TextViewSupport::cursorMoved()
{
    attach(document());
    const QTextCursor c = textCursor();
    // With a selection, setting the current format would restyle the selected text instead of what
    // is typed next.
    if (c.isNull() || c.hasSelection())
        return;
    const QTextCharFormat before = c.charFormat();
    QTextCharFormat typing = before;
    // In an emptied piece of a long paragraph the cursor takes the display break's
    // attributes: text typed there is no break, and neither is a paragraph begun there.
    typing.clearProperty(DisplayBreakProperty);
    const QString link = linkOf(before);
    bool continues = link.isEmpty();
    // A cursor's format is that of the character before it, so one step ahead shows the character
    // after the original place. With a link at 4 to 8, a cursor at 6 finds it on both sides and
    // keeps it; at 8 it finds it only behind and drops it. At a block's end nothing follows, so
    // the link ends there.
    if (!continues && !c.atBlockEnd()) {
        QTextCursor next(c);
        next.movePosition(QTextCursor::NextCharacter);
        continues = linkOf(next.charFormat()) == link;
    }
    if (!continues) {
        for (int p : propertiesOf(Attribute::Link))
            typing.clearProperty(p);
    }
    if (typing != before)
        setTextCursorFormat(typing);
}

void TextViewSupport::addTemporaryColor(TextRange range, const QColor &foreground, const QColor &background)
{
    QTextDocument *doc = document();
    if (!doc || range.isEmpty())
        return;
    // Attaching to a new document clears the temporary colours, so it has to happen before this
    // one is added.
    attach(doc);
    const qsizetype n = doc->characterCount() - 1;
    range.location = std::clamp<qsizetype>(range.location, 0, n);
    range.length = std::clamp<qsizetype>(range.length, 0, n - range.location);
    if (range.isEmpty())
        return;
    // An invalid colour is left unset, so one of the two can be given alone and the other stays as
    // the text has it.
    QTextCharFormat f;
    if (foreground.isValid())
        f.setForeground(foreground);
    if (background.isValid())
        f.setBackground(background);
    m_temporary.append(selection(doc, range, f));
    applySelections();
}

void TextViewSupport::removeTemporaryColors(TextRange range)
{
    QTextDocument *doc = document();
    QList<QTextEdit::ExtraSelection> kept;
    for (const QTextEdit::ExtraSelection &s : std::as_const(m_temporary)) {
        const TextRange r = rangeOf(s.cursor);
        // Ends are exclusive, so ranges that merely touch leave each other alone. Removing {8, 4}
        // from a colour over {5, 10} keeps {5, 3} and {12, 3}, both in the old format.
        if (r.end() <= range.location || r.location >= range.end()) {
            kept.append(s);
            continue;
        }
        // The parts outside the range stay coloured.
        if (r.location < range.location)
            kept.append(selection(doc, {r.location, range.location - r.location}, s.format));
        if (r.end() > range.end())
            kept.append(selection(doc, {range.end(), r.end() - range.end()}, s.format));
    }
    m_temporary = kept;
    applySelections();
}

void TextViewSupport::clearTemporaryColors()
{
    m_temporary.clear();
    applySelections();
}

// Positions are read from the live cursors, so they are where the text is now. A colour whose text
// has been deleted is left out, and one that was not set stays at its default.
QList<TemporaryColor> TextViewSupport::temporaryColors() const
{
    QList<TemporaryColor> out;
    for (const QTextEdit::ExtraSelection &s : m_temporary) {
        TemporaryColor t;
        t.range = rangeOf(s.cursor);
        if (s.format.hasProperty(QTextFormat::ForegroundBrush))
            t.foreground = s.format.foreground().color();
        if (s.format.hasProperty(QTextFormat::BackgroundBrush))
            t.background = s.format.background().color();
        if (!t.range.isEmpty())
            out.append(t);
    }
    return out;
}

void TextViewSupport::setShowsLinks(bool shows)
{
    m_showsLinks = shows;
    // Marked in both directions: switching off needs the rebuild as well, as it is what empties
    // the list.
    m_linksDirty = true;
    refresh();
}

void TextViewSupport::setOtherSelections(const QList<QTextEdit::ExtraSelection> &selections)
{
    m_other = selections;
    applySelections();
}

void TextViewSupport::refresh()
{
    QTextDocument *doc = document();
    if (m_linksDirty) {
        m_links.clear();
        // An invalid block as the end never matches a valid one, so the walk covers the whole
        // document.
        if (m_showsLinks && doc)
            addLinkLooks(doc->begin(), QTextBlock());
        m_linksDirty = false;
    }
    applySelections();
}

void TextViewSupport::applySelections()
{
    // The view takes its extra selections as one complete list, so all three kinds are joined anew
    // each time, with temporary colours last. Those whose text is gone or whose cursor belongs to
    // another document are held back here but stay in m_temporary.
    QList<QTextEdit::ExtraSelection> all = m_links;
    all += m_other;
    for (const QTextEdit::ExtraSelection &s : std::as_const(m_temporary)) {
        if (s.cursor.document() == document() && s.cursor.hasSelection())
            all.append(s);
    }
    if (m_textEdit)
        m_textEdit->setExtraSelections(all);
    else if (m_plainEdit)
        m_plainEdit->setExtraSelections(all);
}

}  // namespace text

#include "TextViewSupport.h"

#include "DisplayBreaks.h"
#include "AttachmentRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace text {

namespace {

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
    startLooks();
    connect(view, &QTextEdit::cursorPositionChanged, this, &TextViewSupport::cursorMoved);
    connect(view, &QTextEdit::textChanged, this, &TextViewSupport::documentReplaced);
    // Links look like links where they are in sight: scrolling brings others in.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &TextViewSupport::applySelections);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TextViewSupport::applySelections);
    view->installEventFilter(this);
    documentReplaced();
    refresh();
}

TextViewSupport::TextViewSupport(QPlainTextEdit *view) : QObject(view), m_plainEdit(view)
{
    m_showsLinks = false;
    startLooks();
    connect(view, &QPlainTextEdit::cursorPositionChanged, this, &TextViewSupport::cursorMoved);
    connect(view, &QPlainTextEdit::textChanged, this, &TextViewSupport::documentReplaced);
    view->installEventFilter(this);
    documentReplaced();
}

void TextViewSupport::startLooks()
{
    m_looksDue.setSingleShot(true);
    m_looksDue.setInterval(0);
    connect(&m_looksDue, &QTimer::timeout, this, &TextViewSupport::applySelections);
}

// Moving the cursor to where it already is resets the typing attributes without
// telling anyone; so they are fixed again right before text comes in.
bool TextViewSupport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)
        cursorMoved();
    else if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        applySelections();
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
    if (m_document == doc)
        return;
    m_document = doc;
    m_temporary.clear();
    if (doc)
        AttachmentRenderer::install(doc);
}

// The looks follow once the change is over: while the document tells of it, its
// layout does not know yet where the text in sight is.
void TextViewSupport::documentReplaced()
{
    attach(document());
    m_looksDue.start();
    cursorMoved();
}

// Text typed right after a link is no part of it: the typing attributes drop the
// link when the cursor sits at a link's end.
void TextViewSupport::cursorMoved()
{
    attach(document());
    const QTextCursor c = textCursor();
    if (c.isNull() || c.hasSelection())
        return;
    const QTextCharFormat before = c.charFormat();
    QTextCharFormat typing = before;
    // In an emptied piece of a long paragraph the cursor takes the display break's
    // attributes: text typed there is no break, and neither is a paragraph begun there.
    typing.clearProperty(DisplayBreakProperty);
    const QString link = linkOf(before);
    bool continues = link.isEmpty();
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
    attach(doc);
    const qsizetype n = doc->characterCount() - 1;
    range.location = std::clamp<qsizetype>(range.location, 0, n);
    range.length = std::clamp<qsizetype>(range.length, 0, n - range.location);
    if (range.isEmpty())
        return;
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
    refresh();
}

void TextViewSupport::setOtherSelections(const QList<QTextEdit::ExtraSelection> &selections)
{
    m_other = selections;
    applySelections();
}

void TextViewSupport::refresh()
{
    applySelections();
}

// The looks of the links in the paragraphs a shown view shows, and none while it
// is hidden. Each look is a cursor that asks for the layout of its place, so
// looks for the links of a whole long text would have all of it laid out.
QList<QTextEdit::ExtraSelection> TextViewSupport::linkLooksInSight() const
{
    QList<QTextEdit::ExtraSelection> looks;
    QTextDocument *doc = document();
    if (!m_showsLinks || !m_textEdit || !doc || !m_textEdit->isVisible())
        return looks;
    // While the layout waits (a page of no size, as the text is replaced), no
    // paragraph has a place, so none is known to be in sight: every link would
    // get a look, and each look is a cursor the document moves on every change
    // that follows. The looks come once the change is over.
    if (doc->pageSize().isNull())
        return looks;
    // The paragraphs in sight, found from the top: those above are laid out already
    // (they were scrolled past), those below are left to be laid out when needed.
    // (Hit-testing the view's corner is no help: during a lazy layout it may answer
    // a paragraph far from it.)
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const qreal top = m_textEdit->verticalScrollBar()->value();
    const qreal bottom = top + m_textEdit->viewport()->height();
    QTextBlock first = doc->begin();
    while (first.isValid() && layout->blockBoundingRect(first).bottom() < top)
        first = first.next();
    QTextCharFormat look;
    look.setForeground(m_linkColor);
    look.setFontUnderline(true);
    qsizetype start = -1;
    QString current;
    auto close = [&](qsizetype end) {
        if (start >= 0 && end > start)
            looks.append(selection(doc, {start, end - start}, look));
        start = -1;
        current.clear();
    };
    for (QTextBlock b = first; b.isValid() && layout->blockBoundingRect(b).top() <= bottom; b = b.next()) {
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
    return looks;
}

void TextViewSupport::applySelections()
{
    QList<QTextEdit::ExtraSelection> all = linkLooksInSight();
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

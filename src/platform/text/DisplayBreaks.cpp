#include "DisplayBreaks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace text {

namespace {

QString textBetween(QTextDocument *doc, qsizetype from, qsizetype to)
{
    QTextCursor c(doc);
    c.setPosition(int(from));
    c.setPosition(int(to), QTextCursor::KeepAnchor);
    return c.selectedText();
}

// Where the piece that starts at start ends: the last space that keeps it within
// kDisplayPieceLength, else the first one within kLongestDisplayPiece; -1 when
// there is none. The last character of the paragraph never ends a piece.
qsizetype pieceEnd(QTextDocument *doc, qsizetype start, qsizetype paragraphEnd)
{
    const qsizetype last = paragraphEnd - 1;
    const qsizetype near = std::min(start + kDisplayPieceLength + 1, last);
    const qsizetype back = textBetween(doc, start + 1, near).lastIndexOf(QLatin1Char(' '));
    if (back >= 0)
        return start + 1 + back;
    const qsizetype far = std::min(start + kLongestDisplayPiece + 1, last);
    if (far <= near)
        return -1;
    const qsizetype ahead = textBetween(doc, near, far).indexOf(QLatin1Char(' '));
    return ahead < 0 ? -1 : near + ahead;
}

qsizetype splitParagraphs(QTextDocument *document, QTextCursor &c, TextRange range)
{
    for (QTextBlock b = document->findBlock(int(range.location)); b.isValid() && b.position() <= range.end();
         b = b.next()) {
        qsizetype start = b.position();
        const qsizetype end = start + b.length() - 1;
        if (end - start <= kDisplayPieceLength)
            continue;
        const QTextBlockFormat paragraph = b.blockFormat();
        while (end - start > kDisplayPieceLength) {
            const qsizetype at = pieceEnd(document, start, end);
            if (at < 0)
                return start;
            // The break keeps the attributes of the space it stands for.
            QTextCursor space(document);
            space.setPosition(int(at + 1));
            QTextCharFormat format = space.charFormat();
            format.setProperty(DisplayBreakProperty, true);
            c.setPosition(int(at));
            c.setPosition(int(at + 1), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            c.insertBlock(paragraph, format);
            start = at + 1;
        }
        b = document->findBlock(int(start));
    }
    return -1;
}

}  // namespace

// A document layout lays out nothing while the page has no size, and everything,
// lazily, once it gets one.
LayoutPause::LayoutPause(QTextDocument *document) : m_document(document), m_pageSize(document->pageSize())
{
    m_document->setPageSize(QSizeF(0, 0));
}

LayoutPause::~LayoutPause()
{
    m_document->setPageSize(m_pageSize);
}

bool isDisplayBreak(const QTextCharFormat &format)
{
    return format.boolProperty(DisplayBreakProperty);
}

bool startsWithDisplayBreak(const QTextBlock &block)
{
    return block.isValid() && block.position() > 0 && isDisplayBreak(block.charFormat());
}

std::vector<qsizetype> displayBreaks(const QTextDocument *document, TextRange range)
{
    std::vector<qsizetype> out;
    if (range.isEmpty())
        return out;
    // Formats are shared by index: each one is looked at once.
    std::vector<signed char> known;
    for (QTextBlock b = document->findBlock(int(range.location)).next(); b.isValid(); b = b.next()) {
        const qsizetype separator = b.position() - 1;
        if (separator >= range.end())
            break;
        const int index = b.charFormatIndex();
        if (index < 0)
            continue;
        if (size_t(index) >= known.size())
            known.resize(size_t(index) + 1, 0);
        signed char &k = known[size_t(index)];
        if (k == 0)
            k = isDisplayBreak(b.charFormat()) ? 1 : -1;
        if (k > 0 && separator >= range.location)
            out.push_back(separator);
    }
    return out;
}

qsizetype splitLongParagraphs(QTextDocument *document, TextRange range)
{
    QTextCursor c(document);
    // Within an edit block a cursor does not lay out the paragraph it moves in.
    c.beginEditBlock();
    const qsizetype cut = splitParagraphs(document, c, range);
    c.endEditBlock();
    return cut;
}

}  // namespace text

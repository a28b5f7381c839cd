#pragma once

// Over-long paragraphs shown in pieces.
//
// A view lays out a paragraph as a whole, and every change to it lays it out
// again: a paragraph of megabytes takes seconds to show and seconds for each
// keystroke. So a view shows such a paragraph in pieces of no more than about
// sixteen thousand characters: a space where a piece ends becomes a paragraph separator whose
// character attributes carry DisplayBreakProperty, a display break. Positions do
// not change (one character stands for one), and TextStorage reads a display
// break as the space it stands for: in its string, its attribute and paragraph
// runs, its copies and the RTF written from it. A display break keeps the
// attributes the space had, and each piece the paragraph's attributes.
//
// Code that reads a view's document past TextStorage (toRawText(), toPlainText(),
// a cursor's selectedText()) sees a paragraph separator there instead.

#include "TextAttributes.h"

#include <QSizeF>
#include <QTextCharFormat>

#include <vector>

class QTextBlock;
class QTextDocument;

namespace text {

// A paragraph longer than this is shown in pieces, each ending at the last space
// that keeps it within this length.
constexpr qsizetype kDisplayPieceLength = 16384;
// A piece that no space brings under this length is too long to show.
constexpr qsizetype kLongestDisplayPiece = 65536;

bool isDisplayBreak(const QTextCharFormat &format);
// Whether the paragraph separator before the block (it starts a piece) is a display break.
bool startsWithDisplayBreak(const QTextBlock &block);
// The positions of the display breaks within the range, in order.
std::vector<qsizetype> displayBreaks(const QTextDocument *document, TextRange range);

// While one lives, the document's layout (a view's) takes no notice of changes;
// when it ends, the whole document is laid out afresh, and a view lays it out only
// as far as it shows it: replacing a long text costs no layout of all of it.
class LayoutPause {
public:
    explicit LayoutPause(QTextDocument *document);
    ~LayoutPause();
    LayoutPause(const LayoutPause &) = delete;
    LayoutPause &operator=(const LayoutPause &) = delete;

private:
    QTextDocument *m_document;
    QSizeF m_pageSize;
};

// Shows the paragraphs that the range touches in pieces where they are longer
// than kDisplayPieceLength. Returns -1, or the position of the first piece that no
// space brings under kLongestDisplayPiece (splitting stops there).
qsizetype splitLongParagraphs(QTextDocument *document, TextRange range);

}  // namespace text

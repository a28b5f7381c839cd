#pragma once

// The platform's formatting commands of rich text views (a QTextEdit that
// accepts rich text), as the Format menu sends them along the responder chain
// while such a view is the focus:
//
//   "orderFrontFontPanel:"   the font chooser; the font chosen goes onto the selection
//   "orderFrontColorPanel:"  the colour chooser; the colour becomes the selection's text colour
//   "orderFrontLinkPanel:"   the link panel (LinkPanel.h): the selection's link set, changed or removed
//   "addFontTrait:"          tag 2 bold, tag 1 italic: on when some of the selection lacks it, else off
//   "underline:"             likewise for a single underline
//   "modifyFont:"            tag 3 one point bigger, tag 4 one point smaller
//   "alignLeft:", "alignCenter:", "alignJustified:", "alignRight:"  the selected paragraphs
//   "copyFont:", "pasteFont:"    the character style at the selection, kept on the font pasteboard
//   "copyRuler:", "pasteRuler:"  the paragraph style, kept on the ruler pasteboard
//   "toggleRuler:"           shows or hides the view's ruler (TextRuler)
//
// With nothing selected a character command sets the style of what is typed
// next. The commands go through the view's own cursor, so they are the user's
// edits (undone with Undo, seen by whoever watches the view's changes), and a
// view that takes no edits refuses them: one that is read-only, or whose
// "editingAllowed" property says no.

#include "MenuBuilder.h"
#include "Responder.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextCharFormat>

#include <functional>

#include <memory>

class QTextEdit;
class QWidget;

namespace TextFormatting {

// The tags of "addFontTrait:" and "modifyFont:" items.
constexpr int ItalicTrait = 1;
constexpr int BoldTrait = 2;
constexpr int SizeUpFontAction = 3;
constexpr int SizeDownFontAction = 4;

// The formatting responder of a widget that is a rich text view, else null.
std::unique_ptr<Responder> responderFor(QWidget *widget);

// The Format menu: the Font submenu and the Text submenu.
MenuItemSpec formatMenu();

// Whether the view takes edits now.
bool takesEdits(const QTextEdit *view);

void toggleTrait(QTextEdit *view, int trait);
void toggleUnderline(QTextEdit *view);
void changeSize(QTextEdit *view, int action);
void setAlignment(QTextEdit *view, Qt::Alignment alignment);
// The family, size, weight and slant of font onto the selection.
void applyFont(QTextEdit *view, const QFont &font);
void applyTextColor(QTextEdit *view, const QColor &color);

// The font and ruler pasteboards (shared by every view of the application).
void copyFont(const QTextEdit *view);
// False when the pasteboard is empty or the view takes no edits.
bool pasteFont(QTextEdit *view);
void copyRuler(const QTextEdit *view);
bool pasteRuler(QTextEdit *view);

// Changes the character format of each run of characters from from to to on its
// own (what a merge cannot do: remove properties), as one edit of the user's.
void changeCharFormats(QTextEdit *view, int from, int to, const std::function<void(QTextCharFormat &)> &change);

// The character style in place of the formats from from to to (links and
// pictures stay what they are), as one edit of the user's.
void setCharStyle(QTextEdit *view, int from, int to, const QTextCharFormat &style);

// Properties of the rich-text layer's own that go with an underline (its
// kinds): removing an underline removes them too.
void setUnderlineProperties(const QList<int> &properties);

}  // namespace TextFormatting

#pragma once

// The Freeform Text Area: the rich-text view under the tables.
//
// It tells user edits (typing, pasting, dropping, undo) from the window's own
// changes (loading a record, removing links): only the first reach
// textDidChange, and only while the window's gate allows editing; the window
// wraps its own changes in a ProgrammaticEdit. Links are drawn as links and
// typing next to one does not extend it (text::TextViewSupport).
//
// Pasting and dropping take the richest form the data holds that the view
// takes (text/PasteboardText.h): our own styled form, RTF, HTML (whose images
// come only from its own "data:" addresses), an image, plain text; a view that
// takes no graphics takes the plain text.
//
// Its display scale (FreeformTextViewScale.cpp) draws and hit-tests the text
// larger or smaller without touching the text's own sizes: at any scale but
// 1.0 the view lays the text out for its width divided by the scale and paints
// it scaled. Zoomed to a printed width, it lays the text out as a Basic view
// print does instead (that width in points, at 72 dots to the inch whatever the
// screen), so its lines break where the print breaks them, and shows it a
// point to a pixel at scale 1.0, smaller where that width does not fit the
// view; until its window takes another width.
//
// Long texts: the whole text is replaced in one change that is laid out only as
// far as it is shown, and paragraphs of more than 16,384 characters are
// shown in pieces (text/DisplayBreaks.h), when loaded and when pasted, so a text
// of megabytes shows at once and typing in it stays quick. A text too long to
// show is shown in part: read-only, with a notice above it.

#include "GatedTextEdit.h"

#include <functional>
#include <memory>

class QLabel;
class TextSpellChecking;
namespace text {
struct PasteboardReading;
}
class QMouseEvent;

class FreeformTextView : public GatedTextEdit {
    Q_OBJECT
public:
    explicit FreeformTextView(QWidget *parent = nullptr);
    ~FreeformTextView() override;

    using ProgrammaticEdit = GatedTextEdit::ProgrammaticEdit;

    // The most characters the view shows of a text.
    static constexpr qsizetype kMostCharactersShown = 16 * 1024 * 1024;

    // Graphics (images) may be pasted or dropped.
    void setImportsGraphics(bool imports) { m_importsGraphics = imports; }
    bool importsGraphics() const { return m_importsGraphics; }

    // Reads the data into the text at the selection, as the user's paste: only
    // while the gate allows editing. Whether anything was read.
    bool readSelectionFromPasteboard(const QMimeData *source);
    // The data's plain text at the selection, in the attributes there (the
    // view's own font for an empty text); likewise the user's.
    bool pasteAsPlainText(const QMimeData *source);

    // The whole text as plain text: paragraph breaks as line feeds, every other
    // character as it is (no-break spaces and line separators included).
    QString rawString() const;
    // Replaces the text with plain text (a programmatic change), all of it shown.
    void setRawString(const QString &text);
    // The caret at location, scrolled into view.
    void setCaretLocation(int location);

    // Replaces the whole text (a programmatic change that cannot be undone) with
    // what fill puts into the emptied document; fill answers false when it left
    // text out. False as well when a paragraph could not be shown whole; the rest
    // of the text is then left out. The caller says whether the text is shown in part.
    bool replaceText(const std::function<bool(QTextDocument *)> &fill);
    // A text shown in part is read-only, whatever setReadOnly says meanwhile, and
    // the notice above it says so; once the view shows a whole text again it is as
    // read-only as it was last asked to be.
    void setShownInPart(bool part);
    bool isShownInPart() const { return m_shownInPart; }
    QLabel *partNotice() const { return m_partNotice; }

    // The factor the text is shown at (1.0: as it is).
    double displayScale() const { return m_displayScale; }
    void setDisplayScale(double scale);

    // Lays the text out for a printed width in whole points (0: for the view's own width again).
    void setPrintedTextWidth(int points);
    // The part of the text in sight, in the document's coordinates, and the
    // position in the text under a point of the viewport, at any scale.
    QRectF shownTextArea() const;
    int textPositionAt(const QPoint &viewportPoint) const;

    // Its spelling, checked as it is typed while the window says so.
    TextSpellChecking *spellChecking() const { return m_spellChecking; }

protected:
    bool acceptsMimeData(const QMimeData *source) const override;
    void insertAcceptedMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Puts what was read in place of the selection, in one step to undo.
    bool insertReading(const text::PasteboardReading &reading);
    // At a display scale: the event at the place in the text the view's unscaled
    // hit-testing finds the point under the mouse at.
    std::unique_ptr<QMouseEvent> unscaledEvent(const QMouseEvent *event) const;
    // The factor the text is drawn at: the display scale, times the fit of a printed width.
    double shownScale() const { return m_displayScale * m_fitScale; }
    // Wraps lines at the printed width, else at the view's width at its scale.
    void applyLineWrap();
    // A printed width shown whole in the view's width (at scale 1.0).
    void fitPrintedWidth();
    void scalingChanged();
    void adjustScaledScrollBars();
    void ensureScaledCursorVisible();
    void placePartNotice();

    bool m_importsGraphics = true;
    bool m_shownInPart = false;
    bool m_readOnlyAsked = false;
    bool m_forcingReadOnly = false;
    QLabel *m_partNotice = nullptr;
    TextSpellChecking *m_spellChecking = nullptr;
    double m_displayScale = 1.0;
    bool m_adjustingScrollBars = false;
    double m_fitScale = 1.0;
    bool m_scaledSignalsConnected = false;
    int m_printedTextWidth = 0;
    int m_printedWindowWidth = 0;  // the window's width when zoomed
};

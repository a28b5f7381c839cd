/*
 * Moves text in and out of the rich-text view while keeping very long paragraphs in displayable
 * pieces. A whole text enters through replaceText, which hides the change from textDidChange and
 * drops the undo history; pasted or dropped text passes the editing gate and meets in
 * insertReading as one undoable step. When a text is too long to show, the window marks it with
 * setShownInPart, which forces read-only and reserves a strip for a notice. Changes of read-only
 * state and size come back through changeEvent and resizeEvent, which keep that lock, the notice
 * and the scaled layout in step.
 */
#include "FreeformTextView.h"

#include "Strings.h"
#include "TextSpellChecking.h"
#include "text/AttributedString.h"
#include "text/DisplayBreaks.h"
#include "text/PasteboardText.h"
#include "platform/widgets/TextViewSupport.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

FreeformTextView::FreeformTextView(QWidget *parent) : GatedTextEdit(parent)
{
    setObjectName(QStringLiteral("freeformTextView"));
    setAcceptRichText(true);
    setTabChangesFocus(false);
    // A child of the view, not of its viewport, so it stays put in the top margin while the text
    // scrolls.
    m_partNotice = new QLabel(this);
    m_partNotice->setObjectName(QStringLiteral("partNotice"));
    m_partNotice->setWordWrap(true);
    m_partNotice->setMargin(6);
    m_partNotice->setAutoFillBackground(true);
    m_partNotice->setBackgroundRole(QPalette::ToolTipBase);
    m_partNotice->setForegroundRole(QPalette::ToolTipText);
    m_partNotice->hide();
    m_spellChecking = new TextSpellChecking(this);
    // The checker asks through these callbacks each time, because the area in sight and the
    // position under a point depend on the current display scale.
    m_spellChecking->setVisibleArea([this] { return shownTextArea(); });
    m_spellChecking->setPositionAt([this](const QPoint &at) { return textPositionAt(at); });
    // Beside the link looks, search hits and marks the view shows.
    m_spellChecking->setShowUnderlines(
        [this](const QList<QTextEdit::ExtraSelection> &underlines) { support()->setOtherSelections(underlines); });
}

FreeformTextView::~FreeformTextView() = default;

QString FreeformTextView::rawString() const
{
    return text::TextStorage(document()).string();
}

void FreeformTextView::setRawString(const QString &text)
{
    // Starts from a clean document: nothing of the previous record's styles stays.
    replaceText([&](QTextDocument *doc) {
        QTextCursor(doc).insertText(text);
        return true;
    });
    setShownInPart(false);
}

void FreeformTextView::setCaretLocation(int location)
{
    QTextCursor cursor(document());
    // characterCount() includes the final paragraph separator, so the last caret position is one
    // less: "abc" counts 4 and takes 0 to 3. A location of 10 becomes 3, and -5 becomes 0.
    cursor.setPosition(qBound(0, location, qMax(0, document()->characterCount() - 1)));
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool FreeformTextView::replaceText(const std::function<bool(QTextDocument *)> &fill)
{
    ProgrammaticEdit guard(this);
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    // Turning undo off also clears the stack, so no undo step can bring the previous record's text
    // back into this one.
    doc->setUndoRedoEnabled(false);
    bool whole = true;
    {
        const text::LayoutPause pause(doc);
        QTextCursor edit(doc);
        edit.beginEditBlock();
        doc->clear();
        whole = fill(doc);
        const int length = doc->characterCount() - 1;
        // A negative result means that the paragraphs could all be shown; otherwise it is the
        // place in the text where the trouble starts.
        const qsizetype cut = text::splitLongParagraphs(doc, {0, length});
        if (cut >= 0) {
            // A paragraph with no room for breaks: what follows its first piece is left out.
            QTextCursor rest(doc);
            rest.setPosition(int(std::min<qsizetype>(cut + text::kLongestDisplayPiece, length)));
            rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            rest.removeSelectedText();
            whole = false;
        }
        // The edit block closes while layout is still paused, so the emptying, filling and cutting
        // reach the layout as one change.
        edit.endEditBlock();
        // The caret moved on with the text going in: put back at the start while that costs
        // no layout (redrawing where it was would lay out all of the text).
        setTextCursor(QTextCursor(doc));
    }
    doc->setUndoRedoEnabled(undo);
    return whole;
}

void FreeformTextView::setShownInPart(bool part)
{
    if (part) {
        // Set before the early return below, since another text shown in part can have a different
        // length.
        m_partNotice->setText(
            localizedString(QStringLiteral("This text is too long to show whole: only its first %1 characters are "
                                           "shown, and it cannot be edited here. The whole text stays in the record."))
                .arg(QLocale().toString(qint64(document()->characterCount() - 1))));
    }
    if (part == m_shownInPart)
        return;
    // Changed before setReadOnly, which sends ReadOnlyChange at once: with the flag still set,
    // changeEvent would undo the return to editing below.
    m_shownInPart = part;
    if (part) {
        const bool asked = isReadOnly();
        // Keeps changeEvent from recording this forced state as what the caller asked for.
        m_forcingReadOnly = true;
        setReadOnly(true);
        m_forcingReadOnly = false;
        m_readOnlyAsked = asked;
    } else {
        setReadOnly(m_readOnlyAsked);
    }
    m_partNotice->setVisible(part);
    placePartNotice();
}

void FreeformTextView::changeEvent(QEvent *event)
{
    // With part of a text shown, setReadOnly(false) is remembered in m_readOnlyAsked and then
    // overridden. The nested event skips this block because of m_forcingReadOnly, so it does not
    // recurse; setShownInPart(false) later applies the remembered value.
    if (event->type() == QEvent::ReadOnlyChange && !m_forcingReadOnly) {
        m_readOnlyAsked = isReadOnly();
        if (m_shownInPart && !isReadOnly()) {
            m_forcingReadOnly = true;
            setReadOnly(true);
            m_forcingReadOnly = false;
        }
    }
    GatedTextEdit::changeEvent(event);
}

void FreeformTextView::resizeEvent(QResizeEvent *event)
{
    GatedTextEdit::resizeEvent(event);
    // Placed first because it changes the viewport's margins, and the steps below measure the
    // viewport.
    placePartNotice();
    if (m_printedTextWidth > 0) {
        // The wrap width stays at the printed width here; only the factor that fits it into the
        // view changes.
        fitPrintedWidth();
    } else if (m_displayScale != 1.0) {
        // The wrap width depends on the view's: a viewport 600 wide at scale 1.5 wraps at 400. The
        // scroll ranges follow from the new layout.
        applyLineWrap();
        adjustScaledScrollBars();
    }
}

// The notice sits above the text, which starts below it.
void FreeformTextView::placePartNotice()
{
    if (!m_shownInPart) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const int frame = frameWidth();
    const int width = std::max(0, this->width() - 2 * frame);
    // The notice wraps its words, so a narrower view may need a taller strip; the height is worked
    // out again at each resize.
    const int height = m_partNotice->heightForWidth(width);
    m_partNotice->setGeometry(frame, frame, width, height);
    setViewportMargins(0, height, 0, 0);
}

bool FreeformTextView::acceptsMimeData(const QMimeData *source) const
{
    return text::mimeDataHoldsText(source, !m_importsGraphics);
}

void FreeformTextView::insertAcceptedMimeData(const QMimeData *source)
{
    // No gate check here: insertFromMimeData has made it. The two public methods below are called
    // directly and make their own.
    insertReading(text::readTextFromMimeData(source, !m_importsGraphics));
}

bool FreeformTextView::readSelectionFromPasteboard(const QMimeData *source)
{
    if (!editingAllowed())
        return false;
    return insertReading(text::readTextFromMimeData(source, !m_importsGraphics));
}

bool FreeformTextView::pasteAsPlainText(const QMimeData *source)
{
    if (!editingAllowed())
        return false;
    // Asks for plain text whatever m_importsGraphics says.
    return insertReading(text::readTextFromMimeData(source, true));
}

// A long text goes in without being laid out first, and its long paragraphs
// are shown in pieces: pasting and undoing it stay one step.
bool FreeformTextView::insertReading(const text::PasteboardReading &reading)
{
    if (reading.isEmpty())
        return false;
    QTextDocument *doc = document();
    QTextCursor selection = textCursor();
    const int start = selection.selectionStart();
    // The characters outside the selection, final separator included. Later the new count less
    // this gives the inserted length: with "world" selected in "hello world", 12 - 5 = 7 are kept;
    // pasting "there!" makes the count 13, so 6 went in and the caret lands at 6 + 6 = 12.
    const int kept = doc->characterCount() - (selection.selectionEnd() - start);
    const bool longText = reading.text.length() > text::kDisplayPieceLength;
    {
        std::optional<text::LayoutPause> pause;
        if (longText)
            pause.emplace(doc);
        // Edit blocks belong to the document, so the replacement and the splitting join this one
        // undo step even though they use other cursors.
        selection.beginEditBlock();
        if (reading.form == text::PasteboardForm::PlainText)
            selection.insertText(reading.text.string());  // in the attributes of the insertion point
        else
            text::TextStorage(doc).replaceCharacters({start, selection.selectionEnd() - start}, reading.text);
        if (longText)
            text::splitLongParagraphs(doc, {start, doc->characterCount() - kept});
        selection.endEditBlock();
    }
    QTextCursor after(doc);
    after.setPosition(std::min(start + (doc->characterCount() - kept), doc->characterCount() - 1));
    setTextCursor(after);
    ensureCursorVisible();
    return true;
}

// What is copied or dragged holds the spaces that display breaks stand for.
QMimeData *FreeformTextView::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    const text::TextRange range{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    // Without display breaks in the selection, Qt's own copy is already right. Otherwise the text
    // is rebuilt from the storage and offered as plain text and HTML.
    if (text::displayBreaks(document(), range).empty())
        return GatedTextEdit::createMimeDataFromSelection();
    const text::AttributedString part = text::TextStorage(document()).attributedSubstring(range);
    auto *mime = new QMimeData;
    mime->setText(part.string());
    mime->setHtml(part.document()->toHtml());
    return mime;
}

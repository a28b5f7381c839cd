#pragma once

// The editor window's one field editor: the text view that edits one table cell
// at a time. It reports the user's changes (never the window's own), ends
// editing on the keys that move between cells (Return, Tab, Shift-Tab, Escape,
// an arrow up out of the first line or down out of the last), takes pasted and
// dropped text as plain text with line breaks and tabs turned into spaces, and
// refuses typing while its gate says no. Links in its text are drawn as links;
// clicking one is reported (GatedTextEdit::linkClicked).

#include "GatedTextEdit.h"
#include "text/TextAttributes.h"

class FieldEditor : public GatedTextEdit {
    Q_OBJECT
public:
    // How editing ended (the platform's text movement codes).
    enum TextMovement {
        OtherTextMovement = 0,
        ReturnTextMovement = 0x10,
        TabTextMovement = 0x11,
        BacktabTextMovement = 0x12,
        UpTextMovement = 0x15,
        DownTextMovement = 0x16,
        CancelTextMovement = 0x17,
    };

    explicit FieldEditor(QWidget *parent = nullptr);

    // Line feed, carriage return, tab, U+2028 and U+2029 become spaces (the length stays).
    static QString cleanedText(QString text);
    ~FieldEditor() override;

    using ProgrammaticEdit = GatedTextEdit::ProgrammaticEdit;

    // The text, every character as it is (no-break spaces, line separators).
    QString string() const;
    // Replaces the text (a change of the window's own, not reported), caret at the end.
    void setString(const QString &text);
    text::TextRange selectedRange() const;
    // Clamped to the text.
    void setSelectedRange(text::TextRange range);
    // Long values wrap at the cell's width (the Basic view's value column) or scroll on one line.
    void setWrapsLines(bool wraps);

Q_SIGNALS:
    // A key asked to end editing with that movement.
    void textDidEndEditing(int movement);
    // Sent first thing in the destructor, while the editor is still whole.
    void aboutToBeDestroyed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    bool isEditingPlainKey(const QKeyEvent *event) const override;
    bool acceptsMimeData(const QMimeData *source) const override;
    void insertAcceptedMimeData(const QMimeData *source) override;

private:
    int movementForKey(const QKeyEvent *event) const;
};

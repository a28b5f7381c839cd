#pragma once

// The Freeform Text Area: the rich-text view under the tables.
//
// It tells user edits (typing, pasting, dropping, undo) from the window's own
// changes (loading a record, removing links): only the first reach
// textDidChange, and only while the window's gate allows editing; the window
// wraps its own changes in a ProgrammaticEdit. Links are drawn as links and
// typing next to one does not extend it (text::TextViewSupport).

#include "GatedTextEdit.h"

class FreeformTextView : public GatedTextEdit {
    Q_OBJECT
public:
    explicit FreeformTextView(QWidget *parent = nullptr);
    ~FreeformTextView() override;

    using ProgrammaticEdit = GatedTextEdit::ProgrammaticEdit;

    // Graphics (images) may be pasted or dropped.
    void setImportsGraphics(bool imports) { m_importsGraphics = imports; }
    bool importsGraphics() const { return m_importsGraphics; }

    // The whole text as plain text: paragraph breaks as line feeds, every other
    // character as it is (no-break spaces and line separators included).
    QString rawString() const;
    // Replaces the text with plain text (a programmatic change).
    void setRawString(const QString &text);
    // The caret at location, scrolled into view.
    void setCaretLocation(int location);

protected:
    bool acceptsMimeData(const QMimeData *source) const override;
    void insertAcceptedMimeData(const QMimeData *source) override;

private:
    bool m_importsGraphics = true;
};

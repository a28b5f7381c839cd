#pragma once

// The Freeform Text Area: the rich-text view under the tables.
//
// It tells user edits (typing, pasting, dropping, undo) from the window's own
// changes (loading a record, removing links): only the first reach
// textDidChange, and only while the window's gate allows editing; the window
// wraps its own changes in a ProgrammaticEdit. Links are drawn as links and
// typing next to one does not extend it (text::TextViewSupport).

#include <QTextEdit>

#include <functional>

namespace text {
class TextViewSupport;
}

class FreeformTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit FreeformTextView(QWidget *parent = nullptr);
    ~FreeformTextView() override;

    // Asked before every user edit; a false answer refuses it (the text stays).
    void setEditingGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    bool editingAllowed() const;

    // Graphics (images) may be pasted or dropped.
    void setImportsGraphics(bool imports) { m_importsGraphics = imports; }
    bool importsGraphics() const { return m_importsGraphics; }

    text::TextViewSupport *support() const { return m_support; }

    // Changes made while one is alive are the window's own, not the user's.
    class ProgrammaticEdit {
    public:
        explicit ProgrammaticEdit(FreeformTextView *view);
        ~ProgrammaticEdit();
        ProgrammaticEdit(const ProgrammaticEdit &) = delete;
        ProgrammaticEdit &operator=(const ProgrammaticEdit &) = delete;

    private:
        FreeformTextView *m_view;
    };
    bool inProgrammaticEdit() const { return m_programmatic > 0; }

    // The whole text as plain text: paragraph breaks as line feeds, every other
    // character as it is (no-break spaces and line separators included).
    QString rawString() const;
    // Replaces the text with plain text (a programmatic change).
    void setRawString(const QString &text);
    // The caret at location, scrolled into view.
    void setCaretLocation(int location);

Q_SIGNALS:
    // The user changed the text.
    void textDidChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dropEvent(QDropEvent *event) override;

private:
    void documentContentsChanged(int position, int removed, int added);
    static bool isEditingKey(const QKeyEvent *event);

    std::function<bool()> m_gate;
    text::TextViewSupport *m_support = nullptr;
    int m_programmatic = 0;
    bool m_importsGraphics = true;
};

#pragma once

// A text view that tells the user's edits from the window's own and refuses the
// user's while its gate says no. Typing, input methods, pasting and dropping all
// go through the gate; the window wraps its own changes in a ProgrammaticEdit so
// that only the user's reach textDidChange. A click on a link (without
// dragging or selecting) is reported, read-only or not.

#include <QTextEdit>

#include <functional>

namespace text {
class TextViewSupport;
}

class GatedTextEdit : public QTextEdit {
    Q_OBJECT
    // The responder chain's editing actions (cut, paste, delete, undo) ask it too.
    Q_PROPERTY(bool editingAllowed READ editingAllowed)
public:
    explicit GatedTextEdit(QWidget *parent = nullptr);
    ~GatedTextEdit() override;

    // Asked before every user edit; a false answer refuses it (the text stays).
    void setEditingGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    bool editingAllowed() const;

    text::TextViewSupport *support() const { return m_support; }

    // Changes made while one is alive are the window's own, not the user's.
    class ProgrammaticEdit {
    public:
        explicit ProgrammaticEdit(GatedTextEdit *view);
        ~ProgrammaticEdit();
        ProgrammaticEdit(const ProgrammaticEdit &) = delete;
        ProgrammaticEdit &operator=(const ProgrammaticEdit &) = delete;

    private:
        GatedTextEdit *m_view;
    };
    bool inProgrammaticEdit() const { return m_programmatic > 0; }
    // Counts the changes to the text and its attributes, the window's own and the user's.
    quint64 revision() const { return m_revision; }

Q_SIGNALS:
    // The user changed the text.
    void textDidChange();
    // A link in the text was clicked (its raw address and the character clicked).
    void linkClicked(const QString &link, int index);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) final;
    bool canInsertFromMimeData(const QMimeData *source) const final;
    void insertFromMimeData(const QMimeData *source) final;
    void dropEvent(QDropEvent *event) final;

    // Whether a key that is neither a shortcut nor a movement changes the text.
    virtual bool isEditingPlainKey(const QKeyEvent *event) const;
    // Pasting and dropping, asked only once the gate allows editing.
    virtual bool acceptsMimeData(const QMimeData *source) const;
    virtual void insertAcceptedMimeData(const QMimeData *source);

    bool isEditingKey(const QKeyEvent *event) const;

private:
    void documentContentsChanged(int position, int removed, int added);

    std::function<bool()> m_gate;
    text::TextViewSupport *m_support = nullptr;
    int m_programmatic = 0;
    quint64 m_revision = 0;
    QPoint m_pressPosition{-1, -1};
};

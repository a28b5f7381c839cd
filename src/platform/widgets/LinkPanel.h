#pragma once

// The link panel of rich text views ("orderFrontLinkPanel:"): one small tool
// window for the application that shows the address of the link at the
// selection of the rich text view that has the focus in the main window, puts
// a typed address on the selected text as its link, or removes the link. With
// nothing selected it works on the link the caret is in.
//
// It follows the main window and its focus: while no rich text view has the
// focus there, or the window refuses the command (the responder chain does not
// enable "orderFrontLinkPanel:" there: a read-only view, a window that takes no
// such edits), or a sheet is on that window, the panel is empty and disabled.
//
// A link keeps the address as typed (less surrounding white space): no URL
// parsing changes it. Each change goes through the view's own document as one
// edit, so it is the user's (undone with Undo, seen by whoever watches the
// view's changes).
//
// Escape and the Close key (Ctrl+W) close the panel and make the main window
// key again. Each time it is shown it is put where it fits on the screen.

#include <QPointer>
#include <QWidget>

#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class LinkPanel : public QWidget {
    Q_OBJECT
public:
    // The application's panel, made on first use; it goes before the application object does.
    static LinkPanel *shared();
    ~LinkPanel() override;
    // Shows the panel in front and key, its address ready to type over, for the
    // view (which has the focus of the main window).
    static void orderFront(QTextEdit *view);

    // The view the panel works on now; null while it is disabled.
    QTextEdit *targetView() const;
    QLineEdit *addressField() const { return m_address; }
    QPushButton *setLinkButton() const { return m_setLink; }
    QPushButton *removeLinkButton() const { return m_removeLink; }

    // What the panel does, on any rich text view (for the panel's own buttons):
    // the address of the first link in the range it works on ("" for none),
    // that range (the selection, else the link the caret is in; from == to: none),
    // the link set on that range, and its links removed. False when nothing changed.
    static QString linkAddressAtSelection(const QTextEdit *view);
    static std::pair<int, int> linkRange(const QTextEdit *view);
    static bool setLink(QTextEdit *view, const QString &address);
    static bool removeLink(QTextEdit *view);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    LinkPanel();
    // The main window's focus widget when it is a rich text view.
    static QTextEdit *focusedRichTextView();
    void retarget();
    // The address field shows the target's link again.
    void showAddress();
    void updateButtons();
    bool targetAllowed() const;
    void applyAddress();
    void removeTargetLink();
    void placeOnScreen(const QWidget *near);
    void closePanel();

    QPointer<QTextEdit> m_view;
    QLineEdit *m_address = nullptr;
    QPushButton *m_setLink = nullptr;
    QPushButton *m_removeLink = nullptr;
    QLabel *m_label = nullptr;
    bool m_placed = false;
};

#pragma once

// The datafile password prompt: a sheet on a datafile's window that asks for
// the datafile's password before the window may save. It only compares what is
// typed with the password it was given and tells the window; it never reads or
// writes the settings.
//
// The right password (compared exactly, every character and its case) tells the
// window at once that it may save, then ends the sheet with OK, and the window
// hears the did-end. A wrong one beeps and selects the typed text; the sheet
// stays. Open Read-Only ends the sheet without a did-end: the window stays
// unable to save.
//
// The pooled controller keeps no secret: the typed text and the password to
// compare with are cleared when the sheet ends.

#include "framework/widgets/QKSheetController.h"

#include <QPointer>

class EditorWindowController;
class QLineEdit;

class EnterPasswordSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("EnterPasswordSheet"); }

    // Makes this sheet the editor windows' password prompt. Called once at start.
    static void registerAsPasswordPrompt();

    void beginEnterPasswordSheet(const QString &password, QWidget *window, EditorWindowController *delegate);

    bool maintainButtons() override;
    void okayButtonHit();
    void openReadOnlyButtonHit();
    // OK and Cancel (Return, Escape, the window's close box) are these two.
    void okay() override;
    void cancel() override;

    // The text typed so far.
    QString password() const;
    bool goodPasswordEntered() const { return g_enteredGoodPassword; }
    // Setting it on tells the window at once that it may save.
    void setGoodPasswordEntered(bool entered);

    QLineEdit *passwordField() const { return g_passwordField; }
    QPushButton *openReadOnlyButton() const { return g_openReadOnlyButton; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    void forgetPasswords();

    bool g_enteredGoodPassword = false;
    QString g_goodPassword;
    QPointer<EditorWindowController> g_modalDelegate;
    QLineEdit *g_passwordField = nullptr;
    QPushButton *g_openReadOnlyButton = nullptr;
};

#pragma once

// A yes/no confirmation sheet with an optional "do not ask again" check box
// whose state is kept in a user default: the number 1 there means "ask",
// 0 means "do not ask". Made directly, not through the sheet registry.

#include "platform/widgets/WindowController.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class QKConfirmationController : public WindowController {
    Q_OBJECT
public:
    QKConfirmationController();
    // Without a preference key there is no check box and nothing is stored.
    QKConfirmationController(const QString &title, const QString &message, const QString &preference);

    static QString nibName() { return QStringLiteral("QKConfirmation"); }

    // Whether the confirmation is to be asked: yes unless the user default says 0.
    static bool shouldAskForPreference(const QString &preference);

    // Shows the sheet on parent; completion gets 1 (Yes) or 0 (No).
    void beginSheetForWindow(QWidget *parent, std::function<void(int)> completion);

    void dontAskAgainCheckHit();
    void yesButtonHit();
    void noButtonHit();

    QString askPrefName() const { return m_askPrefName; }
    void setAskPrefName(const QString &name) { m_askPrefName = name; }

    QLabel *titleStat() const { return m_titleStat; }
    QLabel *messageStat() const { return m_messageStat; }
    QCheckBox *dontAskAgainCheck() const { return m_dontAskAgainCheck; }
    QPushButton *noButton() const { return m_noButton; }
    QPushButton *yesButton() const { return m_yesButton; }

protected:
    void loadWindow() override;
    bool windowShouldClose() override;

private:
    void end(int code);

    QLabel *m_titleStat = nullptr;
    QLabel *m_messageStat = nullptr;
    QCheckBox *m_dontAskAgainCheck = nullptr;
    QPushButton *m_noButton = nullptr;
    QPushButton *m_yesButton = nullptr;
    QString m_askPrefName;
};

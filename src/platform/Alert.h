#pragma once

// An alert: message, informative text and buttons, shown application-modal
// (runModal) or as a sheet on a window (beginSheetModalForWindow).
//
// Buttons answer in the order they were added: 1000, 1001, 1002, ... The first
// is the default button (Return); a button titled "Cancel" answers Escape and
// the close box, else the last button does. An alert without buttons gets one
// "OK" button when shown.
//
// Alert is a handle: copies share one alert, so a completion callback that
// captured the alert reads the suppression checkbox as the user left it.

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

class Alert {
public:
    static constexpr int FirstButtonReturn = 1000;
    static constexpr int SecondButtonReturn = 1001;
    static constexpr int ThirdButtonReturn = 1002;

    enum class Style { Warning, Informational, Critical };

    Alert();

    QString messageText() const;
    void setMessageText(const QString &text);
    QString informativeText() const;
    void setInformativeText(const QString &text);
    Style alertStyle() const;
    void setAlertStyle(Style style);
    // The picture beside the texts; none: the style's.
    QIcon icon() const;
    void setIcon(const QIcon &icon);

    // Returns the code the new button answers.
    int addButtonWithTitle(const QString &title);
    QStringList buttonTitles() const;  // as they will show (with the implicit "OK")
    // The code of the button Escape and the close box answer: a "Cancel" button, else the last.
    int escapeCode() const;

    // The "Do not show this message again" checkbox.
    bool showsSuppressionButton() const;
    void setShowsSuppressionButton(bool shows);
    QString suppressionButtonTitle() const;
    void setSuppressionButtonTitle(const QString &title);
    bool suppressionButtonState() const;          // checked when the alert ended
    void setSuppressionButtonState(bool checked); // for presenters and tests

    // Application-modal: returns the code of the button chosen.
    int runModal();
    // Window-modal on the window of widget; completion gets the code, always after this returns.
    void beginSheetModalForWindow(QWidget *window, std::function<void(int)> completion);

    // Identity: copies of one alert compare equal.
    friend bool operator==(const Alert &a, const Alert &b) { return a.d == b.d; }

private:
    struct State;
    std::shared_ptr<State> d;
};

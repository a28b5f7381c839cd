#pragma once

// The user as the targets that reach the modal layer play them: every alert
// answered with the button the target chose, panels cancelled, sheets ended
// at once, nothing opened. What was asked is kept, so a target can check
// that a question came exactly when it should. Nothing is ever shown.

#include "Alert.h"
#include "FilePanel.h"
#include "ModalPresenter.h"
#include "Sheets.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace fuzz {

class Presenter : public ModalPresenter {
public:
    int answer = Alert::FirstButtonReturn;
    QStringList alerts;  // the message texts, in order
    int panels = 0;
    int sheets = 0;
    int beeps = 0;

    void forget()
    {
        alerts.clear();
        panels = sheets = beeps = 0;
    }

    int runAlert(Alert alert) override
    {
        alerts.append(alert.messageText());
        return answer;
    }
    void beginAlertSheet(Alert alert, QWidget *, std::function<void(int)> done) override
    {
        alerts.append(alert.messageText());
        QTimer::singleShot(0, [done, code = answer] { done(code); });
    }
    int runPanel(SavePanel) override
    {
        ++panels;
        return SavePanel::Cancel;
    }
    void beginPanelSheet(SavePanel, QWidget *, std::function<void(int)> done) override
    {
        ++panels;
        QTimer::singleShot(0, [done] { done(SavePanel::Cancel); });
    }
    void showSheet(QWidget *dialog, QWidget *) override
    {
        ++sheets;
        QTimer::singleShot(0, [dialog = QPointer<QWidget>(dialog)] {
            if (dialog)
                Sheets::endSheet(dialog, 0);
        });
    }
    void hideSheet(QWidget *dialog) override { dialog->hide(); }
    void beginColorPanel(const QColor &, const QString &, QWidget *,
                         std::function<void(std::optional<QColor>)> done) override
    {
        ++panels;
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }
    void beep() override { ++beeps; }
    bool openURL(const QString &) override { return false; }
    bool openFile(const QString &) override { return false; }
    bool revealFile(const QString &) override { return false; }
};

// The presenter of the process, installed when first asked for.
inline Presenter &presenter()
{
    static Presenter *p = [] {
        auto *made = new Presenter;
        ModalPresenter::setCurrent(made);
        return made;
    }();
    return *p;
}

}  // namespace fuzz

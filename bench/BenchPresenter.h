// The user as a benchmark plays it: alerts answered with their first button,
// panel sheets and the colour chooser cancelled, nothing opened; a benchmark
// overrides what its command asks (the open or save panel, its sheet).
#pragma once

#include "ModalPresenter.h"

#include <QTimer>
#include <QWidget>

namespace bench {

class QuietPresenter : public ModalPresenter {
public:
    int runAlert(Alert) override { return Alert::FirstButtonReturn; }
    void beginAlertSheet(Alert, QWidget *, std::function<void(int)> done) override
    {
        QTimer::singleShot(0, [done] { done(Alert::FirstButtonReturn); });
    }
    int runPanel(SavePanel) override { return SavePanel::Cancel; }
    void beginPanelSheet(SavePanel, QWidget *, std::function<void(int)> done) override
    {
        QTimer::singleShot(0, [done] { done(SavePanel::Cancel); });
    }
    void showSheet(QWidget *, QWidget *) override {}
    void hideSheet(QWidget *dialog) override { dialog->hide(); }
    void beginColorPanel(const QColor &, const QString &, QWidget *,
                         std::function<void(std::optional<QColor>)> done) override
    {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }
    void beep() override {}
    bool openURL(const QString &) override { return false; }
    bool openFile(const QString &) override { return false; }
    bool revealFile(const QString &) override { return false; }
};

}  // namespace bench

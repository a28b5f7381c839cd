// The user as a benchmark plays it: alerts answered with their first button,
// the open panel choosing openPath when one is set, other panels, panel sheets
// and the colour chooser cancelled, nothing opened; a benchmark overrides what
// its command asks (the save panel, its sheet, the print dialog).
#pragma once

#include "ModalPresenter.h"
#include "app/CommandFolders.h"

#include <QApplication>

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
    QString openPath;

    int runPanel(SavePanel panel) override
    {
        if (openPath.isEmpty() || panel.kind() != SavePanel::Kind::Open)
            return SavePanel::Cancel;
        panel.setChosenPaths({openPath});
        return SavePanel::OK;
    }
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

// After the QApplication: windows closing leave it running, presenter answers
// for the user, every command is registered.
inline void startCommands(ModalPresenter &presenter)
{
    QApplication::setQuitOnLastWindowClosed(false);
    ModalPresenter::setCurrent(&presenter);
    registerCommandFolders();
}

}  // namespace bench

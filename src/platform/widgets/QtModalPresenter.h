#pragma once

// The application's presenter: Qt message boxes, file dialogs and window-modal
// dialogs, and the desktop services. The only code that calls QMessageBox,
// QFileDialog, QColorDialog, QFontDialog, the print dialogs, exec() and QDesktopServices.

#include "ModalPresenter.h"

class QUrl;

class QtModalPresenter : public ModalPresenter {
public:
    int runAlert(Alert alert) override;
    void beginAlertSheet(Alert alert, QWidget *window, std::function<void(int)> done) override;
    int runPanel(SavePanel panel) override;
    void beginPanelSheet(SavePanel panel, QWidget *window, std::function<void(int)> done) override;
    void showSheet(QWidget *dialog, QWidget *parent) override;
    void hideSheet(QWidget *dialog) override;
    void beginColorPanel(const QColor &initial, const QString &title, QWidget *window,
                         std::function<void(std::optional<QColor>)> done) override;
    void beginPrintPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done) override;
    void beginPageLayoutPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done) override;
    void beginFontPanel(const QFont &initial, const QString &title, QWidget *window,
                        std::function<void(std::optional<QFont>)> done) override;
    void beep() override;
    bool openURL(const QString &url) override;
    bool openFile(const QString &path) override;
    bool revealFile(const QString &path) override;

    // A page in folder that sends the browser on to url. Given a file URL,
    // xdg-open hands the browser the file without its #topic on a desktop it
    // does not know, so a page of the guide is opened through one of these.
    // Empty when it cannot be written.
    static QString forwardingPage(const QUrl &url, const QString &folder);

    // What the desktop is handed for an address as the text holds it. A
    // "tel://" address goes as "tel:": parsed with its "//", the number would
    // be a host name, and "tel://5551234" would reach the dialler as an IPv4
    // address ("tel://0.84.180.130").
    static QUrl desktopURL(const QString &url);
};

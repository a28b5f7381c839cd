#pragma once

// The one place through which every modal of the application goes: alerts,
// sheets, open and save panels, the beep and handing URLs and files to the
// desktop. The application uses the Qt presenter; tests install their own
// (the test driver) and script the answers.
//
// Callers do not use the presenter directly: they use Alert, SavePanel,
// OpenPanel, Sheets and Workspace, which come here.

#include "Alert.h"
#include "FilePanel.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

class ModalPresenter {
public:
    virtual ~ModalPresenter();

    // Application-modal alert; returns the code of the chosen button.
    virtual int runAlert(Alert alert) = 0;
    // Window-modal alert on window (the layer's sheet queue has already made it
    // the window's only sheet). done(code) must run after this returns.
    virtual void beginAlertSheet(Alert alert, QWidget *window, std::function<void(int)> done) = 0;

    // Modal panel: returns SavePanel::OK (paths recorded with setChosenPaths) or Cancel.
    virtual int runPanel(SavePanel panel) = 0;
    virtual void beginPanelSheet(SavePanel panel, QWidget *window, std::function<void(int)> done) = 0;

    // Shows dialog window-modal on parent (the sheet queue decides when), or hides it again.
    virtual void showSheet(QWidget *dialog, QWidget *parent) = 0;
    virtual void hideSheet(QWidget *dialog) = 0;

    // The colour chooser, window-modal on window, starting at initial: done(the
    // colour chosen), or done(nothing) when cancelled; done runs after this returns.
    virtual void beginColorPanel(const QColor &initial, const QString &title, QWidget *window,
                                 std::function<void(std::optional<QColor>)> done) = 0;
    // The font chooser, likewise. A presenter without one answers nothing chosen.
    virtual void beginFontPanel(const QFont &initial, const QString &title, QWidget *window,
                                std::function<void(std::optional<QFont>)> done);

    // The print dialog and the page setup dialog for printer (PrintPanel.h):
    // done(true) for OK, done(false) for Cancel, after this returns. A presenter
    // that shows neither answers Cancel.
    virtual void beginPrintPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done);
    virtual void beginPageLayoutPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done);

    virtual void beep() = 0;
    virtual bool openURL(const QString &url) = 0;
    virtual bool openFile(const QString &path) = 0;
    // Shows the folder holding path in the file manager (the item selected where it can).
    virtual bool revealFile(const QString &path) = 0;

    // The presenter in use: the one installed, else the window layer's (the Qt presenter).
    static ModalPresenter *current();
    // nullptr puts the window layer's presenter back.
    static void setCurrent(ModalPresenter *presenter);

    // How a sheet is begun once it is the turn of window (the top-level window of
    // the widget asked for): start(window, finish); completion(code) follows finish(code).
    using SheetStart = std::function<void(QWidget *window, std::function<void(int)> finish)>;
    static void beginSheet(QWidget *widget, SheetStart start, std::function<void(int)> completion);

    // The window layer's part, which it registers as a program that links it
    // starts (QtModalPresenter.cpp): the presenter used while none is installed,
    // and the queue in which a sheet waits for its window (Sheets). A program
    // without windows has neither: each modal is answered as cancelled and told
    // on standard error, and a sheet begins at once.
    struct WindowLayer {
        ModalPresenter *(*standardPresenter)() = nullptr;
        void (*beginSheet)(QWidget *widget, SheetStart start, std::function<void(int)> completion) = nullptr;
    };
    static void setWindowLayer(const WindowLayer &layer);
};

// The colour chooser, through the presenter.
class ColorPanel {
public:
    static void begin(const QColor &initial, const QString &title, QWidget *window,
                      std::function<void(std::optional<QColor>)> done);
};

// The font chooser, through the presenter.
class FontPanel {
public:
    static void begin(const QFont &initial, const QString &title, QWidget *window,
                      std::function<void(std::optional<QFont>)> done);
};

// The desktop's services, through the presenter.
class Workspace {
public:
    static void beep();
    static bool openURL(const QString &url);
    static bool openFile(const QString &path);
    static bool revealFile(const QString &path);
};

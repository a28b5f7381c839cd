/*
 * Routes alerts, file, colour, font and print panels, sheets and desktop requests to one current
 * presenter. The free-standing entry points look it up at each call, so a presenter set later
 * serves the next request. An installed presenter comes before the window layer's standard one,
 * and without either a built-in presenter answers as if the user had cancelled. Two pieces of
 * global state, the installed pointer and the window layer, decide all this.
 */
#include "ModalPresenter.h"

#include "Log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace {

// Not owned: whoever installs a presenter keeps it alive until another, or null, is set.
ModalPresenter *g_installed = nullptr;
ModalPresenter::WindowLayer g_windowLayer;

// A program without windows has nobody to ask: every question is answered as
// the user would cancel it, and said on standard error.
class UnansweredPresenter : public ModalPresenter {
public:
    int runAlert(Alert alert) override
    {
        Log::trace(QStringLiteral("No window layer to show \"%1\"").arg(alert.messageText()));
        return alert.escapeCode();
    }
    void beginAlertSheet(Alert alert, QWidget *, std::function<void(int)> done) override
    {
        const int code = runAlert(alert);
        // The answer comes from a later turn of the event loop, never from inside this call, so
        // the caller can finish its own setup first. Without a running event loop it does not
        // arrive.
        QTimer::singleShot(0, [done = std::move(done), code] { done(code); });
    }
    int runPanel(SavePanel) override
    {
        Log::trace(QStringLiteral("No window layer to show a file panel"));
        return SavePanel::Cancel;
    }
    void beginPanelSheet(SavePanel panel, QWidget *, std::function<void(int)> done) override
    {
        const int code = runPanel(panel);
        QTimer::singleShot(0, [done = std::move(done), code] { done(code); });
    }
    void showSheet(QWidget *, QWidget *) override {}
    void hideSheet(QWidget *) override {}
    void beginColorPanel(const QColor &, const QString &, QWidget *,
                         std::function<void(std::optional<QColor>)> done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] { done(std::nullopt); });
    }
    void beep() override {}
    bool openURL(const QString &) override { return false; }
    bool openFile(const QString &) override { return false; }
    bool revealFile(const QString &) override { return false; }
};

}  // namespace

ModalPresenter::~ModalPresenter() = default;

// The answer for presenters that do not override this: false, as for a cancelled panel, queued on
// the application object, which must therefore exist.
void ModalPresenter::beginPrintPanel(QPrinter *, QWidget *, std::function<void(bool)> done)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done)] { done(false); },
                              Qt::QueuedConnection);
}

void ModalPresenter::beginPageLayoutPanel(QPrinter *, QWidget *, std::function<void(bool)> done)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done)] { done(false); },
                              Qt::QueuedConnection);
}

ModalPresenter *ModalPresenter::current()
{
    // Null in setCurrent brings back the choice below: the window layer's presenter if it supplies
    // one, else the unanswered one, made on first use and kept to the end of the program.
    if (g_installed)
        return g_installed;
    if (g_windowLayer.standardPresenter)
        return g_windowLayer.standardPresenter();
    static UnansweredPresenter unanswered;
    return &unanswered;
}

void ModalPresenter::setCurrent(ModalPresenter *presenter)
{
    g_installed = presenter;
}

void ModalPresenter::beginSheet(QWidget *widget, SheetStart start, std::function<void(int)> completion)
{
    if (g_windowLayer.beginSheet) {
        g_windowLayer.beginSheet(widget, std::move(start), std::move(completion));
        return;
    }
    // With no window layer, start is run at once and is given the completion itself, so it alone
    // decides when the completion is called.
    start(widget, std::move(completion));
}

void ModalPresenter::setWindowLayer(const WindowLayer &layer)
{
    // Replaces the whole layer: a function left empty in the new one falls back to the behaviour
    // without windows, even if the old layer had it.
    g_windowLayer = layer;
}

void ColorPanel::begin(const QColor &initial, const QString &title, QWidget *window,
                       std::function<void(std::optional<QColor>)> done)
{
    ModalPresenter::current()->beginColorPanel(initial, title, window, std::move(done));
}

void ModalPresenter::beginFontPanel(const QFont &, const QString &, QWidget *,
                                    std::function<void(std::optional<QFont>)> done)
{
    // Called before this function returns, so whatever done uses must be ready before a font panel
    // is asked for.
    done(std::nullopt);
}

void FontPanel::begin(const QFont &initial, const QString &title, QWidget *window,
                      std::function<void(std::optional<QFont>)> done)
{
    ModalPresenter::current()->beginFontPanel(initial, title, window, std::move(done));
}

void Workspace::beep()
{
    ModalPresenter::current()->beep();
}

bool Workspace::openURL(const QString &url)
{
    // False when no window layer or presenter is set, as the unanswered presenter opens nothing;
    // the same holds for the two file calls below.
    return ModalPresenter::current()->openURL(url);
}

bool Workspace::openFile(const QString &path)
{
    return ModalPresenter::current()->openFile(path);
}

bool Workspace::revealFile(const QString &path)
{
    return ModalPresenter::current()->revealFile(path);
}

/*
 * Ties one top-level window to a controller and, through it, to a document. window() builds the
 * widget on first use, and attachWindow() hooks it up: a property for finding the controller, an
 * event filter, a sheet observer, the saved frame and the title. A click on the close button
 * arrives in eventFilter(), goes to performClose() for the questions and ends in close(), which
 * hides the window. detachWindow() undoes the hooks before a window is given up.
 */
#include "WindowController.h"

#include "Document.h"
#include "NotificationCenter.h"
#include "Sheets.h"
#include "UserDefaults.h"
#include "WindowFrame.h"
#include "WindowTracker.h"

#include <QCloseEvent>
#include <QEvent>
#include <QWidget>

namespace {
const char kControllerProperty[] = "norvaneWindowController";

QString frameKey(const QString &name)
{
    return QStringLiteral("NSWindow Frame ") + name;
}
}  // namespace

WindowController::WindowController(QObject *parent) : DocumentWindow(parent)
{
    WindowTracker::shared();
}

WindowController::WindowController(QWidget *window, QObject *parent) : WindowController(parent)
{
    // A window handed over this way counts as loaded, so neither loadWindow() nor windowDidLoad()
    // runs for it.
    setWindow(window);
}

WindowController::~WindowController()
{
    if (m_window) {
        endSheetsOfWindow();
        QWidget *w = m_window.data();
        // Detached first, so that no event sent while the widget is destroyed reaches a controller
        // that is itself being destroyed.
        detachWindow();
        delete w;
    }
}

QWidget *WindowController::window()
{
    if (!m_window && !m_loading) {
        // While loadWindow() runs, a nested window() call returns the current pointer instead of
        // loading again. The flag is down before windowDidLoad(), which can call window() freely.
        // If nothing was built, the next call tries again.
        m_loading = true;
        loadWindow();
        m_loading = false;
        if (m_window)
            windowDidLoad();
    }
    return m_window.data();
}

bool WindowController::isWindowLoaded() const
{
    return !m_window.isNull();
}

void WindowController::setWindow(QWidget *window)
{
    if (m_window.data() == window)
        return;
    if (m_window) {
        QWidget *old = m_window.data();
        detachWindow();
        old->hide();
        // Deferred, because the old window may still be handling the event that led here.
        old->deleteLater();
    }
    if (window)
        attachWindow(window);
}

void WindowController::attachWindow(QWidget *window)
{
    m_window = window;
    window->setProperty(kControllerProperty, QVariant::fromValue<QObject *>(this));
    window->installEventFilter(this);
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("NSWindowDidEndSheetNotification"), window,
                                                    [this](const Notification &) { windowDidEndSheet(); });
    restoreFrame();
    synchronizeWindowTitleWithDocumentName();
}

void WindowController::detachWindow()
{
    if (!m_window)
        return;
    m_window->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("NSWindowDidEndSheetNotification"),
                                                       m_window.data());
    // Cleared only while it still names this controller; another one may have attached the window
    // since, and its entry must survive.
    if (m_window->property(kControllerProperty).value<QObject *>() == this)
        m_window->setProperty(kControllerProperty, QVariant());
    m_window = nullptr;
}

bool WindowController::allowsAction(ValidatedItem &)
{
    return true;
}

QString WindowController::displayedTitle(const QWidget *window)
{
    // A stored title of "Notes[*]" comes back as "Notes".
    return window ? window->windowTitle().remove(QStringLiteral("[*]")) : QString();
}

WindowController *WindowController::controllerForWidget(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    // The property sits on the top-level window, so a widget at any depth finds it. A window
    // without the property yields a null object, and the cast passes that on as null.
    return qobject_cast<WindowController *>(widget->window()->property(kControllerProperty).value<QObject *>());
}

void WindowController::setDocument(Document *document)
{
    if (documentObject() == document)
        return;
    // Otherwise a document no longer shown here would go on switching this window's edited mark.
    if (QObject *previous = documentObject())
        disconnect(previous, nullptr, this, nullptr);
    DocumentWindow::setDocument(document);
    if (document) {
        connect(document, &Document::documentEditedChanged, this, [this](bool edited) {
            if (m_window)
                m_window->setWindowModified(edited);
        });
    }
    synchronizeWindowTitleWithDocumentName();
}

QString WindowController::windowTitleForDocumentDisplayName(const QString &displayName) const
{
    return displayName;
}

void WindowController::synchronizeWindowTitleWithDocumentName()
{
    Document *doc = document();
    if (!m_window || !doc)
        return;
    // "[*]" is where Qt shows the edited mark.
    m_window->setWindowTitle(windowTitleForDocumentDisplayName(doc->displayName()) + QStringLiteral("[*]"));
    m_window->setWindowModified(doc->isDocumentEdited());
}

QWidget *WindowController::sheetWindow()
{
    if (!isWindowLoaded())
        return nullptr;
    QWidget *w = window();
    return (w && w->isVisible()) ? w : nullptr;
}

QList<WindowController *> Document::windowControllers() const
{
    QList<WindowController *> controllers;
    // The cast is unchecked: it relies on every entry of documentWindows() being a
    // WindowController.
    for (DocumentWindow *controller : documentWindows())
        controllers.append(static_cast<WindowController *>(controller));
    return controllers;
}

void WindowController::showWindow()
{
    QWidget *w = window();
    if (!w)
        return;
    WindowTracker::shared().makeKeyAndOrderFront(w);
}

void WindowController::endSheetsOfWindow()
{
    if (!m_window)
        return;
    // The waiting ones first, so that none of them shows on the way out; an
    // alert may be up in front of them, and ends by its own answer.
    const QList<QWidget *> sheets = Sheets::dialogsOfWindow(m_window);
    for (auto it = sheets.crbegin(); it != sheets.crend(); ++it)
        Sheets::endSheet(*it, 0);
}

void WindowController::close()
{
    if (m_closing || !m_window)
        return;
    m_closing = true;
    endSheetsOfWindow();
    // saveFrame() skips a window that is not visible, so it has to run before orderOut().
    saveFrame();
    Q_EMIT windowWillClose(this);
    if (m_window)
        WindowTracker::shared().orderOut(m_window);
    m_closing = false;
}

void WindowController::performClose()
{
    if (!m_window || Sheets::hasSheet(m_window) || !windowShouldClose())
        return;
    if (Document *doc = document()) {
        // The document's answer may come after this controller is gone; the guarded pointer is
        // then null and the answer is dropped.
        QPointer<WindowController> self(this);
        doc->shouldCloseWindowController(this, [self](bool shouldClose) {
            if (shouldClose && self)
                self->close();
        });
        return;
    }
    close();
}

void WindowController::setWindowFrameAutosaveName(const QString &name)
{
    m_frameAutosaveName = name;
    // attachWindow() restores the frame too, so the name and the window can be set in either
    // order.
    restoreFrame();
}

void WindowController::saveFrame()
{
    if (m_frameAutosaveName.isEmpty() || !m_window || !m_window->isVisible())
        return;
    UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(WindowFrame::frameStringOfWindow(m_window)),
                                                         frameKey(m_frameAutosaveName));
}

void WindowController::restoreFrame()
{
    if (m_frameAutosaveName.isEmpty() || !m_window)
        return;
    const QString saved = UserDefaults::standardUserDefaults().stringForKey(frameKey(m_frameAutosaveName));
    if (const auto rect = WindowFrame::rectFromString(saved))
        WindowFrame::setFrame(m_window, *rect, m_frameSizeOnly);
}

void WindowController::loadWindow() {}

void WindowController::windowDidLoad() {}

bool WindowController::windowShouldClose()
{
    return true;
}

bool WindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.data()) {
        switch (event->type()) {
        case QEvent::Close:
            // While close() is hiding the window, a close event passes through. Otherwise it is
            // refused and kept from the widget, and performClose() decides whether the window goes
            // away.
            if (!m_closing) {
                event->ignore();
                performClose();
                return true;
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            saveFrame();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

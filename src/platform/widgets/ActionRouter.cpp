/*
 * Sends, finds and validates named actions. Unless a call names an explicit target, it builds a
 * new ResponderChain, which lists the candidates from the focus widget outwards, and takes the
 * first that claims the action. Text widgets and windows that are no responders themselves get
 * small adapters, which the chain owns and keeps as long as it lives. Sending and validating are
 * separate paths: sendAction() never asks validateItem(), so performers must refuse by themselves
 * what validation would have disabled. Each action performed asks for a new validation of the
 * items of every window.
 */
#include "ActionRouter.h"

#include "ModalPresenter.h"
#include "Sheets.h"
#include "SpellingPanel.h"
#include "TextFormatting.h"
#include "Toolbar.h"
#include "WindowController.h"
#include "WindowTracker.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// The standard editing actions of Qt's text widgets.
class TextWidgetResponder : public Responder {
public:
    explicit TextWidgetResponder(QWidget *widget) : m_widget(widget) {}

    // Decides which widgets addWindow() wraps. The three types are the same ones the branches
    // below test for, so a further type needs a branch in each of those methods too.
    static bool handles(QWidget *w)
    {
        return qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
    }

    // Undo and redo are claimed only while the widget has something to undo or redo; otherwise
    // they travel on to later responders, such as the document. The other actions are claimed even
    // when they can do nothing now, so a read-only field shows a disabled Cut and does not pass it
    // to the window behind it.
    bool respondsToAction(const QString &action) const override
    {
        if (!m_widget)
            return false;
        if (action == QLatin1String("undo:"))
            return canUndo();
        if (action == QLatin1String("redo:"))
            return canRedo();
        return action == QLatin1String("copy:") || action == QLatin1String("cut:") ||
               action == QLatin1String("paste:") || action == QLatin1String("delete:") ||
               action == QLatin1String("selectAll:");
    }

    bool performAction(const QString &action, QObject *) override
    {
        if (!respondsToAction(action))
            return false;
        // Sent without its item (which validation disables), a change is refused.
        const bool changes = action == QLatin1String("cut:") || action == QLatin1String("paste:") ||
                             action == QLatin1String("delete:");
        if (changes && readOnly()) {
            // Answering true marks the action as handled: the user hears the refusal, and
            // sendAction() reports success.
            Workspace::beep();
            return true;
        }
        if (auto *e = qobject_cast<QLineEdit *>(m_widget)) {
            if (action == QLatin1String("copy:")) e->copy();
            else if (action == QLatin1String("cut:")) e->cut();
            else if (action == QLatin1String("paste:")) e->paste();
            else if (action == QLatin1String("delete:")) e->del();
            else if (action == QLatin1String("selectAll:")) e->selectAll();
            else if (action == QLatin1String("undo:")) e->undo();
            else if (action == QLatin1String("redo:")) e->redo();
        } else if (auto *t = qobject_cast<QTextEdit *>(m_widget)) {
            perform(t, action);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(m_widget)) {
            perform(p, action);
        }
        return true;
    }

    // Runs only after respondsToAction() has claimed the action, so undo and redo need no test
    // here and fall through to true, as does Select All.
    bool validateUserInterfaceItem(ValidatedItem &item) override
    {
        const QString action = item.action();
        const bool editable = !readOnly();
        // A field that hides its text must not give it away through the clipboard, so Copy and Cut
        // are off there. Delete and Paste reveal nothing and stay available.
        if (action == QLatin1String("copy:"))
            return hasSelection() && !isPassword();
        if (action == QLatin1String("cut:"))
            return hasSelection() && editable && !isPassword();
        if (action == QLatin1String("delete:"))
            return hasSelection() && editable;
        if (action == QLatin1String("paste:")) {
            const QMimeData *mime = QApplication::clipboard()->mimeData();
            // Only text counts: a clipboard that holds just an image leaves Paste disabled, even
            // for a rich text view.
            return editable && mime && mime->hasText();
        }
        return true;
    }

private:
    // A template because QTextEdit and QPlainTextEdit offer these calls alike but inherit them
    // from no common class. Neither has a delete slot, so the cursor removes the selection;
    // textCursor() returns a copy, but an edit through it still changes the document.
    template <typename T>
    static void perform(T *t, const QString &action)
    {
        if (action == QLatin1String("copy:")) t->copy();
        else if (action == QLatin1String("cut:")) t->cut();
        else if (action == QLatin1String("paste:")) t->paste();
        else if (action == QLatin1String("delete:")) t->textCursor().removeSelectedText();
        else if (action == QLatin1String("selectAll:")) t->selectAll();
        else if (action == QLatin1String("undo:")) t->undo();
        else if (action == QLatin1String("redo:")) t->redo();
    }

    bool canUndo() const
    {
        if (auto *e = qobject_cast<QLineEdit *>(m_widget)) return !e->isReadOnly() && e->isUndoAvailable();
        if (auto *t = qobject_cast<QTextEdit *>(m_widget)) return !readOnly() && t->document()->isUndoAvailable();
        if (auto *p = qobject_cast<QPlainTextEdit *>(m_widget)) return !p->isReadOnly() && p->document()->isUndoAvailable();
        return false;
    }
    bool canRedo() const
    {
        if (auto *e = qobject_cast<QLineEdit *>(m_widget)) return !e->isReadOnly() && e->isRedoAvailable();
        if (auto *t = qobject_cast<QTextEdit *>(m_widget)) return !readOnly() && t->document()->isRedoAvailable();
        if (auto *p = qobject_cast<QPlainTextEdit *>(m_widget)) return !p->isReadOnly() && p->document()->isRedoAvailable();
        return false;
    }
    bool hasSelection() const
    {
        if (auto *e = qobject_cast<QLineEdit *>(m_widget)) return e->hasSelectedText();
        if (auto *t = qobject_cast<QTextEdit *>(m_widget)) return t->textCursor().hasSelection();
        if (auto *p = qobject_cast<QPlainTextEdit *>(m_widget)) return p->textCursor().hasSelection();
        return false;
    }
    // Errs on the side of refusing: a widget that is gone, or of no known type, counts as
    // read-only.
    bool readOnly() const
    {
        if (!m_widget)
            return true;
        // An unset property gives an invalid variant and leaves the decision to the widget's own
        // read-only flag. A property set to true does the same, so it cannot make a read-only
        // widget editable.
        const QVariant allowed = m_widget->property("editingAllowed");
        if (allowed.isValid() && !allowed.toBool())
            return true;
        if (auto *e = qobject_cast<QLineEdit *>(m_widget)) return e->isReadOnly();
        if (auto *t = qobject_cast<QTextEdit *>(m_widget)) return t->isReadOnly();
        if (auto *p = qobject_cast<QPlainTextEdit *>(m_widget)) return p->isReadOnly();
        return true;
    }
    bool isPassword() const
    {
        auto *e = qobject_cast<QLineEdit *>(m_widget);
        // Any echo mode but Normal counts, so a field that shows nothing at all is covered as well
        // as one that shows dots.
        return e && e->echoMode() != QLineEdit::Normal;
    }

    // Clears itself when the widget is deleted, which an action may cause while the chain still
    // holds this adapter.
    QPointer<QWidget> m_widget;
};

// What every window does by itself: closing, minimising, and its toolbar.
class WindowResponder : public Responder {
public:
    explicit WindowResponder(QWidget *window) : m_window(window) {}

    bool respondsToAction(const QString &action) const override
    {
        if (!m_window)
            return false;
        // A sheet has no close button: the command goes on to the window it is on.
        if (action == QLatin1String("performClose:") || action == QLatin1String("performMiniaturize:"))
            return !Sheets::isSheet(m_window);
        // Without a toolbar these commands are not claimed, so a window later in the chain can
        // take them.
        if (action == QLatin1String("toggleToolbarShown:") || action == QLatin1String("runToolbarCustomizationPalette:"))
            return Toolbar::toolbarForWindow(m_window) != nullptr;
        return false;
    }

    bool performAction(const QString &action, QObject *sender) override
    {
        if (!respondsToAction(action))
            return false;
        if (action == QLatin1String("performClose:")) {
            // The window's controller, if it has one, does the closing; a bare window is closed
            // directly.
            if (WindowController *wc = WindowController::controllerForWidget(m_window))
                wc->performClose();
            else
                m_window->close();
        } else if (action == QLatin1String("performMiniaturize:")) {
            m_window->showMinimized();
        } else if (Toolbar *toolbar = Toolbar::toolbarForWindow(m_window)) {
            // respondsToAction() has let through only the two toolbar commands by now, so whatever
            // is not the toggle is the palette.
            if (action == QLatin1String("toggleToolbarShown:"))
                toolbar->setVisible(!toolbar->isVisible());
            else
                toolbar->runCustomizationPalette(sender);
        }
        return true;
    }

    // Besides answering, this may rename the item, so the answer and the title come from the same
    // look at the toolbar.
    bool validateUserInterfaceItem(ValidatedItem &item) override
    {
        const QString action = item.action();
        if (action == QLatin1String("toggleToolbarShown:")) {
            Toolbar *toolbar = Toolbar::toolbarForWindow(m_window);
            // The title names what a click would do: a visible toolbar gives "Hide Toolbar". Items
            // outside menus keep their title.
            if (item.isMenuItem())
                item.setTitle(toolbar && toolbar->isVisible() ? QStringLiteral("Hide Toolbar") : QStringLiteral("Show Toolbar"));
            return toolbar != nullptr;
        }
        if (action == QLatin1String("runToolbarCustomizationPalette:")) {
            Toolbar *toolbar = Toolbar::toolbarForWindow(m_window);
            return toolbar && toolbar->allowsUserCustomization() && toolbar->isVisible() &&
                   !toolbar->customizationPaletteIsRunning();
        }
        // A window with a sheet on it cannot be closed until the sheet is gone.
        if (action == QLatin1String("performClose:"))
            return !Sheets::hasSheet(m_window);
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

// The run-time cast finds objects whose class also derives from Responder. Null and all others
// give null, which add() ignores.
Responder *asResponder(QObject *object)
{
    return object ? dynamic_cast<Responder *>(object) : nullptr;
}

}  // namespace

// The order of the calls here is the order of precedence. With no window named and a panel key
// over a document window, the chain runs panel, document window, application. With a window named,
// the main window is left out, and only the window's parent may follow it.
ResponderChain::ResponderChain(QWidget *window)
{
    WindowTracker &tracker = WindowTracker::shared();
    QWidget *start = window ? window->window() : tracker.keyWindow();
    if (!start)
        start = tracker.mainWindow();
    if (start)
        addWindow(start);
    QWidget *main = tracker.mainWindow();
    if (main && main != start && !window)
        addWindow(main);
    // A sheet's chain goes on in the window it is attached to.
    if (start && window && start->parentWidget() && start->windowType() != Qt::Window)
        addWindow(start->parentWidget()->window());
    if (Responder *application = Responder::applicationResponder()) {
        add(application);
        // The index past the end makes windowsAllow() ask every window. The test on the last entry
        // is needed because add() skips a responder that is already listed; it then keeps the
        // index of its earlier place.
        if (!m_windowOf.isEmpty() && m_responders.last() == application)
            m_windowOf.last() = m_windowControllers.size();
    }
}

ResponderChain::~ResponderChain() = default;

// Drops null and repeats, so a responder reachable twice keeps its first, stronger place. Both
// lists grow together and must stay the same length. The index is that of the window added last,
// so addWindow() has to append the controller before it adds any responder.
void ResponderChain::add(Responder *responder)
{
    if (responder && !m_responders.contains(responder)) {
        m_responders.append(responder);
        m_windowOf.append(m_windowControllers.size() - 1);
    }
}

void ResponderChain::addWindow(QWidget *window)
{
    // Appended even when null, so that the indices in m_windowOf keep counting windows.
    m_windowControllers.append(WindowController::controllerForWidget(window));
    // The window's own remembered focus, which it keeps while another window is active. This lets
    // the main window's text view answer while a panel is key.
    QWidget *focus = window->focusWidget();
    QList<QWidget *> path;
    // Stops below the window, which is added after its contents. With no focus widget the path
    // stays empty.
    for (QWidget *w = focus; w && w != window; w = w->parentWidget())
        path.append(w);
    for (QWidget *w : path) {
        // A widget that is a responder itself speaks for itself and gets no adapter, even if it is
        // a text widget.
        if (Responder *r = asResponder(w)) {
            add(r);
        } else if (TextWidgetResponder::handles(w)) {
            m_adapters.push_back(std::make_unique<TextWidgetResponder>(w));
            add(m_adapters.back().get());
            // The formatting and spelling responders come directly after the editing one, so they
            // see only actions it did not claim, but come before the enclosing widgets.
            if (std::unique_ptr<Responder> formatting = TextFormatting::responderFor(w)) {
                m_adapters.push_back(std::move(formatting));
                add(m_adapters.back().get());
            }
            if (std::unique_ptr<Responder> spelling = SpellingPanel::responderFor(w)) {
                m_adapters.push_back(std::move(spelling));
                add(m_adapters.back().get());
            }
        }
    }
    // From here outwards: the window itself, its adapter, its controller, the controller's
    // document. A window class can thus take "performClose:" before the adapter does, and the
    // adapter takes it before the controller.
    add(asResponder(window));
    m_adapters.push_back(std::make_unique<WindowResponder>(window));
    add(m_adapters.back().get());
    if (WindowController *controller = WindowController::controllerForWidget(window)) {
        add(controller);
        add(asResponder(controller->documentObject()));
    }
}

bool ResponderChain::windowsAllow(ValidatedItem &item, Responder *target) const
{
    const qsizetype at = m_responders.indexOf(target);
    if (at < 0)
        return true;
    // Asks the windows from the first up to the target's. For a target in the second window (index
    // 1) controllers 0 and 1 must both allow the item. The application's index, 2 with two
    // windows, is cut to 1; with no windows the limit is -1 and nobody is asked.
    const qsizetype last = qMin(m_windowOf.at(at), m_windowControllers.size() - 1);
    for (qsizetype i = 0; i <= last; ++i) {
        if (WindowController *controller = m_windowControllers.at(i); controller && !controller->allowsAction(item))
            return false;
    }
    return true;
}

// The first claim is final: if that responder later disables the item, no other one is tried.
Responder *ResponderChain::targetForAction(const QString &action) const
{
    if (action.isEmpty())
        return nullptr;
    for (Responder *r : m_responders) {
        if (r->respondsToAction(action))
            return r;
    }
    return nullptr;
}

ActionRouter &ActionRouter::shared()
{
    // Never deleted, so it can still be reached while other statics are destroyed at exit.
    static ActionRouter *router = new ActionRouter;
    return *router;
}

void ActionRouter::setApplicationResponder(Responder *responder)
{
    Responder::setApplicationResponder(responder);
}

Responder *ActionRouter::applicationResponder()
{
    return Responder::applicationResponder();
}

Responder *ActionRouter::targetForAction(const QString &action, QWidget *window, QObject *target)
{
    if (action.isEmpty())
        return nullptr;
    // An explicit target that declines ends the search; the chain is not tried in its place.
    if (target) {
        Responder *r = asResponder(target);
        return r && r->respondsToAction(action) ? r : nullptr;
    }
    return ResponderChain(window).targetForAction(action);
}

bool ActionRouter::sendAction(const QString &action, QObject *sender, QWidget *window, QObject *target)
{
    if (action.isEmpty())
        return false;
    bool done = false;
    if (target) {
        Responder *r = asResponder(target);
        done = r && r->respondsToAction(action) && r->performAction(action, sender);
    } else {
        // Kept in a variable because the responder found may be an adapter that the chain owns; it
        // must live until performAction() has returned.
        ResponderChain chain(window);
        Responder *r = chain.targetForAction(action);
        done = r && r->performAction(action, sender);
    }
    if (done)
        setNeedsValidation(nullptr);
    return done;
}

bool ActionRouter::validateItem(ValidatedItem &item, QWidget *window, QObject *target)
{
    const QString action = item.action();
    if (action.isEmpty())
        return false;
    if (target) {
        Responder *r = asResponder(target);
        if (!r || !r->respondsToAction(action))
            return false;
        // The target may be a controller itself; otherwise the controller of the target widget is
        // asked.
        WindowController *own = dynamic_cast<WindowController *>(target);
        if (!own)
            own = WindowController::controllerForWidget(qobject_cast<QWidget *>(target));
        return (!own || own->allowsAction(item)) && r->validateUserInterfaceItem(item);
    }
    ResponderChain chain(window);
    Responder *r = chain.targetForAction(action);
    // The responder is asked last, so an item that a window has refused is not renamed by it.
    return r && chain.windowsAllow(item, r) && r->validateUserInterfaceItem(item);
}

void ActionRouter::setNeedsValidation(QWidget *window)
{
    // Any widget will do as the argument, since it is reduced to its top-level window here.
    Q_EMIT shared().validationNeeded(window ? window->window() : nullptr);
}

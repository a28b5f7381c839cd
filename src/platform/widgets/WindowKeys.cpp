#include "WindowKeys.h"

#include "MenuBuilder.h"
#include "MenuItem.h"
#include "ModalPresenter.h"
#include "WindowTracker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

bool isAncestorWindow(const QWidget *ancestor, const QWidget *widget)
{
    for (const QWidget *p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (p->window() == ancestor)
            return true;
    }
    return false;
}

bool blocks(const QWidget *modal, const QWidget *window)
{
    if (!modal || modal == window || !modal->isWindow() || !modal->isVisible() || !modal->isModal())
        return false;
    // A modal window does not block what it opened itself (an alert on a sheet).
    if (isAncestorWindow(modal, window))
        return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    return isAncestorWindow(window, modal);
}

bool hasCloseBox(const QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags & Qt::FramelessWindowHint)
        return false;
    return !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowCloseButtonHint);
}

bool isFloatingPanel(const QWidget *window)
{
    return window->windowType() == Qt::Tool && !qobject_cast<const QDialog *>(window) && !window->isModal();
}

QPushButton *defaultButton(const QWidget *dialog)
{
    const auto buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->isDefault() && b->isVisible() && b->window() == dialog)
            return b;
    }
    return nullptr;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_unknown;
}

// The menu bar of the main window, or of any window that shows one: they all hold
// the same menus.
QMenuBar *applicationMenuBar()
{
    if (QWidget *main = WindowTracker::shared().mainWindow()) {
        if (auto *bar = main->findChild<QMenuBar *>(); bar && bar->isVisible())
            return bar;
    }
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (!w->isVisible())
            continue;
        if (auto *bar = w->findChild<QMenuBar *>(); bar && bar->isVisible())
            return bar;
    }
    return nullptr;
}

// A window without menus of its own (a floating panel, the hot keys) passes the
// keys nothing in it used to the application's menus, which a desktop with one
// menu bar would reach from any window: Quit, Save, the record keys. Their
// actions go along the key window's chain and on to the main window's.
bool sendToMenus(QWidget *window, QKeyEvent *event)
{
    if (window->isModal() || qobject_cast<QDialog *>(window) || window->findChild<QMenuBar *>())
        return false;
    if (window->windowType() != Qt::Tool && window->windowType() != Qt::Window)
        return false;
    if (isModifierKey(event->key()))
        return false;
    QMenuBar *bar = applicationMenuBar();
    if (!bar)
        return false;
    MenuItem *item = MenuBuilder::itemWithShortcut(bar, QKeySequence(event->keyCombination()));
    if (!item)
        return false;
    // A sheet up on the main window holds its menus, as in the window itself.
    if (!item->validate() || WindowKeys::blockingModalWindow(WindowTracker::shared().mainWindow())) {
        Workspace::beep();
        return true;
    }
    item->perform();
    return true;
}

void bringForward(QWidget *modal)
{
    QPointer<QWidget> guard(modal);
    // After the activation that is being delivered, which would take the keyboard back.
    QTimer::singleShot(0, modal, [guard] {
        if (guard && guard->isVisible() && !guard->isActiveWindow()) {
            guard->raise();
            guard->activateWindow();
        }
    });
}

class KeyRule : public QObject {
public:
    static KeyRule &shared()
    {
        static auto *rule = new KeyRule;
        return *rule;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(widget, static_cast<QKeyEvent *>(event));
        case QEvent::Show:
            if (widget->isWindow() && widget->isModal() && !event->spontaneous()) {
                widget->raise();
                widget->activateWindow();
            }
            break;
        case QEvent::WindowActivate:
            if (widget->isWindow()) {
                if (QWidget *modal = WindowKeys::blockingModalWindow(widget))
                    bringForward(modal);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    KeyRule()
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    static bool keyPress(QWidget *widget, QKeyEvent *event)
    {
        QWidget *window = widget->window();
        QWidget *first = window->focusWidget() ? window->focusWidget() : window;
        // Before anything in the window sees it: no control uses the close key.
        if (widget == first && event->matches(QKeySequence::Close) && hasCloseBox(window) &&
            !window->findChild<QMenuBar *>()) {
            window->close();
            return true;
        }
        // The rest only for keys that nothing in the window has used.
        if (widget != window)
            return false;
        const int key = event->key();
        const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
            // A dialog presses it itself; a window that is none (the WiFi list,
            // the hot keys) or a floating panel (Find Next) would leave its default
            // button to the mouse. A line edit in a panel answers Return itself
            // (Multi-File Find's field searches), so its Return presses nothing more.
            const bool dialog = qobject_cast<QDialog *>(window);
            const bool panel = isFloatingPanel(window);
            const bool pressable = dialog || window->windowType() == Qt::Window ||
                                   (panel && !qobject_cast<QLineEdit *>(window->focusWidget()));
            QPushButton *button = pressable ? defaultButton(window) : nullptr;
            if (button && !button->isEnabled()) {
                Workspace::beep();
                return true;
            }
            if (button && !dialog) {
                button->click();
                return true;
            }
            return false;
        }
        if (key == Qt::Key_Escape && plain && isFloatingPanel(window) && hasCloseBox(window)) {
            window->close();
            return true;
        }
        if (sendToMenus(window, event))
            return true;
        if (window->isModal() && (event->modifiers() & Qt::ControlModifier) && !isModifierKey(key) &&
            !event->matches(QKeySequence::Copy)) {
            Workspace::beep();
            return true;
        }
        return false;
    }
};

}  // namespace

namespace WindowKeys {

void install()
{
    KeyRule::shared();
}

QWidget *blockingModalWindow(const QWidget *window)
{
    if (!window)
        return nullptr;
    const auto tops = QApplication::topLevelWidgets();
    QWidget *found = nullptr;
    for (QWidget *w : tops) {
        if (blocks(w, window)) {
            found = w;
            break;
        }
    }
    // The innermost one answers first: an alert up on a sheet, not the sheet.
    for (int depth = 0; found && depth < 8; ++depth) {
        QWidget *inner = nullptr;
        for (QWidget *w : tops) {
            if (w != found && blocks(w, found) && !blocks(found, w)) {
                inner = w;
                break;
            }
        }
        if (!inner)
            break;
        found = inner;
    }
    return found;
}

}  // namespace WindowKeys

/*
 * Runs a dialog either as a sheet on a parent window or as a modeless window, with controllers
 * that can be pooled and used again. initWithWindowNibName() builds the window, calls setup() and
 * clears the per-use state with recycle(). beginSheetForWindow() or beginWindowForObject() then
 * marks the controller as in use and presents it. OK, Cancel and the window's own keys and close
 * button all lead to endWithReturnCode(). For a sheet the completion goes on to sheetEnded(),
 * which calls back on OK only; a modeless window is hidden and its callback gets either code.
 */
#include "QKSheetController.h"

#include "HelpGuide.h"

#include "QKImageCategories.h"
#include "QKWindowCategories.h"

#include "platform/Log.h"
#include "platform/ModalPresenter.h"
#include "platform/widgets/ScrollingPane.h"
#include "platform/widgets/Sheets.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowTracker.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The sheet's window: Escape, Return and the close button go to the controller.
class SheetWindow : public QDialog {
public:
    explicit SheetWindow(QKSheetController *controller) : m_controller(controller) {}

protected:
    // The keyboard goes to the first of the sheet's own controls, not to a button
    // (the buttons come first in the window, the controls are built after them).
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        QWidget *content = m_controller ? m_controller->contentView() : nullptr;
        QWidget *focus = focusWidget();
        // Focus that already lies inside the content is kept, so a control focused before the
        // window is shown isn't overruled.
        if (!content || (focus && focus != this && content->isAncestorOf(focus)))
            return;
        // The focus chain is a ring, so coming back to the dialog ends the walk. When no control
        // can take the focus, it stays where it was.
        for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
            if (content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
                w->isVisibleTo(this)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }

public:
    // QDialog::accept() is deliberately not called, since it would close the dialog before okay()
    // has validated the input.
    void accept() override
    {
        if (m_controller)
            m_controller->okay();
    }
    // QDialog sends Escape and the close button here. Without the base call, hiding the window is
    // left to endWithReturnCode(), which also settles the in-use state.
    void reject() override
    {
        if (m_controller)
            m_controller->cancel();
    }

private:
    // A QPointer, because the window may still get events after its controller is gone; each use
    // tests it.
    QPointer<QKSheetController> m_controller;
};

bool g_postRoutineAdded = false;

void destroyRegistryAtExit()
{
    QKSheetController::resetSharedSheetControllers();
}

}  // namespace

QKSheetController::QKSheetController() = default;

QKSheetController::~QKSheetController()
{
    m_identifier.clear();
    m_object = QVariant();
    m_userInfo.reset();
    m_delegate = nullptr;
    m_didEndSelector = nullptr;
    m_contextInfo = QVariant();
}

QString QKSheetController::nibName()
{
    assertionFailed(QStringLiteral("Must override +nibName"), QStringLiteral("QKSheetController"), __LINE__);
}

QList<QKSheetController *> &QKSheetController::registry()
{
    // A function's static is built on first use, so the list is ready whichever code asks first.
    static QList<QKSheetController *> controllers;
    return controllers;
}

QList<QKSheetController *> QKSheetController::sharedSheetControllers()
{
    // Returns a copy, so a caller can loop over it while controllers are added or the registry is
    // reset.
    return registry();
}

void QKSheetController::appendToRegistry(QKSheetController *controller)
{
    // The pooled controllers (and their windows) must go before the application object does.
    if (!g_postRoutineAdded) {
        g_postRoutineAdded = true;
        qAddPostRoutine(destroyRegistryAtExit);
    }
    // From here on the registry owns the controller: resetSharedSheetControllers() deletes it, so
    // nobody else may.
    registry().append(controller);
}

void QKSheetController::resetSharedSheetControllers()
{
    const QList<QKSheetController *> all = registry();
    // The registry is emptied before anything is deleted, so code that runs while a sheet ends or
    // a controller is destroyed finds no half-dead controller in it.
    registry().clear();
    for (QKSheetController *c : all) {
        // A sheet still up is ended while its controller exists, and with the Cancel code, for
        // which sheetEnded() makes no callback.
        if (QWidget *w = c->windowIfLoaded(); w && Sheets::isSheet(w))
            Sheets::endSheet(w, NSModalResponseCancel);
        delete c;
    }
}

QList<QWidget *> QKSheetController::orderedWindowsForSheets()
{
    return WindowTracker::shared().orderedWindows();
}

void QKSheetController::initWithWindowNibName(const QString &nibName)
{
    m_nibName = nibName;
    setFrameAutosaveRestoresSizeOnly(true);
    // Asked for here so that the window and its controls exist before setup() runs.
    window();
    setWindowFrameAutosaveName(nibName);
    setup();
    // Comes last, so whatever setup() leaves in the per-use fields is gone before the first real
    // use.
    recycle();
}

// Drops the object, callback and context of the last use, so that they neither stay alive nor leak
// into the next one. The window, its titles and m_inUse are left as they are.
void QKSheetController::recycle()
{
    m_isModal = true;
    m_identifier.clear();
    m_object = QVariant();
    m_userInfo.reset();
    m_isAltering = false;
    m_delegate = nullptr;
    m_didEndSelector = nullptr;
    m_contextInfo = QVariant();
}

bool QKSheetController::isInUse() const
{
    QWidget *w = windowIfLoaded();
    if (w && w->isVisible())
        return true;
    // A sheet whose window went away while it was up or waiting is never
    // ended; it is free once the sheet layer no longer holds it.
    if (m_isModal)
        return m_inUse && w && Sheets::isSheet(w);
    return m_inUse;
}

void QKSheetController::loadWindow()
{
    auto *dialog = new SheetWindow(this);
    dialog->setObjectName(m_nibName);
    auto *layout = new QVBoxLayout(dialog);

    auto *top = new QHBoxLayout;
    m_iconImageView = new QLabel(dialog);
    m_iconImageView->setObjectName(QStringLiteral("iconImageView"));
    m_iconImageView->setFixedSize(48, 48);
    m_iconImageView->hide();
    top->addWidget(m_iconImageView, 0, Qt::AlignTop);
    m_promptStat = new QLabel(dialog);
    m_promptStat->setObjectName(QStringLiteral("promptStat"));
    m_promptStat->setWordWrap(true);
    // Shown once there is a prompt: an empty one would leave a band above the controls.
    m_promptStat->hide();
    top->addWidget(m_promptStat, 1);
    layout->addLayout(top);

    // On a screen too small for the controls they scroll; the buttons stay in view.
    auto *pane = new ScrollingPane(dialog);
    pane->setObjectName(QStringLiteral("contentPane"));
    m_contentView = new QWidget(pane);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    pane->setWidget(m_contentView);
    // The stretch of 1 gives spare height to the content and none to the prompt or the buttons.
    layout->addWidget(pane, 1);

    // In the order this desktop puts help, OK and Cancel.
    m_buttonBox = new QDialogButtonBox(dialog);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_helpButton = new QPushButton(QStringLiteral("?"), dialog);
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    // In a dialog an auto-default button becomes the default when it gets the focus. Turning that
    // off for Help and Cancel keeps Return on OK.
    m_helpButton->setAutoDefault(false);
    m_buttonBox->addButton(m_helpButton, QDialogButtonBox::HelpRole);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), dialog);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    m_buttonBox->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    m_okayButton = new QPushButton(QStringLiteral("OK"), dialog);
    m_okayButton->setObjectName(QStringLiteral("okayButton"));
    m_okayButton->setDefault(true);
    m_buttonBox->addButton(m_okayButton, QDialogButtonBox::AcceptRole);
    layout->addWidget(m_buttonBox);

    connect(m_okayButton, &QPushButton::clicked, this, [this] { okay(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { help(); });
    HelpGuide::setHelpKey(m_helpButton);

    // Set before buildContents(), so that code called from there which goes through
    // windowIfLoaded(), such as setWindowTitle(), finds the dialog.
    setWindow(dialog);
    buildContents(m_contentView);
    // Has to follow buildContents(), as it finds only controls that exist by now. One created
    // later needs its own connectControl() call.
    connectControls(dialog);
}

void QKSheetController::buildContents(QWidget *) {}

void QKSheetController::connectControls(QWidget *root)
{
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets)
        connectControl(w);
}

void QKSheetController::connectControl(QWidget *control)
{
    // These three have their own connections from loadWindow(); wiring them again would also send
    // their clicks to hit().
    if (!control || control == m_okayButton || control == m_cancelButton || control == m_helpButton)
        return;
    // The mark makes a second call harmless. Without it a control would be connected twice and
    // each change handled twice.
    if (control->property("norvaneSheetWired").toBool())
        return;
    control->setProperty("norvaneSheetWired", true);
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // A spin box's or a combo box's line edit is reached through its owner.
        if (qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) || qobject_cast<QComboBox *>(edit->parentWidget()))
            return;
        // textEdited comes only from the user's typing. The textChanged signals below also fire
        // when code sets the text, so filling a text view runs controlTextDidChange() as well.
        connect(edit, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    } else if (auto *text = qobject_cast<QTextEdit *>(control)) {
        connect(text, &QTextEdit::textChanged, this, [this] { controlTextDidChange(); });
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(control)) {
        connect(plain, &QPlainTextEdit::textChanged, this, [this] { controlTextDidChange(); });
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, button] { hit(button); });
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // activated reports a user's choice, even of the same item again, but not
        // setCurrentIndex(). The spin boxes' valueChanged also follows a setValue() that changes
        // the value.
        connect(combo, &QComboBox::activated, this, [this, combo] { hit(combo); });
        if (combo->isEditable() && combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] { hit(spin); });
    } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(control)) {
        connect(dspin, &QDoubleSpinBox::valueChanged, this, [this, dspin] { hit(dspin); });
    }
}

void QKSheetController::hit(QObject *)
{
    maintainButtons();
}

void QKSheetController::controlTextDidChange()
{
    maintainButtons();
}

void QKSheetController::okay()
{
    // When validate() refuses, nothing ends and the window stays up for correction.
    if (validate())
        endWithReturnCode(NSModalResponseOK);
}

void QKSheetController::cancel()
{
    endWithReturnCode(NSModalResponseCancel);
}

void QKSheetController::endWithReturnCode(int returnCode)
{
    QWidget *w = windowIfLoaded();
    if (!w)
        return;
    // Editing is ended while the window is still up, before any callback can read the controls.
    QKWindowCategories::forceEndEditingForView(w, nullptr);
    if (m_isModal) {
        // The sheet layer hides the window, then runs the begin method's completion.
        if (!Sheets::endSheet(w, returnCode))
            w->hide();
        return;
    }
    w->hide();
    // Cleared before the callback, so that the callback may start this controller again.
    m_inUse = false;
    if (m_delegate && m_didEndSelector) {
        // The callback is copied because it may call recycle() or begin another use, which would
        // replace m_didEndSelector while it is running.
        const ModelessDidEnd didEnd = m_didEndSelector;
        didEnd(w, returnCode, m_contextInfo);
    }
}

void QKSheetController::beginSheetForWindow(QWidget *parent, DidEnd didEnd, QObject *delegate)
{
    QWidget *w = window();
    if (!w)
        return;
    m_isModal = true;
    // Set before presenting: should the completion run before presentSheet() returns, its reset to
    // false must not be overwritten. A failed presentation resets it below, and didEnd is then not
    // called from here.
    m_inUse = true;
    QPointer<QObject> guard(delegate);
    // A null QPointer can't tell "never given" from "destroyed since", so this is kept beside it.
    // With no delegate didEnd still runs; with one that died while the sheet was up it is dropped.
    const bool hadDelegate = delegate != nullptr;
    QPointer<QKSheetController> self(this);
    const bool presented = Sheets::presentSheet(parent, w, [self, didEnd, guard, hadDelegate](int code) {
        if (self)
            self->sheetEnded(code, didEnd, guard, hadDelegate);
    });
    if (!presented)
        m_inUse = false;
}

QKSheetController::DidEnd QKSheetController::didEndWithWindow(ModelessDidEnd didEnd, const QVariant &contextInfo)
{
    // Turns a callback of the modeless form into one for a sheet. The code can be fixed as OK
    // because sheetEnded() calls didEnd for no other code.
    return [didEnd = std::move(didEnd), contextInfo](QKSheetController *controller) {
        if (didEnd)
            didEnd(controller->windowIfLoaded(), NSModalResponseOK, contextInfo);
    };
}

void QKSheetController::sheetEnded(int returnCode, const DidEnd &didEnd, const QPointer<QObject> &delegate,
                                   bool hadDelegate)
{
    // Cleared first, so that didEnd can present the same controller again.
    m_inUse = false;
    if (returnCode == NSModalResponseOK) {
        if (didEnd && (!hadDelegate || delegate))
            didEnd(this);
        Log::system(QStringLiteral("NSModalResponseOK"));
    } else if (returnCode == NSModalResponseCancel) {
        Log::system(QStringLiteral("NSModalResponseCancel"));
    }
}

bool QKSheetController::windowShouldClose()
{
    // The close button of a sheet's window is its Cancel.
    cancel();
    // Refuses the close itself, since cancel() has already dealt with ending the sheet or hiding
    // the window.
    return false;
}

QKSheetController *QKSheetController::beginWindowForObject(const QVariant &object, QObject *delegate,
                                                           ModelessDidEnd didEnd, const QVariant &contextInfo)
{
    m_isModal = false;
    // A valid object means altering it and an invalid one means adding; setAddWindowTitle()
    // chooses its texts by this flag.
    m_isAltering = object.isValid();
    m_object = object;
    m_delegate = delegate;
    m_didEndSelector = std::move(didEnd);
    m_contextInfo = contextInfo;
    // The order matters: prepare() can rely on the object and the flag stored above, and
    // maintainButtons() then judges the controls as prepare() left them, all before the window
    // appears.
    prepare();
    maintainButtons();
    m_inUse = true;
    showWindow();
    return this;
}

QString QKSheetController::helpURL()
{
    return HelpGuide::baseURL();
}

void QKSheetController::help()
{
    // The name given to initWithWindowNibName() also serves as the help key.
    HelpGuide::open(m_nibName);
}

// ---- presentation

QIcon QKSheetController::icon() const
{
    return m_icon;
}

void QKSheetController::setIcon(const QIcon &icon)
{
    // A null icon is ignored rather than clearing the view, so an icon set earlier stays.
    if (icon.isNull() || !m_iconImageView)
        return;
    m_icon = icon;
    m_iconImageView->setPixmap(icon.pixmap(m_iconImageView->size()));
    m_iconImageView->show();
}

QString QKSheetController::prompt() const
{
    return m_promptStat ? m_promptStat->text() : QString();
}

void QKSheetController::setPrompt(const QString &prompt)
{
    // Null and empty differ: null leaves the old prompt in place, while an empty one clears it and
    // hides the label. The title setters below ignore null in the same way.
    if (!prompt.isNull() && m_promptStat) {
        m_promptStat->setText(prompt);
        m_promptStat->setVisible(!prompt.isEmpty());
    }
}

QString QKSheetController::okayTitle() const
{
    return m_okayButton ? m_okayButton->text() : QString();
}

void QKSheetController::setOkayTitle(const QString &title)
{
    if (!title.isNull() && m_okayButton)
        m_okayButton->setText(title);
}

QString QKSheetController::cancelTitle() const
{
    return m_cancelButton ? m_cancelButton->text() : QString();
}

void QKSheetController::setCancelTitle(const QString &title)
{
    if (!title.isNull() && m_cancelButton)
        m_cancelButton->setText(title);
}

QString QKSheetController::windowTitle() const
{
    QWidget *w = windowIfLoaded();
    return w ? w->windowTitle() : QString();
}

void QKSheetController::setWindowTitle(const QString &title)
{
    if (QWidget *w = windowIfLoaded(); w && !title.isNull())
        w->setWindowTitle(title);
}

void QKSheetController::setAddWindowTitle(const QString &addWindowTitle, const QString &addPrompt,
                                          const QString &addOkayTitle, const QString &addIconNamed,
                                          const QString &alterWindowTitle, const QString &alterPrompt,
                                          const QString &alterOkayTitle, const QString &alterIconNamed)
{
    // The flag must already be set for this use, as it is when prepare() runs in
    // beginWindowForObject(). The setters skip null strings, so a null alterPrompt while altering
    // keeps the prompt from before.
    const bool alter = m_isAltering;
    setWindowTitle(alter ? alterWindowTitle : addWindowTitle);
    setPrompt(alter ? alterPrompt : addPrompt);
    setOkayTitle(alter ? alterOkayTitle : addOkayTitle);
    const QString iconName = alter ? alterIconNamed : addIconNamed;
    // Without a name the icon isn't touched, so a reused controller still shows the one from its
    // last use.
    if (!iconName.isEmpty())
        setIcon(QKImageCategories::imageNamed(iconName));
}

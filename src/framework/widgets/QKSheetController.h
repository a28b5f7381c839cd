#pragma once

// The base of every sheet. Each sheet class names its window ("nib") with a
// static nibName(), is obtained through the registry (controller<C>()), which
// hands out a free controller of exactly that class or makes one, and is never
// destroyed: a sheet shows the values of its last use until its begin method
// sets them again.
//
// A subclass builds its controls in buildContents(), fills them in its own begin
// method, then calls beginSheetForWindow() with the parent window and the
// did-end to call on OK. OK ends with return code 1, Cancel with 0; every end
// writes "NSModalResponseOK" or "NSModalResponseCancel" to the system log and
// calls the did-end on OK only, with the controller that ended.

#include "platform/widgets/WindowController.h"

#include "platform/plist/Value.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <typeinfo>
#include <type_traits>

class QDialogButtonBox;
class QLabel;
class QPushButton;

class QKSheetController : public WindowController {
    Q_OBJECT
public:
    // Return codes.
    static constexpr int NSModalResponseOK = 1;
    static constexpr int NSModalResponseCancel = 0;

    // The did-end of the modeless variant: the window, the return code, the context.
    using ModelessDidEnd = std::function<void(QWidget *window, int returnCode, const QVariant &contextInfo)>;
    using DidEnd = std::function<void(QKSheetController *controller)>;

    // ---- class operations
    // Every subclass hides this with its own constant; the base's fails.
    static QString nibName();

    // A free controller of exactly class C (recycled), or a new one.
    template <class C>
    static C *controller();
    // Modeless: the open controller of C for an equal object, brought forward, or
    // controller<C>() begun modelessly with these arguments.
    template <class C>
    static C *controllerForObject(const QVariant &object, QObject *delegate = nullptr, ModelessDidEnd didEnd = {},
                                  const QVariant &contextInfo = QVariant());
    // The controller of exactly class C whose window is visible (and whose object
    // equals object, when one is given), frontmost first; null when none.
    template <class C>
    static C *findControllerForObject(const QVariant &object = QVariant());
    template <class C>
    static C *topmostController() { return findControllerForObject<C>(); }

    // Every controller the registry has made, in the order made.
    static QList<QKSheetController *> sharedSheetControllers();
    // For tests: ends and destroys every pooled controller.
    static void resetSharedSheetControllers();

    // ---- hooks
    virtual void setup() {}
    virtual void recycle();
    virtual bool prepare() { return true; }
    virtual bool maintainButtons() { return true; }
    virtual bool validate() { return true; }

    // ---- actions
    void hit(QObject *sender = nullptr);
    void controlTextDidChange();
    virtual void okay();
    virtual void cancel();
    void endWithReturnCode(int returnCode);
    // Opens the guide's page of this sheet (HelpGuide's table, by the sheet's nib name).
    virtual void help();
    // The guide's base address (the user default "UserGuideURL", else the installed guide's folder).
    static QString helpURL();

    // Modeless begin; returns the controller.
    QKSheetController *beginWindowForObject(const QVariant &object, QObject *delegate, ModelessDidEnd didEnd,
                                            const QVariant &contextInfo);

    // ---- presentation (a null value keeps what is shown)
    QIcon icon() const;
    void setIcon(const QIcon &icon);
    QString prompt() const;
    void setPrompt(const QString &prompt);
    QString okayTitle() const;
    void setOkayTitle(const QString &title);
    QString cancelTitle() const;
    void setCancelTitle(const QString &title);
    QString windowTitle() const;
    void setWindowTitle(const QString &title);
    void setAddWindowTitle(const QString &addWindowTitle, const QString &addPrompt, const QString &addOkayTitle,
                           const QString &addIconNamed, const QString &alterWindowTitle, const QString &alterPrompt,
                           const QString &alterOkayTitle, const QString &alterIconNamed);

    // ---- plain accessors
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    QVariant object() const { return m_object; }
    void setObject(const QVariant &object) { m_object = object; }
    plist::DictionaryPtr userInfo() const { return m_userInfo; }
    void setUserInfo(const plist::DictionaryPtr &userInfo) { m_userInfo = userInfo; }
    bool isAltering() const { return m_isAltering; }
    void setAltering(bool altering) { m_isAltering = altering; }
    bool isModal() const { return m_isModal; }
    QObject *delegate() const { return m_delegate.data(); }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    ModelessDidEnd didEndSelector() const { return m_didEndSelector; }
    void setDidEndSelector(ModelessDidEnd didEnd) { m_didEndSelector = std::move(didEnd); }
    QVariant contextInfo() const { return m_contextInfo; }
    void setContextInfo(const QVariant &contextInfo) { m_contextInfo = contextInfo; }

    // ---- outlets
    QLabel *iconImageView() const { return m_iconImageView; }
    QLabel *promptStat() const { return m_promptStat; }
    QPushButton *okayButton() const { return m_okayButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *helpButton() const { return m_helpButton; }
    // The row of help, OK and Cancel, laid out in this desktop's order.
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }
    // Where buildContents puts the sheet's own controls.
    QWidget *contentView() const { return m_contentView; }

    // Whether the controller is in use (its sheet is up or waiting, or its
    // modeless window is shown); a free one is handed out again.
    bool isInUse() const;

    QString windowNibName() const { return m_nibName; }

protected:
    QKSheetController();
    ~QKSheetController() override;

    // Loads the window: the frame (icon, prompt, the content view, Help, Cancel and
    // OK), then buildContents(contentView()); every control of the window is then
    // wired to hit() or controlTextDidChange().
    void loadWindow() override;
    virtual void buildContents(QWidget *contentView);
    // Wires one control added later.
    void connectControl(QWidget *control);

    // Begins the sheet on parent; didEnd runs on OK (and not at all when delegate,
    // when given, is gone by then).
    void beginSheetForWindow(QWidget *parent, DidEnd didEnd, QObject *delegate = nullptr);
    // A did-end for beginSheetForWindow that hands didEnd the sheet's window, the
    // OK return code and the context, as the begin methods' fixed did-ends take them.
    static DidEnd didEndWithWindow(ModelessDidEnd didEnd, const QVariant &contextInfo);

    bool windowShouldClose() override;

private:
    void initWithWindowNibName(const QString &nibName);
    void connectControls(QWidget *root);
    void sheetEnded(int returnCode, const DidEnd &didEnd, const QPointer<QObject> &delegate, bool hadDelegate);
    static QList<QKSheetController *> &registry();
    static QList<QWidget *> orderedWindowsForSheets();
    static void appendToRegistry(QKSheetController *controller);

    template <class C>
    static bool isExactly(const QKSheetController *c)
    {
        return typeid(*c) == typeid(C);
    }

    QString m_nibName;
    QString m_identifier;
    QVariant m_object;
    plist::DictionaryPtr m_userInfo;
    bool m_isAltering = false;
    bool m_isModal = true;
    QPointer<QObject> m_delegate;
    ModelessDidEnd m_didEndSelector;
    QVariant m_contextInfo;
    bool m_inUse = false;

    QLabel *m_iconImageView = nullptr;
    QLabel *m_promptStat = nullptr;
    QPushButton *m_okayButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_helpButton = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QWidget *m_contentView = nullptr;
    QIcon m_icon;
};

template <class C>
C *QKSheetController::controller()
{
    static_assert(std::is_base_of_v<QKSheetController, C>, "sheet classes derive from QKSheetController");
    for (QKSheetController *c : registry()) {
        if (isExactly<C>(c) && !c->isInUse()) {
            c->recycle();
            return static_cast<C *>(c);
        }
    }
    // A class without its own nibName() fails here, before anything is made.
    const QString nib = C::nibName();
    C *made = new C();
    made->initWithWindowNibName(nib);
    appendToRegistry(made);
    return made;
}

template <class C>
C *QKSheetController::findControllerForObject(const QVariant &object)
{
    const QList<QKSheetController *> all = registry();
    if (all.isEmpty())
        return nullptr;
    for (QWidget *w : orderedWindowsForSheets()) {
        auto *wc = dynamic_cast<QKSheetController *>(WindowController::controllerForWidget(w));
        if (!wc || !isExactly<C>(wc) || !all.contains(wc))
            continue;
        if (object.isValid() && !(wc->object() == object))
            continue;
        return static_cast<C *>(wc);
    }
    return nullptr;
}

template <class C>
C *QKSheetController::controllerForObject(const QVariant &object, QObject *delegate, ModelessDidEnd didEnd,
                                          const QVariant &contextInfo)
{
    if (C *open = findControllerForObject<C>(object)) {
        open->showWindow();
        return open;
    }
    C *c = controller<C>();
    c->beginWindowForObject(object, delegate, std::move(didEnd), contextInfo);
    return c;
}

/*
 * Runs a multi-step sheet as a stack of steps: the last entry of m_interns is the current one,
 * going on pushes a step and going back pops one. OK asks the current step for its next class; a
 * registered name adds that step with the current step's settings, and otherwise the base class's
 * okay() takes over. Steps speak to the sheet through two notifications, which count only when
 * their object is the current step. After one step is pushed or popped, the view, prompt and
 * buttons are brought in line with the new top.
 */
#include "QKAssistantController.h"

#include "QKWindowCategories.h"

#include "platform/NotificationCenter.h"
#include "platform/Strings.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

QKAssistantController::QKAssistantController() = default;

QKAssistantController::~QKAssistantController()
{
    // The views have to leave the stacked widget while the steps that supply them are still alive.
    removeAllInterns();
}

void QKAssistantController::buildContents(QWidget *contentView)
{
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);
    m_internTabView = new QStackedWidget(contentView);
    m_internTabView->setObjectName(QStringLiteral("internTabView"));
    layout->addWidget(m_internTabView, 1);
    // Previous sits with the other buttons; it changes the step without ending the sheet.
    m_previousButton = new QPushButton(localizedString(QStringLiteral("Previous")), contentView->window());
    m_previousButton->setObjectName(QStringLiteral("previousButton"));
    // Push buttons in a dialog are auto-default, so with the focus here Return would step back
    // instead of pressing OK.
    m_previousButton->setAutoDefault(false);
    if (buttonBox())
        buttonBox()->addButton(m_previousButton, QDialogButtonBox::ActionRole);
    connect(m_previousButton, &QPushButton::clicked, this, [this] { previous(); });
}

void QKAssistantController::setup()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The handlers compare the sender themselves, because the current step changes while the
    // registration stays the same.
    center.addObserver(this, QKAssistantWantNextInternNotification, nullptr,
                       [this](const Notification &n) { nextNotification(n); });
    center.addObserver(this, QKAssistantInternStateChangedNotification, nullptr, [this](const Notification &n) {
        if (n.object && n.object == static_cast<const void *>(intern()))
            maintainButtons();
    });
}

void QKAssistantController::addInternWithClass(const QString &className, const plist::DictionaryPtr &settings)
{
    addIntern(QKInternClassRegistry::make(className, settings));
}

void QKAssistantController::addIntern(std::unique_ptr<QKInternProtocol> intern)
{
    // A null step, or one added before buildContents() has made the tab view, is dropped and
    // destroyed on return.
    if (!intern || !m_internTabView)
        return;
    intern->setDelegate(delegate());
    // Fetched before the move below, which leaves intern null.
    QWidget *view = intern->containerView();
    m_interns.push_back(std::move(intern));
    if (view) {
        m_internTabView->addWidget(view);
        m_internTabView->setCurrentWidget(view);
    }
    showCurrentPrompt();
    maintainButtons();
}

void QKAssistantController::removeCurrentIntern()
{
    if (m_interns.empty())
        return;
    // removeWidget() takes the page out without deleting it, so this comes before pop_back()
    // destroys the step that answers for the view.
    if (QWidget *view = m_interns.back()->containerView(); view && m_internTabView)
        m_internTabView->removeWidget(view);
    m_interns.pop_back();
    // Earlier steps stay alive in the stack with their views, so going back shows the step as the
    // user left it.
    if (!m_interns.empty() && m_interns.back()->containerView() && m_internTabView)
        m_internTabView->setCurrentWidget(m_interns.back()->containerView());
    showCurrentPrompt();
    maintainButtons();
}

void QKAssistantController::removeAllInterns()
{
    while (!m_interns.empty()) {
        if (QWidget *view = m_interns.back()->containerView(); view && m_internTabView)
            m_internTabView->removeWidget(view);
        m_interns.pop_back();
    }
    maintainButtons();
}

QKInternProtocol *QKAssistantController::intern() const
{
    return m_interns.empty() ? nullptr : m_interns.back().get();
}

QString QKAssistantController::internOperation() const
{
    return intern() ? intern()->operation() : QString();
}

plist::DictionaryPtr QKAssistantController::internSettings() const
{
    return intern() ? intern()->settings() : nullptr;
}

void QKAssistantController::showCurrentPrompt()
{
    // With no step left the prompt keeps its last text.
    if (QKInternProtocol *step = intern()) {
        const QString name = step->name();
        setPrompt(name.isEmpty() ? windowTitle() : name);
    }
}

bool QKAssistantController::maintainButtons()
{
    QKInternProtocol *step = intern();
    // Without a step OK is disabled and reads "Next".
    const bool enabled = QKSheetController::maintainButtons() && step && step->canProceed();
    if (okayButton()) {
        okayButton()->setText(step && step->willFinish() ? localizedString(QStringLiteral("Finish"))
                                                         : localizedString(QStringLiteral("Next")));
        okayButton()->setEnabled(enabled);
    }
    // Previous needs a step to return to: with 1 step it is off, with 2 it is on and a click
    // leaves 1.
    if (m_previousButton)
        m_previousButton->setEnabled(m_interns.size() >= 2);
    return enabled;
}

void QKAssistantController::okay()
{
    if (QWidget *w = windowIfLoaded())
        QKWindowCategories::forceEndEditingForView(w, nullptr);
    QKInternProtocol *step = intern();
    const QString next = step ? step->nextInternClass() : QString();
    // A non-empty name can only have come from a step, so step is not null inside this branch.
    if (!next.isEmpty() && QKInternClassRegistry::hasClass(next)) {
        addInternWithClass(next, step->settings());
        return;
    }
    QKSheetController::okay();
}

void QKAssistantController::previous()
{
    removeCurrentIntern();
}

void QKAssistantController::nextNotification(const Notification &notification)
{
    // The first test keeps a notification without an object from matching when there is no current
    // step, as both would be null.
    if (notification.object && notification.object == static_cast<const void *>(intern()))
        okay();
}

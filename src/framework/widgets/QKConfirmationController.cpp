/*
 * Builds a yes/no sheet and reports the answer as 1 or 0. The buttons, the dialog's accept() and
 * reject(), and windowShouldClose() all go through yesButtonHit() or noButtonHit() to end(), which
 * hides the window and ends the sheet. The check box stores its default as soon as it is clicked,
 * whichever answer follows. Nothing here skips the sheet when the default says 0, so callers test
 * shouldAskForPreference() first.
 */
#include "QKConfirmationController.h"

#include "platform/widgets/Sheets.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Escape answers No, Return answers Yes.
class ConfirmationWindow : public QDialog {
public:
    explicit ConfirmationWindow(QKConfirmationController *controller) : m_controller(controller) {}
    void accept() override
    {
        // QDialog::accept() is not called, because the controller hides the window and ends the
        // sheet itself.
        if (m_controller)
            m_controller->yesButtonHit();
    }
    void reject() override
    {
        if (m_controller)
            m_controller->noButtonHit();
    }

private:
    // Becomes null when the controller is destroyed, so a window that outlives it ignores the
    // keys.
    QPointer<QKConfirmationController> m_controller;
};

}  // namespace

QKConfirmationController::QKConfirmationController()
{
    // Loads the window now, since the other constructor fills in the labels at once. During
    // construction the call reaches this class's loadWindow(), not an override in a subclass.
    window();
}

QKConfirmationController::QKConfirmationController(const QString &title, const QString &message,
                                                   const QString &preference)
    : QKConfirmationController()
{
    m_titleStat->setText(title);
    m_messageStat->setText(message);
    m_askPrefName = preference;
    if (preference.isEmpty()) {
        // Deleting the box also removes it from the layout; the null pointer is what
        // dontAskAgainCheckHit() tests.
        delete m_dontAskAgainCheck;
        m_dontAskAgainCheck = nullptr;
    } else {
        // setChecked() does not emit clicked, the signal connected in loadWindow(), so showing the
        // stored state writes nothing back.
        m_dontAskAgainCheck->setChecked(!shouldAskForPreference(preference));
    }
}

bool QKConfirmationController::shouldAskForPreference(const QString &preference)
{
    const plist::Value v = UserDefaults::standardUserDefaults().objectForKey(preference);
    // A missing value asks, 0 does not, 1 does, and a value that cannot be read as a number counts
    // as 1.0 and asks.
    return v.isNull() || v.doubleReading().value_or(1.0) != 0.0;
}

void QKConfirmationController::loadWindow()
{
    auto *dialog = new ConfirmationWindow(this);
    dialog->setObjectName(nibName());
    auto *layout = new QVBoxLayout(dialog);
    m_titleStat = new QLabel(dialog);
    m_titleStat->setObjectName(QStringLiteral("titleStat"));
    QFont bold = m_titleStat->font();
    bold.setBold(true);
    m_titleStat->setFont(bold);
    m_titleStat->setWordWrap(true);
    layout->addWidget(m_titleStat);
    m_messageStat = new QLabel(dialog);
    m_messageStat->setObjectName(QStringLiteral("messageStat"));
    m_messageStat->setWordWrap(true);
    layout->addWidget(m_messageStat);
    auto *row = new QHBoxLayout;
    m_dontAskAgainCheck = new QCheckBox(localizedString(QStringLiteral("Do not ask again")), dialog);
    m_dontAskAgainCheck->setObjectName(QStringLiteral("dontAskAgainCheck"));
    row->addWidget(m_dontAskAgainCheck);
    // Yes and No in the order this desktop puts them.
    auto *buttons = new QDialogButtonBox(dialog);
    m_noButton = new QPushButton(localizedString(QStringLiteral("No")), dialog);
    m_noButton->setObjectName(QStringLiteral("noButton"));
    // Keeps Return on Yes even while No has the focus.
    m_noButton->setAutoDefault(false);
    buttons->addButton(m_noButton, QDialogButtonBox::NoRole);
    m_yesButton = new QPushButton(localizedString(QStringLiteral("Yes")), dialog);
    m_yesButton->setObjectName(QStringLiteral("yesButton"));
    m_yesButton->setDefault(true);
    buttons->addButton(m_yesButton, QDialogButtonBox::YesRole);
    row->addWidget(buttons, 1);
    layout->addLayout(row);
    connect(m_dontAskAgainCheck, &QCheckBox::clicked, this, [this] { dontAskAgainCheckHit(); });
    connect(m_noButton, &QPushButton::clicked, this, [this] { noButtonHit(); });
    connect(m_yesButton, &QPushButton::clicked, this, [this] { yesButtonHit(); });
    setWindow(dialog);
}

void QKConfirmationController::beginSheetForWindow(QWidget *parent, std::function<void(int)> completion)
{
    Sheets::presentSheet(parent, window(), std::move(completion));
}

void QKConfirmationController::dontAskAgainCheckHit()
{
    if (m_askPrefName.isEmpty() || !m_dontAskAgainCheck)
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Unchecking stores 1 instead of removing the key; shouldAskForPreference() answers yes to
    // both.
    defaults.setIntegerForKey(m_dontAskAgainCheck->isChecked() ? 0 : 1, m_askPrefName);
    defaults.synchronize();
}

void QKConfirmationController::end(int code)
{
    QWidget *w = window();
    // Hidden first, so the window is off the screen before the answer is passed on.
    w->hide();
    Sheets::endSheet(w, code);
}

void QKConfirmationController::yesButtonHit()
{
    end(1);
}

void QKConfirmationController::noButtonHit()
{
    end(0);
}

bool QKConfirmationController::windowShouldClose()
{
    noButtonHit();
    // Closing counts as No, and end() has already put the window away.
    return false;
}

/*
 * Offers two buttons that each end the sheet, in place of OK. beginSyncChoiceForWindow resets the
 * controls for each showing; a click goes through localHit or wifiHit into choose, which stores
 * the method on the controller that the caller's callback is then given.
 */
#include "SyncChoiceNewSheetController.h"

#include "Strings.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

void SyncChoiceNewSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Synchronize Datafile")));
    setPrompt(localizedString(QStringLiteral("How do you want to synchronize this datafile?")));
    auto *layout = new QVBoxLayout(contentView);
    auto *choices = new QHBoxLayout;
    m_localButton = new QPushButton(localizedString(QStringLiteral("Local Sync File")), contentView);
    m_localButton->setObjectName(QStringLiteral("localButton"));
    // In a dialog push buttons are auto-default, so Return could press one and end the sheet with
    // a choice not meant.
    m_localButton->setAutoDefault(false);
    m_wifiButton = new QPushButton(localizedString(QStringLiteral("WiFi")), contentView);
    m_wifiButton->setObjectName(QStringLiteral("wifiButton"));
    m_wifiButton->setAutoDefault(false);
    choices->addWidget(m_localButton);
    choices->addWidget(m_wifiButton);
    layout->addLayout(choices);
    m_alwaysUseCheckbox = new QCheckBox(localizedString(QStringLiteral("Always use this method")), contentView);
    m_alwaysUseCheckbox->setObjectName(QStringLiteral("alwaysUseCheckbox"));
    layout->addWidget(m_alwaysUseCheckbox);
    connect(m_localButton, &QPushButton::clicked, this, [this] { localHit(); });
    connect(m_wifiButton, &QPushButton::clicked, this, [this] { wifiHit(); });
}

void SyncChoiceNewSheetController::beginSyncChoiceForWindow(QWidget *window, bool isMobile, QObject *delegate,
                                                           std::function<void(SyncChoiceNewSheetController *)> didEnd)
{
    this->window();
    // The two choices end the sheet; there is nothing for OK to take.
    if (okayButton())
        okayButton()->hide();
    // Set on each showing, as an earlier one may have left it disabled. wifiHit itself makes no
    // such test.
    m_wifiButton->setEnabled(!isMobile);
    // A tick left from an earlier showing would otherwise store the default again unasked.
    m_alwaysUseCheckbox->setChecked(false);
    beginSheetForWindow(
        window,
        [didEnd](QKSheetController *c) {
            if (didEnd)
                didEnd(static_cast<SyncChoiceNewSheetController *>(c));
        },
        delegate);
}

void SyncChoiceNewSheetController::localHit()
{
    choose(3);
}

void SyncChoiceNewSheetController::wifiHit()
{
    choose(2);
}

void SyncChoiceNewSheetController::choose(qint32 method)
{
    // Code and default are both written before okay(), so didEnd can rely on them: a click on WiFi
    // with the box ticked first stores 2 in both places.
    setCreationMethod(method);
    if (m_alwaysUseCheckbox->isChecked())
        UserDefaults::standardUserDefaults().setIntegerForKey(method, QStringLiteral("DefaultSynchMethod"));
    okay();
}

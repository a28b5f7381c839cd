/*
 * Builds a sheet with a single pop-up, refills it with the given names for each showing and, when
 * the sheet ends, hands itself to the caller, who reads the chosen row back as an index into the
 * list passed in.
 */
#include "PortNumberSheetController.h"

#include "Strings.h"

#include <QComboBox>
#include <QVBoxLayout>

void PortNumberSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Norvane Mobile Server")));
    setPrompt(localizedString(QStringLiteral("Choose the Norvane Mobile server to use:")));
    auto *layout = new QVBoxLayout(contentView);
    m_serviceNamesPopup = new QComboBox(contentView);
    m_serviceNamesPopup->setObjectName(QStringLiteral("serviceNamesPopup"));
    layout->addWidget(m_serviceNamesPopup);
}

void PortNumberSheetController::beginPortNumberSheetForWindow(QWidget *window, const QStringList &names,
                                                              QObject *delegate,
                                                              std::function<void(PortNumberSheetController *)> didEnd)
{
    // The pop-up is null until buildContents has run and is used unguarded below, so the window
    // has to be asked for first.
    this->window();
    m_serviceNamesPopup->clear();
    // Names come from the network: plain text in a pop-up.
    m_serviceNamesPopup->addItems(names);
    beginSheetForWindow(
        window,
        [didEnd](QKSheetController *c) {
            if (didEnd)
                didEnd(static_cast<PortNumberSheetController *>(c));
        },
        delegate);
}

int PortNumberSheetController::theServiceIndex() const
{
    // An empty pop-up gives -1 too; otherwise row 0 is current until another is picked.
    return m_serviceNamesPopup ? m_serviceNamesPopup->currentIndex() : -1;
}

// The synchronisation state the window keeps for a running synchronisation.

#include "EditorWindowController.h"

#include <QLineEdit>
#include <QPalette>

void EditorWindowController::setNowSyncing(bool syncing)
{
    m_session->setNowSyncing(syncing);
    if (syncing && m_searchField) {
        // It stays black once the synchronisation is over.
        QPalette palette = m_searchField->palette();
        palette.setColor(QPalette::Base, Qt::black);
        m_searchField->setPalette(palette);
    }
    if (m_searchField)
        m_searchField->setAutoFillBackground(true);
}

namespace {

std::function<void(EditorWindowController *)> &netServicesShutdown()
{
    static std::function<void(EditorWindowController *)> shutdown;
    return shutdown;
}

}  // namespace

void EditorWindowController::setNetServicesShutdown(std::function<void(EditorWindowController *controller)> shutdown)
{
    netServicesShutdown() = std::move(shutdown);
}

void EditorWindowController::shutDownNetServices()
{
    if (const auto &shutdown = netServicesShutdown())
        shutdown(this);
}

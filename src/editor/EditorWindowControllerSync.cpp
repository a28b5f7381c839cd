// The synchronisation state the window keeps for a running synchronisation.

#include "EditorWindowController.h"

#include <QLineEdit>
#include <QPalette>

void EditorWindowController::setNowSyncing(bool syncing)
{
    g_nowSyncing = syncing;
    if (syncing && m_searchField) {
        // It stays black once the synchronisation is over.
        QPalette palette = m_searchField->palette();
        palette.setColor(QPalette::Base, Qt::black);
        m_searchField->setPalette(palette);
    }
    if (m_searchField)
        m_searchField->setAutoFillBackground(true);
}

void EditorWindowController::shutDownNetServices()
{
    // No network discovery runs without a WiFi synchronisation; nothing to stop.
}

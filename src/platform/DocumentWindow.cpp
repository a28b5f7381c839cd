/*
 * Holds a window's document weakly, as a QObject cast back on request.
 */
#include "DocumentWindow.h"

#include "Document.h"

Document *DocumentWindow::document() const
{
    return qobject_cast<Document *>(m_document.data());
}

void DocumentWindow::setDocument(Document *document)
{
    m_document = document;
}

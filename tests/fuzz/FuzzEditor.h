#pragma once

// A datafile opened as the application opens one, its editor window made but
// never shown, and closed again with everything it left behind; the user
// defaults kept in the scratch folder. For the targets whose readers work on
// an open datafile (merges).

#include "FuzzApplication.h"
#include "FuzzFiles.h"
#include "FuzzPresenter.h"

#include "DatafileDocument.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"
#include "WriteQueue.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdlib>

namespace fuzz {

inline void ensureEditor()
{
    static const bool ready = [] {
        ensureApplication();
        presenter();
        UserDefaults::standardUserDefaults().setPersistentDomainPath(scratchFolder() + QStringLiteral("/defaults.plist"));
        DatafileDocument::registerDocumentTypes();
        EditorWindowController::registerWithDocuments();
        return true;
    }();
    Q_UNUSED(ready);
}

class OpenDatafile {
public:
    // The file at path (a copy of it, so that nothing the window does reaches it).
    explicit OpenDatafile(const QString &path)
    {
        ensureEditor();
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            std::abort();
        const QString copy = scratchFile(QStringLiteral("open.nv3"), source.readAll());
        DocumentController &controller = DocumentController::sharedDocumentController();
        QString error;
        m_document = qobject_cast<DatafileDocument *>(
            controller.makeDocumentWithContentsOfURLOfTypeError(copy, DatafileDocument::desktopTypeName, &error));
        if (!m_document)
            std::abort();
        controller.addDocument(m_document);
        m_document->makeWindowControllers();
        m_window = m_document->windowControllers().isEmpty()
                       ? nullptr
                       : qobject_cast<EditorWindowController *>(m_document->windowControllers().first());
        if (!m_window)
            std::abort();
    }
    ~OpenDatafile()
    {
        m_document->close();
        WriteQueue::waitForAll(10000);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    OpenDatafile(const OpenDatafile &) = delete;
    OpenDatafile &operator=(const OpenDatafile &) = delete;

    DatafileDocument *document() const { return m_document; }
    EditorWindowController *window() const { return m_window; }

private:
    DatafileDocument *m_document = nullptr;
    EditorWindowController *m_window = nullptr;
};

// The catalog holds every record once and nothing else: each entry names a
// record of the datafile, no record is named twice, and none is left out.
inline bool catalogMatchesRecords(const DatafileDocument &document)
{
    const std::shared_ptr<SubsetSortedData> catalog = document.datafileCatalog();
    QSet<QString> named;
    for (qint64 i = 0; i < catalog->count(); ++i) {
        const plist::DictionaryPtr entry = catalog->entryAtIndex(i);
        const QString identifier = entry ? entry->value(QStringLiteral("Identifier")).toString() : QString();
        if (!document.datafileRecords()->recordForIdentifier(identifier) || named.contains(identifier))
            return false;
        named.insert(identifier);
    }
    return named.size() == document.datafileRecords()->count();
}

}  // namespace fuzz

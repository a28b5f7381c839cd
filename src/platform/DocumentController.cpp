/*
 * Keeps the list of open documents and turns paths into documents. An open first looks for a
 * document that already has the file, then picks a type from the extension, has the registered
 * factory make a document, reads the file into it and only then lists it. Factories must therefore
 * be registered before a file is opened. Two lists of weak pointers carry the state: the open
 * documents, and removed ones whose writes were still running, which a later read of the same file
 * waits for.
 */
#include "DocumentController.h"

#include "Alert.h"
#include "Document.h"
#include "FilePanel.h"
#include "Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// Gives the form in which paths are compared. An existing file yields its canonical path, with
// symbolic links resolved. For a file that does not exist Qt returns an empty canonical path, so
// the cleaned absolute path is used: "/a/b/../x.nv3" becomes "/a/x.nv3". An empty path gives an
// empty key, which the callers treat as matching nothing.
QString samePathKey(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

DocumentController &DocumentController::sharedDocumentController()
{
    // Made on first use and never deleted, so its destructor does not run while the program's
    // statics are torn down.
    static DocumentController *shared = new DocumentController;
    return *shared;
}

const QList<DocumentController::DocumentType> &DocumentController::documentTypes()
{
    static const QList<DocumentType> types{
        {QStringLiteral("Norvane Pro Datafile"), {QStringLiteral("nv3")}},
        {QStringLiteral("Norvane Mobile Datafile"), {QStringLiteral("nvm")}},
    };
    return types;
}

QString DocumentController::pathExtension(const QString &path)
{
    QString name = path;
    // Trailing slashes go first, so that "/x/Plan.nv3/" still yields "nv3" rather than the empty
    // name after the last slash.
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot is -1 when there is none and 0 for a leading one; both mean no extension. "Plan." has
    // its dot at 4, so mid(5) is empty as well.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QString DocumentController::typeForExtension(const QString &extension)
{
    if (extension.isEmpty())
        return QString();
    for (const DocumentType &t : documentTypes()) {
        if (t.extensions.contains(extension, Qt::CaseInsensitive))
            return t.name;
    }
    return QString();
}

QString DocumentController::typeForContentsOfURL(const QString &path)
{
    return typeForExtension(pathExtension(path));
}

QStringList DocumentController::fileExtensionsFromType(const QString &typeName)
{
    for (const DocumentType &t : documentTypes()) {
        if (t.name == typeName)
            return t.extensions;
    }
    return {};
}

void DocumentController::registerDocumentClass(const QString &typeName, Factory factory)
{
    for (auto &entry : m_factories) {
        // Registering a type again replaces its factory in place, so a type name has one entry.
        if (entry.first == typeName) {
            entry.second = std::move(factory);
            return;
        }
    }
    m_factories.append({typeName, std::move(factory)});
}

// Leaves out deleted documents and those that are closed but still listed. The result is a copy,
// so a walk over it is not disturbed when documents are added or removed.
QList<Document *> DocumentController::documents() const
{
    QList<Document *> r;
    for (const auto &d : m_documents) {
        if (d && !d->isClosed())
            r.append(d);
    }
    return r;
}

bool DocumentController::isSameFile(const QString &a, const QString &b)
{
    const QString key = samePathKey(a);
    return !key.isEmpty() && key == samePathKey(b);
}

Document *DocumentController::documentForURL(const QString &path) const
{
    const QString key = samePathKey(path);
    if (key.isEmpty())
        return nullptr;
    for (Document *d : documents()) {
        if (!d->fileURL().isEmpty() && samePathKey(d->fileURL()) == key)
            return d;
    }
    return nullptr;
}

void DocumentController::addDocument(Document *document)
{
    if (!document || documents().contains(document))
        return;
    m_documents.removeIf([](const QPointer<Document> &p) { return p.isNull(); });
    m_documents.append(document);
    // Ownership is taken only of a document without a parent; removeDocument deletes only
    // documents whose parent is the controller.
    if (!document->parent())
        document->setParent(this);
    Q_EMIT documentAdded(document);
}

// Takes the document off the list and tells listeners before any deletion is arranged. A document
// that is not listed is ignored, so a second call emits nothing.
void DocumentController::removeDocument(Document *document)
{
    const qsizetype i = m_documents.indexOf(document);
    if (!document || i < 0)
        return;
    m_documents.removeAt(i);
    m_documents.removeIf([](const QPointer<Document> &p) { return p.isNull(); });
    Q_EMIT documentRemoved(document);
    // Remembered so that a new read of the same file can wait for these writes, see
    // waitForClosedDocumentWritingTo.
    if (document->hasWritesInProgress())
        m_closing.append(document);
    if (document->parent() == this) {
        // Its writes still need it to take what they write and to tell how they went.
        QPointer<Document> removed = document;
        // The weak pointer covers a document that something else deletes before its writes are
        // over.
        document->whenWritesFinished([removed] {
            if (removed)
                removed->deleteLater();
        });
    }
    // Looked at after documentRemoved, so a listener that adds a document there keeps this signal
    // from going out.
    if (m_documents.isEmpty())
        Q_EMIT lastDocumentClosed();
}

// Sets the type name itself, so a factory need not. A type without a factory, an empty factory and
// a factory that returns null all end in the same error text.
Document *DocumentController::makeUntitledDocumentOfTypeError(const QString &typeName, QString *error)
{
    for (const auto &entry : std::as_const(m_factories)) {
        if (entry.first != typeName || !entry.second)
            continue;
        Document *d = entry.second();
        if (!d)
            break;
        d->setFileType(typeName);
        return d;
    }
    if (error)
        *error = Strings::stringWithFormat(localizedString(QStringLiteral("No document can be made of the type “%@”.")), typeName);
    return nullptr;
}

Document *DocumentController::makeDocumentWithContentsOfURLOfTypeError(const QString &path, const QString &typeName,
                                                                       QString *error)
{
    Document *d = makeUntitledDocumentOfTypeError(typeName, error);
    if (!d)
        return nullptr;
    // Must come before the read, which could otherwise meet a file that a just closed document is
    // still writing.
    waitForClosedDocumentWritingTo(path);
    QString reason;
    if (!d->readFromURLOfTypeError(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), typeName, &reason)) {
        // The document was not added to the list yet, so it is deleted directly and no removal is
        // signalled.
        delete d;
        if (error)
            *error = reason;
        return nullptr;
    }
    d->setFileURL(path);
    return d;
}

void DocumentController::waitForClosedDocumentWritingTo(const QString &path)
{
    // Entries that are deleted or done writing are dropped here; nothing else shortens this list.
    m_closing.removeIf([](const QPointer<Document> &d) { return !d || !d->hasWritesInProgress(); });
    const QString key = samePathKey(path);
    for (const QPointer<Document> &closed : std::as_const(m_closing)) {
        if (!closed || key.isEmpty() || samePathKey(closed->fileURL()) != key)
            continue;
        // A window closed a moment ago may still be writing its settings into the file.
        while (closed && closed->hasWritesInProgress()) {
            // The empty timer brings an event after about 10 ms, so WaitForMoreEvents cannot block
            // for good and the loop looks at the writes again. User input is held back, but other
            // events run and may delete the document, hence the test of closed on each turn.
            QTimer::singleShot(10, this, [] {});
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        }
    }
}

// Does the work of both ways to open a file. On null, reason says why and errorText holds the
// headline, except after a stopped read, which clears it. The search for an open document comes
// before the checks of type and existence, so those cannot refuse a file that is already open.
Document *DocumentController::openInternal(const QString &path, bool display, bool *alreadyOpen, QString *errorText,
                                           QString *reason)
{
    *alreadyOpen = false;
    const QString name = QFileInfo(path).fileName();
    if (Document *open = documentForURL(path)) {
        *alreadyOpen = true;
        if (display)
            open->showWindows();
        return open;
    }
    *errorText = Document::couldNotOpenMessage(name);
    const QString type = typeForContentsOfURL(path);
    const QFileInfo info(path);
    if (type.isEmpty()) {
        *reason = localizedString(QStringLiteral("Norvane Pro cannot open files of this kind."));
        return nullptr;
    }
    if (!info.exists()) {
        *reason = localizedString(QStringLiteral("The file does not exist."));
        return nullptr;
    }
    if (!info.isFile() || !info.isReadable()) {
        *reason = localizedString(QStringLiteral("The file cannot be read."));
        return nullptr;
    }
    QString error;
    Document *d = makeDocumentWithContentsOfURLOfTypeError(path, type, &error);
    // A failed read that gave no text gets a general reason.
    if (!d) {
        *reason = error.isEmpty() ? localizedString(QStringLiteral("The file is damaged or is not a datafile.")) : error;
        if (Document::isReadStopped(error))
            errorText->clear();
        return nullptr;
    }
    errorText->clear();
    // A long read turns the event loop: an open of the same file that came meanwhile has it open.
    if (Document *open = documentForURL(path)) {
        delete d;
        *alreadyOpen = true;
        if (display)
            open->showWindows();
        return open;
    }
    // Listed before its windows are made, so documentForURL already finds it while they are set
    // up.
    addDocument(d);
    if (display) {
        d->makeWindowControllers();
        d->showWindows();
    }
    return d;
}

void DocumentController::openDocumentWithContentsOfURLDisplay(const QString &path, bool display, OpenCompletion completion)
{
    bool alreadyOpen = false;
    QString errorText, reason;
    Document *d = openInternal(path, display, &alreadyOpen, &errorText, &reason);
    if (completion)
        completion(d, alreadyOpen, d ? QString() : errorText + QLatin1Char(' ') + reason);
}

void DocumentController::presentOpenFailure(const QString &path, const QString &reason)
{
    // A stopped read is recognised by its text, so callers must pass the reason on unchanged for
    // the alert to be left out.
    if (Document::isReadStopped(reason))
        return;
    Alert alert;
    alert.setMessageText(Document::couldNotOpenMessage(QFileInfo(path).fileName()));
    alert.setInformativeText(reason);
    alert.runModal();
}

void DocumentController::openDocument(QObject *)
{
    OpenPanel panel;
    QStringList extensions;
    for (const DocumentType &t : documentTypes())
        extensions += t.extensions;
    panel.setAllowedFileTypes(extensions);
    panel.setAllowsMultipleSelection(true);
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    if (m_openPanelDirectory) {
        const QString folder = m_openPanelDirectory();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            panel.setDirectory(folder);
    }
    if (panel.runModal() != SavePanel::OK)
        return;
    // Each file is opened on its own: a failure shows its alert and the loop goes on with the next
    // path.
    for (const QString &path : panel.paths()) {
        bool alreadyOpen = false;
        QString errorText, reason;
        if (!openInternal(path, true, &alreadyOpen, &errorText, &reason))
            presentOpenFailure(path, reason);
    }
}

void DocumentController::closeAllDocuments(std::function<void(bool)> completion)
{
    // A snapshot of weak pointers: documents added from here on are not asked, and closeNext skips
    // those deleted or closed meanwhile.
    QList<QPointer<Document>> remaining;
    for (Document *d : documents())
        remaining.append(d);
    closeNext(remaining, std::move(completion));
}

// Handles one document per call and calls itself from the answer, so the questions come one after
// the other even if an answer comes late. With A, B and C, a refusal by B leaves A closed, B and C
// open and C unasked, and completion gets false. An empty list reports true at once.
void DocumentController::closeNext(QList<QPointer<Document>> remaining, std::function<void(bool)> completion)
{
    while (!remaining.isEmpty() && (!remaining.first() || remaining.first()->isClosed()))
        remaining.removeFirst();
    if (remaining.isEmpty()) {
        if (completion)
            completion(true);
        return;
    }
    QPointer<Document> d = remaining.takeFirst();
    d->canCloseWhenWritesFinish([this, d, remaining, completion](bool ok) {
        if (!ok) {
            if (completion)
                completion(false);
            return;
        }
        // The document may be gone when the answer comes; there is then nothing to close and the
        // next one is asked.
        if (d)
            d->close();
        closeNext(remaining, completion);
    });
}

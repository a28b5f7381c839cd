#pragma once

// The application's open documents, the document types and how a file becomes
// a document.
//
// Types: "Norvane Pro Datafile" (extension nv3) and "Norvane Mobile Datafile"
// (nvm), extensions matched case-insensitively; a file of any other extension
// is refused. Each type is made by a factory that the model registers.
//
// Documents added to the controller belong to it and are deleted (deleteLater)
// once they are removed and their writes are over.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Document;

class DocumentController : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<Document *()>;
    using OpenCompletion = std::function<void(Document *document, bool alreadyOpen, const QString &errorText)>;

    static DocumentController &sharedDocumentController();

    struct DocumentType {
        QString name;
        QStringList extensions;
    };
    static const QList<DocumentType> &documentTypes();
    static QString typeForExtension(const QString &extension);
    // The type of a file by its extension, or empty when it is none of ours.
    static QString typeForContentsOfURL(const QString &path);
    static QStringList fileExtensionsFromType(const QString &typeName);
    // The extension of a path: after the last dot of its last component ("a.b.nv3" ->
    // "nv3"); a name that only starts with a dot (".nv3") has none.
    static QString pathExtension(const QString &path);
    // Whether two paths name the same file, whatever their spelling (false when either is empty).
    static bool isSameFile(const QString &a, const QString &b);

    // The factory that makes documents of a type.
    void registerDocumentClass(const QString &typeName, Factory factory);

    QList<Document *> documents() const;
    // The open document whose file is path (the same file, whatever the spelling), or null.
    Document *documentForURL(const QString &path) const;
    void addDocument(Document *document);
    void removeDocument(Document *document);

    // A new document without a file; not yet added. Null (and *error) for an unknown type.
    Document *makeUntitledDocumentOfTypeError(const QString &typeName, QString *error = nullptr);
    // A document read from path; not yet added. Null (and *error) when it cannot be read.
    Document *makeDocumentWithContentsOfURLOfTypeError(const QString &path, const QString &typeName,
                                                       QString *error = nullptr);
    // Opens path: an open document is brought forward (alreadyOpen), otherwise it
    // is read, added and (display) given its windows. completion runs before this
    // returns, with the document or with the error text (nothing is shown).
    void openDocumentWithContentsOfURLDisplay(const QString &path, bool display, OpenCompletion completion = {});
    // File > Open ("openDocument:"): the open panel, then each chosen file; failures are shown.
    void openDocument(QObject *sender);
    // The folder File > Open's panel starts in, asked each time it opens; when
    // none is given or the folder is gone, the panel picks its own.
    void setOpenPanelDirectory(std::function<QString()> folder) { m_openPanelDirectory = std::move(folder); }
    // Shows "The document “name” could not be opened." with the reason.
    static void presentOpenFailure(const QString &path, const QString &reason);

    // Asks each document in turn (the close question for the edited ones) and
    // closes it; stops at the first that stays open. completion(all closed).
    void closeAllDocuments(std::function<void(bool)> completion = {});

Q_SIGNALS:
    void documentAdded(Document *document);
    void documentRemoved(Document *document);
    // The list became empty by a removal.
    void lastDocumentClosed();

private:
    Document *openInternal(const QString &path, bool display, bool *alreadyOpen, QString *errorText, QString *reason);
    void closeNext(QList<QPointer<Document>> remaining, std::function<void(bool)> completion);
    // Reading a file waits for the writes that a closed document of it left.
    void waitForClosedDocumentWritingTo(const QString &path);

    QList<QPointer<Document>> m_documents;
    QList<QPointer<Document>> m_closing;
    QList<QPair<QString, Factory>> m_factories;
    std::function<QString()> m_openPanelDirectory;
};

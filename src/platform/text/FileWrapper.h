#pragma once

// A file, folder or symbolic link held in memory, as an RTFD document is: the
// folder of TXT.rtf and its attachment files. It reads and writes real folders
// and the flattened form ("serialized representation") that datafiles store
// under "TextRTFD" and that the pasteboard carries.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace text {

class FileWrapper {
public:
    enum class Kind { RegularFile, Directory, SymbolicLink };

    FileWrapper();  // an empty folder
    static FileWrapper regularFile(const QByteArray &contents);
    static FileWrapper directory();
    static FileWrapper symbolicLink(const QString &destination);

    Kind kind() const { return m_kind; }
    bool isRegularFile() const { return m_kind == Kind::RegularFile; }
    bool isDirectory() const { return m_kind == Kind::Directory; }
    bool isSymbolicLink() const { return m_kind == Kind::SymbolicLink; }

    // A file's bytes; a link's destination as UTF-8; empty for a folder.
    const QByteArray &regularFileContents() const { return m_contents; }
    QString symbolicLinkDestination() const;

    // The name a folder was given, kept only for the outermost folder.
    QString preferredFilename() const { return m_preferredName; }
    void setPreferredFilename(const QString &name) { m_preferredName = name; }

    // What the flattened form records of each entry, kept for round trips.
    quint32 modificationTime() const { return m_modificationTime; }  // Unix seconds, 0: none
    void setModificationTime(quint32 seconds) { m_modificationTime = seconds; }
    quint32 permissions() const { return m_permissions; }
    void setPermissions(quint32 mode) { m_permissions = mode & 07777; }

    // A folder's entries, in name order.
    QStringList childNames() const;
    qsizetype childCount() const;
    const FileWrapper *child(const QString &name) const;
    void setChild(const QString &name, const FileWrapper &wrapper);
    bool removeChild(const QString &name);

    // The bytes of every file below, recursively.
    qint64 totalSize() const;

    // A name that can be an entry of a folder: not empty, not "." or "..", no "/" and no NUL.
    static bool isValidName(const QString &name);

    // The flattened form of a folder. Nothing for a file or a link.
    QByteArray serializedRepresentation() const;
    // A folder read from its flattened form; nothing when the data is not one
    // this reader fully understands (so that the caller keeps the bytes).
    static std::optional<FileWrapper> fromSerializedRepresentation(const QByteArray &data);
    // The same, the outermost folder's file of that name left where it is in data
    // rather than copied: good only while data lives and only to be read at once.
    static std::optional<FileWrapper> fromSerializedRepresentation(const QByteArray &data, const QString &borrowed);

    // A folder on disk. Nothing when it cannot be read or exceeds the limits.
    static std::optional<FileWrapper> readFromFolder(const QString &path);
    // Writes a folder so that the target is either the old folder or the new one,
    // never a half-written mix. False, with a text in *error, on failure.
    bool writeToFolder(const QString &path, QString *error = nullptr) const;

    friend bool operator==(const FileWrapper &a, const FileWrapper &b);

    // Limits on what is read from outside.
    static constexpr int kMaximumDepth = 16;
    static constexpr qsizetype kMaximumEntries = 100000;
    static constexpr qint64 kMaximumFolderBytes = qint64(1) << 30;

private:
    struct Child;

    Kind m_kind = Kind::Directory;
    QByteArray m_contents;
    QString m_preferredName;
    quint32 m_modificationTime = 0;
    quint32 m_permissions = 0;
    std::vector<Child> m_children;  // sorted by name
};

struct FileWrapper::Child {
    QString name;
    FileWrapper wrapper;
};

}  // namespace text

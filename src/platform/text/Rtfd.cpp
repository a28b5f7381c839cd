/*
 * Turns styled text into a folder wrapper, with the RTF under one fixed name beside its
 * attachments, and back. All writers go through rtfdFileWrapper and then either flatten the folder
 * to bytes or write it to disk. Readers find the RTF entry first and hand it to readRtf together
 * with the folder, which supplies the attachments. StoredRtfd builds on this: it keeps the loaded
 * bytes and how reading them went, so that dataToStore can give the same bytes back.
 */
#include "Rtfd.h"

#include "Rtf.h"

#include <QTextDocument>

namespace text {

FileWrapper rtfdFileWrapper(const TextStorage &text, const DocumentAttributes &attributes)
{
    return rtfdFileWrapper(text, {0, text.length()}, attributes);
}

FileWrapper rtfdFileWrapper(const TextStorage &text, TextRange range, const DocumentAttributes &attributes)
{
    FileWrapper folder = FileWrapper::directory();
    // writeRtf is given the folder for the attachments; the text's own entry follows, since its
    // bytes exist only once writeRtf returns.
    const QByteArray rtf = writeRtf(text, range, attributes, &folder);
    folder.setChild(rtfdTextFileName(), FileWrapper::regularFile(rtf));
    return folder;
}

bool readRtfdFileWrapper(const FileWrapper &folder, QTextDocument *document, DocumentAttributes *attributes,
                         ReadLimit *limit)
{
    // A plain file, a folder without the text entry and one whose text entry is not a regular file
    // all give false before the document is touched.
    const FileWrapper *rtf = folder.isDirectory() ? folder.child(rtfdTextFileName()) : nullptr;
    if (!rtf || !rtf->isRegularFile())
        return false;
    return readRtf(rtf->regularFileContents(), document, attributes, &folder, limit);
}

QByteArray writeRtfd(const TextStorage &text, const DocumentAttributes &attributes)
{
    return rtfdFileWrapper(text, attributes).serializedRepresentation();
}

QByteArray writeRtfd(const TextStorage &text, TextRange range, const DocumentAttributes &attributes)
{
    return rtfdFileWrapper(text, range, attributes).serializedRepresentation();
}

// The text is read where it lies in data: it may be most of it, and large. It is
// taken out of the folder first, so that no attachment can name and keep it.
bool readRtfd(const QByteArray &data, QTextDocument *document, DocumentAttributes *attributes, ReadLimit *limit)
{
    auto folder = FileWrapper::fromSerializedRepresentation(data, rtfdTextFileName());
    const FileWrapper *rtf = folder ? folder->child(rtfdTextFileName()) : nullptr;
    if (!rtf || !rtf->isRegularFile())
        return false;
    // Take the contents before removeChild: rtf points at the folder's entry and must not be used
    // once that is removed.
    const QByteArray text = rtf->regularFileContents();
    folder->removeChild(rtfdTextFileName());
    return readRtf(text, document, attributes, &*folder, limit);
}

std::optional<AttributedString> attributedStringFromRtfd(const QByteArray &data, DocumentAttributes *attributes)
{
    // Read into the optional returned, not moved into it: a move costs a document.
    std::optional<AttributedString> s(std::in_place);
    // A failed read gives nullopt, which keeps it distinct from a text that was read and is empty.
    if (!readRtfd(data, s->document(), attributes))
        s.reset();
    return s;
}

std::optional<AttributedString> readRtfdFolder(const QString &path, DocumentAttributes *attributes)
{
    const auto folder = FileWrapper::readFromFolder(path);
    if (!folder)
        return std::nullopt;
    AttributedString s;
    if (!readRtfdFileWrapper(*folder, s.document(), attributes))
        return std::nullopt;
    return s;
}

bool writeRtfdFolder(const TextStorage &text, const QString &path, const DocumentAttributes &attributes, QString *error)
{
    return rtfdFileWrapper(text, attributes).writeToFolder(path, error);
}

StoredRtfd StoredRtfd::load(const QByteArray &data)
{
    StoredRtfd s;
    s.m_data = data;
    // No bytes leaves the state at Empty, not Unreadable.
    if (data.isEmpty())
        return s;
    s.m_state = readRtfd(data, s.m_text.document(), &s.m_attributes) ? State::Readable : State::Unreadable;
    return s;
}

StoredRtfd StoredRtfd::loadInto(const QByteArray &data, QTextDocument *document, ReadLimit *limit)
{
    StoredRtfd s;
    s.m_data = data;
    if (data.isEmpty())
        return s;
    // The characters go to the caller's document but the attributes stay in s, where dataToStore
    // needs them after an edit.
    s.m_state = readRtfd(data, document, &s.m_attributes, limit) ? State::Readable : State::Unreadable;
    return s;
}

QByteArray StoredRtfd::dataToStore(const TextStorage &shown, bool textChanged) const
{
    // An Empty record has no bytes to return, so even unchanged text is written as RTFD.
    // Unreadable bytes are given up as soon as textChanged is true, so pass true only for a real
    // edit.
    if (m_state != State::Empty && !textChanged)
        return m_data;
    return writeRtfd(shown, m_attributes);
}

}  // namespace text

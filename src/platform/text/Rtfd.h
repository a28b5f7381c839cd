#pragma once

// RTFD: styled text with its attachments, as a folder holding TXT.rtf and one
// file per attachment. Datafiles store it flattened under "TextRTFD" (see
// FileWrapper for that form); exports write it as a ".rtfd" folder.

#include "AttributedString.h"
#include "DocumentAttributes.h"
#include "FileWrapper.h"
#include "Rtf.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QTextDocument;

namespace text {

// The name of the text inside an RTFD folder.
inline QString rtfdTextFileName() { return QStringLiteral("TXT.rtf"); }

// The folder form of a range of the text (the whole text by default).
FileWrapper rtfdFileWrapper(const TextStorage &text, const DocumentAttributes &attributes = {});
FileWrapper rtfdFileWrapper(const TextStorage &text, TextRange range, const DocumentAttributes &attributes = {});
// Replaces the document's text with the RTFD folder's; false (document untouched) when it is no RTFD.
bool readRtfdFileWrapper(const FileWrapper &folder, QTextDocument *document, DocumentAttributes *attributes = nullptr,
                         ReadLimit *limit = nullptr);

// Flattened RTFD data.
QByteArray writeRtfd(const TextStorage &text, const DocumentAttributes &attributes = {});
QByteArray writeRtfd(const TextStorage &text, TextRange range, const DocumentAttributes &attributes = {});
bool readRtfd(const QByteArray &data, QTextDocument *document, DocumentAttributes *attributes = nullptr,
              ReadLimit *limit = nullptr);
std::optional<AttributedString> attributedStringFromRtfd(const QByteArray &data, DocumentAttributes *attributes = nullptr);

// RTFD folders on disk (written so that the target is the old folder or the new one, never a mix).
std::optional<AttributedString> readRtfdFolder(const QString &path, DocumentAttributes *attributes = nullptr);
bool writeRtfdFolder(const TextStorage &text, const QString &path, const DocumentAttributes &attributes = {},
                     QString *error = nullptr);

// The rich text of a record as loaded. Data this reader cannot read is kept as
// it came: the caller shows the record's plain text instead and stores the same
// bytes back until the user edits the text.
class StoredRtfd {
public:
    enum class State { Empty, Readable, Unreadable };

    static StoredRtfd load(const QByteArray &data);
    // The same, reading readable data straight into a view's document (left as it is
    // otherwise), which spares a copy; text() then stays empty. With a limit, no more
    // than that many characters are read.
    static StoredRtfd loadInto(const QByteArray &data, QTextDocument *document, ReadLimit *limit = nullptr);

    State state() const { return m_state; }
    bool isReadable() const { return m_state == State::Readable; }
    bool isUnreadable() const { return m_state == State::Unreadable; }
    // The text read (empty unless readable) and the document attributes it came with.
    const AttributedString &text() const { return m_text; }
    const DocumentAttributes &documentAttributes() const { return m_attributes; }
    // The bytes as they came.
    const QByteArray &data() const { return m_data; }

    // What to store for the record: the loaded bytes as they came while the text
    // shown has not changed since it was loaded (unreadable bytes too, the text then
    // being the record's plain text); otherwise the RTFD of the text shown, with the
    // document attributes it was loaded with.
    QByteArray dataToStore(const TextStorage &shown, bool textChanged) const;

private:
    State m_state = State::Empty;
    AttributedString m_text;
    DocumentAttributes m_attributes;
    QByteArray m_data;
};

}  // namespace text

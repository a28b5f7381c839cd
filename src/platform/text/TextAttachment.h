#pragma once

// A file embedded in styled text at one attachment character (U+FFFC): an
// image or any other file (or folder), stored in RTFD beside TXT.rtf under its
// file name.

#include "FileWrapper.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTextCharFormat>

#include <memory>
#include <mutex>

class QTextDocument;
class QTextImageFormat;

namespace text {

class TextAttachment {
public:
    // A file; its name is the wrapper's preferred file name.
    TextAttachment(const FileWrapper &wrapper, const QString &fileName);
    // An image stored as PNG under the given name.
    static std::shared_ptr<const TextAttachment> fromImage(const QImage &image, const QString &fileName);
    // A file or folder from disk; nothing when it cannot be read.
    static std::shared_ptr<const TextAttachment> fromFile(const QString &path);

    QString fileName() const { return m_fileName; }
    const FileWrapper &fileWrapper() const { return m_wrapper; }
    // True when the text named a file that the document does not hold.
    bool isMissing() const { return m_missing; }
    void setMissing(bool missing) { m_missing = missing; }

    // The size the text shows it at, in points; empty: the image's own size.
    QSizeF displaySize() const { return m_displaySize; }
    void setDisplaySize(const QSizeF &size) { m_displaySize = size; }

    // The picture, when the file is an image Qt can read (decoded once, on first use).
    QImage image() const;
    bool isImage() const { return !image().isNull(); }

private:
    FileWrapper m_wrapper;
    QString m_fileName;
    QSizeF m_displaySize;
    bool m_missing = false;
    mutable std::once_flag m_decoded;
    mutable QImage m_image;
};

using AttachmentPtr = std::shared_ptr<const TextAttachment>;

// The attachment a character format carries, or nothing.
AttachmentPtr attachmentOf(const QTextCharFormat &format);
// An image that a document holds as a resource (HTML a view took in) as an attachment we can store.
AttachmentPtr attachmentFromImageFormat(const QTextDocument *document, const QTextImageFormat &format);
// The format of an attachment character: the base's attributes without a link, and the attachment.
QTextCharFormat attachmentFormat(const AttachmentPtr &attachment, const QTextCharFormat &base = {});

}  // namespace text

Q_DECLARE_METATYPE(text::AttachmentPtr)

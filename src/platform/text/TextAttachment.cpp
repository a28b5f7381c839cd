/*
 * Makes attachments from images, from files or folders on disk and from a document's image
 * resources, and ties them to text through character formats. attachmentFormat stores the shared
 * pointer as a property and sets the object type; attachmentOf returns it only when both fit. The
 * file's bytes are what an attachment holds, and image() decodes them when first asked.
 */
#include "TextAttachment.h"

#include "TextAttributes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QPixmap>
#include <QUrl>

namespace text {

namespace {

// Images Qt would decode beyond this many pixels are shown as files instead.
constexpr qint64 kMaximumImagePixels = qint64(1) << 28;

}  // namespace

TextAttachment::TextAttachment(const FileWrapper &wrapper, const QString &fileName)
    : m_wrapper(wrapper), m_fileName(fileName)
{
}

AttachmentPtr TextAttachment::fromImage(const QImage &image, const QString &fileName)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The buffer writes straight into png, so the bytes are complete once this succeeds. A null
    // image fails here and gives no attachment.
    if (!writer.write(image))
        return nullptr;
    auto a = std::make_shared<TextAttachment>(FileWrapper::regularFile(png), fileName);
    return a;
}

AttachmentPtr TextAttachment::fromFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        auto folder = FileWrapper::readFromFolder(path);
        if (!folder)
            return nullptr;
        // The name is kept in the attachment alone, as for the plain file below, whose wrapper is
        // given none.
        folder->setPreferredFilename(QString());
        return std::make_shared<TextAttachment>(*folder, info.fileName());
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    return std::make_shared<TextAttachment>(FileWrapper::regularFile(f.readAll()), info.fileName());
}

QImage TextAttachment::image() const
{
    // The first call decodes and concurrent ones wait for it. An early return counts as done too,
    // so a file that is no image stays a null image and is not tried again.
    std::call_once(m_decoded, [this] {
        if (!m_wrapper.isRegularFile() || m_wrapper.regularFileContents().isEmpty())
            return;
        QByteArray bytes = m_wrapper.regularFileContents();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The size is asked for before the pixels are decoded, so an oversized image costs no
        // memory. 16384 x 16384 is exactly the limit and passes; one more column is refused. The
        // product is taken in 64 bits because two ints could overflow. A format that cannot tell
        // its size is decoded anyway.
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > kMaximumImagePixels)
            return;
        m_image = reader.read();
    });
    return m_image;
}

QTextCharFormat attachmentFormat(const AttachmentPtr &attachment, const QTextCharFormat &base)
{
    QTextCharFormat f = base;
    for (int p : propertiesOf(Attribute::Link))
        f.clearProperty(p);
    f.setObjectType(AttachmentObjectType);
    f.setProperty(AttachmentProperty, QVariant::fromValue(attachment));
    return f;
}

AttachmentPtr attachmentOf(const QTextCharFormat &format)
{
    if (format.objectType() != AttachmentObjectType)
        return nullptr;
    const QVariant v = format.property(AttachmentProperty);
    // A missing property yields an invalid variant, whose type differs, so it ends here as well.
    if (v.metaType() != QMetaType::fromType<AttachmentPtr>())
        return nullptr;
    return v.value<AttachmentPtr>();
}

AttachmentPtr attachmentFromImageFormat(const QTextDocument *doc, const QTextImageFormat &f)
{
    const QVariant res = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
    QImage image;
    // The resource may be held decoded or as encoded bytes; a value of another type leaves the
    // image null and gives no attachment.
    if (res.metaType() == QMetaType::fromType<QImage>())
        image = res.value<QImage>();
    else if (res.metaType() == QMetaType::fromType<QPixmap>())
        image = res.value<QPixmap>().toImage();
    else if (res.metaType() == QMetaType::fromType<QByteArray>())
        image.loadFromData(res.toByteArray());
    if (image.isNull())
        return nullptr;
    auto a = TextAttachment::fromImage(image, QStringLiteral("image.png"));
    if (a && (f.width() > 0 || f.height() > 0)) {
        // Casting const away is allowed here: fromImage has just created the object as non-const,
        // and nothing else shares it yet.
        auto m = std::const_pointer_cast<TextAttachment>(a);
        // A missing side follows from the given one by the image's proportions: a 400 x 200 image
        // with width 100 and no height gets 200 * (100 / 400) = 50. With neither side given, the
        // display size stays empty.
        const qreal w = f.width() > 0 ? f.width() : image.width() * (f.height() / std::max(1, image.height()));
        const qreal h = f.height() > 0 ? f.height() : image.height() * (f.width() / std::max(1, image.width()));
        m->setDisplaySize(QSizeF(w, h) / kUnitsPerPoint);
    }
    return a;
}

}  // namespace text

/*
 * Puts one styled text under several clipboard formats and picks the best of them when reading
 * back. Reading hands the data to one small reader per format, richest first; a reader that cannot
 * use its format returns nothing, so the next gets its turn. The winning text passes through
 * makeStorable before it leaves. Writing renders the text once per form, and its HTML is built on
 * a copy, so the source text stays as it was.
 */
#include "PasteboardText.h"

#include "ControlCharacters.h"
#include "Rtf.h"
#include "Rtfd.h"
#include "TextAttachment.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace text {

namespace {

const QString kHtmlType = QStringLiteral("text/html");

// An attachment's image as a "data:" address, or nothing for a file that is no image.
QString dataAddressOf(const TextAttachment &attachment)
{
    // An empty address tells htmlOfText to drop the attachment character instead of putting an
    // image there.
    if (!attachment.isImage())
        return QString();
    // The image is encoded as PNG again whatever it was before, so that the bytes agree with the
    // type named in the address.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!attachment.image().save(&buffer, "PNG"))
        return QString();
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Takes the text over by move. Forms that carry no document attributes (HTML, image, plain text)
// leave the default ones in the reading.
PasteboardReading styled(PasteboardForm form, AttributedString &&text, const DocumentAttributes &attributes = {})
{
    PasteboardReading reading;
    reading.form = form;
    reading.text = std::move(text);
    reading.attributes = attributes;
    return reading;
}

std::optional<PasteboardReading> readRtfd(const QMimeData *data)
{
    if (!data->hasFormat(rtfdPasteboardType()))
        return std::nullopt;
    DocumentAttributes attributes;
    // Bytes that do not read give nullopt here, which lets readTextFromMimeData go on to RTF.
    auto text = attributedStringFromRtfd(data->data(rtfdPasteboardType()), &attributes);
    if (!text)
        return std::nullopt;
    return styled(PasteboardForm::Rtfd, std::move(*text), attributes);
}

std::optional<PasteboardReading> readRtf(const QMimeData *data)
{
    // A type whose bytes are not RTF, or do not parse, does not end the search: the same data may
    // hold good RTF under the next type.
    for (const QString &type : rtfPasteboardTypes()) {
        if (!data->hasFormat(type))
            continue;
        const QByteArray bytes = data->data(type);
        if (!looksLikeRtf(bytes))
            continue;
        // Declared inside the loop, so that an attempt that failed leaves no attributes behind for
        // the next type.
        DocumentAttributes attributes;
        if (auto text = attributedStringFromRtf(bytes, &attributes))
            return styled(PasteboardForm::Rtf, std::move(*text), attributes);
    }
    return std::nullopt;
}

std::optional<PasteboardReading> readHtml(const QMimeData *data)
{
    if (!data->hasFormat(kHtmlType))
        return std::nullopt;
    AttributedString text = AttributedString::fromHtml(data->html());
    // A page that holds nothing we keep (a lone style sheet, say) gives way to the plain text.
    if (text.isEmpty())
        return std::nullopt;
    return styled(PasteboardForm::Html, std::move(text));
}

std::optional<PasteboardReading> readImage(const QMimeData *data)
{
    if (!data->hasImage())
        return std::nullopt;
    // The cast gives a null image when the data holds something that is no QImage; the check below
    // then covers both that and an attachment that could not be made.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    const AttachmentPtr attachment = image.isNull() ? nullptr : TextAttachment::fromImage(image, QStringLiteral("image.png"));
    if (!attachment)
        return std::nullopt;
    AttributedString text;
    // The reading is a text of one attachment and nothing else.
    text.insertAttachment(attachment, 0);
    return styled(PasteboardForm::Image, std::move(text));
}

std::optional<PasteboardReading> readPlainText(const QMimeData *data)
{
    if (!data->hasText())
        return std::nullopt;
    const QString characters = data->text();
    // Empty text counts as no text, so the caller gets a reading with form None rather than an
    // empty PlainText one.
    if (characters.isEmpty())
        return std::nullopt;
    return styled(PasteboardForm::PlainText, AttributedString(characters));
}

}  // namespace

QString rtfdPasteboardType()
{
    return QStringLiteral("application/x-norvane-rtfd");
}

QStringList rtfPasteboardTypes()
{
    return {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext")};
}

QString plainTextOf(const TextStorage &text)
{
    // Each attachment stands in the string as one object replacement character (U+FFFC). Removing
    // them makes the result shorter, so its positions do not match those of the text.
    QString characters = text.string();
    characters.remove(QChar::ObjectReplacementCharacter);
    return characters;
}

QString htmlOfText(const TextStorage &text)
{
    // The edits below go into this copy. It must outlive doc, which points into it.
    AttributedString copy = AttributedString::fromDocument(text.document());
    QTextDocument *doc = copy.document();
    // From the end, so that removing a character leaves the positions before it alone.
    const std::vector<AttributeRun> runs = copy.attributeRuns();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const AttachmentPtr attachment = attachmentOf(run->format);
        if (!attachment)
            continue;
        const QString address = dataAddressOf(*attachment);
        QTextImageFormat image;
        image.setName(address);
        // An attachment without a display size takes its image's own pixel size; otherwise its
        // size in points is scaled to layout units.
        const QSizeF size = attachment->displaySize().isEmpty() ? QSizeF(attachment->image().size())
                                                                : attachment->displaySize() * kUnitsPerPoint;
        image.setWidth(size.width());
        image.setHeight(size.height());
        QTextCursor cursor(doc);
        // One run can cover several neighbouring attachments of equal format, so its characters
        // are replaced one by one, the last first: a run at 4 of length 2 handles position 5, then
        // 4. Inserting an image over the selected character keeps the length, while removing it
        // shifts only what lies behind.
        for (qsizetype i = run->range.end() - 1; i >= run->range.location; --i) {
            cursor.setPosition(int(i));
            cursor.setPosition(int(i + 1), QTextCursor::KeepAnchor);
            if (address.isEmpty())
                cursor.removeSelectedText();
            else
                cursor.insertImage(image);
        }
    }
    return doc->toHtml();
}

QMimeData *writeStyledTextToMimeData(const TextStorage &text, const DocumentAttributes &attributes, QMimeData *data)
{
    if (!data)
        data = new QMimeData;
    data->setData(rtfdPasteboardType(), writeRtfd(text, attributes));
    // Written once and stored under each RTF type, since readers differ in the name they look for.
    // No folder is passed, so attachments are left out.
    const QByteArray rtf = writeRtf(text, attributes);
    for (const QString &type : rtfPasteboardTypes())
        data->setData(type, rtf);
    data->setHtml(htmlOfText(text));
    data->setText(plainTextOf(text));
    return data;
}

PasteboardReading readTextFromMimeData(const QMimeData *data, bool plainTextOnly)
{
    if (!data)
        return {};
    std::optional<PasteboardReading> reading;
    if (!plainTextOnly) {
        // The order of this list is the order of preference; the first reader that returns a value
        // ends the loop.
        for (auto read : {&readRtfd, &readRtf, &readHtml, &readImage}) {
            if ((reading = read(data)))
                break;
        }
    }
    // Reached with nothing read both when only plain text is wanted and when no styled form could
    // be read.
    if (!reading)
        reading = readPlainText(data);
    if (!reading)
        return {};
    // What another application put there goes into records: only what a datafile can keep.
    makeStorable(reading->text);
    // The move is needed: the returned expression is no plain local name, so without it the text
    // would be copied.
    return std::move(*reading);
}

// Asks only which formats are offered and decodes none, which keeps it cheap enough to call often.
bool mimeDataHoldsText(const QMimeData *data, bool plainTextOnly)
{
    if (!data)
        return false;
    // Plain text serves both modes, so it is tested before the styled formats are ruled out.
    if (data->hasText())
        return true;
    if (plainTextOnly)
        return false;
    if (data->hasFormat(rtfdPasteboardType()) || data->hasHtml() || data->hasImage())
        return true;
    for (const QString &type : rtfPasteboardTypes())
        if (data->hasFormat(type))
            return true;
    return false;
}

}  // namespace text

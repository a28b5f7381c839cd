/*
 * Makes, copies, compares and reuses the documents that styled text is held in. The owning classes
 * keep m_owned and the base's m_doc on the same document, so m_doc is set again whenever m_owned
 * changes. Copies start from an empty document, take over the default font and bring the text in
 * through insertAt(); HTML is parsed in a restricted document first, then copied the same way.
 * Scratch documents come from a list per thread and go back emptied, unless they are worn, large
 * or altered.
 */
#include "AttributedString.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QImage>
#include <QTextDocument>
#include <QThread>
#include <QUrl>

#include <vector>

namespace text {

namespace {

// HTML from outside may name local files or web addresses for its images and
// style sheets; only what the HTML itself carries is loaded.
class ContainedHtmlDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource || name.scheme() != QLatin1String("data"))
            return {};
        const QByteArray url = name.toEncoded();
        const qsizetype comma = url.indexOf(',');
        if (comma < 0)
            return {};
        // The scheme test ensures that the address starts with the five characters "data:". For
        // "data:image/png;base64,AAAA" the comma is at 21, so the header is the 16 characters
        // "image/png;base64".
        const QByteArray header = url.mid(5, comma - 5);
        const QByteArray payload = url.mid(comma + 1);
        // Percent-encoding is undone before base64, since "+", "/" or "=" may come as "%2B", "%2F"
        // or "%3D", whose digits would otherwise be decoded as data.
        const QByteArray bytes = header.endsWith(";base64") ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                                            : QByteArray::fromPercentEncoding(payload);
        QImage image;
        if (!image.loadFromData(bytes))
            return {};
        return image;
    }
};

std::unique_ptr<QTextDocument> newDocument()
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(AttributedString::defaultFont());
    return doc;
}

// What a thread keeps for ScratchText. A document is kept for a while only, and
// not after a long text, so that what it gathers (formats, lists, room for the
// text) stays small.
constexpr const char *kBlankProperty = "scratchBlank";
// The count goes up as each text ends: a document returns with 1 to 255 uses and is dropped at
// 256.
constexpr int kScratchUses = 256;
constexpr int kScratchLargest = 65536;
constexpr size_t kScratchKept = 4;

// The uses of a document so far are kept as its property.
thread_local std::vector<std::unique_ptr<QTextDocument>> keptDocuments;

}  // namespace

ScratchText::ScratchText() : TextStorage(nullptr)
{
    if (keptDocuments.empty()) {
        m_owned = newDocument();
        m_owned->setProperty(kBlankProperty, 0);
    } else {
        m_owned = std::move(keptDocuments.back());
        keptDocuments.pop_back();
    }
    m_doc = m_owned.get();
}

ScratchText::~ScratchText()
{
    const int uses = m_owned->property(kBlankProperty).toInt() + 1;
    // characterCount() includes the final paragraph separator, so 65535 characters of text still
    // pass. A document that fails one of these tests is destroyed with m_owned.
    if (uses >= kScratchUses || m_owned->characterCount() > kScratchLargest || keptDocuments.size() >= kScratchKept
        || m_owned->thread() != QThread::currentThread() || m_owned->isUndoRedoEnabled()
        || m_owned->defaultFont() != AttributedString::defaultFont())
        return;
    // Emptied as an edit, not cleared: clearing makes the document's first formats anew.
    QTextCursor c(m_owned.get());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    // Removing the text leaves one paragraph that can still carry formats, which the next text
    // would start from.
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(QTextCharFormat());
    c.endEditBlock();
    m_owned->setProperty(kBlankProperty, uses);
    if (isBlank(m_owned.get()))
        keptDocuments.push_back(std::move(m_owned));
}

bool ScratchText::isBlank(const QTextDocument *document)
{
    // An empty document still has one paragraph and one character, its final separator. A document
    // without the property, such as a view's, does not count as blank even when empty.
    if (!document || !document->property(kBlankProperty).isValid() || document->characterCount() != 1
        || document->blockCount() != 1)
        return false;
    const QTextBlock block = document->begin();
    return block.blockFormat() == QTextBlockFormat() && block.charFormat() == QTextCharFormat();
}

QFont AttributedString::defaultFont()
{
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSizeF(12.0);
    return f;
}

AttributedString::AttributedString() : TextStorage(nullptr), m_owned(newDocument())
{
    m_doc = m_owned.get();
}

AttributedString::AttributedString(const QString &string, const QTextCharFormat &attributes) : AttributedString()
{
    if (!string.isEmpty())
        appendString(string, attributes);
}

AttributedString::AttributedString(const AttributedString &other) : AttributedString()
{
    m_doc->setDefaultFont(other.m_doc->defaultFont());
    insertAt(other, {0, other.length()}, 0);
}

// The delegated constructor makes an empty document and the swap hands it to other, so a
// moved-from text still has a document to work on.
AttributedString::AttributedString(AttributedString &&other) noexcept : AttributedString()
{
    std::swap(m_owned, other.m_owned);
    m_doc = m_owned.get();
    other.m_doc = other.m_owned.get();
}

AttributedString &AttributedString::operator=(const AttributedString &other)
{
    if (this != &other) {
        // The copy is complete before this text changes; the move then swaps the old document into
        // copy, which destroys it.
        AttributedString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AttributedString &AttributedString::operator=(AttributedString &&other) noexcept
{
    std::swap(m_owned, other.m_owned);
    m_doc = m_owned.get();
    other.m_doc = other.m_owned.get();
    return *this;
}

AttributedString::~AttributedString() = default;

AttributedString AttributedString::fromDocument(const QTextDocument *document)
{
    AttributedString out;
    if (!document)
        return out;
    TextStorage source(const_cast<QTextDocument *>(document));
    out.m_doc->setDefaultFont(document->defaultFont());
    out.insertAt(source, {0, source.length()}, 0);
    return out;
}

AttributedString AttributedString::fromDocument(const QTextDocument *document, TextRange range)
{
    AttributedString out;
    if (!document)
        return out;
    TextStorage source(const_cast<QTextDocument *>(document));
    out.m_doc->setDefaultFont(document->defaultFont());
    out.insertAt(source, range, 0);
    return out;
}

AttributedString AttributedString::fromHtml(const QString &html)
{
    // Qt asks the document that parses the HTML for its style sheets and images, so setHtml() has
    // to run on this type.
    ContainedHtmlDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setDefaultFont(defaultFont());
    doc.setHtml(html);
    return fromDocument(&doc);
}

void AttributedString::copyInto(QTextDocument *document) const
{
    if (document)
        TextStorage(document).setAttributedString(*this);
}

bool AttributedString::isEqual(const AttributedString &other) const
{
    if (string() != other.string())
        return false;
    const auto a = attributeRuns(), b = other.attributeRuns();
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].range == b[i].range) || a[i].format != b[i].format)
            return false;
    }
    const auto pa = paragraphRuns(), pb = other.paragraphRuns();
    if (pa.size() != pb.size())
        return false;
    // Only the formats are compared: the strings, separators included, are already known to be
    // equal, so the paragraphs cover the same ranges.
    for (size_t i = 0; i < pa.size(); ++i) {
        if (pa[i].format != pb[i].format)
            return false;
    }
    return true;
}

}  // namespace text

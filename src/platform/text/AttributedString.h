#pragma once

// Styled text over a QTextDocument.
//
// Positions and ranges count UTF-16 units of the document's raw text: one per
// character, one per paragraph separator, one per attachment (U+FFFC). That is
// the text a view's cursor walks, so ranges carry over between the text, the
// view and the record's plain text. string() gives that text with each
// paragraph separator as "\n"; other characters (no-break spaces, U+2028) stay
// as they are. Inserting "\r\n" or "\r" makes one paragraph separator, so they
// come back as "\n".
//
// Character attributes are QTextCharFormats (see TextAttributes.h for the ones
// Qt lacks), paragraph attributes QTextBlockFormats. The separator that ends a
// paragraph has character attributes of its own, like any character.
//
// TextStorage works on a document someone else owns (a view's); AttributedString
// owns its document and copies it when copied.

#include "TextAttachment.h"
#include "TextAttributes.h"

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <memory>
#include <vector>

class QTextDocument;
class QTextCursor;

namespace text {

class AttributedString;

struct AttributeRun {
    TextRange range;
    QTextCharFormat format;
};

struct LinkRun {
    TextRange range;
    QString address;
    friend bool operator==(const LinkRun &a, const LinkRun &b) { return a.range == b.range && a.address == b.address; }
};

struct ParagraphRun {
    TextRange range;  // the paragraph with its separator, when it has one
    QTextBlockFormat format;
};

class TextStorage {
public:
    explicit TextStorage(QTextDocument *document);
    QTextDocument *document() const { return m_doc; }

    // The text, each paragraph separator as "\n".
    QString string() const;
    // Whether string() equals text, found a piece at a time: a long text is never copied whole.
    bool hasString(const QString &text) const;
    qsizetype length() const;
    QString substring(TextRange range) const;
    bool isEmpty() const { return length() == 0; }

    // Character attributes at a position (0 <= i < length()); effectiveRange gets a range around i
    // with the same attributes (not necessarily the longest).
    QTextCharFormat attributesAtIndex(qsizetype i, TextRange *effectiveRange = nullptr) const;
    // The runs of equal attributes over a range (the whole text by default), each as long as possible.
    std::vector<AttributeRun> attributeRuns() const;
    std::vector<AttributeRun> attributeRuns(TextRange range) const;

    // Replaces the attributes over the range (attachments stay attachments).
    void setAttributes(const QTextCharFormat &attributes, TextRange range);
    // Adds the format's properties over the range, keeping the others.
    void addAttributes(const QTextCharFormat &attributes, TextRange range);
    void removeAttribute(Attribute attribute, TextRange range);

    QTextBlockFormat paragraphAttributesAtIndex(qsizetype i) const;
    std::vector<ParagraphRun> paragraphRuns() const;
    // Sets (or adds to) the attributes of every paragraph the range touches.
    void setParagraphAttributes(const QTextBlockFormat &attributes, TextRange range);
    void addParagraphAttributes(const QTextBlockFormat &attributes, TextRange range);

    // Links: the raw address at a position ("" when none) and the whole range it covers.
    QString linkAtIndex(qsizetype i, TextRange *effectiveRange = nullptr) const;
    std::vector<LinkRun> links() const;
    void addLink(const QString &address, TextRange range);
    void removeLinks(TextRange range);

    AttachmentPtr attachmentAtIndex(qsizetype i) const;
    // Inserts one attachment character with the attributes found at the position.
    void insertAttachment(const AttachmentPtr &attachment, qsizetype at);

    // Replaces characters; the new ones take the attributes of the first character replaced,
    // or of the character before an empty range (after it, at the start).
    void replaceCharacters(TextRange range, const QString &string);
    // Replaces characters with styled text, attributes and paragraphs included.
    void replaceCharacters(TextRange range, const AttributedString &string);
    void insert(const AttributedString &string, qsizetype at);
    void append(const AttributedString &string);
    void appendString(const QString &string, const QTextCharFormat &attributes);
    void deleteCharacters(TextRange range);
    // Replaces the whole text.
    void setAttributedString(const AttributedString &string);

    AttributedString attributedSubstring(TextRange range) const;

protected:
    void insertAt(const TextStorage &source, TextRange sourceRange, qsizetype at);
    TextRange clamped(TextRange range) const;

    QTextDocument *m_doc;
};

class AttributedString : public TextStorage {
public:
    AttributedString();
    explicit AttributedString(const QString &string, const QTextCharFormat &attributes = {});
    AttributedString(const AttributedString &other);
    AttributedString(AttributedString &&other) noexcept;
    AttributedString &operator=(const AttributedString &other);
    AttributedString &operator=(AttributedString &&other) noexcept;
    ~AttributedString();

    // A copy of a document's text (a view's, say), or of part of it.
    static AttributedString fromDocument(const QTextDocument *document);
    static AttributedString fromDocument(const QTextDocument *document, TextRange range);
    // Replaces the whole text of a document (a view's) with this one.
    void copyInto(QTextDocument *document) const;

    // Styled text from HTML (a mail message's, say). Images come only from "data:"
    // addresses inside the HTML: nothing is read from disk or the network.
    static AttributedString fromHtml(const QString &html);

    // Same characters and the same attributes at the same positions.
    bool isEqual(const AttributedString &other) const;

    // Documents made here use this font where the text names none (the platform's default).
    static QFont defaultFont();

private:
    std::unique_ptr<QTextDocument> m_owned;
};

// Styled text in a document this thread keeps between texts, for work on many
// texts one after another (a command over every selected record, say). Making
// a document, and filling a new one, takes the application font's lock over and
// over, which threads working side by side all wait on; a kept document has
// what it needs. The document goes back blank when the text is done with, and
// the readers fill a blank one without clearing it. Used on one thread only.
class ScratchText : public TextStorage {
public:
    ScratchText();
    ScratchText(const ScratchText &) = delete;
    ScratchText &operator=(const ScratchText &) = delete;
    ~ScratchText();

    // Whether the document is a kept one, blank as when it was made: reading
    // into it needs no clearing first.
    static bool isBlank(const QTextDocument *document);

private:
    std::unique_ptr<QTextDocument> m_owned;
};

}  // namespace text

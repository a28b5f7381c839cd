#pragma once

// One message into the content of its record: a keyword scanner. Headers are
// found by their keys (the client's line end and a fixed text, in any letter
// case), the first occurrence before the blank line that ends the header, and
// read as a person reads them: folded lines joined, encoded words decoded. The
// text comes from the first text/plain part, an HTML text, or the body.
//
// The message is never changed in place after its header has been read: the
// text part, the HTML and the body are copies, each decoded on its own, so
// removing soft line breaks from one cannot shift what was found in another.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace MailMessage {

// What one message gives its record.
struct Content {
    // By field position ("Subject", "Date", "From", "Reply to", "To", "cc",
    // "File Name", "References"): nothing where the message has no such header.
    std::array<std::optional<QString>, 8> fields;
    // The plain text; nothing when there is none or the text is HTML.
    std::optional<QString> textString;
    // The HTML text, decoded, when the message's text is HTML.
    std::optional<QString> html;
};

// The content of the message. size is where the message ends in message
// (clamped to it); lineEnd is the line end of the header keys; xHtml reads
// "<x-html>" tags as "<html>" ones (one mail program writes them); fileName
// goes into the "File Name" field; textOnly prefers a text part to the HTML.
// Reads nothing but its arguments.
Content parse(QByteArray message, quint64 size, char lineEnd, bool xHtml, const QString &fileName, bool textOnly);

}  // namespace MailMessage

#include "MailMessage.h"

#include "MailText.h"

namespace {

using MailText::find;
using MailText::findCaseless;

const QByteArrayView kBase64Marker("Content-Transfer-Encoding: base64");

// A header key: the line end, then its text.
QByteArray key(char lineEnd, QByteArrayView text)
{
    QByteArray k(1, lineEnd);
    k.append(text);
    return k;
}

// The value after a key found before the header's end, to the line end that
// no blank or tab follows, its folded lines joined (its leading blank kept);
// nothing without a key, a line end or a character between them.
std::optional<QByteArray> headerValue(const QByteArray &m, const QByteArray &k, char lineEnd, qsizetype headerEnd,
                                      qsizetype *foundAt = nullptr)
{
    const qsizetype at = findCaseless(m, k, 0, headerEnd);
    if (foundAt)
        *foundAt = at;
    if (at < 0)
        return std::nullopt;
    const QByteArrayView e(&lineEnd, 1);
    const qsizetype start = at + k.size();
    qsizetype end = find(m, e, start, headerEnd);
    // A folded line with no line end of its own (a header that the text cuts off) is left out.
    const auto folds = [&m, headerEnd](qsizetype lineEndAt) {
        return lineEndAt >= 0 && lineEndAt + 1 < headerEnd && (m.at(lineEndAt + 1) == ' ' || m.at(lineEndAt + 1) == '\t');
    };
    for (qsizetype next = end; folds(next);) {
        next = find(m, e, next + 1, headerEnd);
        if (next >= 0)
            end = next;
    }
    if (end <= start)
        return std::nullopt;
    return MailText::unfold(MailText::slice(m, start, end), lineEnd);
}

// The boundary parameter of the header: to the line end, a leading quote
// skipped, cut before the quote or ";" that ends it (and one character more).
QByteArray boundaryOf(const QByteArray &m, char lineEnd, qsizetype headerEnd)
{
    static constexpr QByteArrayView kBoundary("boundary=");
    const qsizetype at = findCaseless(m, kBoundary, 0, headerEnd);
    if (at < 0)
        return QByteArray();
    qsizetype start = at + kBoundary.size();
    const qsizetype end = find(m, QByteArrayView(&lineEnd, 1), start, headerEnd);
    if (end < 0)
        return QByteArray();
    if (start < end && m.at(start) == '"')
        ++start;
    const QByteArray value = m.mid(start, end - start);
    qsizetype cut = -1;
    for (qsizetype i = 0; i < value.size() && cut < 0; ++i) {
        if (value.at(i) == '"' || value.at(i) == ';')
            cut = i;
    }
    if (cut < 0)
        return value;
    return cut <= 1 ? QByteArray() : value.left(cut - 1);
}

struct TextPart {
    QByteArray bytes;
    bool base64 = false;
    QByteArray delimiterLine;  // the boundary as its delimiter line wrote it, when the part was cut at it
};

// The first text/plain part of the body [h, s): its body, from the blank line
// after its header to the line that ends it.
std::optional<TextPart> textPartOf(const QByteArray &m, char e, qsizetype h, qsizetype s, const QByteArray &boundary)
{
    const QByteArray lineEnd(1, e);
    const QByteArray blank = lineEnd + lineEnd;
    const qsizetype p = findCaseless(m, key(e, "Content-Type: text/plain"), h, s);
    if (p < 0)
        return std::nullopt;
    const qsizetype delimiter = MailText::findLast(m, key(e, "--"), h - 2, p);
    TextPart part;
    if (delimiter < 0) {
        const qsizetype triple = find(m, blank + lineEnd, h, s);
        if (triple < 0)
            return std::nullopt;
        part.bytes = MailText::slice(m, triple + 3, s);
        return part;
    }
    const qsizetype bs = delimiter + 3;
    const qsizetype blankAt = find(m, blank, p, s);
    if (blankAt < 0)
        return std::nullopt;
    const qsizetype pb = blankAt + 2;
    part.base64 = findCaseless(m, kBase64Marker, bs, pb) >= 0;
    QByteArray endMarker = blank;
    if (!boundary.isEmpty()) {
        const qsizetype lineEndAt = find(m, lineEnd, bs, s);
        if (lineEndAt > bs) {
            part.delimiterLine = m.mid(bs, lineEndAt - bs);
            endMarker = part.delimiterLine;
        } else {
            endMarker = boundary;
        }
    }
    const qsizetype end = find(m, endMarker, pb, s);
    part.bytes = MailText::slice(m, pb, end < 0 ? s : end);
    // The line end and the hyphens before the next delimiter line are no text of the part.
    const QByteArray dashes = lineEnd + QByteArrayLiteral("--");
    if (part.bytes.endsWith(dashes))
        part.bytes.chop(dashes.size());
    if (part.bytes.isEmpty())
        return std::nullopt;
    return part;
}

struct HtmlText {
    QByteArray bytes;
    bool decoded = false;  // base64 decoded already: no quoted-printable in it
};

// From "<html>" to the end of the first "</html>" after it, or to the end.
QByteArray htmlElement(const QByteArray &text, qsizetype from)
{
    static constexpr QByteArrayView kClose("</html>");
    const qsizetype close = findCaseless(text, kClose, from, text.size());
    return MailText::slice(text, from, close < 0 ? text.size() : close + kClose.size());
}

std::optional<HtmlText> htmlTextOf(const QByteArray &m, char e, qsizetype h, qsizetype s, bool qp, bool base64InBody,
                                   const QByteArray &boundary)
{
    static constexpr QByteArrayView kOpen("<html>");
    const qsizetype open = findCaseless(m, kOpen, h, s);
    if (findCaseless(m, key(e, "Content-Type: text/html"), h, s) >= 0 && open < 0 && base64InBody) {
        if (boundary.isEmpty())
            return std::nullopt;
        const qsizetype marker = findCaseless(m, kBase64Marker, h, s);
        const qsizetype start = marker + kBase64Marker.size() + 2;
        const qsizetype next = findCaseless(m, boundary, start, s);
        if (next < 0)
            return std::nullopt;
        const QByteArray decoded =
            MailText::convertBase64(MailText::withoutLineEnds(MailText::slice(m, start, next - 2)));
        const qsizetype at = findCaseless(decoded, kOpen, 0, decoded.size());
        if (at < 0)
            return std::nullopt;
        return HtmlText{htmlElement(decoded, at), true};
    }
    if (open < 0)
        return std::nullopt;
    // Soft line breaks go first, so that they split no "</html>".
    QByteArray text = MailText::slice(m, open, s);
    if (qp)
        MailText::removeSoftReturns(text);
    return HtmlText{htmlElement(text, 0), false};
}

}  // namespace

namespace MailMessage {

Content parse(QByteArray m, quint64 size, char e, bool xHtml, const QString &fileName, bool importTextOnly)
{
    Content content;
    const QByteArray lineEnd(1, e);

    if (xHtml && m.contains("<x-html>")) {
        m.replace("<x-html>", "<html>");
        m.replace("</x-html>", "</html>");
        size = quint64(m.size());
    }
    // A byte count past the text (a message file's first line may say anything) ends at the text's end.
    const qsizetype s = qsizetype(qMin<quint64>(size, quint64(m.size())));
    const bool qp = findCaseless(m, key(e, "Content-Transfer-Encoding: quoted-printable"), 0, m.size()) >= 0;
    const MailText::Charset charset = MailText::charsetOfMessage(m);
    const qsizetype blankAt = find(m, lineEnd + lineEnd, 0, m.size());
    const qsizetype h = blankAt < 0 ? m.size() : blankAt + 2;
    const bool plainHeader = findCaseless(m, key(e, "Content-Type: text/plain"), 0, h) >= 0;
    const QByteArray boundary = boundaryOf(m, e, h);

    // The date and the references are no text: no encoded words in them.
    const auto store = [&](int position, const std::optional<QByteArray> &value) {
        if (!value)
            return;
        content.fields[size_t(position)] = position == 1 || position == 7 ? MailText::decode(*value, charset, false)
                                                                           : MailText::decodeHeader(*value, charset);
    };
    static const char *const kHeaderKeys[] = {"Subject:", "Date:", "From:", nullptr, "To:", "cc:"};
    for (int position = 0; position < 6; ++position) {
        if (kHeaderKeys[position]) {
            store(position, headerValue(m, key(e, kHeaderKeys[position]), e, h));
            continue;
        }
        // The reply address: written with a blank or, as mail programs write it, with a hyphen; the first found.
        qsizetype blankAtKey = -1, hyphenAtKey = -1;
        const auto withBlank = headerValue(m, key(e, "Reply to:"), e, h, &blankAtKey);
        const auto withHyphen = headerValue(m, key(e, "Reply-To:"), e, h, &hyphenAtKey);
        const bool hyphenFirst = hyphenAtKey >= 0 && (blankAtKey < 0 || hyphenAtKey < blankAtKey);
        store(position, hyphenFirst ? withHyphen : withBlank);
    }
    content.fields[6] = fileName;
    if (blankAt < 0) {
        content.textString = QStringLiteral("<EMPTY MESSAGE>");
        return content;
    }
    store(7, headerValue(m, key(e, "References:"), e, h));
    if (h >= s)
        return content;

    const bool base64InBody = findCaseless(m, kBase64Marker, h, s) >= 0;
    std::optional<TextPart> textPart;
    std::optional<HtmlText> html;
    if (!plainHeader) {
        textPart = textPartOf(m, e, h, s, boundary);
        if (!(textPart && importTextOnly))
            html = htmlTextOf(m, e, h, s, qp, base64InBody,
                              textPart && !textPart->delimiterLine.isEmpty() ? textPart->delimiterLine : boundary);
    }

    if (textPart && (importTextOnly || !html)) {
        QByteArray bytes = textPart->bytes;
        if (textPart->base64) {
            bytes = MailText::convertBase64(MailText::withoutLineEnds(bytes));
        } else if (qp) {
            MailText::removeSoftReturns(bytes);
            MailText::convertQuotedPrintable(bytes);
        }
        content.textString = MailText::decode(bytes, charset, true);
        return content;
    }
    if (html) {
        QByteArray bytes = html->bytes;
        if (qp && !html->decoded)
            MailText::convertQuotedPrintable(bytes);
        content.html = MailText::decode(bytes, charset, false);
        return content;
    }
    if (base64InBody)
        return content;
    QByteArray body = MailText::slice(m, h, s);
    if (findCaseless(m, kBase64Marker, 0, h) >= 0 && plainHeader) {
        body = MailText::convertBase64(MailText::withoutLineEnds(body));
    } else if (qp) {
        MailText::removeSoftReturns(body);
        MailText::convertQuotedPrintable(body);
    }
    content.textString = MailText::decode(body, charset, false);
    return content;
}

}  // namespace MailMessage

/*
 * Works on a message as raw bytes: it finds keys, undoes transfer encodings and mailbox quoting,
 * and turns bytes into text only as the last step. The searches and slice pass their range through
 * one clamp, so positions beyond the text are allowed. To read a text, take the character set with
 * charsetOfMessage, undo the transfer encoding, then hand bytes and character set to decode. Soft
 * line breaks must be removed before convertQuotedPrintable runs, since it leaves an "=" at a line
 * end as it is. The only shared data are constant tables.
 */
#include "MailText.h"

#include <QStringDecoder>

#include <array>
#include <cstring>
#include <optional>

namespace MailText {

namespace {

struct Range {
    qsizetype from;
    qsizetype to;
};

// Never gives a negative length, because the end is raised to the start when it lies before it: in
// 10 bytes, (4, 99) becomes 4 to 10 and (7, 3) the empty range at 7.
Range clamp(QByteArrayView text, qsizetype from, qsizetype to)
{
    from = qBound<qsizetype>(0, from, text.size());
    to = qBound<qsizetype>(0, to, text.size());
    return {from, qMax(from, to)};
}

// Folds only A to Z. Bytes above 0x7F stay as they are, so the parts of multi-byte characters
// match only themselves.
constexpr unsigned char fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Lower-case digits give -1, which is why convertQuotedPrintable leaves "=c3" as written;
// hexDigit, used for encoded words, takes both cases.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

qsizetype find(QByteArrayView text, QByteArrayView key, qsizetype from, qsizetype to)
{
    const Range r = clamp(text, from, to);
    if (key.isEmpty() || r.to - r.from < key.size())
        return -1;
    // Searching a view of the range alone keeps a match from running past its end. The position
    // found counts from r.from, so that is added back.
    const qsizetype at = text.sliced(r.from, r.to - r.from).indexOf(key);
    return at < 0 ? -1 : r.from + at;
}

qsizetype findCaseless(QByteArrayView text, QByteArrayView key, qsizetype from, qsizetype to)
{
    const Range r = clamp(text, from, to);
    const qsizetype n = key.size();
    if (n == 0 || r.to - r.from < n)
        return -1;
    // Horspool over folded bytes: the keys are long and the texts (attachments) longer.
    QByteArray foldedKey(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        foldedKey[i] = char(fold(static_cast<unsigned char>(key[i])));
    // How far the window may move, by the byte of the text under its last position: n for a byte
    // the key does not hold, else the distance from the byte's last occurrence to the key's end.
    // For the key "to:" that is 2 for "t", 1 for "o" and 3 for the rest.
    std::array<qsizetype, 256> skip;
    skip.fill(n);
    // The key's last byte is left out: its distance would be 0 and the search would never move on.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const auto c = static_cast<unsigned char>(foldedKey[i]);
        skip[c] = n - 1 - i;
        // The table is read with the unfolded byte of the text, so the upper-case letter needs the
        // same distance as the lower-case one.
        if (c >= 'a' && c <= 'z')
            skip[size_t(c - ('a' - 'A'))] = n - 1 - i;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const auto *folded = reinterpret_cast<const unsigned char *>(foldedKey.constData());
    const unsigned char last = folded[n - 1];
    for (qsizetype at = r.from; at + n <= r.to;) {
        const unsigned char end = bytes[at + n - 1];
        if (fold(end) == last) {
            qsizetype i = 0;
            while (i + 1 < n && fold(bytes[at + i]) == folded[i])
                ++i;
            // The last byte was compared before the loop, so reaching n - 1 is a full match. A key
            // of one byte gets here without any comparison in the loop.
            if (i + 1 >= n)
                return at;
        }
        at += skip[end];
    }
    return -1;
}

qsizetype findLast(QByteArrayView text, QByteArrayView key, qsizetype from, qsizetype to)
{
    const Range r = clamp(text, from, to);
    const qsizetype n = key.size();
    if (n == 0 || r.to - r.from < n)
        return -1;
    // Not QByteArrayView::lastIndexOf: in Qt 6.4 a one-byte key makes it read the byte after the view.
    const char first = key[0];
    // Starts where a match would end exactly at r.to and goes backwards, so the first hit is the
    // last match. For a one-byte key memcmp compares no bytes and the first byte decides alone.
    for (qsizetype at = r.to - n; at >= r.from; --at) {
        if (text[at] == first && std::memcmp(text.data() + at + 1, key.data() + 1, size_t(n - 1)) == 0)
            return at;
    }
    return -1;
}

QByteArray slice(QByteArrayView text, qsizetype from, qsizetype to)
{
    const Range r = clamp(text, from, to);
    return text.sliced(r.from, r.to - r.from).toByteArray();
}

namespace {

// The 6-bit value of each base64 character; 64 for every other byte, "=" included.
constexpr std::array<unsigned char, 256> makePr2six()
{
    std::array<unsigned char, 256> table{};
    for (auto &value : table)
        value = 64;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr std::array<unsigned char, 256> pr2six = makePr2six();

}  // namespace

quint64 Base64decode(QByteArray &plain, QByteArrayView coded)
{
    const auto value = [&coded](qsizetype i) { return pr2six[static_cast<unsigned char>(coded[i])]; };
    qsizetype run = 0;
    while (run < coded.size() && value(run) < 64)
        ++run;
    // coded must not be a view of plain: plain is emptied here, before the characters are decoded.
    plain.clear();
    plain.reserve(run / 4 * 3 + 3);
    qsizetype i = 0;
    // Leaves one to four characters of a run that is not empty for the steps below, which handle a
    // full last group and a short one alike. "TWFu" skips the loop: its values 19, 22, 5 and 46
    // give "M", "a" and "n" there.
    for (; run - i > 4; i += 4) {
        // The shifts are done in int and the cast keeps the low eight bits, which drops the bits
        // that belong to the byte before.
        plain.append(char(value(i) << 2 | value(i + 1) >> 4));
        plain.append(char(value(i + 1) << 4 | value(i + 2) >> 2));
        plain.append(char(value(i + 2) << 6 | value(i + 3)));
    }
    const qsizetype last = run - i;
    if (last >= 2)
        plain.append(char(value(i) << 2 | value(i + 1) >> 4));
    if (last >= 3)
        plain.append(char(value(i + 1) << 4 | value(i + 2) >> 2));
    if (last >= 4)
        plain.append(char(value(i + 2) << 6 | value(i + 3)));
    return quint64(plain.size());
}

QByteArray convertBase64(QByteArrayView text)
{
    QByteArray plain;
    Base64decode(plain, text);
    const qsizetype zero = plain.indexOf('\0');
    if (zero >= 0)
        plain.truncate(zero);
    return plain;
}

quint64 removeSoftReturns(QByteArray &text)
{
    quint64 count = 0;
    // CR LF has to come first: if "=\r" were removed before it, the LF of "=\r\n" would stay
    // behind as a line break.
    for (const char *ending : {"=\r\n", "=\n", "=\r"}) {
        const qsizetype length = qsizetype(std::strlen(ending));
        const qsizetype before = text.size();
        text.replace(QByteArrayView(ending, length), QByteArrayView());
        const quint64 removed = quint64((before - text.size()) / length);
        // The answer is not the number of bytes removed: one "=\r\n" and one "=\n" give 3, while
        // five bytes go.
        count += length == 3 ? 2 * removed : removed;
    }
    return count;
}

void convertQuotedPrintable(QByteArray &text)
{
    const qsizetype n = text.size();
    qsizetype out = 0;
    // Works in place. A code takes three bytes or more and writes one, so out never passes i and
    // the bytes still to be read are unchanged. data() detaches, so other copies of the text keep
    // their bytes.
    char *d = text.data();
    for (qsizetype i = 0; i < n;) {
        // A code cut off by the end of the text, such as a final "=4", fails the length test and
        // is copied as it stands.
        const int high = d[i] == '=' && i + 2 < n ? hexValue(d[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(d[i + 2]) : -1;
        if (low < 0) {
            d[out++] = d[i++];
            continue;
        }
        const int byte = high * 16 + low;
        i += 3;
        if (byte == 0x0D) {
            // A CR, alone or before an encoded LF, ends the line as LF does.
            if (i + 2 < n && d[i] == '=' && d[i + 1] == '0' && d[i + 2] == 'A')
                i += 3;
            d[out++] = '\n';
        } else {
            d[out++] = char(byte);
        }
    }
    text.truncate(out);
}

QByteArray withoutLineEnds(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n')
            out.append(c);
    }
    return out;
}

QByteArray unquoteFromLines(QByteArrayView message, char lineEnd)
{
    static constexpr QByteArrayView kFrom("From ");
    QByteArray out;
    out.reserve(message.size());
    const qsizetype n = message.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Only the first ">" of a line can be dropped, as the next one has a ">" before it and not
        // lineEnd: ">>From " becomes ">From ".
        if (message[i] == '>' && i > 0 && message[i - 1] == lineEnd) {
            qsizetype quotes = i;
            while (quotes < n && message[quotes] == '>')
                ++quotes;
            // Other lines that start with ">", such as a quoted reply, keep it.
            if (message.sliced(quotes).startsWith(kFrom))
                continue;
        }
        out.append(message[i]);
    }
    return out;
}

// ---- character sets

namespace {

struct Rule {
    QByteArrayView after;  // what follows "charset="
    Charset charset;
};

using F = Charset::Fallback;

// In the order they are tried; the first that occurs anywhere wins. A message
// that calls itself ISO-8859-1 is read as Windows-1252, which gives the same
// characters but for the codes 0x80 to 0x9F, where it has quotes and dashes
// instead of control characters. Windows-1252 is named in quotes as often as
// not, and is what text that calls itself UTF-8 but is not was written in.
const Rule kRules[] = {
    {"\"ISO-8859-1\"", {"windows-1252", F::Windows1252, false}},
    {"ISO-8859-1", {"windows-1252", F::Windows1252, false}},
    {"WINDOWS-1252", {"windows-1252", F::Windows1252, false}},
    {"\"WINDOWS-1252\"", {"windows-1252", F::Windows1252, false}},
    {"\"big5\"", {"Big5", F::Latin1, false}},
    {"BIG5", {"Big5", F::Latin1, false}},
    {"\"iso-2022-jp\"", {"ISO-2022-JP", F::Windows1252, false}},
    {"\"UTF-8\"", {"UTF-8", F::Windows1252, false}},
    {"UTF-8", {"UTF-8", F::Windows1252, false}},
    {"GB2312", {"GB2312", F::Latin1, true}},
    {"\"GB2312\"", {"GB2312", F::Latin1, true}},
    {"\"HZ-GB-2312\"", {"HZ-GB-2312", F::Latin1, false}},
};

bool startsWithCaseless(QByteArrayView text, qsizetype at, QByteArrayView prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (fold(static_cast<unsigned char>(text[at + i])) != fold(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Gives nothing both when there is no decoder of that name and when a byte is invalid, so the
// caller can go on to its next choice. Stateless makes a sequence cut off at the end an error too,
// instead of bytes held back for a later call.
std::optional<QString> decodeStrictly(QByteArrayView bytes, const char *name)
{
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Cannot fail: without a Windows-1252 decoder the bytes are read as Latin-1, which has a character
// for each byte value.
QString decodeFallback(QByteArrayView bytes, Charset::Fallback fallback)
{
    if (fallback == Charset::Fallback::Windows1252) {
        QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

}  // namespace

Charset charsetOfMessage(QByteArrayView message)
{
    static constexpr QByteArrayView kCharset("charset=");
    const qsizetype ruleCount = qsizetype(std::size(kRules));
    // The lowest rule index found so far. Later places are tested only against the rules before
    // it, so rank counts and not position: "charset=GB2312" sets 9, a "charset=UTF-8" further down
    // lowers it to 8, and UTF-8 is the result. Index 0 cannot be beaten and ends the search.
    qsizetype best = ruleCount;
    for (qsizetype at = findCaseless(message, kCharset, 0, message.size()); at >= 0 && best > 0;
         at = findCaseless(message, kCharset, at + 1, message.size())) {
        const qsizetype value = at + kCharset.size();
        for (qsizetype r = 0; r < best; ++r) {
            if (startsWithCaseless(message, value, kRules[r].after)) {
                best = r;
                break;
            }
        }
    }
    return best < ruleCount ? kRules[best].charset : Charset{};
}

QString decode(QByteArrayView bytes, const Charset &charset, bool withRetries)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes = bytes.first(zero);
    // Each attempt reads the whole text strictly and one invalid byte rejects it, so the result is
    // never a mix of two character sets.
    if (!charset.name) {
        if (std::optional<QString> text = decodeStrictly(bytes, "UTF-8"))
            return *text;
    } else {
        if (std::optional<QString> text = decodeStrictly(bytes, charset.name))
            return *text;
        if (withRetries && charset.retriesChinese) {
            for (const char *name : {"HZ-GB-2312", "GBK", "GB18030"}) {
                if (std::optional<QString> text = decodeStrictly(bytes, name))
                    return *text;
            }
        }
    }
    return decodeFallback(bytes, charset.fallback);
}

}  // namespace MailText

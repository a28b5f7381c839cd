// Header values: unfolding and encoded words (MailText.h).

#include "MailText.h"

#include <QStringDecoder>

#include <optional>

namespace MailText {

QByteArray unfold(QByteArrayView value, char lineEnd)
{
    QByteArray out;
    out.reserve(value.size());
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = value[i];
        if (c == lineEnd && i + 1 < n && (value[i + 1] == ' ' || value[i + 1] == '\t')) {
            // The CR is already copied when its LF is seen, so it is taken back: "a\r\n b" becomes
            // "a b".
            if (lineEnd == '\n' && out.endsWith('\r'))
                out.chop(1);
            continue;
        }
        out.append(c);
    }
    return out;
}

namespace {

// Longer names are no character set's.
constexpr qsizetype kMaximumCharsetName = 64;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One bad code gives nothing for the whole text, so the word stays as written and is not half
// decoded. A "_" is a blank here, which is one difference from the quoted-printable of a body.
std::optional<QByteArray> decodeQ(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out.append(' ');
        } else if (c == '=') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out.append(char(high * 16 + low));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Alphabet characters, then padding that completes the last group; a padding left out is no fault (mailers do).
std::optional<QByteArray> decodeB(QByteArrayView text)
{
    qsizetype n = text.size();
    qsizetype padding = 0;
    while (padding < 2 && n > 0 && text[n - 1] == '=') {
        --n;
        ++padding;
    }
    // A single character left over holds six bits, too few for a byte. Padding, where written,
    // must fill the group: "TQ==" and "TQ" pass, "TQ=" does not.
    if (n % 4 == 1 || (padding > 0 && (n + padding) % 4 != 0))
        return std::nullopt;
    // Base64decode stops without notice at the first character outside the alphabet, so a damaged
    // word has to be caught before it and not cut short.
    for (qsizetype i = 0; i < n; ++i) {
        if (!isBase64Character(text[i]))
            return std::nullopt;
    }
    QByteArray bytes;
    Base64decode(bytes, text.first(n));
    return bytes;
}

// end is a position in the whole header value; bytes are still in the word's character set, so
// that decodeHeader can join them with those of the next word.
struct EncodedWord {
    qsizetype end = 0;   // after its "?="
    QByteArray charset;  // as written, without a language
    QByteArray bytes;
};

bool isCharsetCharacter(char c)
{
    return c > ' ' && c < 0x7F && c != '?';
}

// "=?" charset ["*" language] "?" B or Q "?" text "?=" at the position; nothing when
// it is malformed, its text does not decode, or no decoder knows the charset.
std::optional<EncodedWord> encodedWordAt(QByteArrayView v, qsizetype at)
{
    // The caller must have found "=?" at this position, as these two bytes are skipped unchecked.
    const qsizetype n = v.size();
    qsizetype i = at + 2;
    // Runs at most one character past the limit, which the next test then rejects, so a stray "=?"
    // does not scan a long header.
    while (i < n && isCharsetCharacter(v[i]) && i - at - 2 <= kMaximumCharsetName)
        ++i;
    if (i >= n || v[i] != '?' || i == at + 2 || i - at - 2 > kMaximumCharsetName || i + 2 >= n || v[i + 2] != '?')
        return std::nullopt;
    QByteArray charset = v.sliced(at + 2, i - at - 2).toByteArray();
    const qsizetype star = charset.indexOf('*');
    // "utf-8*en" becomes "utf-8"; a name that is only a language becomes empty and is refused
    // below.
    if (star >= 0)
        charset.truncate(star);
    const char encoding = v[i + 1];
    const qsizetype textStart = i + 3;
    qsizetype textEnd = textStart;
    while (textEnd < n && v[textEnd] != '?' && v[textEnd] > ' ' && v[textEnd] < 0x7F)
        ++textEnd;
    if (textEnd + 1 >= n || v[textEnd] != '?' || v[textEnd + 1] != '=')
        return std::nullopt;
    const QByteArrayView text = v.sliced(textStart, textEnd - textStart);
    std::optional<QByteArray> bytes;
    if (encoding == 'B' || encoding == 'b')
        bytes = decodeB(text);
    else if (encoding == 'Q' || encoding == 'q')
        bytes = decodeQ(text);
    if (!bytes || charset.isEmpty() || !QStringDecoder(charset.constData()).isValid())
        return std::nullopt;
    // As elsewhere in a message, a zero byte ends the text.
    const qsizetype zero = bytes->indexOf('\0');
    if (zero >= 0)
        bytes->truncate(zero);
    return EncodedWord{textEnd + 2, charset, *bytes};
}

// An empty text counts as blank, so words that touch are joined like words with blanks between
// them.
bool isBlank(QByteArrayView text)
{
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

}  // namespace

QString decodeHeader(QByteArrayView value, const Charset &charset)
{
    QString out;
    // Adjacent words of one character set are read together: a mailer may split a character between two.
    QByteArray wordCharset;
    QByteArray wordBytes;
    // Writes the collected words as text and forgets them; an empty wordCharset means none are
    // waiting. It has to run before later text is added to out, or the order would change.
    const auto endWords = [&] {
        if (wordCharset.isEmpty())
            return;
        QStringDecoder decoder(wordCharset.constData(), QStringConverter::Flag::Stateless);
        out += decoder.decode(wordBytes);
        wordCharset.clear();
        wordBytes.clear();
    };
    qsizetype plain = 0;  // where the text not yet read starts
    for (qsizetype at = value.indexOf("=?"); at >= 0; at = value.indexOf("=?", at + 1)) {
        std::optional<EncodedWord> word = encodedWordAt(value, at);
        // plain stays where it is, so a malformed word is read later as part of the ordinary text
        // around it.
        if (!word)
            continue;
        const QByteArrayView between = value.sliced(plain, at - plain);
        // Blank text is dropped only after a word: before the first one wordCharset is empty, and
        // the blanks are kept.
        if (wordCharset.isEmpty() || !isBlank(between)) {
            endWords();
            out += decode(between, charset, false);
        }
        // Words of the same character set stay collected: "=?UTF-8?Q?=C3?= =?utf-8?Q?=A9?="
        // gathers C3 A9, which only together are "é".
        if (wordCharset.compare(word->charset, Qt::CaseInsensitive) != 0)
            endWords();
        wordCharset = word->charset;
        wordBytes += word->bytes;
        plain = word->end;
        // The loop goes on at at + 1, which is the first byte after the word.
        at = word->end - 1;
    }
    endWords();
    out += decode(value.sliced(plain), charset, false);
    return out;
}

}  // namespace MailText

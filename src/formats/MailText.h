#pragma once

// What reading mail needs beneath the message parser: searching the bytes of a
// message (caseless for ASCII keys, within a range), the transfer decodings of
// RFC 2045 and a mailbox's quoting of From lines, reading the decoded bytes as
// characters in the message's character set, and header values (unfolded,
// their RFC 2047 encoded words decoded; MailTextHeaders.cpp).
//
// A message is held as bytes, one character each, as its file holds them; only
// the last step turns bytes into text. Quoted-printable and base64 therefore
// give bytes, whatever their values, and the character set decides what they
// mean: "Caf=C3=A9" in a UTF-8 message is "Café".
//
// Only reads and decodes: safe on any input, and free of shared state, so the
// folder import's worker and the mailbox import's helpers may call it at once.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace MailText {

// ---- searching; every range is clamped to the text, and a match must lie wholly in it
// The first match of key in [from, to), or -1.
qsizetype find(QByteArrayView text, QByteArrayView key, qsizetype from, qsizetype to);
// The same, ASCII letters matched in either case.
qsizetype findCaseless(QByteArrayView text, QByteArrayView key, qsizetype from, qsizetype to);
// The last match in [from, to), or -1.
qsizetype findLast(QByteArrayView text, QByteArrayView key, qsizetype from, qsizetype to);
// The bytes of [from, to), clamped (empty when the range is).
QByteArray slice(QByteArrayView text, qsizetype from, qsizetype to);

// ---- transfer decodings
// Base64 (RFC 4648's alphabet): decodes the leading run of alphabet characters
// (the first "=", line end or other character ends it), four characters giving
// three bytes and a last group of four, three, two or one giving three, two,
// one or none. plain receives the bytes; answers their count.
quint64 Base64decode(QByteArray &plain, QByteArrayView coded);
// The bytes of base64 text, up to the first zero byte among them.
QByteArray convertBase64(QByteArrayView text);
// Removes every "=" followed by CR LF, then by LF, then by CR. Answers
// 2 x the first kind + the others.
quint64 removeSoftReturns(QByteArray &text);
// Quoted-printable: every "=" with two upper-case hexadecimal digits becomes
// the byte they name, except that "=0D=0A", "=0D" and "=0A" become one LF; an
// "=" that a code produced never starts another code ("=3D20" is "=20").
// Anything else stays as it is.
void convertQuotedPrintable(QByteArray &text);
// Every CR LF, LF and CR removed (base64 text is decoded only up to a line end).
QByteArray withoutLineEnds(QByteArrayView text);
// A mailbox's quoting of its messages' lines undone: one ">" goes from each
// line that begins with ">From ", ">>From " and so on (a line starts after
// lineEnd; the text's first byte is the rest of the mailbox's "From " line).
QByteArray unquoteFromLines(QByteArrayView message, char lineEnd);

// ---- character sets
// How the bytes of a message are read: its character set when it names one the
// reader knows, else (and when its bytes are not valid in it) the fallback. A
// message that names none is read as UTF-8 when its bytes are valid UTF-8, else
// as Windows-1252: what mail without a charset was written in, in practice.
struct Charset {
    enum class Fallback { Windows1252, Latin1 };
    const char *name = nullptr;  // the decoder's name; null: none named
    Fallback fallback = Fallback::Windows1252;
    bool retriesChinese = false;  // GB 2312 text that does not decode tries HZ, GBK and GB 18030
};
// The first charset rule that occurs anywhere in the message, in the reader's order.
Charset charsetOfMessage(QByteArrayView message);
// The bytes up to the first zero byte, read in the charset (with the Chinese
// retries when asked for and the charset has them), else in its fallback.
QString decode(QByteArrayView bytes, const Charset &charset, bool withRetries);

// ---- header values
// A header's lines joined into one: each line end followed by a blank or a tab
// goes (with a CR before an LF line end), the blank or tab stays.
QByteArray unfold(QByteArrayView value, char lineEnd);
// The text of a header: its encoded words (RFC 2047: "=?charset?B?...?=" and
// "=?charset?Q?...?=", in any character set the reader knows) decoded, the
// blanks between two adjacent ones dropped, the rest read in the message's
// charset. A word that does not decode cleanly, or whose character set the
// reader does not know, stays as it is written; bytes a word's character set
// does not allow read as U+FFFD.
QString decodeHeader(QByteArrayView value, const Charset &charset);

}  // namespace MailText

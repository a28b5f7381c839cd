// The transfer decoders and the character sets of the mail reader on arbitrary
// bytes. Base64 answers the count of the bytes it gave, never more than the
// text's three quarters plus one, and the text form is those bytes up to a zero
// byte; quoted-printable and the soft line breaks only ever shorten a text and
// leave one without "=" as it was; every charset rule reads the bytes into text.
// Undoing a mailbox's quoting and unfolding a header only ever shorten a text
// and leave one without ">" or a line end as it was; a header without "=?"
// reads as its bytes do, and one with encoded words never grows without bound.

#include "formats/MailText.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    QByteArray plain;
    const quint64 count = MailText::Base64decode(plain, bytes);
    check(count == quint64(plain.size()));
    check(plain.size() <= bytes.size() * 3 / 4 + 1);
    const QByteArray text = MailText::convertBase64(bytes);
    check(!text.contains('\0'));
    check(plain.startsWith(text));
    check(MailText::convertBase64(MailText::withoutLineEnds(bytes)).size() >= 0);

    QByteArray soft = bytes;
    const quint64 removed = MailText::removeSoftReturns(soft);
    check(soft.size() <= bytes.size() && quint64(bytes.size() - soft.size()) >= removed);
    check(bytes.contains('=') || (soft == bytes && removed == 0));

    QByteArray qp = bytes;
    MailText::convertQuotedPrintable(qp);
    check(qp.size() <= bytes.size());
    check(bytes.contains('=') || qp == bytes);

    const QByteArray flat = MailText::withoutLineEnds(bytes);
    check(!flat.contains('\n') && !flat.contains('\r'));

    const MailText::Charset charset = MailText::charsetOfMessage(bytes);
    const QString read = MailText::decode(bytes, charset, true);
    // Up to the first zero byte, each byte gives at most one UTF-16 unit... or two for a decoder's pair.
    const qsizetype upToZero = bytes.contains('\0') ? bytes.indexOf('\0') : bytes.size();
    check(read.size() <= 2 * upToZero + 2);
    for (const char *name : {"UTF-8", "ISO-8859-1", "windows-1252", "Big5", "GB2312", "ISO-2022-JP", "HZ-GB-2312"}) {
        MailText::Charset named;
        named.name = name;
        named.retriesChinese = true;
        check(MailText::decode(bytes, named, true).size() <= 2 * upToZero + 2);
    }

    for (const char lineEnd : {'\n', '\r'}) {
        const QByteArray unquoted = MailText::unquoteFromLines(bytes, lineEnd);
        check(unquoted.size() <= bytes.size());
        check(bytes.contains('>') || unquoted == bytes);
        const QByteArray unfolded = MailText::unfold(bytes, lineEnd);
        check(unfolded.size() <= bytes.size());
        check(bytes.contains(lineEnd) || unfolded == bytes);
    }
    const QString header = MailText::decodeHeader(bytes, charset);
    check(header.size() <= 3 * bytes.size() + 2);
    check(bytes.contains("=?") || header == MailText::decode(bytes, charset, false));

    const qsizetype half = bytes.size() / 2;
    for (const QByteArrayView keyText : {QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), 4)),
                                         QByteArrayView("\n\n"), QByteArrayView("content-TYPE")}) {
        const qsizetype at = MailText::find(bytes, keyText, half, bytes.size());
        check(at < 0 || (at >= half && at + keyText.size() <= bytes.size()));
        const qsizetype caseless = MailText::findCaseless(bytes, keyText, 0, half);
        check(caseless < 0 || caseless + keyText.size() <= half);
        const qsizetype last = MailText::findLast(bytes, keyText, 0, bytes.size());
        check(last < 0 || last + keyText.size() <= bytes.size());
    }
    check(MailText::slice(bytes, half, bytes.size() + 10).size() == bytes.size() - half);
    check(MailText::slice(bytes, bytes.size(), half).isEmpty());
    return 0;
}

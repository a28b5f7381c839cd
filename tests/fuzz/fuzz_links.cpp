// Finding links in arbitrary text (the freeform text and the field values of a
// datafile, as they come from a file or a peer), read as UTF-8 and as UTF-16.
// Every link found lies in the text, is made of URL characters, has its URL made
// from its characters, and is marked on a document without trouble; a search in
// any range answers a candidate inside the text. The document's links, found a
// few characters at a time, are the ones its whole text holds.

#include "FuzzApplication.h"
#include "platform/text/AttributedString.h"
#include "platform/text/LinkDetection.h"

#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString &text, text::URLCharacters set)
{
    const std::vector<text::FoundLink> found = text::linksInString(text, set);
    qsizetype previousEnd = -1;
    for (const text::FoundLink &link : found) {
        const text::TextRange r = link.range;
        if (r.location < 0 || r.length < 3 || r.end() > text.size() || r.end() <= previousEnd)
            std::abort();
        const QString characters = text.mid(r.location, r.length);
        for (QChar c : characters)
            if (!text::isURLCharacter(c, set))
                std::abort();
        if (!link.url.endsWith(characters) || !text::isURLString(link.url))
            std::abort();
        previousEnd = r.end();
    }
    // Any range: the answer lies inside the text, at or after the range's start
    // unless it is an e-mail address walked back from its "@".
    const qsizetype n = text.size();
    for (qsizetype start : {qsizetype(0), n / 3, n / 2}) {
        const text::LinkCandidate c = text::urlRangeInString(text, text::TextRange{start, n - start}, set);
        if (c.range.location < 0 || c.range.end() > n || (c.range.location < start && !c.needMailto))
            std::abort();
    }
    QTextDocument document;
    document.setPlainText(text);
    text::markLinks(&document, found);
    if (text::TextStorage(&document).links().size() > found.size())
        std::abort();
    const std::vector<text::FoundLink> whole = text::linksInString(text::TextStorage(&document).string(), set);
    for (qsizetype piece : {qsizetype(1), qsizetype(5), qsizetype(17)}) {
        const std::vector<text::FoundLink> pieces = text::linksInDocument(&document, set, piece);
        if (pieces.size() != whole.size())
            std::abort();
        for (size_t i = 0; i < whole.size(); ++i) {
            if (pieces[i].range.location != whole[i].range.location ||
                pieces[i].range.length != whole[i].range.length || pieces[i].url != whole[i].url)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureGuiApplication();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString utf8 = QString::fromUtf8(bytes);
    QString utf16(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < utf16.size(); ++i)
        utf16[i] = QChar(char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8)));
    for (const QString &text : {utf8, utf16}) {
        check(text, text::URLCharacters::Freeform);
        check(text, text::URLCharacters::FieldTable);
    }
    return 0;
}

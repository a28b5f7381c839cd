// The bookmark readers on arbitrary bytes: the text as bookmark HTML in both
// letter cases, and the bytes as a property list through both walks. A title
// holds "<", and an address a double quote, only as a character reference
// decoded; a category is never empty and ends with the space that follows every
// folder name. Decoding references gives what was written when it holds no
// ampersand, and is never longer than what was written.

#include "formats/BookmarksReading.h"
#include "formats/HtmlEntities.h"
#include "plist/PropertyList.h"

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
    const QString text = QString::fromUtf8(bytes);
    for (const bool lowerCase : {false, true}) {
        const bool references = text.contains(QLatin1Char('&'));
        for (const BookmarksReading::Entry &entry : BookmarksReading::htmlBookmarks(text, lowerCase)) {
            check(references || !entry.title.contains(QLatin1Char('<')));
            check(references || !entry.url.contains(QLatin1Char('"')));
            check(!entry.category || (!entry.category->isEmpty() && entry.category->endsWith(QLatin1Char(' '))));
        }
    }
    const QString decoded = HtmlEntities::decoded(text);
    check(decoded.size() <= text.size());
    check(text.contains(QLatin1Char('&')) || decoded == text);
    if (const std::optional<plist::Value> root = plist::read(bytes)) {
        BookmarksReading::safariBookmarks(root->toDictionary());
        BookmarksReading::caminoDemeterBookmarks(root->toDictionary());
    }
    return 0;
}

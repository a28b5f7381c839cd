// The readers of a browser's replies on arbitrary bytes: a page the tab list
// gives has a web address, and anything that is not a JSON list finds no
// browser; a name the version reply gives is short and plain enough to show.

#include "BrowserQuery.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const BrowserPage page = BrowserQuery::pageFromList(bytes);
    if (page.outcome == BrowserPage::Outcome::Page && page.address.isEmpty())
        std::abort();
    if (page.outcome == BrowserPage::Outcome::NotPermitted || !page.browserName.isEmpty())
        std::abort();

    const QString name = BrowserQuery::browserNameFromVersion(bytes);
    if (name.size() > 40 || name != name.trimmed())
        std::abort();
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            std::abort();
    return 0;
}

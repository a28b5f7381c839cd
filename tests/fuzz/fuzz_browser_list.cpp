// The reader of a browser's tab list on arbitrary bytes: a page it finds has
// a web address, and anything that is not a JSON list finds no browser.

#include "BrowserQuery.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const BrowserPage page = BrowserQuery::pageFromList(bytes);
    if (page.outcome == BrowserPage::Outcome::Page && page.address.isEmpty())
        std::abort();
    if (page.outcome == BrowserPage::Outcome::NotPermitted)
        std::abort();
    return 0;
}

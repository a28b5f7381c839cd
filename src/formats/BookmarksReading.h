#pragma once

// The bookmark files a bookmarks import reads, into entries of category (the
// enclosing folders), title and address:
//  - the property list of one browser, whose folder titles are joined by
//    " / " (a "/" inside a title kept as it is);
//  - the property list of two others, each folder title followed by a space;
//  - bookmark HTML ("<DT><H3>folder</H3><DL>...<DT><A HREF=...>title</A>"),
//    in upper- or lower-case tags, each folder name followed by a space.
// In bookmark HTML, the character references of titles, addresses and folder
// names are decoded (HtmlEntities.h); nothing else is changed, no space trimmed.

#include "platform/plist/Value.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace BookmarksReading {

struct Entry {
    std::optional<QString> category;  // nothing: the category field stays empty
    QString title;
    QString url;
    friend bool operator==(const Entry &, const Entry &) = default;
};

std::vector<Entry> safariBookmarks(const plist::DictionaryPtr &root);
std::vector<Entry> caminoDemeterBookmarks(const plist::DictionaryPtr &root);
// lowerCase: the tags are looked for in lower case ("<dt>", "<a", "<h", "<dl>", "</dl>").
std::vector<Entry> htmlBookmarks(QStringView text, bool lowerCase);

}  // namespace BookmarksReading

#pragma once

// Web addresses in strings. A null QString stands for "nothing".

#include <QString>

namespace QKInternetStringCategories {

// Every "%" escape decoded as UTF-8; nothing when an escape is malformed or the
// bytes are not valid UTF-8.
QString stringByReplacingPercentEscapes(const QString &string);
// stringByCleaningURLWithDefaultScheme() without a default scheme.
QString stringByCleaningURL(const QString &string);
// A completed web address: a scheme (the default one, else "http://"), a host
// ("www.<word>.com" for a single word, except for file addresses) and a path
// ("/" when there is none). An empty text is returned unchanged.
QString stringByCleaningURLWithDefaultScheme(const QString &string, const QString &defaultScheme);

}  // namespace QKInternetStringCategories

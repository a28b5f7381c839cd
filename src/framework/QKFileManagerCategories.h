#pragma once

#include <QString>

namespace QKFileManagerCategories {

// The size in bytes of the item at the path (64-bit, so large files read
// right); 0 when there is no such item.
qint64 fileSizeAtPath(const QString &path);

}  // namespace QKFileManagerCategories

/*
 * Reads a size through QFileInfo; an empty path gives 0 without a lookup.
 */
#include "QKFileManagerCategories.h"

#include <QFileInfo>

namespace QKFileManagerCategories {

qint64 fileSizeAtPath(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

}  // namespace QKFileManagerCategories

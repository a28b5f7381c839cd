#include "BackgroundRelease.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace BackgroundRelease {

void release(std::shared_ptr<const void> data)
{
    if (!data)
        return;
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        data.reset();
        return;
    }
    QThreadPool::globalInstance()->start([data = std::move(data)]() mutable { data.reset(); });
}

}  // namespace BackgroundRelease

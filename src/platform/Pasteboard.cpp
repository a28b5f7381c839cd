/*
 * Reads and replaces the desktop clipboard through Qt, which takes ownership of the data set on
 * it.
 */
#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Pasteboard {

const QMimeData *generalContents()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    // Data offering no formats counts as empty.
    return data && !data->formats().isEmpty() ? data : nullptr;
}

void setGeneralContents(QMimeData *data)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        // The caller has given data up, so it is freed here.
        delete data;
        return;
    }
    if (data)
        clipboard->setMimeData(data, QClipboard::Clipboard);
    else
        clipboard->clear(QClipboard::Clipboard);
}

}  // namespace Pasteboard

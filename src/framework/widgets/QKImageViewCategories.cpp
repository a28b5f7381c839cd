/*
 * Keeps the current image in m_image and derives the label's pixmap from it, and serves the four
 * editing actions that the constructor registers by name. Paste and delete both go through
 * setImage() and then sendAction(), so a user's change reaches the callback, while a direct
 * setImage() call changes the view without sending anything.
 */
#include "QKImageViewCategories.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPixmap>

QKImageView::QKImageView(QWidget *parent) : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    Responder::addAction(QStringLiteral("copy:"), [this](QObject *) { copy(); });
    Responder::addAction(QStringLiteral("cut:"), [this](QObject *) { cut(); });
    Responder::addAction(QStringLiteral("paste:"), [this](QObject *) { paste(); });
    Responder::addAction(QStringLiteral("delete:"), [this](QObject *) { deleteImage(); });
}

void QKImageView::setImage(const QImage &image)
{
    m_image = image;
    setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void QKImageView::copy()
{
    if (m_image.isNull())
        return;
    QApplication::clipboard()->setImage(m_image);
}

void QKImageView::cut()
{
    if (m_image.isNull())
        return;
    // The copy has to come first: deleteImage() empties m_image, and copy() does nothing with a
    // null image.
    copy();
    deleteImage();
}

void QKImageView::paste()
{
    const QImage image = QApplication::clipboard()->image();
    // A clipboard without an image gives a null one; the present image then stays and no action is
    // sent.
    if (image.isNull())
        return;
    setImage(image);
    sendAction();
}

void QKImageView::deleteImage()
{
    setImage(QImage());
    sendAction();
}

void QKImageView::sendAction()
{
    if (m_action)
        m_action(this);
}

bool QKImageView::validateUserInterfaceItem(ValidatedItem &item)
{
    const QString action = item.action();
    const bool hasImage = !m_image.isNull();
    if (action == QLatin1String("copy:"))
        return hasImage;
    if (action == QLatin1String("cut:") || action == QLatin1String("delete:"))
        return m_editable && hasImage;
    if (action == QLatin1String("paste:")) {
        // mimeData() may be null, so the pointer is tested before hasImage().
        const QMimeData *mime = QApplication::clipboard()->mimeData();
        return m_editable && mime && mime->hasImage();
    }
    return true;
}

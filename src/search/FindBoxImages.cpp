/*
 * Turns an image name into an icon and puts a pair of such icons on a button. imageNamed asks
 * QKImageCategories first and falls back to drawn, which picks the shape from the start of the
 * name; setImages gets both of its icons that way. A fallback is drawn anew at each call, since
 * nothing is kept here.
 */
#include "FindBoxImages.h"

#include "QKImageCategories.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 20;

void drawGlass(QPainter &p)
{
    p.drawEllipse(QRectF(3, 3, 9, 9));
    p.drawLine(QPointF(11, 11), QPointF(16, 16));
}

QPixmap drawn(const QString &name)
{
    const bool dark = name.endsWith(QLatin1String("Dark"));
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = dark ? QColor(40, 40, 40) : QColor(90, 90, 90);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    QFont font = p.font();
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    if (name.startsWith(QLatin1String("TB_C_findButton"))) {
        drawGlass(p);
        const QString mark = name.contains(QLatin1String("Quotes")) ? QStringLiteral("\"") : QStringLiteral("&");
        // The mark is centred in the same square as the ring of drawGlass, so the two must move
        // together. "TB_C_findButtonAmperCase" gets an ampersand in the ring and an A at the upper
        // right.
        p.drawText(QRectF(3, 3, 9, 9), Qt::AlignCenter, mark);
        if (name.endsWith(QLatin1String("Case")))
            p.drawText(QRectF(11, 0, 9, 9), Qt::AlignCenter, QStringLiteral("A"));
    } else if (name.startsWith(QLatin1String("TB_C_findFwd")) || name.startsWith(QLatin1String("TB_C_findBwd"))) {
        // The backward arrow is the forward one mirrored in the 20-pixel square: x becomes 20 - x,
        // so 6 turns into 14 and 15 into 5.
        const bool forward = name.startsWith(QLatin1String("TB_C_findFwd"));
        QPainterPath arrow;
        arrow.moveTo(forward ? 6 : 14, 4);
        arrow.lineTo(forward ? 15 : 5, 10);
        arrow.lineTo(forward ? 6 : 14, 16);
        arrow.closeSubpath();
        p.setBrush(ink);
        p.drawPath(arrow);
    } else if (name.startsWith(QLatin1String("TB_C_selectButton"))) {
        // A funnel: keeps what passes.
        QPainterPath funnel;
        funnel.moveTo(3, 4);
        funnel.lineTo(17, 4);
        funnel.lineTo(11.5, 10);
        funnel.lineTo(11.5, 16);
        funnel.lineTo(8.5, 14);
        funnel.lineTo(8.5, 10);
        funnel.closeSubpath();
        p.drawPath(funnel);
    } else {
        // Any name not matched above ends here, so drawn never gives back an empty picture.
        p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("ALL"));
    }
    return pixmap;
}

}  // namespace

namespace FindBoxImages {

QIcon imageNamed(const QString &name)
{
    const QIcon own = QKImageCategories::imageNamed(name);
    return own.isNull() ? QIcon(drawn(name)) : own;
}

void setImages(QAbstractButton *button, const QString &image, const QString &alternateImage)
{
    if (!button)
        return;
    QIcon icon;
    // The pixmaps are copied size by size because one QIcon has to hold both images, told apart by
    // their mode.
    for (const QSize &size : imageNamed(image).availableSizes())
        icon.addPixmap(imageNamed(image).pixmap(size), QIcon::Normal);
    for (const QSize &size : imageNamed(alternateImage).availableSizes())
        icon.addPixmap(imageNamed(alternateImage).pixmap(size), QIcon::Active);
    button->setIcon(icon);
    button->setIconSize(QSize(kSize, kSize));
    button->setProperty("imageName", image);
    button->setProperty("alternateImageName", alternateImage);
}

}  // namespace FindBoxImages

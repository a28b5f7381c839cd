/*
 * Keeps one shared 1×1 image, built on first call, whose 2835 dots per metre make 72 per inch.
 */
#include "PointLayout.h"

#include <QImage>

namespace text {

QPaintDevice *pointLayoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(qRound(72.0 / 0.0254));
        image.setDotsPerMeterY(qRound(72.0 / 0.0254));
        return image;
    }();
    return &device;
}

}  // namespace text

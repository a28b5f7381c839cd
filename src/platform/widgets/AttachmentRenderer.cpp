/*
 * Tells a text document's layout how much room an attachment takes, and paints it there. Both
 * methods find the attachment through the character format and choose between image and icon with
 * name, so a change to one usually needs the same change in the other. The layout reaches them
 * only after install() has registered a renderer for the attachment object type.
 */
#include "AttachmentRenderer.h"

#include "text/TextAttributes.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>

namespace text {

namespace {

constexpr qreal kIconSize = 32.0;
constexpr qreal kNameWidth = 160.0;

}  // namespace

AttachmentRenderer::AttachmentRenderer(QObject *parent) : QObject(parent) {}

// A display size set on the attachment comes first, then the image's own size, then room for icon
// and name. The name's width is kept between 32 and 160: a name 90 wide gives 90, one 10 wide
// gives 32, and one 300 wide gives 160 and is elided when drawn.
QSizeF AttachmentRenderer::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const AttachmentPtr a = attachmentOf(format.toCharFormat());
    if (!a)
        return {};
    if (!a->displaySize().isEmpty())
        return a->displaySize() * kUnitsPerPoint;
    const QImage img = a->image();
    if (!img.isNull())
        return img.size();
    const QFontMetricsF fm(format.toCharFormat().font());
    return QSizeF(std::max(kIconSize, std::min(kNameWidth, fm.horizontalAdvance(a->fileName()))),
                  kIconSize + fm.height());
}

void AttachmentRenderer::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                    const QTextFormat &format)
{
    const AttachmentPtr a = attachmentOf(format.toCharFormat());
    if (!a)
        return;
    const QImage img = a->image();
    if (!img.isNull()) {
        painter->drawImage(rect, img);
        return;
    }
    const QRectF iconRect(rect.center().x() - kIconSize / 2, rect.top(), kIconSize, kIconSize);
    // Styles exist only with a QApplication; under a plainer application object an empty frame
    // stands for the icon.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QIcon icon = app->style()->standardIcon(a->fileWrapper().isDirectory() ? QStyle::SP_DirIcon
                                                                                     : QStyle::SP_FileIcon);
        icon.paint(painter, iconRect.toRect());
    } else {
        painter->drawRect(iconRect);
    }
    const QFontMetricsF fm(format.toCharFormat().font());
    const QRectF nameRect(rect.left(), rect.top() + kIconSize, rect.width(), fm.height());
    painter->setFont(format.toCharFormat().font());
    painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop,
                      fm.elidedText(a->fileName(), Qt::ElideMiddle, nameRect.width()));
}

void AttachmentRenderer::install(QTextDocument *document)
{
    if (!document)
        return;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // The renderer is a child of the layout, so it is deleted with it, and finding it there shows
    // that this layout is done. A document given a new layout needs another install().
    if (layout->findChild<AttachmentRenderer *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    layout->registerHandler(AttachmentObjectType, new AttachmentRenderer(layout));
}

}  // namespace text

#pragma once

// Draws attachments in a document's layout: images as themselves, other files
// as the style's file or folder icon with their name. Part of the views: the
// attachments themselves are the text layer's (TextAttachment.h).

#include "text/TextAttachment.h"

#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

namespace text {

// Install it on every document a view shows.
class AttachmentRenderer : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit AttachmentRenderer(QObject *parent = nullptr);
    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // Registers a renderer with the document's layout (once per document).
    static void install(QTextDocument *document);
};

}  // namespace text

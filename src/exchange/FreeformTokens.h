#pragma once

// The field tokens of the freeform text format (formats/FreeformFormat.h) as
// the export sheet shows them: each draws as the field's name in the label
// font and colour. Also the styled block a record's expansion makes.

#include "formats/FreeformFormat.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextObjectInterface>

class QTextDocument;
class QTextEdit;

namespace FreeformFormat {

// "DefaultFieldsFontName" ("Helvetica" when unset) at "DefaultFieldsFontSize" (12 when not
// positive); the user font of that size when no such font exists.
QFont defaultFieldsFont();
// The same defaults read as they stand, without the two substitutions.
QFont labelFont();

QTextCharFormat tokenFormat(const QString &name, const QString &identifier);
// Appends a token at the end of the format.
void appendToken(QTextDocument *format, const QString &name, const QString &identifier);

struct RichBlock {
    QByteArray rtfd;
    QString text;
};
// The expansion in the text font, then, when the record has styled text that is not
// empty, a blank line and that text (its plain text when the styled data cannot be read).
// text is its plain text with the expansion's characters as they came; the styled text
// has a paragraph break for each CR LF, CR and U+2029 of them.
RichBlock richBlock(const QString &expansion, const QByteArray &recordRtfd, const QString &recordText,
                    const QFont &textFont);

// Draws the tokens of a text view.
class TokenCell : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Once per view.
    static void installOn(QTextEdit *view);

    QSizeF intrinsicSize(QTextDocument *document, int positionInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int positionInDocument,
                    const QTextFormat &format) override;

private:
    using QObject::QObject;
};

}  // namespace FreeformFormat

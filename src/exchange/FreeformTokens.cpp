/*
 * Makes the field tokens of the freeform format, draws them, and builds the styled text of an
 * exported record. A token is one object replacement character whose format carries an object
 * type, a field name and an identifier. The text layout finds the TokenCell registered for that
 * object type and asks it for the size and the drawing, both of which read the name back from the
 * format. richBlock stands apart from this: it works on text whose tokens have already been
 * expanded.
 */
#include "FreeformTokens.h"

#include "DatafileSettingsData.h"

#include "platform/UserDefaults.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace FreeformFormat {

namespace {

const QColor kLabelColor = QColor::fromRgbF(0.3f, 0.05f, 0.2f, 1.0f);

// Qt quietly substitutes another family for one it does not have, so the resolved font is checked:
// it passes on an exact match or when its family is the name asked for. Otherwise, and for an
// empty name, the user font is taken in the same size. A size of 0 or less becomes 12.
QFont namedFont(const QString &name, double size)
{
    QFont font(name);
    font.setPointSizeF(size > 0 ? size : 12.0);
    if (name.isEmpty() || (!QFontInfo(font).exactMatch() && QFontInfo(font).family() != name))
        return DatafileSettingsData::userFontOfSize(font.pointSizeF());
    return font;
}

}  // namespace

QFont defaultFieldsFont()
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QString name = defaults.stringForKey(QStringLiteral("DefaultFieldsFontName"));
    if (name.isEmpty())
        name = QStringLiteral("Helvetica");
    qint64 size = defaults.integerForKey(QStringLiteral("DefaultFieldsFontSize"));
    if (size <= 0)
        size = 12;
    return namedFont(name, double(size));
}

// namedFont still catches unusable values. With an empty name and size 0 this gives the user font
// at 12 points, where defaultFieldsFont would ask for Helvetica at 12.
QFont labelFont()
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    return namedFont(defaults.stringForKey(QStringLiteral("DefaultFieldsFontName")),
                     double(defaults.integerForKey(QStringLiteral("DefaultFieldsFontSize"))));
}

QTextCharFormat tokenFormat(const QString &name, const QString &identifier)
{
    QTextCharFormat format;
    // Must be the type that installOn registers, or the layout finds no handler to measure and
    // draw the token.
    format.setObjectType(kTokenObjectType);
    format.setProperty(NameProperty, name);
    format.setProperty(IdentifierProperty, identifier);
    format.setFont(labelFont());
    format.setForeground(kLabelColor);
    return format;
}

void appendToken(QTextDocument *format, const QString &name, const QString &identifier)
{
    // A cursor of its own, so the insertion point of a view on this document is not used.
    QTextCursor cursor(format);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), tokenFormat(name, identifier));
}

RichBlock richBlock(const QString &expansion, const QByteArray &recordRtfd, const QString &recordText,
                    const QFont &textFont)
{
    QTextCharFormat inTextFont;
    inTextFont.setFont(textFont);
    text::AttributedString document(expansion, inTextFont);
    // The plain text is put together from the strings, not read back from the styled text:
    // that holds every CR LF, CR and U+2029 of a field value as a paragraph break, read as LF.
    QString text = expansion;
    // Without styled data the result is the expansion alone, and recordText is not looked at.
    if (!recordRtfd.isEmpty()) {
        // Styled data of an empty text (a record shown once and left empty) adds no blank line.
        std::optional<text::AttributedString> own = text::attributedStringFromRtfd(recordRtfd);
        const QString ownText = own ? own->string() : recordText;
        // Unreadable data falls back to the plain text in the text font, so the record's words are
        // still exported.
        if (!own)
            own.emplace(recordText, inTextFont);
        if (!own->isEmpty()) {
            // The first line feed ends the expansion's last line and the second makes the blank
            // one. The same two go into the plain text below, to keep both versions in step.
            document.appendString(QStringLiteral("\n\n"), inTextFont);
            document.append(*own);
            text += QStringLiteral("\n\n") + ownText;
        }
    }
    return {text::writeRtfd(document), text};
}

void TokenCell::installOn(QTextEdit *view)
{
    QAbstractTextDocumentLayout *layout = view->document()->documentLayout();
    // The check keeps a repeated call from registering a second handler. The handler belongs to
    // the layout of the document the view has now; the view owns the cell and deletes it.
    if (!layout->handlerForObject(kTokenObjectType))
        layout->registerHandler(kTokenObjectType, new TokenCell(view));
}

QSizeF TokenCell::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    // The same font as in drawObject, so that the name fits the space reserved for it. The height
    // stays at 1 or more: 14 gives 10, while 4 gives 1 rather than 0.
    const QFontMetricsF metrics(labelFont());
    // The label's size, 4 points less high.
    return QSizeF(metrics.horizontalAdvance(format.property(NameProperty).toString()),
                  qMax(1.0, metrics.height() - 4.0));
}

void TokenCell::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    // The painter is shared with the rest of the text, so its font and pen are put back
    // afterwards.
    painter->save();
    painter->setFont(labelFont());
    painter->setPen(kLabelColor);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, format.property(NameProperty).toString());
    painter->restore();
}

}  // namespace FreeformFormat

#pragma once

// The freeform text format: a template of typed text and field tokens from
// which the freeform datafile export lays out each record. A token is one
// object replacement character whose format names a field (and carries its
// identifier); it draws as the field's name in the label font and colour.
// Expansion replaces each token with the record's value of that field and
// copies every other character; a line that only held tokens of empty fields
// vanishes with its line feed.

#include <QFont>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextObjectInterface>

#include <functional>
#include <optional>

class QTextDocument;
class QTextEdit;

namespace FreeformFormat {

constexpr int kTokenObjectType = QTextFormat::UserObject + 2;
enum Property { NameProperty = QTextFormat::UserProperty + 1, IdentifierProperty };

// "DefaultFieldsFontName" ("Helvetica" when unset) at "DefaultFieldsFontSize" (12 when not
// positive); the user font of that size when no such font exists.
QFont defaultFieldsFont();
// The same defaults read as they stand, without the two substitutions.
QFont labelFont();

QTextCharFormat tokenFormat(const QString &name, const QString &identifier);
// Appends a token at the end of the format.
void appendToken(QTextDocument *format, const QString &name, const QString &identifier);

// A field's value by its name; nothing when the field is missing or empty.
using Lookup = std::function<std::optional<QString>(const QString &name)>;
QString expand(const QTextDocument &format, const Lookup &lookup);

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

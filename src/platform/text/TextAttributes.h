#pragma once

// The attributes of styled text, as Qt formats carry them.
//
// Character attributes live in QTextCharFormat, paragraph attributes in
// QTextBlockFormat. Where Qt has a property for an attribute we use it (font,
// colours, underline, strike-through, letter spacing, alignment, indents, tab
// stops); what Qt lacks (shadow, baseline offset, the underline kinds, line
// height multiple and friends) is kept in user properties defined here, so it
// survives reading and writing even though Qt does not draw it.
//
// Lengths: font sizes are in points. Indents, paragraph spacing and tab stops
// are in Qt's layout units (pixels at 96 dpi), so that they look right in a
// view; the RTF codec converts them to and from twips (1 px = 15 twips).

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QTextFormat>

#include <optional>

namespace text {

// A range of UTF-16 units of a text.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool isEmpty() const { return length == 0; }
    bool contains(qsizetype i) const { return i >= location && i < end(); }
    friend bool operator==(const TextRange &a, const TextRange &b)
    {
        return a.location == b.location && a.length == b.length;
    }
};

// Our own format properties, beside Qt's.
enum Property : int {
    ShadowProperty = QTextFormat::UserProperty + 0x7100,  // text::Shadow
    BaselineOffsetProperty,     // qreal points, positive raises the text
    UnderlineKindProperty,      // int UnderlineKind, when not a single line
    StrikeColorProperty,        // QColor
    PostScriptNameProperty,     // QString, the font name the text came with
    AttachmentProperty,         // text::AttachmentPtr (see TextAttachment.h)
    DisplayBreakProperty,       // bool, on a paragraph separator that stands for a space (see DisplayBreaks.h)

    LineHeightMultipleProperty = QTextFormat::UserProperty + 0x7200,  // qreal
    LineSpacingProperty,        // qreal points of extra leading
    MinimumLineHeightProperty,  // qreal points
    MaximumLineHeightProperty,  // qreal points
    DefaultTabIntervalProperty, // qreal layout units
};

// The object type of an attachment character (U+FFFC) in a QTextCharFormat.
constexpr int AttachmentObjectType = QTextFormat::UserObject + 0x71;

struct Shadow {
    QPointF offset;          // points
    qreal blurRadius = 0.0;  // points
    QColor color;            // invalid: the default shadow colour
    friend bool operator==(const Shadow &a, const Shadow &b)
    {
        return a.offset == b.offset && a.blurRadius == b.blurRadius && a.color == b.color;
    }
};

enum class UnderlineKind { None, Single, Double, Thick, Word, Dotted, Dash, DashDot, DashDotDot, Wave };

// The attributes that can be removed as a whole, each standing for the Qt and
// user properties that make it up.
enum class Attribute {
    Font,             // family, size, weight, italic, PostScript name
    ForegroundColor,
    BackgroundColor,
    Underline,        // style, kind and colour
    StrikeThrough,
    Shadow,
    Superscript,      // vertical alignment and baseline offset
    Kern,             // letter spacing and kerning
    Link,
};
QList<int> propertiesOf(Attribute attribute);

// Links keep their address as the raw string it was given: never through QUrl,
// which rewrites "uuid://" and "tel://" addresses.
QString linkOf(const QTextCharFormat &format);
void setLink(QTextCharFormat &format, const QString &address);  // empty: no link

std::optional<Shadow> shadowOf(const QTextCharFormat &format);
void setShadow(QTextCharFormat &format, const std::optional<Shadow> &shadow);

UnderlineKind underlineOf(const QTextCharFormat &format);
void setUnderline(QTextCharFormat &format, UnderlineKind kind);

qreal baselineOffsetOf(const QTextCharFormat &format);

// Paragraph alignment; Natural is the absence of an alignment property.
enum class Alignment { Natural, Left, Right, Center, Justified };
Alignment alignmentOf(const QTextBlockFormat &format);
void setAlignment(QTextBlockFormat &format, Alignment alignment);

// Points and twips to layout units and back.
constexpr qreal kUnitsPerPoint = 96.0 / 72.0;
inline qreal twipsToUnits(qreal twips) { return twips / 15.0; }
inline qreal unitsToTwips(qreal units) { return units * 15.0; }

}  // namespace text

Q_DECLARE_METATYPE(text::Shadow)

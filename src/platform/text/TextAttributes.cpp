/*
 * Translates between the program's text attributes and the properties of Qt's formats. Getters
 * derive a value from the properties present, and setters write or clear them. Custom properties
 * hold what Qt's own cannot express, such as shadows and some underline kinds, so a getter may
 * have to consult both. An absent property generally means the default, which is why setters clear
 * instead of storing a neutral value.
 */
#include "TextAttributes.h"

#include <QTextCharFormat>
#include <QTextBlockFormat>

namespace text {

// Lists the properties that together make up an attribute, so that callers such as setLink can
// remove it as a whole. A property left out of its list would survive the removal.
QList<int> propertiesOf(Attribute attribute)
{
    switch (attribute) {
    case Attribute::Font:
        return {QTextFormat::FontFamilies, QTextFormat::FontPointSize,
                QTextFormat::FontPixelSize, QTextFormat::FontSizeAdjustment, QTextFormat::FontWeight,
                QTextFormat::FontItalic, QTextFormat::FontStyleName, PostScriptNameProperty};
    case Attribute::ForegroundColor:
        return {QTextFormat::ForegroundBrush};
    case Attribute::BackgroundColor:
        return {QTextFormat::BackgroundBrush};
    case Attribute::Underline:
        return {QTextFormat::FontUnderline, QTextFormat::TextUnderlineStyle, QTextFormat::TextUnderlineColor,
                UnderlineKindProperty};
    case Attribute::StrikeThrough:
        return {QTextFormat::FontStrikeOut, StrikeColorProperty};
    case Attribute::Shadow:
        return {ShadowProperty};
    case Attribute::Superscript:
        // Qt's raised or lowered alignment and the explicit offset count as one attribute, so
        // clearing it returns text to the baseline whichever was used.
        return {QTextFormat::TextVerticalAlignment, BaselineOffsetProperty};
    case Attribute::Kern:
        return {QTextFormat::FontLetterSpacing, QTextFormat::FontLetterSpacingType, QTextFormat::FontKerning};
    case Attribute::Link:
        return {QTextFormat::IsAnchor, QTextFormat::AnchorHref, QTextFormat::AnchorName};
    }
    return {};
}

QString linkOf(const QTextCharFormat &format)
{
    // An address counts only with the anchor flag set, so setLink has to set both.
    if (!format.isAnchor())
        return {};
    return format.stringProperty(QTextFormat::AnchorHref);
}

void setLink(QTextCharFormat &format, const QString &address)
{
    // An empty address removes the link, including any anchor name.
    if (address.isEmpty()) {
        for (int p : propertiesOf(Attribute::Link))
            format.clearProperty(p);
        return;
    }
    format.setAnchor(true);
    format.setProperty(QTextFormat::AnchorHref, address);
}

std::optional<Shadow> shadowOf(const QTextCharFormat &format)
{
    const QVariant v = format.property(ShadowProperty);
    // Covers a format without a shadow too: its property is an invalid variant, whose type does
    // not match.
    if (v.metaType() != QMetaType::fromType<Shadow>())
        return std::nullopt;
    return v.value<Shadow>();
}

void setShadow(QTextCharFormat &format, const std::optional<Shadow> &shadow)
{
    if (shadow)
        format.setProperty(ShadowProperty, QVariant::fromValue(*shadow));
    else
        format.clearProperty(ShadowProperty);
}

UnderlineKind underlineOf(const QTextCharFormat &format)
{
    // The kept kind goes before Qt's style, which shows just a single line for Double, Thick and
    // Word. A number outside the accepted range is ignored, and the style decides.
    if (format.hasProperty(UnderlineKindProperty)) {
        const int k = format.intProperty(UnderlineKindProperty);
        if (k > int(UnderlineKind::Single) && k <= int(UnderlineKind::Wave))
            return UnderlineKind(k);
    }
    const auto style = format.underlineStyle();
    if (style == QTextCharFormat::NoUnderline && !format.fontUnderline())
        return UnderlineKind::None;
    switch (style) {
    case QTextCharFormat::DotLine:
        return UnderlineKind::Dotted;
    case QTextCharFormat::DashUnderline:
        return UnderlineKind::Dash;
    case QTextCharFormat::DashDotLine:
        return UnderlineKind::DashDot;
    case QTextCharFormat::DashDotDotLine:
        return UnderlineKind::DashDotDot;
    case QTextCharFormat::WaveUnderline:
        return UnderlineKind::Wave;
    // Styles without a kind of their own, such as Qt's spell check underline, count as Single.
    default:
        return UnderlineKind::Single;
    }
}

void setUnderline(QTextCharFormat &format, UnderlineKind kind)
{
    // Must go first: when Double is changed to Dash, a leftover kind would win in underlineOf and
    // still report Double.
    format.clearProperty(UnderlineKindProperty);
    QTextCharFormat::UnderlineStyle style = QTextCharFormat::SingleUnderline;
    switch (kind) {
    case UnderlineKind::None:
        // None removes the style instead of storing NoUnderline. An underline colour is left
        // alone, here as for the other kinds.
        format.clearProperty(QTextFormat::TextUnderlineStyle);
        format.clearProperty(QTextFormat::FontUnderline);
        return;
    case UnderlineKind::Dotted:
        style = QTextCharFormat::DotLine;
        break;
    case UnderlineKind::Dash:
        style = QTextCharFormat::DashUnderline;
        break;
    case UnderlineKind::DashDot:
        style = QTextCharFormat::DashDotLine;
        break;
    case UnderlineKind::DashDotDot:
        style = QTextCharFormat::DashDotDotLine;
        break;
    case UnderlineKind::Wave:
        style = QTextCharFormat::WaveUnderline;
        break;
    default:
        break;
    }
    format.setUnderlineStyle(style);
    // Qt draws double, thick and word underlines as a single line; the kind is kept beside it.
    if (kind == UnderlineKind::Double || kind == UnderlineKind::Thick || kind == UnderlineKind::Word)
        format.setProperty(UnderlineKindProperty, int(kind));
}

qreal baselineOffsetOf(const QTextCharFormat &format)
{
    // Without the property this gives 0, meaning no offset.
    return format.doubleProperty(BaselineOffsetProperty);
}

Alignment alignmentOf(const QTextBlockFormat &format)
{
    // Has to be asked first, since Qt reports an absent alignment as left and Natural would be
    // read as Left.
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return Alignment::Natural;
    const Qt::Alignment a = format.alignment() & Qt::AlignHorizontal_Mask;
    // Bits are tested, not whole values: the mask keeps AlignAbsolute, so what setAlignment stores
    // for Right is AlignRight with a second bit set.
    if (a & Qt::AlignJustify)
        return Alignment::Justified;
    if (a & Qt::AlignHCenter)
        return Alignment::Center;
    if (a & Qt::AlignRight)
        return Alignment::Right;
    return Alignment::Left;
}

void setAlignment(QTextBlockFormat &format, Alignment alignment)
{
    switch (alignment) {
    case Alignment::Natural:
        format.clearProperty(QTextFormat::BlockAlignment);
        break;
    case Alignment::Left:
        // Qt swaps left and right in right-to-left paragraphs unless AlignAbsolute is set; with
        // it, Left and Right mean the actual sides. Center and Justified need no such flag.
        format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case Alignment::Right:
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case Alignment::Center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case Alignment::Justified:
        format.setAlignment(Qt::AlignJustify);
        break;
    }
}

}  // namespace text

/*
 * Translates the RTF reader's numbers into Qt formats, converting half-points, twips and table
 * indexes on the way. A font name is split into family and face once, when its entry is made, and
 * charFormat then combines that face with the character state. A value that is absent or at its
 * default mostly leaves its property unset, so that the format says only what the RTF said.
 * Nothing is kept between calls.
 */
#include "RtfFormats.h"

#include <QFont>

namespace text::rtf {

namespace {

const char *const kFaceWords[] = {
    "Bold", "Italic", "Oblique", "Regular", "Roman", "Medium", "Light", "Book", "Black", "Heavy",
    "Semibold", "SemiBold", "Demi", "DemiBold", "Thin", "UltraLight", "ExtraLight", "Condensed", "Cond",
    "Narrow", "Plain", "Normal", "It", "Bd", "BdIt", "Ita",
};

// Takes the longest face word at each position, so the order of the table does not matter: in
// "BoldItalic" it takes "Bold", then "Italic" although "It" and "Ita" match too. One stretch that
// is no face word makes the whole suffix fail, and so does an empty suffix.
bool isFaceSuffix(QStringView suffix)
{
    // A suffix made only of face words: "BoldOblique", "LightItalic".
    qsizetype i = 0;
    while (i < suffix.size()) {
        qsizetype best = 0;
        for (const char *w : kFaceWords) {
            const QLatin1StringView word(w);
            if (word.size() > best && suffix.mid(i).startsWith(word))
                best = word.size();
        }
        if (best == 0)
            return false;
        i += best;
    }
    return !suffix.isEmpty();
}

// Index 0 and indexes outside the table give an invalid colour, which callers take as no colour
// set.
QColor colorAt(const Tables &t, int index)
{
    if (index <= 0 || index >= int(t.colors.size()))
        return {};
    return t.colors[size_t(index)];
}

}  // namespace

QString familyOfFontName(const QString &name, bool *bold, bool *italic)
{
    QString family = name.trimmed();
    QString face;
    const qsizetype dash = family.lastIndexOf(QLatin1Char('-'));
    // The part after the last hyphen is cut off only if it is all face words, so a family name
    // with a hyphen of its own stays whole. A hyphen in first place is ignored, as it would leave
    // no family.
    if (dash > 0 && isFaceSuffix(QStringView(family).mid(dash + 1))) {
        face = family.mid(dash + 1);
        family.truncate(dash);
    }
    // "TimesNewRomanPSMT" becomes "TimesNewRoman". A bare "MT" goes only after a lower-case
    // letter, so "ArialMT" loses it but "GMT" does not.
    if (family.endsWith(QLatin1String("PSMT")))
        family.chop(4);
    else if (family.endsWith(QLatin1String("MT")) && family.size() > 2 && family.at(family.size() - 3).isLower())
        family.chop(2);
    if (bold)
        *bold = face.contains(QLatin1String("Bold")) || face.contains(QLatin1String("Black"))
                || face.contains(QLatin1String("Heavy")) || face == QLatin1String("Bd") || face == QLatin1String("BdIt");
    if (italic)
        *italic = face.contains(QLatin1String("Italic")) || face.contains(QLatin1String("Oblique"))
                  || face.endsWith(QLatin1String("It")) || face == QLatin1String("Ita");
    // A name that was nothing but a suffix, such as "PSMT", is given back as it came.
    return family.isEmpty() ? name : family;
}

FontEntry fontEntry(const QString &name, int charset)
{
    FontEntry e;
    e.name = name.trimmed();
    e.charset = charset;
    e.family = familyOfFontName(e.name, &e.bold, &e.italic);
    // Still empty only when the name itself was empty or blank.
    if (e.family.isEmpty())
        e.family = QStringLiteral("Helvetica");
    return e;
}

QTextCharFormat charFormat(const CharState &ch, const FontEntry *font, const Tables &tables)
{
    QTextCharFormat f;
    const QString family = font ? font->family : QStringLiteral("Helvetica");
    f.setFontFamilies(QStringList{family});
    // The full name is kept when the family alone does not tell it, as with "Helvetica-Bold".
    if (font && font->name != family)
        f.setProperty(PostScriptNameProperty, font->name);
    f.setFontPointSize(ch.halfPoints / 2.0);
    // Either source is enough: a font whose own face is bold stays bold when the character state
    // is not. Italic works the same way.
    if (ch.bold || (font && font->bold))
        f.setFontWeight(QFont::Bold);
    if (ch.italic || (font && font->italic))
        f.setFontItalic(true);
    if (ch.underline != UnderlineKind::None) {
        setUnderline(f, ch.underline);
        const QColor c = colorAt(tables, ch.underlineColor);
        if (c.isValid())
            f.setUnderlineColor(c);
    }
    if (ch.strike) {
        f.setFontStrikeOut(true);
        const QColor c = colorAt(tables, ch.strikeColor);
        if (c.isValid())
            f.setProperty(StrikeColorProperty, c);
    }
    if (const QColor c = colorAt(tables, ch.foreground); c.isValid())
        f.setForeground(c);
    if (const QColor c = colorAt(tables, ch.background); c.isValid())
        f.setBackground(c);
    if (ch.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Half-points again: 6 is an offset of 3 points.
    if (ch.up != 0)
        f.setProperty(BaselineOffsetProperty, ch.up / 2.0);
    // A flag of its own, so that a spacing of zero that was asked for is still set. The type has
    // to be absolute, or Qt would take the number as a percentage.
    if (ch.hasExpansion) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(twipsToUnits(ch.expansionTwips));
    }
    if (ch.kerning == 0)
        f.setFontKerning(false);
    if (ch.shadow) {
        Shadow s;
        s.offset = QPointF(ch.shadowX / 20.0, ch.shadowY / 20.0);
        s.blurRadius = ch.shadowBlur / 20.0;
        s.color = colorAt(tables, ch.shadowColor);
        setShadow(f, s);
    }
    // A negative index means no link, and the upper bound keeps a stale index from reading past
    // the table.
    if (ch.link >= 0 && ch.link < int(tables.links.size()))
        setLink(f, tables.links[size_t(ch.link)]);
    return f;
}

QTextBlockFormat blockFormat(const ParaState &p)
{
    QTextBlockFormat f;
    setAlignment(f, p.alignment);
    if (p.leftIndent)
        f.setLeftMargin(twipsToUnits(p.leftIndent));
    if (p.rightIndent)
        f.setRightMargin(twipsToUnits(p.rightIndent));
    if (p.firstIndent)
        f.setTextIndent(twipsToUnits(p.firstIndent));
    if (p.spaceBefore)
        f.setTopMargin(twipsToUnits(p.spaceBefore));
    if (p.spaceAfter)
        f.setBottomMargin(twipsToUnits(p.spaceAfter));
    if (!p.tabs.isEmpty())
        f.setTabPositions(p.tabs);
    // Qt keeps one line height; the platform's several are kept beside it.
    if (p.lineSpacing != 0 && p.lineMultiple) {
        // As a multiple, 240 is single spacing: 360 gives a factor of 1.5 and a Qt height of 150
        // percent.
        f.setProperty(LineHeightMultipleProperty, p.lineSpacing / 240.0);
        f.setLineHeight(p.lineSpacing / 2.4, QTextBlockFormat::ProportionalHeight);
    } else if (p.lineSpacing > 0) {
        f.setProperty(MinimumLineHeightProperty, p.lineSpacing / 20.0);
    } else if (p.lineSpacing < 0) {
        // A negative value is an exact height, so both bounds get it: -240 sets minimum and
        // maximum to 12 points. A positive one, above, is only a minimum.
        f.setProperty(MinimumLineHeightProperty, -p.lineSpacing / 20.0);
        f.setProperty(MaximumLineHeightProperty, -p.lineSpacing / 20.0);
    }
    // These come after the line spacing on purpose: an explicit minimum or maximum replaces the
    // one derived from it.
    if (p.minimumHeight)
        f.setProperty(MinimumLineHeightProperty, p.minimumHeight / 20.0);
    if (p.maximumHeight)
        f.setProperty(MaximumLineHeightProperty, p.maximumHeight / 20.0);
    if (p.leading)
        f.setProperty(LineSpacingProperty, p.leading / 20.0);
    // Only when no proportional height was set above. Equal bounds become a fixed height, a
    // minimum alone a minimum height, and leading counts only without a minimum. A maximum alone
    // has no Qt counterpart here and stays just a property.
    if (!f.hasProperty(QTextFormat::LineHeightType)) {
        const qreal minimum = f.doubleProperty(MinimumLineHeightProperty);
        const qreal maximum = f.doubleProperty(MaximumLineHeightProperty);
        if (minimum > 0 && minimum == maximum)
            f.setLineHeight(minimum * kUnitsPerPoint, QTextBlockFormat::FixedHeight);
        else if (minimum > 0)
            f.setLineHeight(minimum * kUnitsPerPoint, QTextBlockFormat::MinimumHeight);
        else if (p.leading)
            f.setLineHeight(p.leading / 20.0 * kUnitsPerPoint, QTextBlockFormat::LineDistanceHeight);
    }
    if (p.defaultTab > 0)
        f.setProperty(DefaultTabIntervalProperty, twipsToUnits(p.defaultTab));
    // Any other value leaves the direction unset.
    if (p.direction == 1)
        f.setLayoutDirection(Qt::LeftToRight);
    else if (p.direction == 2)
        f.setLayoutDirection(Qt::RightToLeft);
    return f;
}

}  // namespace text::rtf

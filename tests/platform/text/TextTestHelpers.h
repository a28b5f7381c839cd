/*
 * Turns styled text into short descriptive strings, so that QCOMPARE can both decide whether two
 * texts match and print how they differ. A format goes through describe(), which writes its parts
 * in a fixed order. describedRuns() does this for each attribute run and joins neighbours whose
 * strings are equal, runsText() then makes lines of the runs, and describedParagraphs() makes one
 * line for each paragraph. TEXT_COMPARE_SAME puts these steps together for two texts.
 */
#pragma once

// Comparing styled texts by what their attributes mean, not by how Qt happens to
// hold them (an explicit 0 indent and no indent are the same thing).

#include "AttributedString.h"
#include "TextAttachment.h"
#include "TextAttributes.h"

#include <QCryptographicHash>
#include <QImage>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <cmath>
#include <vector>

namespace texttest {

// Helvetica 12: text with the attributes a record's text usually has.
inline QTextCharFormat helvetica12()
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Helvetica")});
    f.setFontPointSize(12);
    return f;
}

// HexArgb keeps the alpha, so opaque red reads "#ffff0000" and a half transparent red differs from
// it.
inline QString colorText(const QColor &c)
{
    return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("none");
}

inline QString describe(const QTextCharFormat &f)
{
    QStringList d;
    // value(0) gives an empty string for an empty list, so a format without a family reads "font="
    // and does not fail.
    const QStringList families = f.fontFamilies().toStringList();
    d << QStringLiteral("font=%1").arg(families.value(0));
    if (f.hasProperty(text::PostScriptNameProperty))
        d << QStringLiteral("ps=%1").arg(f.stringProperty(text::PostScriptNameProperty));
    d << QStringLiteral("size=%1").arg(f.fontPointSize());
    // Weights from DemiBold up all read as "bold", so DemiBold and Bold count as equal.
    if (f.fontWeight() >= QFont::DemiBold)
        d << QStringLiteral("bold");
    if (f.fontItalic())
        d << QStringLiteral("italic");
    // The underline colour is looked at only inside this branch: a colour on text without an
    // underline makes no difference.
    if (const auto u = text::underlineOf(f); u != text::UnderlineKind::None) {
        d << QStringLiteral("underline=%1").arg(int(u));
        if (f.hasProperty(QTextFormat::TextUnderlineColor))
            d << QStringLiteral("ulc=%1").arg(colorText(f.underlineColor()));
    }
    if (f.fontStrikeOut()) {
        d << QStringLiteral("strike");
        if (f.hasProperty(text::StrikeColorProperty))
            d << QStringLiteral("strikec=%1").arg(colorText(f.colorProperty(text::StrikeColorProperty)));
    }
    // An explicit black and no colour at all are different here, which is why the property is
    // tested and not just the brush.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        d << QStringLiteral("fg=%1").arg(colorText(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        d << QStringLiteral("bg=%1").arg(colorText(f.background().color()));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        d << QStringLiteral("super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        d << QStringLiteral("sub");
    if (text::baselineOffsetOf(f) != 0)
        d << QStringLiteral("up=%1").arg(text::baselineOffsetOf(f));
    // Rounded to whole twips, so small conversion errors do not count; an explicit 0 still shows
    // as "spacing=0".
    if (f.hasProperty(QTextFormat::FontLetterSpacing))
        d << QStringLiteral("spacing=%1").arg(std::lround(text::unitsToTwips(f.fontLetterSpacing())));
    if (f.hasProperty(QTextFormat::FontKerning))
        d << QStringLiteral("kerning=%1").arg(f.fontKerning());
    if (const auto s = text::shadowOf(f))
        d << QStringLiteral("shadow=%1,%2,%3,%4").arg(s->offset.x()).arg(s->offset.y()).arg(s->blurRadius).arg(colorText(s->color));
    if (const QString link = text::linkOf(f); !link.isEmpty())
        d << QStringLiteral("link=%1").arg(link);
    // Attachments are compared by file name and a hash of their contents, so two separate objects
    // holding the same file are equal.
    if (const text::AttachmentPtr a = text::attachmentOf(f)) {
        d << QStringLiteral("attachment=%1").arg(a->fileName());
        d << QStringLiteral("bytes=%1").arg(QString::fromLatin1(
                 QCryptographicHash::hash(a->fileWrapper().regularFileContents(), QCryptographicHash::Md5).toHex()));
        if (!a->displaySize().isEmpty())
            d << QStringLiteral("display=%1x%2").arg(a->displaySize().width()).arg(a->displaySize().height());
    }
    return d.join(QLatin1Char(' '));
}

inline QString describe(const QTextBlockFormat &f)
{
    QStringList d;
    d << QStringLiteral("align=%1").arg(int(text::alignmentOf(f)));
    // Lengths are compared in whole twips: 20.3 and 19.8 both read as 20.
    auto tw = [](qreal units) { return std::lround(text::unitsToTwips(units)); };
    if (f.leftMargin())
        d << QStringLiteral("li=%1").arg(tw(f.leftMargin()));
    if (f.rightMargin())
        d << QStringLiteral("ri=%1").arg(tw(f.rightMargin()));
    if (f.textIndent())
        d << QStringLiteral("fi=%1").arg(tw(f.textIndent()));
    if (f.topMargin())
        d << QStringLiteral("sb=%1").arg(tw(f.topMargin()));
    if (f.bottomMargin())
        d << QStringLiteral("sa=%1").arg(tw(f.bottomMargin()));
    for (const QTextOption::Tab &t : f.tabPositions())
        d << QStringLiteral("tab=%1@%2").arg(int(t.type)).arg(tw(t.position));
    // These values are written as stored, without rounding. The number after "line" is the
    // property's distance from LineHeightMultipleProperty, which itself reads "line0".
    for (int p : {int(text::LineHeightMultipleProperty), int(text::LineSpacingProperty),
                  int(text::MinimumLineHeightProperty), int(text::MaximumLineHeightProperty)}) {
        if (f.hasProperty(p))
            d << QStringLiteral("line%1=%2").arg(p - text::LineHeightMultipleProperty).arg(f.doubleProperty(p));
    }
    if (f.hasProperty(text::DefaultTabIntervalProperty))
        d << QStringLiteral("deftab=%1").arg(tw(f.doubleProperty(text::DefaultTabIntervalProperty)));
    if (f.hasProperty(QTextFormat::LayoutDirection))
        d << QStringLiteral("dir=%1").arg(int(f.layoutDirection()));
    return d.join(QLatin1Char(' '));
}

struct DescribedRun {
    qsizetype location;
    qsizetype length;
    QString attributes;
    bool operator==(const DescribedRun &o) const
    {
        return location == o.location && length == o.length && attributes == o.attributes;
    }
};

// The runs of equal meaning, longest first.
inline std::vector<DescribedRun> describedRuns(const text::TextStorage &s)
{
    std::vector<DescribedRun> out;
    for (const text::AttributeRun &r : s.attributeRuns()) {
        const QString d = describe(r.format);
        // Runs that differ only in how they are stored are joined: {0, 3} and {3, 2} with equal
        // strings become {0, 5}. A run must start where the last one ends, and the order of the
        // text is kept.
        if (!out.empty() && out.back().attributes == d && out.back().location + out.back().length == r.range.location)
            out.back().length += r.range.length;
        else
            out.push_back({r.range.location, r.range.length, d});
    }
    return out;
}

// Paragraphs are not joined even when their formats are equal, so a paragraph boundary in another
// place shows as a difference.
inline QStringList describedParagraphs(const text::TextStorage &s)
{
    QStringList out;
    for (const text::ParagraphRun &p : s.paragraphRuns())
        out << QStringLiteral("%1+%2 %3").arg(p.range.location).arg(p.range.length).arg(describe(p.format));
    return out;
}

inline QStringList runsText(const std::vector<DescribedRun> &runs)
{
    QStringList l;
    for (const DescribedRun &r : runs)
        l << QStringLiteral("[%1+%2] %3").arg(r.location).arg(r.length).arg(r.attributes);
    return l;
}

// A small PNG, the kind of image a user drops into the text.
inline QImage sampleImage()
{
    // Width and height differ, so a test that checks for 4 by 3 also notices them being swapped.
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(QColor(200, 30, 40));
    img.setPixelColor(1, 1, QColor(10, 200, 30));
    return img;
}

}  // namespace texttest

// The text is compared first, since run positions mean little when it differs. A failing QCOMPARE
// returns from the function it stands in, so use this directly in a test function; from a helper
// only the helper would end. Both arguments are evaluated several times and should be plain
// variables.
#define TEXT_COMPARE_SAME(actual, expected)                                                              \
    do {                                                                                                  \
        QCOMPARE((actual).string(), (expected).string());                                                \
        QCOMPARE(texttest::runsText(texttest::describedRuns(actual)), texttest::runsText(texttest::describedRuns(expected))); \
        QCOMPARE(texttest::describedParagraphs(actual), texttest::describedParagraphs(expected));       \
    } while (false)

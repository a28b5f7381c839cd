// The RTF writer: the dialect of the platform's text system, which its own
// reader and word processors both take.

#include "Rtf.h"

#include "DisplayBreaks.h"
#include "FileWrapper.h"
#include "RtfCodepages.h"
#include "RtfFormats.h"
#include "TextAttachment.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

#include <charconv>
#include <cmath>

namespace text {

namespace {

// The character state of a piece in the units RTF writes, held as plain numbers so that syncChar
// can compare two states field by field. Colours are indexes into the colour table, where 0 means
// none given. The -1 in font and halfPoints matches no real value, so the first piece always
// writes both. The other defaults are what a reader starts with, and they cost no output.
struct CharProps {
    int font = -1;
    int halfPoints = -1;
    bool bold = false, italic = false;
    UnderlineKind underline = UnderlineKind::None;
    int underlineColor = 0;
    bool strike = false;
    int strikeColor = 0;
    int foreground = 0, background = 0;
    // 0 is the normal line, 1 superscript, 2 subscript.
    int vertical = 0;
    // Half points above the baseline; a negative value lies below it and is written as \dn.
    int up = 0;
    bool hasExpansion = false;
    int expansionTwips = 0;
    int kerning = -1;  // 0: off
    bool shadow = false;
    int shadowX = 0, shadowY = 0, shadowBlur = 0, shadowColor = 0;
};

struct Tab {
    int kind = 0;  // 0 left, 1 right, 2 centre, 3 decimal
    int twips = 0;
    friend bool operator==(const Tab &, const Tab &) = default;
};

// The paragraph state in twips. A default object has known false while paraProps sets it true, so
// the first paragraph never equals m_curPara and its \pard is written even when all its values are
// zero.
struct ParaProps {
    bool known = false;
    Alignment alignment = Alignment::Natural;
    int leftIndent = 0, rightIndent = 0, firstIndent = 0, spaceBefore = 0, spaceAfter = 0;
    std::vector<Tab> tabs;
    int lineMultiple = 0;  // 240ths
    int minimumHeight = 0, maximumHeight = 0, leading = 0;
    int defaultTab = 0;
    // 0 natural, 1 left to right, 2 right to left.
    int direction = 0;
    friend bool operator==(const ParaProps &, const ParaProps &) = default;
};

enum class PieceKind { Text, Separator, Attachment };

// A stretch of m_raw written with one character state. The position counts from the start of the
// document, not of the range; link and para are indexes into m_links and m_paras, and a link of -1
// means no link.
struct Piece {
    PieceKind kind = PieceKind::Text;
    qsizetype position = 0, length = 0;
    CharProps props;
    int link = -1;
    int para = 0;
    AttachmentPtr attachment;
};

int twips(qreal units)
{
    return int(std::lround(unitsToTwips(units)));
}

// A point has 20 twips: 12.5 points give 250.
int twipsOfPoints(qreal points)
{
    return int(std::lround(points * 20.0));
}

// Works in two passes, because RTF wants its font and colour tables ahead of the text that uses
// them: collect() cuts the range into pieces and fills the tables, then run() writes the header
// and the pieces. An object serves for one run, since nothing is reset. It keeps a pointer to the
// document and a reference to the attributes, so both must outlive it.
class Writer {
public:
    Writer(const TextStorage &text, TextRange range, const DocumentAttributes &attrs, FileWrapper *folder)
        : m_doc(text.document()), m_range(range), m_attrs(attrs), m_folder(folder)
    {
    }
    QByteArray run();

private:
    void collect();
    CharProps charProps(const QTextCharFormat &f);
    ParaProps paraProps(const QTextBlockFormat &f) const;
    int fontIndex(const QString &written);
    int colorIndex(const QColor &c);
    QString attachmentName(const AttachmentPtr &a);

    void header();
    void syncPara(const ParaProps &p);
    void syncChar(const CharProps &p);
    void word(const char *w);
    void word(const char *w, int param);
    void escaped(QStringView s, bool inName = false);

    const QTextDocument *m_doc;
    TextRange m_range;
    const DocumentAttributes &m_attrs;
    // May be null; attachments are then left out of the output.
    FileWrapper *m_folder;

    QByteArray m_out;
    // True while the output ends in a control word that following text could run into. The next
    // plain character then puts a space first. Code that appends to m_out directly must clear it
    // once its own output has ended the word.
    bool m_needsDelimiter = false;

    QHash<QString, int> m_fontIndex;
    QStringList m_fonts;
    QHash<quint64, int> m_colorIndex;
    std::vector<QColor> m_colors;
    QHash<QString, int> m_linkIndex;
    QStringList m_links;
    std::vector<ParaProps> m_paras;
    std::vector<Piece> m_pieces;
    QString m_raw;

    QHash<const TextAttachment *, QString> m_attachmentNames;
    QSet<QString> m_usedNames;

    // What a reader would have in effect at the end of m_out, so that only changes need writing.
    // It has to follow group ends too, see closeLink in run().
    CharProps m_cur;
    ParaProps m_curPara;
};

// Cleans the name before looking it up, so that spellings a reader cannot tell apart share one
// entry: "Foo;" and " Foo" both become "Foo".
int Writer::fontIndex(const QString &written)
{
    // The name as the reader will see it: no control characters, no ";", no outer spaces.
    QString name;
    for (QChar c : written) {
        if (c.unicode() >= 0x20 && c != QLatin1Char(';'))
            name += c;
    }
    name = name.trimmed();
    if (name.isEmpty())
        name = AttributedString::defaultFont().family();
    auto it = m_fontIndex.constFind(name);
    if (it != m_fontIndex.constEnd())
        return it.value();
    const int i = int(m_fonts.size());
    m_fonts.append(name);
    m_fontIndex.insert(name, i);
    return i;
}

// An invalid colour gives 0, the automatic one. The key includes alpha, so the same red at two
// opacities takes two entries.
int Writer::colorIndex(const QColor &c)
{
    if (!c.isValid())
        return 0;
    const quint64 key = c.rgba64();
    auto it = m_colorIndex.constFind(key);
    if (it != m_colorIndex.constEnd())
        return it.value();
    m_colors.push_back(c.toRgb());
    const int i = int(m_colors.size());  // index 0 is "auto"
    m_colorIndex.insert(key, i);
    return i;
}

// Properties set in the format win; font, size, weight and slant otherwise come from the
// document's default font. The call also enters fonts and colours in the tables, so it must run
// before header() and just for formats that are written.
CharProps Writer::charProps(const QTextCharFormat &f)
{
    CharProps p;
    const QFont base = m_doc->defaultFont();
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() || families.first().isEmpty() ? base.family() : families.first();
    qreal size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
    // A font sized in pixels reports -1 as its point size.
    if (size <= 0)
        size = 12.0;
    // Rounded to the nearest half point: 12.25 points give 24.5, written as 25. The floor of 1
    // keeps a tiny size from becoming \fs0.
    p.halfPoints = std::max(1, int(std::lround(size * 2.0)));
    p.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold : base.weight() >= QFont::DemiBold;
    p.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : base.italic();
    QString name = family;
    const QString ps = f.stringProperty(PostScriptNameProperty);
    if (!ps.isEmpty()) {
        bool psBold = false, psItalic = false;
        // The stored PostScript name may be out of date after an edit. It is used only if it still
        // leads to the current family and claims no bold or italic that the format has since lost.
        // A plain name with bold set is fine, because \b is written on its own.
        if (rtf::familyOfFontName(ps, &psBold, &psItalic) == family && (!psBold || p.bold) && (!psItalic || p.italic))
            name = ps;
    }
    p.font = fontIndex(name);
    p.underline = underlineOf(f);
    if (p.underline != UnderlineKind::None && f.hasProperty(QTextFormat::TextUnderlineColor))
        p.underlineColor = colorIndex(f.underlineColor());
    p.strike = f.fontStrikeOut();
    // Without a stored strike colour the property reads as an invalid colour, which gives index 0.
    if (p.strike)
        p.strikeColor = colorIndex(f.colorProperty(StrikeColorProperty));
    // A brush with no style still reports black as its colour, so without this test unset text
    // would get an explicit black.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        p.foreground = colorIndex(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        p.background = colorIndex(f.background().color());
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p.vertical = 1;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p.vertical = 2;
    p.up = int(std::lround(baselineOffsetOf(f) * 2.0));
    // Percentage spacing has no fixed width in twips and is not written.
    if (f.hasProperty(QTextFormat::FontLetterSpacing) && f.fontLetterSpacingType() == QFont::AbsoluteSpacing) {
        p.expansionTwips = twips(f.fontLetterSpacing());
        p.hasExpansion = p.expansionTwips != 0;
    }
    // Only kerning that is switched off is recorded; switched on and not stated both stay -1.
    if (f.hasProperty(QTextFormat::FontKerning) && !f.fontKerning())
        p.kerning = 0;
    if (const auto s = shadowOf(f)) {
        p.shadow = true;
        p.shadowX = twipsOfPoints(s->offset.x());
        p.shadowY = twipsOfPoints(s->offset.y());
        p.shadowBlur = twipsOfPoints(s->blurRadius);
        p.shadowColor = colorIndex(s->color);
    }
    return p;
}

ParaProps Writer::paraProps(const QTextBlockFormat &f) const
{
    ParaProps p;
    p.known = true;
    p.alignment = alignmentOf(f);
    p.leftIndent = twips(f.leftMargin());
    p.rightIndent = twips(f.rightMargin());
    p.firstIndent = twips(f.textIndent());
    p.spaceBefore = twips(f.topMargin());
    p.spaceAfter = twips(f.bottomMargin());
    for (const QTextOption::Tab &t : f.tabPositions()) {
        const int kind = t.type == QTextOption::RightTab    ? 1
                         : t.type == QTextOption::CenterTab ? 2
                         : t.type == QTextOption::DelimiterTab ? 3
                                                               : 0;
        p.tabs.push_back({kind, twips(t.position)});
    }
    // The text system's own line properties take precedence over Qt's line height. If one of them
    // is present, the absent ones read as 0, and syncPara writes nothing for a 0.
    const bool own = f.hasProperty(LineHeightMultipleProperty) || f.hasProperty(MinimumLineHeightProperty)
                     || f.hasProperty(MaximumLineHeightProperty) || f.hasProperty(LineSpacingProperty);
    if (own) {
        p.lineMultiple = int(std::lround(f.doubleProperty(LineHeightMultipleProperty) * 240.0));
        p.minimumHeight = twipsOfPoints(f.doubleProperty(MinimumLineHeightProperty));
        p.maximumHeight = twipsOfPoints(f.doubleProperty(MaximumLineHeightProperty));
        p.leading = twipsOfPoints(f.doubleProperty(LineSpacingProperty));
    } else if (f.hasProperty(QTextFormat::LineHeightType)) {
        const qreal h = f.lineHeight();
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // Qt gives a percentage and RTF wants 240ths of a line: 150 becomes 360. Exactly 100
            // is the normal height and becomes 0, so no \sl is written.
            p.lineMultiple = h == 100.0 ? 0 : int(std::lround(h * 2.4));
            break;
        case QTextBlockFormat::FixedHeight:
            // A fixed height is expressed as equal minimum and maximum. Qt's heights are in layout
            // units, hence the division before the change to twips.
            p.minimumHeight = p.maximumHeight = twipsOfPoints(h / kUnitsPerPoint);
            break;
        case QTextBlockFormat::MinimumHeight:
            p.minimumHeight = twipsOfPoints(h / kUnitsPerPoint);
            break;
        case QTextBlockFormat::LineDistanceHeight:
            p.leading = twipsOfPoints(h / kUnitsPerPoint);
            break;
        default:
            break;
        }
    }
    if (f.hasProperty(DefaultTabIntervalProperty))
        p.defaultTab = twips(f.doubleProperty(DefaultTabIntervalProperty));
    if (f.hasProperty(QTextFormat::LayoutDirection))
        p.direction = f.layoutDirection() == Qt::RightToLeft ? 2 : f.layoutDirection() == Qt::LeftToRight ? 1 : 0;
    return p;
}

// Walks the blocks that touch the range, turning each fragment and each separator between blocks
// into pieces and filling the link, font, colour and paragraph tables on the way. An empty range
// yields no pieces.
void Writer::collect()
{
    // The raw text has one character for each document position, so block and fragment positions
    // index it directly.
    m_raw = m_doc->toRawText();
    const qsizetype end = m_range.end();
    // Formats are shared by index in a document: each one is looked at once.
    struct Known {
        bool done = false;
        bool hasProps = false;  // worked out only for what is written, so that no unused font is listed
        QTextCharFormat format;
        CharProps props;
        int link = -1;
        AttachmentPtr attachment;
        bool isObject = false;
    };
    std::vector<Known> known;
    // The format itself is asked for only the first time its index comes up.
    auto lookup = [&](int index, const auto &formatOf) -> Known & {
        if (index < 0)
            index = 0;
        if (size_t(index) >= known.size())
            known.resize(size_t(index) + 1);
        Known &k = known[size_t(index)];
        if (k.done)
            return k;
        k.done = true;
        const QTextCharFormat f = formatOf();
        k.isObject = f.objectType() != QTextFormat::NoObject;
        if (k.isObject) {
            k.attachment = attachmentOf(f);
            // An image a view took from HTML is stored like any attachment.
            if (!k.attachment && f.isImageFormat())
                k.attachment = attachmentFromImageFormat(m_doc, f.toImageFormat());
        }
        k.format = f;
        // Attachments carry no link, so one in the middle of a linked text ends the field and the
        // text after it opens a new one.
        const QString link = k.isObject ? QString() : linkOf(f);
        if (!link.isEmpty()) {
            // Equal addresses share an index. A link with one bold word has several formats, yet
            // its pieces compare equal in run() and stay in one field.
            auto it = m_linkIndex.constFind(link);
            if (it == m_linkIndex.constEnd()) {
                it = m_linkIndex.insert(link, int(m_links.size()));
                m_links.append(link);
            }
            k.link = it.value();
        }
        return k;
    };
    // Cuts the stretch to the range before anything is recorded: with a range of 5 to 10, a
    // fragment from 0 to 8 becomes a piece at 5 of length 3.
    auto add = [&](qsizetype from, qsizetype to, bool separator, Known &k, int paraIndex) {
        from = std::max(from, m_range.location);
        to = std::min(to, end);
        if (from >= to)
            return;
        // Objects that are no attachment, and attachments with no folder to store them in, leave
        // no trace in the output.
        if (k.isObject && (!k.attachment || !m_folder))
            return;
        if (!k.hasProps) {
            k.props = charProps(k.format);
            k.hasProps = true;
        }
        if (k.isObject) {
            // Each attachment character is its own piece.
            for (qsizetype at = from; at < to; ++at)
                m_pieces.push_back({PieceKind::Attachment, at, 1, k.props, -1, paraIndex, k.attachment});
            return;
        }
        m_pieces.push_back({separator ? PieceKind::Separator : PieceKind::Text, from, to - from, k.props, k.link, paraIndex,
                            nullptr});
    };
    for (QTextBlock block = m_doc->findBlock(int(m_range.location)); block.isValid(); block = block.next()) {
        const qsizetype blockStart = block.position();
        if (blockStart >= end)
            break;
        // A piece of a paragraph shown in pieces is written as part of that paragraph.
        if (m_paras.empty() || !startsWithDisplayBreak(block)) {
            ParaProps para = paraProps(block.blockFormat());
            // Neighbouring paragraphs with equal properties share an entry; paraIndex below is the
            // last one.
            if (m_paras.empty() || !(m_paras.back() == para))
                m_paras.push_back(std::move(para));
        }
        const int paraIndex = int(m_paras.size()) - 1;
        qsizetype pos = blockStart;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const qsizetype len = frag.length();
            add(pos, pos + len, false, lookup(frag.charFormatIndex(), [&] { return frag.charFormat(); }), paraIndex);
            pos += len;
        }
        const QTextBlock next = block.next();
        // The last block of the document has no separator after it, so nothing is written for its
        // end.
        if (next.isValid()) {
            // A block's length counts its separator: "abc" at position 10 has length 4, and the
            // separator is at 13.
            const qsizetype at = blockStart + block.length() - 1;
            // A display break is the space it stands for.
            const bool space = startsWithDisplayBreak(next);
            // One character replaces another, so the positions of the pieces still hold.
            if (space)
                m_raw[at] = QLatin1Char(' ');
            // The character format of a separator is kept with the block that follows it, hence
            // the lookup on next.
            add(at, at + 1, !space, lookup(next.charFormatIndex(), [&] { return next.charFormat(); }), paraIndex);
        }
    }
}

void Writer::word(const char *w)
{
    m_out += '\\';
    m_out += w;
    m_needsDelimiter = true;
}

void Writer::word(const char *w, int param)
{
    m_out += '\\';
    m_out += w;
    // The longest int, with its sign, takes 11 characters, so the conversion cannot run out of
    // room.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, param);
    m_out.append(digits, written.ptr - digits);
    m_needsDelimiter = true;
}

// Writes text so that a reader gets the same characters back, in pure ASCII. With inName set,
// control characters and ";" are dropped, since a ";" would end an entry of the font table early.
void Writer::escaped(QStringView s, bool inName)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Plain characters go out in one piece.
        qsizetype j = i;
        while (j < n && s[j].unicode() >= 0x20 && s[j].unicode() < 0x7f && s[j] != QLatin1Char('\\')
               && s[j] != QLatin1Char('{') && s[j] != QLatin1Char('}') && !(inName && s[j] == QLatin1Char(';')))
            ++j;
        if (j > i) {
            // Without the space, \b followed by "old" would be read as the single word \bold.
            if (m_needsDelimiter) {
                m_out += ' ';
                m_needsDelimiter = false;
            }
            const qsizetype at = m_out.size();
            m_out.resize(at + (j - i));
            char *d = m_out.data() + at;
            for (qsizetype k = i; k < j; ++k)
                *d++ = char(s[k].unicode());
            i = j;
            if (i == n)
                break;
        }
        // The run above stopped here, so this character needs an escape, a control word or to be
        // dropped.
        const char16_t c = s[i].unicode();
        // The reader drops a NUL however it is written: writing none keeps a second round trip the same.
        if ((inName && c < 0x20) || c == 0)
            continue;
        if (c >= 0x20 && c < 0x7f) {
            if (inName && c == ';')
                continue;
            if (m_needsDelimiter) {
                m_out += ' ';
                m_needsDelimiter = false;
            }
            if (c == '\\' || c == '{' || c == '}')
                m_out += '\\';
            m_out += char(c);
            continue;
        }
        if (c == '\t') {
            // The word leaves the delimiter pending, so a tab between "a" and "b" comes out as
            // "a\tab b".
            word("tab");
        } else if (c == QChar::LineSeparator) {
            word("line");
        } else if (c == '\f') {
            // Characters of the Windows code page named in the header take the short form: é is
            // written \'e9. The two digits are of fixed length, so no space is needed after them.
            word("page");
        } else if (const int b = windows1252Byte(c); b >= 0x80) {
            static const char hex[] = "0123456789abcdef";
            m_out += "\\'";
            m_out += hex[b >> 4];
            m_out += hex[b & 15];
            m_needsDelimiter = false;
        } else {
            // With a "?" for readers that know no \u (and for those that ignore \uc).
            word("u", int(qint16(c)));
            m_out += '?';
            m_needsDelimiter = false;
        }
    }
}

// Opens the document group, which run() closes, and writes the tables in index order. It must come
// after collect(): an entry added later would be used in the text but never listed.
void Writer::header()
{
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        const QString family = rtf::familyOfFontName(m_fonts.at(i));
        const char *kind = "fnil";
        if (family.startsWith(QLatin1String("Helvetica")) || family.startsWith(QLatin1String("Arial")))
            kind = "fswiss";
        else if (family.startsWith(QLatin1String("Times")) || family.startsWith(QLatin1String("Georgia")))
            kind = "froman";
        else if (family.startsWith(QLatin1String("Courier")) || family == QLatin1String("Menlo")
                 || family == QLatin1String("Monaco"))
            kind = "fmodern";
        word("f", i);
        word(kind);
        word("fcharset", 0);
        escaped(m_fonts.at(i), true);
        m_out += ';';
        m_needsDelimiter = false;
    }
    // The lone ";" is entry 0, the automatic colour. That is why colorIndex counts from 1.
    m_out += "}\n{\\colortbl;";
    for (const QColor &c : m_colors) {
        m_out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
                 + QByteArray::number(c.blue()) + ';';
    }
    // The same colours again in the same order, as fractions of 100000: 0.5 is written 50000. This
    // keeps the precision that the 8-bit table loses, and the alpha, which is written only for
    // colours that are not opaque.
    m_out += "}\n{\\*\\expandedcolortbl;";
    for (const QColor &c : m_colors) {
        auto v = [](float f) { return QByteArray::number(std::lround(double(f) * 100000.0)); };
        m_out += "\\csgenericrgb\\c" + v(c.redF()) + "\\c" + v(c.greenF()) + "\\c" + v(c.blueF());
        if (c.alpha() != 255)
            m_out += "\\c" + v(c.alphaF());
        m_out += ';';
    }
    m_out += "}\n";
    m_needsDelimiter = false;
    if (!m_attrs.controls().isEmpty()) {
        for (const auto &c : m_attrs.controls())
            word(c.first.constData(), c.second);
        m_out += '\n';
        m_needsDelimiter = false;
    }
    if (!m_attrs.infoEntries().isEmpty()) {
        m_out += "{\\info\n";
        for (const auto &i : m_attrs.infoEntries()) {
            // The \* lets a reader that does not know the word skip the whole group.
            m_out += i.first == "copyright" ? "{\\*\\" : "{\\";
            m_out += i.first;
            m_needsDelimiter = true;
            escaped(i.second);
            m_out += "}\n";
            m_needsDelimiter = false;
        }
        m_out += "}";
    }
}

// A change in one property rewrites the whole paragraph state. \pard resets all of it, so values
// that are zero or natural need no word of their own.
void Writer::syncPara(const ParaProps &p)
{
    if (m_curPara == p)
        return;
    word("pard");
    for (const Tab &t : p.tabs) {
        // The kind of a tab applies to the next \tx and must come before it; a left tab needs
        // none.
        if (t.kind == 1)
            word("tqr");
        else if (t.kind == 2)
            word("tqc");
        else if (t.kind == 3)
            word("tqdec");
        word("tx", t.twips);
    }
    switch (p.alignment) {
    case Alignment::Left:
        word("ql");
        break;
    case Alignment::Right:
        word("qr");
        break;
    case Alignment::Center:
        word("qc");
        break;
    case Alignment::Justified:
        word("qj");
        break;
    case Alignment::Natural:
        break;
    }
    if (p.leftIndent)
        word("li", p.leftIndent);
    // Negative for a hanging indent: -360 gives \fi-360.
    if (p.firstIndent)
        word("fi", p.firstIndent);
    if (p.rightIndent)
        word("ri", p.rightIndent);
    if (p.spaceBefore)
        word("sb", p.spaceBefore);
    if (p.spaceAfter)
        word("sa", p.spaceAfter);
    if (p.lineMultiple) {
        word("sl", p.lineMultiple);
        // Marks \sl as a multiple of the line in 240ths rather than a height in twips.
        word("slmult", 1);
    }
    if (p.leading)
        word("slleading", p.leading);
    if (p.minimumHeight)
        word("slminimum", p.minimumHeight);
    if (p.maximumHeight)
        word("slmaximum", p.maximumHeight);
    if (p.defaultTab)
        word("pardeftab", p.defaultTab);
    if (p.direction == 2)
        word("rtlpar");
    else if (p.direction == 1)
        word("ltrpar");
    else
        word("pardirnatural");
    word("partightenfactor", 0);
    // The line break ends the last control word, so the text needs no space.
    m_out += '\n';
    m_needsDelimiter = false;
    m_curPara = p;
}

// Writes only what differs from m_cur. Nothing is reset here, unlike in syncPara, so each property
// needs a word that turns it off again. A new field in CharProps has to be compared here as well,
// or its changes are lost.
void Writer::syncChar(const CharProps &p)
{
    CharProps &c = m_cur;
    if (c.font != p.font)
        word("f", p.font);
    if (c.halfPoints != p.halfPoints)
        word("fs", p.halfPoints);
    if (c.bold != p.bold)
        p.bold ? word("b") : word("b", 0);
    if (c.italic != p.italic)
        p.italic ? word("i") : word("i", 0);
    if (c.underline != p.underline) {
        switch (p.underline) {
        case UnderlineKind::None: word("ulnone"); break;
        case UnderlineKind::Single: word("ul"); break;
        case UnderlineKind::Double: word("uldb"); break;
        case UnderlineKind::Thick: word("ulth"); break;
        case UnderlineKind::Word: word("ulw"); break;
        case UnderlineKind::Dotted: word("uld"); break;
        case UnderlineKind::Dash: word("uldash"); break;
        case UnderlineKind::DashDot: word("uldashd"); break;
        case UnderlineKind::DashDotDot: word("uldashdd"); break;
        case UnderlineKind::Wave: word("ulwave"); break;
        }
    }
    if (c.underlineColor != p.underlineColor)
        word("ulc", p.underlineColor);
    if (c.strike != p.strike)
        p.strike ? word("strike") : word("strike", 0);
    if (c.strikeColor != p.strikeColor)
        word("strikec", p.strikeColor);
    if (c.foreground != p.foreground)
        word("cf", p.foreground);
    if (c.background != p.background)
        word("cb", p.background);
    if (c.vertical != p.vertical)
        p.vertical == 1 ? word("super") : p.vertical == 2 ? word("sub") : word("nosupersub");
    if (c.up != p.up)
        p.up >= 0 ? word("up", p.up) : word("dn", -p.up);
    if (c.expansionTwips != p.expansionTwips) {
        // The older word counts quarter points, which are 5 twips; the second has the exact value.
        // One point gives \expnd4 and \expndtw20.
        word("expnd", int(std::lround(p.expansionTwips / 5.0)));
        word("expndtw", p.expansionTwips);
    }
    // Leaving switched-off kerning writes 1, as there is no word for "not stated".
    if (c.kerning != p.kerning)
        word("kerning", p.kerning == 0 ? 0 : 1);
    // The details count only while the shadow is on.
    if (c.shadow != p.shadow || (p.shadow && (c.shadowX != p.shadowX || c.shadowY != p.shadowY
                                               || c.shadowBlur != p.shadowBlur || c.shadowColor != p.shadowColor))) {
        if (p.shadow) {
            word("shad");
            word("shadx", p.shadowX);
            word("shady", p.shadowY);
            word("shadr", p.shadowBlur);
            word("shadc", p.shadowColor);
        } else {
            word("shad", 0);
        }
    }
    c = p;
}

// Settles the name on first use and puts the file into the folder then. An attachment that occurs
// twice keeps its name and is stored once.
QString Writer::attachmentName(const AttachmentPtr &a)
{
    auto it = m_attachmentNames.constFind(a.get());
    if (it != m_attachmentNames.constEnd())
        return it.value();
    // The name exactly as the reader will take it from the RTF, so that names stay unique.
    QString name;
    for (QChar c : a->fileName()) {
        if (c.unicode() >= 0x20 && c != QLatin1Char(';'))
            name += c == QLatin1Char('/') ? QLatin1Char(':') : c;
    }
    name = name.trimmed();
    // TXT.rtf is the name of the text itself inside the folder.
    if (!FileWrapper::isValidName(name) || name == QLatin1String("TXT.rtf"))
        name = QStringLiteral("Attachment");
    // The number goes before the extension: a second "photo.png" becomes "photo 2.png", a third
    // "photo 3.png". A dot in first place starts no extension, so ".profile" becomes ".profile 2".
    if (m_usedNames.contains(name)) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString ext = dot > 0 ? name.mid(dot) : QString();
        for (int n = 2;; ++n) {
            const QString candidate = QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(ext);
            if (!m_usedNames.contains(candidate)) {
                name = candidate;
                break;
            }
        }
    }
    m_usedNames.insert(name);
    m_attachmentNames.insert(a.get(), name);
    // A missing attachment still gets a name in the text, but no file.
    if (m_folder && !a->isMissing())
        m_folder->setChild(name, a->fileWrapper());
    return name;
}

QByteArray Writer::run()
{
    m_usedNames.insert(QStringLiteral("TXT.rtf"));
    collect();
    // Room for the text, a few words per piece and the tables, so the output grows once or never.
    m_out.reserve(m_range.length * 11 / 10 + qsizetype(m_pieces.size()) * 12 + 4096);
    header();
    int openLink = -1;
    std::vector<CharProps> savedChar;
    std::vector<ParaProps> savedPara;
    // Ends the result group and the field around it. A reader drops the formatting set inside a
    // group when it closes, so both states go back to what they were at its start; otherwise the
    // next piece would leave out words it needs.
    auto closeLink = [&] {
        if (openLink < 0)
            return;
        m_out += "}}";
        m_needsDelimiter = false;
        m_cur = savedChar.back();
        m_curPara = savedPara.back();
        savedChar.pop_back();
        savedPara.pop_back();
        openLink = -1;
    };
    for (const Piece &piece : m_pieces) {
        if (piece.link != openLink) {
            closeLink();
            if (piece.link >= 0) {
                // Done before the group opens, so that the paragraph properties outlast the link.
                syncPara(m_paras[size_t(piece.para)]);
                m_out += "{\\field{\\*\\fldinst{HYPERLINK \"";
                QString address = m_links.at(piece.link);
                // Backslashes first, or the ones added for the quotes would be doubled too. This
                // is the quoting of the field instruction; escaped() then adds that of RTF, so a
                // quote in the address ends up as \\".
                address.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
                address.replace(QLatin1Char('"'), QLatin1String("\\\""));
                m_needsDelimiter = false;
                escaped(address);
                m_out += "\"}}{\\fldrslt ";
                m_needsDelimiter = false;
                savedChar.push_back(m_cur);
                savedPara.push_back(m_curPara);
                openLink = piece.link;
            }
        }
        // Needed inside a link as well, since a link can run on into another paragraph. It writes
        // nothing if the state is already right.
        syncPara(m_paras[size_t(piece.para)]);
        syncChar(piece.props);
        switch (piece.kind) {
        case PieceKind::Text:
            escaped(QStringView(m_raw).mid(piece.position, piece.length));
            break;
        case PieceKind::Separator:
            // A backslash before a line break means the same as \par.
            m_out += "\\\n";
            m_needsDelimiter = false;
            break;
        case PieceKind::Attachment: {
            const QString name = attachmentName(piece.attachment);
            m_out += "{{\\NeXTGraphic ";
            m_needsDelimiter = false;
            escaped(name, true);
            const QSizeF size = piece.attachment->displaySize();
            // The size is given in twips and left out when either side is not above zero.
            if (!size.isEmpty()) {
                m_out += ' ';
                word("width", twipsOfPoints(size.width()));
                m_out += ' ';
                word("height", twipsOfPoints(size.height()));
            }
            m_out += "\n}\\'ac}";
            m_needsDelimiter = false;
            break;
        }
        }
    }
    // A link that reaches the end of the range is still open here and must be closed before the
    // document group.
    closeLink();
    m_out += "}";
    return m_out;
}

}  // namespace

QByteArray writeRtf(const TextStorage &text, const DocumentAttributes &attributes, FileWrapper *folder)
{
    return writeRtf(text, {0, text.length()}, attributes, folder);
}

QByteArray writeRtf(const TextStorage &text, TextRange range, const DocumentAttributes &attributes, FileWrapper *folder)
{
    const qsizetype n = text.length();
    // The location is clamped first, because the bound for the length depends on it: in a text of
    // 10, {8, 5} becomes {8, 2}. A negative length becomes 0 and gives a document with a header
    // and no text.
    range.location = std::clamp<qsizetype>(range.location, 0, n);
    range.length = std::clamp<qsizetype>(range.length, 0, n - range.location);
    return Writer(text, range, attributes, folder).run();
}

}  // namespace text

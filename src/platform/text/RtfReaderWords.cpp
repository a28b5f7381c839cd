// The control words the RTF reader knows, and what each does.

#include "Rtf.h"
#include "RtfReaderState.h"

#include <algorithm>
#include <unordered_map>

namespace text::rtf {

// Translates RTF control words into Word values and applies them to the reader's state. A word's
// name is looked up by wordNamed(), and handleWord() then switches the current group's
// destination, changes its character or paragraph attributes, fills a table entry, or sends
// characters on through text() and paragraph(). Attribute words put out nothing themselves: the
// character state is read when text next arrives, the paragraph state when the paragraph ends.
// Order matters for fields, since the link address is worked out from the instruction at the
// moment the result begins.
Word wordNamed(std::string_view name)
{
    // Built once, at the first call; the keys are views of string literals, which outlive the
    // table. Lookup is exact, case included. Words that need the same treatment share a value, so
    // \sect ends a paragraph as \par does, and words whose group is to be dropped whole share
    // SkipDestination.
    static const std::unordered_map<std::string_view, Word> table = {
        {"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable}, {"expandedcolortbl", Word::ExpandedColorTable},
        {"info", Word::Info}, {"field", Word::Field}, {"fldinst", Word::FieldInstruction},
        {"fldrslt", Word::FieldResult}, {"NeXTGraphic", Word::NeXTGraphic}, {"pict", Word::Picture},
        {"shppict", Word::ShapePicture},
        {"stylesheet", Word::SkipDestination}, {"header", Word::SkipDestination}, {"headerl", Word::SkipDestination},
        {"headerr", Word::SkipDestination}, {"headerf", Word::SkipDestination}, {"footer", Word::SkipDestination},
        {"footerl", Word::SkipDestination}, {"footerr", Word::SkipDestination}, {"footerf", Word::SkipDestination},
        {"footnote", Word::SkipDestination}, {"annotation", Word::SkipDestination}, {"objdata", Word::SkipDestination},
        {"xe", Word::SkipDestination}, {"tc", Word::SkipDestination}, {"tcn", Word::SkipDestination},
        {"txe", Word::SkipDestination}, {"rxe", Word::SkipDestination}, {"filetbl", Word::SkipDestination},
        {"revtbl", Word::SkipDestination}, {"pn", Word::SkipDestination}, {"pntxta", Word::SkipDestination},
        {"pntxtb", Word::SkipDestination}, {"nonshppict", Word::SkipDestination}, {"ftnsep", Word::SkipDestination},
        {"ftnsepc", Word::SkipDestination}, {"aftnsep", Word::SkipDestination}, {"aftnsepc", Word::SkipDestination},
        {"ftncn", Word::SkipDestination}, {"aftncn", Word::SkipDestination}, {"background", Word::SkipDestination},
        {"ansi", Word::Ansi}, {"mac", Word::Mac}, {"pc", Word::Pc}, {"pca", Word::Pca},
        {"ansicpg", Word::AnsiCodepage}, {"deff", Word::DefaultFont}, {"f", Word::FontNumber},
        {"fcharset", Word::FontCharset}, {"red", Word::Red}, {"green", Word::Green}, {"blue", Word::Blue},
        {"csgray", Word::ColorSpace}, {"csgenericrgb", Word::ColorSpace}, {"cssrgb", Word::ColorSpace},
        {"csdevicergb", Word::ColorSpace}, {"csgenericgray", Word::ColorSpace}, {"c", Word::ColorValue},
        {"plain", Word::Plain}, {"fs", Word::FontSize}, {"b", Word::Bold}, {"i", Word::Italic},
        {"ul", Word::Underline}, {"uldb", Word::UnderlineDouble}, {"ulth", Word::UnderlineThick},
        {"ulw", Word::UnderlineWord}, {"uld", Word::UnderlineDotted}, {"ulthd", Word::UnderlineDotted},
        {"uldash", Word::UnderlineDash}, {"ulthdash", Word::UnderlineDash}, {"uldashd", Word::UnderlineDashDot},
        {"ulthdashd", Word::UnderlineDashDot}, {"uldashdd", Word::UnderlineDashDotDot},
        {"ulthdashdd", Word::UnderlineDashDotDot}, {"ulwave", Word::UnderlineWave}, {"ulhwave", Word::UnderlineWave},
        {"ululdbwave", Word::UnderlineWave}, {"ulnone", Word::UnderlineNone}, {"ulc", Word::UnderlineColor},
        {"strike", Word::Strike}, {"striked", Word::StrikeDouble}, {"strikec", Word::StrikeColor},
        {"cf", Word::Foreground}, {"cb", Word::Background}, {"highlight", Word::Background},
        {"chcbpat", Word::Background}, {"super", Word::Super}, {"sub", Word::Sub}, {"nosupersub", Word::NoSuperSub},
        {"up", Word::Up}, {"dn", Word::Down}, {"expnd", Word::Expand}, {"expndtw", Word::ExpandTwips},
        {"kerning", Word::Kerning}, {"shad", Word::Shadow}, {"shadx", Word::ShadowX}, {"shady", Word::ShadowY},
        {"shadr", Word::ShadowBlur}, {"shadc", Word::ShadowColor}, {"uc", Word::UnicodeSkip}, {"u", Word::Unicode},
        {"pard", Word::Pard}, {"ql", Word::AlignLeft}, {"qr", Word::AlignRight}, {"qc", Word::AlignCenter},
        {"qj", Word::AlignJustify}, {"qd", Word::AlignJustify}, {"li", Word::LeftIndent}, {"ri", Word::RightIndent},
        {"fi", Word::FirstIndent}, {"sb", Word::SpaceBefore}, {"sa", Word::SpaceAfter}, {"sl", Word::LineSpacing},
        {"slmult", Word::LineMultiple}, {"slleading", Word::Leading}, {"slminimum", Word::MinimumHeight},
        {"slmaximum", Word::MaximumHeight}, {"pardeftab", Word::ParagraphDefaultTab}, {"rtlpar", Word::RightToLeft},
        {"ltrpar", Word::LeftToRight}, {"tqr", Word::TabRight}, {"tqc", Word::TabCenter},
        {"tqdec", Word::TabDecimal}, {"tx", Word::TabStop}, {"tb", Word::BarTab},
        {"par", Word::Par}, {"sect", Word::Par}, {"line", Word::Line}, {"lbr", Word::Line}, {"tab", Word::Tab},
        {"cell", Word::Cell}, {"nestcell", Word::Cell}, {"row", Word::Row}, {"nestrow", Word::Row},
        {"page", Word::Page}, {"bullet", Word::Bullet}, {"emdash", Word::EmDash}, {"endash", Word::EnDash},
        {"emspace", Word::EmSpace}, {"enspace", Word::EnSpace}, {"qmspace", Word::QmSpace},
        {"lquote", Word::LeftQuote}, {"rquote", Word::RightQuote}, {"ldblquote", Word::LeftDoubleQuote},
        {"rdblquote", Word::RightDoubleQuote}, {"zwj", Word::ZeroWidthJoiner}, {"zwnj", Word::ZeroWidthNonJoiner},
        {"ltrmark", Word::LeftToRightMark}, {"rtlmark", Word::RightToLeftMark},
        {"width", Word::GraphicWidth}, {"height", Word::GraphicHeight}, {"pngblip", Word::PngBlip},
        {"jpegblip", Word::JpegBlip}, {"picwgoal", Word::PictureGoalWidth}, {"pichgoal", Word::PictureGoalHeight},
        {"picscalex", Word::PictureScaleX}, {"picscaley", Word::PictureScaleY}, {"bin", Word::Binary},
    };
    const auto it = table.find(name);
    return it == table.end() ? Word::Unknown : it->second;
}

// Splits the instruction into quoted strings, backslash switches and bare words. The first string
// or word not claimed by a switch becomes the address, and the argument of \l is added after a
// '#': HYPERLINK "a b" \l "c" gives a b#c. An instruction of another kind gives an empty string,
// which the caller takes as no link.
QString hyperlinkAddress(const QString &instruction)
{
    QStringView s = QStringView(instruction).trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    s = s.mid(9);
    QString address, bookmark;
    bool nextIsBookmark = false;
    // Each round begins at a character that is not a space and consumes at least that one, so the
    // loop ends on malformed input too.
    while (!s.isEmpty()) {
        s = s.trimmed();
        if (s.isEmpty())
            break;
        QString token;
        if (s.front() == QLatin1Char('"')) {
            qsizetype i = 1;
            for (; i < s.size() && s[i] != QLatin1Char('"'); ++i) {
                if (s[i] == QLatin1Char('\\') && i + 1 < s.size())
                    ++i;
                token += s[i];
            }
            // Here i is at the closing quote, or at the end of the view when that quote is
            // missing; std::min keeps the cut within the view in the second case.
            s = s.mid(std::min(i + 1, s.size()));
        } else if (s.front() == QLatin1Char('\\') && s.size() > 1 && s[1].isLetter()) {
            // Assigned at each switch, not just set for \l, so that a switch without an argument
            // also cancels a bookmark still waited for.
            nextIsBookmark = s[1] == QLatin1Char('l');
            const bool takesArgument = QStringLiteral("lotm").contains(s[1]);
            s = s.mid(2);
            if (!takesArgument)
                continue;
            s = s.trimmed();
            if (!s.isEmpty() && s.front() == QLatin1Char('"'))
                continue;  // the quoted argument comes next
            // An unquoted argument runs to the next space or to the end. It is kept for \l and
            // dropped for the other switches.
            const qsizetype space = s.indexOf(QLatin1Char(' '));
            token = s.left(space < 0 ? s.size() : space).toString();
            s = space < 0 ? QStringView() : s.mid(space);
            if (nextIsBookmark)
                bookmark = token;
            nextIsBookmark = false;
            continue;
        } else {
            const qsizetype space = s.indexOf(QLatin1Char(' '));
            token = s.left(space < 0 ? s.size() : space).toString();
            s = space < 0 ? QStringView() : s.mid(space);
        }
        if (nextIsBookmark) {
            bookmark = token;
            // Once there is an address, later strings and words are ignored.
            nextIsBookmark = false;
        } else if (address.isEmpty()) {
            address = token;
        }
    }
    // With a bookmark but no address the result is just "#c", a link within the document.
    if (!bookmark.isEmpty())
        address += QLatin1Char('#') + bookmark;
    return address;
}


namespace {

// The known words that may follow \* and still be obeyed. A known word missing here has its whole
// group skipped when starred, so a new destination that is written with \* must be added.
bool allowedAfterStar(Word w)
{
    return w == Word::FieldInstruction || w == Word::ExpandedColorTable || w == Word::ShapePicture;
}

// Takes damaged or extreme numbers to the nearest limit instead of rejecting them. As with
// std::clamp, lo must not be above hi.
int clampInt(int v, int lo, int hi)
{
    return std::clamp(v, lo, hi);
}

}  // namespace

// Applies one control word to the current group. A starred word that is unknown or not allowed
// after \* drops its group; without the star an unknown word is passed over and the text around it
// still read. When hasParam is false, several words fall back on a default of their own.
void Reader::handleWord(Word w, std::string_view name, bool hasParam, int param)
{
    // The star counts for this one word, so it is taken and cleared before the first return; left
    // set, it would make a later, unrelated word skip its group.
    const bool star = m_star;
    m_star = false;
    // A reference, not a copy: text() and paragraph(), called below, read the same m_st and see
    // the changes at once.
    Group &g = m_st;
    const bool inText = g.dest == Destination::Text;
    // The rule for switches: \b and \b1 turn bold on, \b0 turns it off.
    const bool on = !hasParam || param != 0;

    // Directly inside \info, words are names of entries, so this comes before the general
    // handling. A recognised name turns the group into an InfoEntry, whose characters text()
    // collects in m_infoText; other words are ignored, or take their group with them when starred.
    if (g.dest == Destination::Info) {
        const QByteArray n(name.data(), qsizetype(name.size()));
        if (DocumentAttributes::isInfoEntry(n)) {
            g.dest = Destination::InfoEntry;
            m_infoName = n;
            m_infoText.clear();
        } else if (star) {
            skipGroup();
        }
        return;
    }
    if (w == Word::Unknown) {
        if (star) {
            skipGroup();
            return;
        }
        const QByteArray n(name.data(), qsizetype(name.size()));
        // Document-wide settings count only in body text with at most one group on the stack; the
        // same word deeper down is ignored. A control written without a number is stored as 1.
        if (m_attrs && inText && m_stack.size() <= 1 && DocumentAttributes::isDocumentControl(n))
            m_attrs->setControl(n, hasParam ? param : 1);
        return;
    }
    if (star && !allowedAfterStar(w)) {
        skipGroup();
        return;
    }

    CharState &ch = g.ch;
    ParaState &para = g.para;
    switch (w) {
    case Word::Unknown:
        break;
    // destinations
    case Word::FontTable:
        g.dest = Destination::FontTable;
        // Starts with a blank entry. In the table \f sets the index, text() gathers the name, and
        // the ';' makes tableText() call commitFont().
        m_fontIndex = -1;
        m_fontName.clear();
        m_fontCharset = 0;
        break;
    case Word::ColorTable:
        g.dest = Destination::ColorTable;
        m_tables.colors.clear();
        m_color = {};
        // Cached formats were made from the old colors, and a CharState holds color numbers, not
        // colors. Kept, they would give text after a second color table the colors of the first.
        m_formatCache.clear();
        break;
    case Word::ExpandedColorTable:
        g.dest = Destination::ExpandedColorTable;
        m_expanded.clear();
        m_expandedValues.clear();
        m_expandedSpace = 0;
        break;
    case Word::Info:
        g.dest = Destination::Info;
        break;
    case Word::Field:
        // A field is taken up in body text alone, and their number is limited so that a file
        // cannot make the list grow without end.
        if (!inText || m_fields.size() >= size_t(kRtfMaximumTableEntries) * 16) {
            skipGroup();
            break;
        }
        m_fields.push_back({});
        // Groups refer to fields, graphics and pictures by index, because push_back() may move the
        // elements and leave a pointer dangling.
        g.field = int(m_fields.size()) - 1;
        break;
    case Word::FieldInstruction:
        if (g.field < 0) {
            skipGroup();
            break;
        }
        g.dest = Destination::FieldInstruction;
        break;
    case Word::FieldResult:
        // A result may also open while the instruction is still the destination; either way its
        // content is body text from here on.
        if (g.field < 0 || !(inText || g.dest == Destination::FieldInstruction)) {
            skipGroup();
            break;
        }
        g.dest = Destination::Text;
        // Only instruction text read by now counts. For other kinds of field the address is empty,
        // and the result is read as plain text with its link unchanged.
        if (const QString address = hyperlinkAddress(m_fields[size_t(g.field)].instruction); !address.isEmpty()) {
            // Neighbouring fields with the same address share an index, so their character states
            // compare equal and their text can stay in one run. Only the last address is compared:
            // a, b, a gives the indexes 0, 1, 2.
            if (m_tables.links.empty() || m_tables.links.back() != address)
                m_tables.links.push_back(address);
            ch.link = int(m_tables.links.size()) - 1;
        }
        break;
    case Word::NeXTGraphic:
        if (!inText || m_graphics.size() >= size_t(kRtfMaximumTableEntries) * 16) {
            skipGroup();
            break;
        }
        m_graphics.push_back({});
        g.graphic = int(m_graphics.size()) - 1;
        // From here text() adds characters to the graphic's name instead of the document.
        g.dest = Destination::Graphic;
        break;
    case Word::Picture:
        if (!inText || m_pictures.size() >= size_t(kRtfMaximumTableEntries)) {
            skipGroup();
            break;
        }
        m_pictures.push_back({});
        g.picture = int(m_pictures.size()) - 1;
        g.dest = Destination::Picture;
        break;
    // Nothing to switch: the group is read on as it stands, so the \pict within is met as usual.
    // The alternative copy in \nonshppict is a SkipDestination, which keeps the image from
    // appearing twice.
    case Word::ShapePicture:
        break;
    case Word::SkipDestination:
        skipGroup();
        break;
    // header and tables
    case Word::Ansi:
        // These words set the fallback that codepage() returns when the font's charset names no
        // code page of its own. The last one read wins.
        m_ansiCodepage = 1252;
        break;
    case Word::Mac:
        m_ansiCodepage = 10000;
        break;
    case Word::Pc:
        m_ansiCodepage = 437;
        break;
    case Word::Pca:
        m_ansiCodepage = 850;
        break;
    case Word::AnsiCodepage:
        if (param > 0)
            m_ansiCodepage = param;
        break;
    case Word::DefaultFont:
        m_defaultFont = param;
        break;
    case Word::FontNumber:
        // Within the table a new number also ends an entry that lacked its ';'. commitFont() must
        // run before m_fontIndex changes, as it files the name under that index: "\f0 A\f1 B;"
        // stores A as 0 and B as 1.
        if (g.dest == Destination::FontTable) {
            if (!m_fontName.isEmpty())
                commitFont();
            m_fontIndex = param;
            m_fontCharset = 0;
        } else if (inText) {
            ch.font = param;
        }
        break;
    case Word::FontCharset:
        // Set before the name is decoded, as codepage() uses it for bytes in the font table.
        if (g.dest == Destination::FontTable)
            m_fontCharset = param;
        break;
    case Word::Red:
    case Word::Green:
    case Word::Blue:
        if (g.dest == Destination::ColorTable) {
            const int v = clampInt(param, 0, 255);
            (w == Word::Red ? m_color.r : w == Word::Green ? m_color.g : m_color.b) = v;
            // Marks the entry as a real color. An entry with no component is committed as an
            // invalid QColor, so ";\red255\green0\blue0;" gives an invalid entry 0 and red as
            // entry 1.
            m_color.any = true;
        }
        break;
    case Word::ColorSpace:
        if (g.dest == Destination::ExpandedColorTable) {
            // Several names share this Word, so the name itself tells the number of components: 1
            // for gray, 3 otherwise. Values of an unfinished entry are dropped.
            m_expandedSpace = name.find("gray") != std::string_view::npos ? 1 : 3;
            m_expandedValues.clear();
        }
        break;
    case Word::ColorValue:
        // Components are in 100000ths: \c50000 is committed as 0.5. commitExpandedColor() reads at
        // most four, the last being alpha, so the limit of 8 loses nothing it uses.
        if (g.dest == Destination::ExpandedColorTable && m_expandedValues.size() < 8)
            m_expandedValues.append(clampInt(param, 0, 100000));
        break;
    // character
    case Word::Plain: {
        // The link comes from the enclosing field, not from formatting. Without saving it, a
        // \plain inside \fldrslt would cut the link off.
        const int link = ch.link;
        ch = CharState{};
        ch.link = link;
        break;
    }
    case Word::FontSize:
        // In half points: \fs with no number means 24, which is 12 points, and \fs0 becomes 1.
        ch.halfPoints = hasParam ? clampInt(param, 1, 3276) : 24;
        break;
    case Word::Bold:
        ch.bold = on;
        break;
    case Word::Italic:
        ch.italic = on;
        break;
    case Word::Underline:
        ch.underline = on ? UnderlineKind::Single : UnderlineKind::None;
        break;
    case Word::UnderlineDouble:
        ch.underline = on ? UnderlineKind::Double : UnderlineKind::None;
        break;
    case Word::UnderlineThick:
        ch.underline = on ? UnderlineKind::Thick : UnderlineKind::None;
        break;
    case Word::UnderlineWord:
        ch.underline = on ? UnderlineKind::Word : UnderlineKind::None;
        break;
    case Word::UnderlineDotted:
        ch.underline = on ? UnderlineKind::Dotted : UnderlineKind::None;
        break;
    case Word::UnderlineDash:
        ch.underline = on ? UnderlineKind::Dash : UnderlineKind::None;
        break;
    case Word::UnderlineDashDot:
        ch.underline = on ? UnderlineKind::DashDot : UnderlineKind::None;
        break;
    case Word::UnderlineDashDotDot:
        ch.underline = on ? UnderlineKind::DashDotDot : UnderlineKind::None;
        break;
    case Word::UnderlineWave:
        ch.underline = on ? UnderlineKind::Wave : UnderlineKind::None;
        break;
    case Word::UnderlineNone:
        ch.underline = UnderlineKind::None;
        break;
    case Word::UnderlineColor:
        // Color words store the table index alone; the table comes in when formatSlot() builds a
        // format.
        ch.underlineColor = param;
        break;
    case Word::Strike:
    case Word::StrikeDouble:
        ch.strike = on;
        break;
    case Word::StrikeColor:
        ch.strikeColor = param;
        break;
    case Word::Foreground:
        ch.foreground = param;
        break;
    case Word::Background:
        ch.background = param;
        break;
    case Word::Super:
        // Superscript and subscript exclude each other, sharing one field; \super0 therefore ends
        // a subscript too.
        ch.vertical = on ? 1 : 0;
        break;
    case Word::Sub:
        ch.vertical = on ? 2 : 0;
        break;
    case Word::NoSuperSub:
        ch.vertical = 0;
        break;
    case Word::Up:
        ch.up = hasParam ? clampInt(param, -32767, 32767) : 6;
        break;
    case Word::Down:
        ch.up = -(hasParam ? clampInt(param, -32767, 32767) : 6);
        break;
    // No expansion and an expansion of 0 are the same spacing.
    case Word::Expand:
        // \expnd counts quarter points, 5 twips each: \expnd4 is 20 twips, or 1 point. Clamping
        // before the multiplication keeps it within int and gives the same limit of 2000000 as
        // \expndtw.
        ch.expansionTwips = clampInt(param, -400000, 400000) * 5;
        ch.hasExpansion = ch.expansionTwips != 0;
        break;
    case Word::ExpandTwips:
        ch.expansionTwips = clampInt(param, -2000000, 2000000);
        ch.hasExpansion = ch.expansionTwips != 0;
        break;
    // \kerning1 is the font's own kerning, as when nothing is said; \kerning0 turns it off.
    case Word::Kerning:
        ch.kerning = hasParam && param == 0 ? 0 : -1;
        break;
    case Word::Shadow:
        ch.shadow = on;
        break;
    case Word::ShadowX:
        ch.shadowX = param;
        break;
    case Word::ShadowY:
        ch.shadowY = param;
        break;
    case Word::ShadowBlur:
        ch.shadowBlur = param;
        break;
    case Word::ShadowColor:
        ch.shadowColor = param;
        break;
    case Word::UnicodeSkip:
        g.uc = clampInt(param, 0, 10);
        break;
    case Word::Unicode: {
        const int unit = param < 0 ? param + 65536 : param;
        if (unit > 0 && unit <= 0xffff)
            text(QChar(char16_t(unit)));
        // Set even when the unit was 0 or out of range and put out nothing, since the fallback
        // characters after the word are there all the same.
        m_skipChars = g.uc;
        break;
    }
    // paragraph
    case Word::Pard:
        // Also forgets the tab stops and a tab kind still waiting for its \tx.
        para = ParaState{};
        break;
    case Word::AlignLeft:
        // Not the same as saying nothing: the default, after \pard too, is Natural.
        para.alignment = Alignment::Left;
        break;
    case Word::AlignRight:
        para.alignment = Alignment::Right;
        break;
    case Word::AlignCenter:
        para.alignment = Alignment::Center;
        break;
    case Word::AlignJustify:
        para.alignment = Alignment::Justified;
        break;
    case Word::LeftIndent:
        // Indents may be negative, as in the hanging first line of \fi-360, whereas the space
        // before and after a paragraph is held at 0 or more.
        para.leftIndent = clampInt(param, -1000000, 1000000);
        break;
    case Word::RightIndent:
        para.rightIndent = clampInt(param, -1000000, 1000000);
        break;
    case Word::FirstIndent:
        para.firstIndent = clampInt(param, -1000000, 1000000);
        break;
    case Word::SpaceBefore:
        para.spaceBefore = clampInt(param, 0, 1000000);
        break;
    case Word::SpaceAfter:
        para.spaceAfter = clampInt(param, 0, 1000000);
        break;
    case Word::LineSpacing:
        // The sign is kept because it has a meaning in RTF: a negative \sl asks for an exact
        // height. \slmult is stored apart, so the two may come in either order before the
        // paragraph ends.
        para.lineSpacing = clampInt(param, -1000000, 1000000);
        break;
    case Word::LineMultiple:
        para.lineMultiple = on;
        break;
    case Word::Leading:
        para.leading = clampInt(param, -1000000, 1000000);
        break;
    case Word::MinimumHeight:
        para.minimumHeight = clampInt(param, 0, 1000000);
        break;
    case Word::MaximumHeight:
        para.maximumHeight = clampInt(param, 0, 1000000);
        break;
    case Word::ParagraphDefaultTab:
        // 0 is a given value here, unlike the -1 that ParaState starts with.
        para.defaultTab = clampInt(param, 0, 1000000);
        break;
    case Word::RightToLeft:
        para.direction = 2;
        break;
    case Word::LeftToRight:
        para.direction = 1;
        break;
    case Word::TabRight:
        // The kind is written before the position and waits for it: \tqr\tx1440 is one
        // right-aligned stop at 1440 twips.
        para.pendingTabKind = 1;
        break;
    case Word::TabCenter:
        para.pendingTabKind = 2;
        break;
    case Word::TabDecimal:
        para.pendingTabKind = 3;
        break;
    case Word::TabStop:
    case Word::BarTab:
        // Stops past the 256th are dropped, which bounds the cost of copying and comparing
        // paragraph states. \tb becomes an ordinary stop at its position.
        if (para.tabs.size() < 256) {
            QTextOption::Tab tab;
            tab.position = twipsToUnits(clampInt(param, 0, 1000000));
            tab.type = para.pendingTabKind == 1   ? QTextOption::RightTab
                       : para.pendingTabKind == 2 ? QTextOption::CenterTab
                       : para.pendingTabKind == 3 ? QTextOption::DelimiterTab
                                                  : QTextOption::LeftTab;
            if (para.pendingTabKind == 3)
                tab.delimiter = QLatin1Char('.');
            para.tabs.append(tab);
        }
        // Reset even when the stop was dropped, so that the kind applies to one stop and the next
        // plain \tx is a left one.
        para.pendingTabKind = 0;
        break;
    // characters
    case Word::Par:
    case Word::Row:
        // Tables are flattened: a cell ends in a tab and a row in a paragraph, so "a\cell
        // b\cell\row" reads as a, tab, b, tab, paragraph end.
        paragraph();
        break;
    case Word::Line:
        // A line separator, which appendText() does not count as a break, so the paragraph and its
        // attributes go on.
        text(QChar(QChar::LineSeparator));
        break;
    case Word::Tab:
    case Word::Cell:
        text(QChar(u'\t'));
        break;
    case Word::Page:
        text(QChar(u'\f'));
        break;
    case Word::Bullet:
        // Symbol words take the same way as typed characters, so the destination decides: in body
        // text they are shown, in a field instruction or graphic name they are added to it, in
        // picture data they are dropped.
        text(QChar(0x2022));
        break;
    case Word::EmDash:
        text(QChar(0x2014));
        break;
    case Word::EnDash:
        text(QChar(0x2013));
        break;
    case Word::EmSpace:
        text(QChar(0x2003));
        break;
    case Word::EnSpace:
        text(QChar(0x2002));
        break;
    case Word::QmSpace:
        text(QChar(0x2005));
        break;
    case Word::LeftQuote:
        text(QChar(0x2018));
        break;
    case Word::RightQuote:
        text(QChar(0x2019));
        break;
    case Word::LeftDoubleQuote:
        text(QChar(0x201c));
        break;
    case Word::RightDoubleQuote:
        text(QChar(0x201d));
        break;
    case Word::ZeroWidthJoiner:
        text(QChar(0x200d));
        break;
    case Word::ZeroWidthNonJoiner:
        text(QChar(0x200c));
        break;
    case Word::LeftToRightMark:
        text(QChar(0x200e));
        break;
    case Word::RightToLeftMark:
        text(QChar(0x200f));
        break;
    // pictures and attachments
    case Word::GraphicWidth:
        // The destination check also guards the index, which is -1 in a group that has no graphic.
        // A size of 0 leaves the attachment without a display size, as emitAttachment() needs both
        // sides positive.
        if (g.dest == Destination::Graphic)
            m_graphics[size_t(g.graphic)].width = clampInt(param, 0, 10000000);
        break;
    case Word::GraphicHeight:
        if (g.dest == Destination::Graphic)
            m_graphics[size_t(g.graphic)].height = clampInt(param, 0, 10000000);
        break;
    case Word::PngBlip:
    case Word::JpegBlip:
        // format stays null for other image types, and emitPicture() puts out nothing for those.
        if (g.dest == Destination::Picture)
            m_pictures[size_t(g.picture)].format = w == Word::PngBlip ? "png" : "jpg";
        break;
    case Word::PictureGoalWidth:
    case Word::PictureGoalHeight:
    case Word::PictureScaleX:
    case Word::PictureScaleY:
        if (g.dest == Destination::Picture) {
            Picture &pic = m_pictures[size_t(g.picture)];
            // One limit serves both the goal sizes in twips and the scales in percent. A scale
            // that is not given stays 100.
            const int v = clampInt(param, 0, 10000000);
            (w == Word::PictureGoalWidth    ? pic.goalWidth
             : w == Word::PictureGoalHeight ? pic.goalHeight
             : w == Word::PictureScaleX     ? pic.scaleX
                                            : pic.scaleY) = v;
        }
        break;
    case Word::Binary: {
        // The count comes from the file, so it is held between 0 and the bytes left before m_end;
        // a count that is too large takes what there is.
        const qsizetype n = std::min<qsizetype>(std::max(param, 0), m_end - m_p);
        if (g.dest == Destination::Picture && m_pictures[size_t(g.picture)].highNibble)
            m_pictures[size_t(g.picture)].bytes.append(m_p, n);
        // Moves on whether or not the bytes were kept: raw data may hold braces and backslashes,
        // which would otherwise be parsed as RTF. The append above must come first, since it reads
        // from the old m_p.
        m_p += n;
        break;
    }
    }
}

}  // namespace text::rtf

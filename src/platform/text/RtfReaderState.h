#pragma once

// The RTF reader's inner workings, shared by its source files.

#include "DocumentAttributes.h"
#include "Rtf.h"
#include "RtfCodepages.h"
#include "StyledRuns.h"
#include "TextAttributes.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextOption>

#include <string_view>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace text {
class FileWrapper;
}

namespace text::rtf {

enum class Destination : quint8 {
    Text,
    FontTable,
    ColorTable,
    ExpandedColorTable,
    FieldInstruction,
    Graphic,   // \NeXTGraphic: the attachment's file name
    Picture,   // \pict: hex image data
    Info,
    InfoEntry,
};

struct CharState {
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    UnderlineKind underline = UnderlineKind::None;
    int underlineColor = 0;
    int strikeColor = 0;
    int foreground = 0;
    int background = 0;
    quint8 vertical = 0;  // 1 superscript, 2 subscript
    int up = 0;           // half points, negative lowers
    bool hasExpansion = false;
    int expansionTwips = 0;
    int kerning = -1;     // 0: off, -1: the font's own
    bool shadow = false;
    int shadowX = 0, shadowY = 0, shadowBlur = 0, shadowColor = 0;
    int link = -1;        // index of the link address

    friend bool operator==(const CharState &, const CharState &) = default;
};

struct CharStateHash {
    size_t operator()(const CharState &c) const noexcept
    {
        const int fields[] = {c.font, c.halfPoints, c.bold | c.italic << 1 | c.strike << 2 | c.shadow << 3 | c.hasExpansion << 4,
                              int(c.underline), c.underlineColor, c.strikeColor, c.foreground, c.background, c.vertical,
                              c.up, c.expansionTwips, c.kerning, c.shadowX, c.shadowY, c.shadowBlur, c.shadowColor, c.link};
        size_t h = 1469598103934665603ull;
        for (int f : fields)
            h = (h ^ size_t(unsigned(f))) * 1099511628211ull;
        return h;
    }
};

struct ParaState {
    Alignment alignment = Alignment::Natural;
    int leftIndent = 0, rightIndent = 0, firstIndent = 0;
    int spaceBefore = 0, spaceAfter = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    int leading = 0, minimumHeight = 0, maximumHeight = 0;
    int defaultTab = -1;
    int direction = 0;  // 1 left to right, 2 right to left
    int pendingTabKind = 0;  // for the next \tx: 0 left, 1 right, 2 centre, 3 decimal
    QList<QTextOption::Tab> tabs;

    friend bool operator==(const ParaState &a, const ParaState &b)
    {
        return a.alignment == b.alignment && a.leftIndent == b.leftIndent && a.rightIndent == b.rightIndent
               && a.firstIndent == b.firstIndent && a.spaceBefore == b.spaceBefore && a.spaceAfter == b.spaceAfter
               && a.lineSpacing == b.lineSpacing && a.lineMultiple == b.lineMultiple && a.leading == b.leading
               && a.minimumHeight == b.minimumHeight && a.maximumHeight == b.maximumHeight
               && a.defaultTab == b.defaultTab && a.direction == b.direction && a.tabs == b.tabs;
    }
};

struct Group {
    CharState ch;
    ParaState para;
    Destination dest = Destination::Text;
    int uc = 1;
    int field = -1;
    int graphic = -1;
    int picture = -1;
    int pendingAttachment = -1;  // a graphic whose placeholder character comes next
    int infoEntry = -1;
};

struct FontEntry {
    QString name;      // as written: often a PostScript name ("Helvetica-Bold")
    QString family;    // the family Qt is asked for
    int charset = 0;
    bool bold = false;  // the face the name implies
    bool italic = false;
};

enum class Word : quint16 {
    Unknown,
    // destinations
    FontTable, ColorTable, ExpandedColorTable, Info, Field, FieldInstruction, FieldResult, NeXTGraphic, Picture,
    ShapePicture, SkipDestination,
    // header and tables
    Ansi, Mac, Pc, Pca, AnsiCodepage, DefaultFont, FontNumber, FontCharset, Red, Green, Blue, ColorSpace, ColorValue,
    // character
    Plain, FontSize, Bold, Italic, Underline, UnderlineDouble, UnderlineThick, UnderlineWord, UnderlineDotted,
    UnderlineDash, UnderlineDashDot, UnderlineDashDotDot, UnderlineWave, UnderlineNone, UnderlineColor, Strike,
    StrikeDouble, StrikeColor, Foreground, Background, Super, Sub, NoSuperSub, Up, Down, Expand, ExpandTwips, Kerning,
    Shadow, ShadowX, ShadowY, ShadowBlur, ShadowColor, UnicodeSkip, Unicode,
    // paragraph
    Pard, AlignLeft, AlignRight, AlignCenter, AlignJustify, LeftIndent, RightIndent, FirstIndent, SpaceBefore,
    SpaceAfter, LineSpacing, LineMultiple, Leading, MinimumHeight, MaximumHeight, ParagraphDefaultTab, RightToLeft,
    LeftToRight, TabRight, TabCenter, TabDecimal, TabStop, BarTab,
    // characters
    Par, Line, Tab, Cell, Row, Page, Bullet, EmDash, EnDash, EmSpace, EnSpace, QmSpace, LeftQuote, RightQuote,
    LeftDoubleQuote, RightDoubleQuote, ZeroWidthJoiner, ZeroWidthNonJoiner, LeftToRightMark, RightToLeftMark,
    // pictures and attachments
    GraphicWidth, GraphicHeight, PngBlip, JpegBlip, PictureGoalWidth, PictureGoalHeight, PictureScaleX, PictureScaleY,
    Binary,
};

Word wordNamed(std::string_view name);

struct Field {
    QString instruction;
};

struct Graphic {
    QString name;
    int width = 0, height = 0;  // twips
};

struct Picture {
    QByteArray bytes;
    const char *format = nullptr;
    bool highNibble = true;
    int goalWidth = 0, goalHeight = 0, scaleX = 100, scaleY = 100;
};

struct ColorEntry {
    bool any = false;
    int r = 0, g = 0, b = 0;
};

// The address of a HYPERLINK field instruction, as written (no URL parsing).
QString hyperlinkAddress(const QString &instruction);

struct Tables {
    std::vector<QColor> colors;  // index 0 is "auto": invalid
    std::vector<QString> links;
};

class Reader {
public:
    Reader(QByteArrayView data, QTextDocument *doc, DocumentAttributes *attrs, const FileWrapper *folder,
           ReadLimit *limit)
        : m_p(data.data()), m_end(data.data() + data.size()), m_doc(doc), m_attrs(attrs), m_folder(folder),
          m_limit(limit), m_cursor(doc)
    {
    }

    void run();

private:
    // input
    void parseControl();
    void handleWord(Word w, std::string_view name, bool hasParam, int param);
    void skipGroup();
    void pushGroup();
    void popGroup();

    // output
    void text(QStringView s);
    void text(QChar c) { text(QStringView(&c, 1)); }
    void latinText(const char *s, qsizetype n);
    bool startText();
    void startRun(const CharState &ch);
    void appendText(QStringView s);
    void flushBytes();
    void writeDocument();
    void flushText();
    bool pastLimit() const;
    void cutAtLimit();
    void paragraph();
    void emitAttachment(int graphic);
    void emitPicture(int picture);
    void appendAttachment(const QTextCharFormat &format);
    void commitFont();
    void commitColor();
    void commitExpandedColor();
    void tableText(QStringView s);
    const FontEntry *fontFor(int index) const;
    int codepage() const;
    int formatSlot(const CharState &ch);

    const char *m_p;
    const char *m_end;
    QTextDocument *m_doc;
    DocumentAttributes *m_attrs;
    const FileWrapper *m_folder;
    ReadLimit *m_limit;
    QTextCursor m_cursor;

    Group m_st;
    std::vector<Group> m_stack;
    int m_excessDepth = 0;
    bool m_star = false;
    int m_skipChars = 0;
    bool m_done = false;

    int m_ansiCodepage = 1252;
    int m_defaultFont = -1;
    QHash<int, FontEntry> m_fonts;
    int m_fontIndex = -1;
    int m_fontCharset = 0;
    QString m_fontName;
    ColorEntry m_color;
    std::vector<QColor> m_expanded;
    int m_expandedSpace = 0;  // components of the entry being read: 1 gray, 3 RGB
    QList<int> m_expandedValues;
    QByteArray m_infoName;
    QString m_infoText;
    Tables m_tables;
    std::vector<Field> m_fields;
    std::vector<Graphic> m_graphics;
    std::vector<Picture> m_pictures;
    QList<QPair<QByteArray, QString>> m_info;
    int m_pictureCount = 0;

    QByteArray m_bytes;
    CodepageDecoder m_decoder;
    // What the document gets, collected first and written at the end: the text
    // with a paragraph separator ending each paragraph, the runs of equal
    // character attributes, and (in m_blockFormats) the attributes of each paragraph.
    StyledRuns m_out;
    // The text already in the document: a long text goes in in parts, so that it is
    // never held twice whole.
    qsizetype m_flushed = 0;
    static constexpr qsizetype kFlushLength = qsizetype(1) << 20;
    bool m_runOpen = false;  // text that follows with m_runState joins the last run
    CharState m_runState;
    qsizetype m_carriageReturnAt = -1;  // the separator a "\r" became: a "\n" right after it joins it
    std::vector<QTextBlockFormat> m_blockFormats{QTextBlockFormat()};
    ParaState m_lastTextPara;
    bool m_blockHasText = false;
    ParaState m_lastPara;
    QTextBlockFormat m_lastParaFormat;
    // The format (in m_out) of each character state met since the tables last changed.
    std::unordered_map<CharState, int, CharStateHash> m_formatCache;
};

}  // namespace text::rtf

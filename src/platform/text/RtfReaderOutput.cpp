// The RTF reader's output side: text, tables, paragraphs and attachments into a QTextDocument.

#include "Rtf.h"

#include "FileWrapper.h"
#include "RtfFormats.h"
#include "RtfReaderState.h"
#include "TextAttachment.h"

#include <QTextDocument>

#include <algorithm>

namespace text {

namespace rtf {

namespace {

constexpr qsizetype kMaximumNameLength = 1024;
constexpr qsizetype kMaximumInstructionLength = 65536;

}  // namespace

bool Reader::startText()
{
    startRun(m_st.ch);
    m_lastTextPara = m_st.para;
    m_blockHasText = true;
    return true;
}

void Reader::startRun(const CharState &ch)
{
    if (m_runOpen && m_runState == ch)
        return;
    m_out.startRun(formatSlot(ch));
    m_runState = ch;
    m_runOpen = true;
}

// Every character the document would take as a paragraph break becomes one
// separator ("\r\n" one, as the document reads them), so positions here are
// positions there; each starts a paragraph like the one it ends.
void Reader::appendText(QStringView s)
{
    const auto isBreak = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xfdd0 || u == 0xfdd1;
    };
    if (std::none_of(s.begin(), s.end(), [&](QChar c) { return c.isNull() || isBreak(c); })) {
        m_out.text += s;
        return;
    }
    for (QChar c : s) {
        if (c.isNull())
            continue;
        if (!isBreak(c)) {
            m_out.text += c;
            continue;
        }
        if (c == u'\n' && m_carriageReturnAt >= 0 && m_carriageReturnAt == m_out.text.size() - 1)
            continue;
        if (c == u'\r')
            m_carriageReturnAt = m_out.text.size();
        m_out.text += QChar(QChar::ParagraphSeparator);
        m_blockFormats.push_back(m_blockFormats.back());
    }
}

void Reader::latinText(const char *s, qsizetype n)
{
    if (m_st.dest != Destination::Text || m_st.pendingAttachment >= 0) {
        text(QString::fromLatin1(s, n));
        return;
    }
    startText();
    m_out.text.append(QLatin1StringView(s, n));
}

void Reader::text(QStringView s)
{
    switch (m_st.dest) {
    case Destination::Text:
        if (s.isEmpty())
            return;
        if (m_st.pendingAttachment >= 0) {
            // The graphic's placeholder character: the attachment stands in its place.
            const int g = m_st.pendingAttachment;
            m_st.pendingAttachment = -1;
            emitAttachment(g);
            s = s.mid(1);
            if (s.isEmpty())
                return;
        }
        startText();
        appendText(s);
        return;
    case Destination::FontTable:
    case Destination::ColorTable:
    case Destination::ExpandedColorTable:
        tableText(s);
        return;
    case Destination::FieldInstruction:
        // A NUL ("\'00") is no part of a link address, as it is no part of the text.
        if (m_st.field >= 0 && m_fields[size_t(m_st.field)].instruction.size() < kMaximumInstructionLength) {
            QString &instruction = m_fields[size_t(m_st.field)].instruction;
            for (QChar c : s)
                if (!c.isNull())
                    instruction += c;
        }
        return;
    case Destination::Graphic:
        if (m_graphics[size_t(m_st.graphic)].name.size() < kMaximumNameLength)
            m_graphics[size_t(m_st.graphic)].name += s;
        return;
    case Destination::InfoEntry:
        if (m_infoText.size() < kMaximumInstructionLength)
            m_infoText += s;
        return;
    case Destination::Picture:
    case Destination::Info:
        return;
    }
}

void Reader::tableText(QStringView s)
{
    for (QChar c : s) {
        if (c == QLatin1Char(';')) {
            if (m_st.dest == Destination::FontTable)
                commitFont();
            else if (m_st.dest == Destination::ColorTable)
                commitColor();
            else
                commitExpandedColor();
        } else if (m_st.dest == Destination::FontTable && c.unicode() >= 0x20 && m_fontName.size() < kMaximumNameLength) {
            m_fontName += c;
        }
    }
}

void Reader::commitFont()
{
    if (m_fonts.size() < kRtfMaximumTableEntries && !m_fonts.contains(m_fontIndex))
        m_fonts.insert(m_fontIndex, fontEntry(m_fontName, m_fontCharset));
    m_fontName.clear();
    m_fontIndex = -1;
    m_fontCharset = 0;
}

void Reader::commitColor()
{
    if (m_tables.colors.size() < size_t(kRtfMaximumTableEntries))
        m_tables.colors.push_back(m_color.any ? QColor(m_color.r, m_color.g, m_color.b) : QColor());
    m_color = {};
}

void Reader::commitExpandedColor()
{
    QColor c;
    const auto v = [&](int i) { return m_expandedValues.at(i) / 100000.0; };
    if (m_expandedSpace == 1 && m_expandedValues.size() >= 1)
        c = QColor::fromRgbF(float(v(0)), float(v(0)), float(v(0)), m_expandedValues.size() >= 2 ? float(v(1)) : 1.0f);
    else if (m_expandedSpace == 3 && m_expandedValues.size() >= 3)
        c = QColor::fromRgbF(float(v(0)), float(v(1)), float(v(2)), m_expandedValues.size() >= 4 ? float(v(3)) : 1.0f);
    if (m_expanded.size() < size_t(kRtfMaximumTableEntries))
        m_expanded.push_back(c);
    m_expandedValues.clear();
    m_expandedSpace = 0;
}

const FontEntry *Reader::fontFor(int index) const
{
    auto it = m_fonts.constFind(index);
    if (it == m_fonts.constEnd())
        it = m_fonts.constFind(m_defaultFont);
    return it == m_fonts.constEnd() ? nullptr : &it.value();
}

int Reader::codepage() const
{
    int charset = 0;
    if (m_st.dest == Destination::FontTable) {
        charset = m_fontCharset;
    } else if (const FontEntry *f = fontFor(m_st.ch.font)) {
        charset = f->charset;
    }
    const int cp = codepageForCharset(charset);
    return cp ? cp : m_ansiCodepage;
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QString decoded = m_decoder.decode(m_bytes, codepage());
    m_bytes.clear();
    text(decoded);
}

int Reader::formatSlot(const CharState &ch)
{
    const auto [found, added] = m_formatCache.try_emplace(ch, 0);
    if (added)
        found->second = m_out.addFormat(charFormat(ch, fontFor(ch.font), m_tables));
    return found->second;
}

void Reader::writeDocument()
{
    // The first paragraph is there already; the others come with the text.
    if (m_cursor.blockFormat() != m_blockFormats.front())
        m_cursor.setBlockFormat(m_blockFormats.front());
    m_out.paragraphs.assign(m_blockFormats.begin() + 1, m_blockFormats.end());
    insertStyledRuns(m_cursor, m_out);
}

// The text read so far goes into the document; the paragraph it ends in stays open
// there, to get its attributes when it ends (writeDocument gives the first paragraph
// its attributes). Not while a carriage return may still join a line feed, nor
// past the limit, which may yet cut the text.
void Reader::flushText()
{
    if (pastLimit() || (m_carriageReturnAt >= 0 && m_carriageReturnAt == m_out.text.size() - 1))
        return;
    writeDocument();
    m_flushed += m_out.text.size();
    m_out.text.clear();
    m_out.runs.clear();
    m_out.paragraphs.clear();
    m_blockFormats.erase(m_blockFormats.begin(), m_blockFormats.end() - 1);
    m_carriageReturnAt = -1;
    m_runOpen = false;
}

bool Reader::pastLimit() const
{
    return m_limit && m_limit->characters >= 0 && m_flushed + m_out.text.size() > m_limit->characters;
}

// The text read so far ends at the limit (never inside a surrogate pair), with the
// paragraphs and runs it holds.
void Reader::cutAtLimit()
{
    qsizetype n = m_limit->characters - m_flushed;
    if (n > 0 && m_out.text.at(n - 1).isHighSurrogate())
        --n;
    const auto dropped = std::count(m_out.text.cbegin() + n, m_out.text.cend(), QChar(QChar::ParagraphSeparator));
    m_blockFormats.resize(m_blockFormats.size() - size_t(dropped));
    m_out.text.truncate(n);
    while (!m_out.runs.empty() && m_out.runs.back().start >= n)
        m_out.runs.pop_back();
    m_limit->cut = true;
}

void Reader::paragraph()
{
    if (m_st.dest != Destination::Text)
        return;
    if (m_st.pendingAttachment >= 0) {
        emitAttachment(m_st.pendingAttachment);
        m_st.pendingAttachment = -1;
    }
    if (!(m_st.para == m_lastPara)) {
        m_lastPara = m_st.para;
        m_lastParaFormat = blockFormat(m_st.para);
    }
    // The paragraph that ends takes these attributes; the next most likely has
    // the same, and gets its own at its end when not.
    m_blockFormats.back() = m_lastParaFormat;
    startRun(m_st.ch);
    m_out.text += QChar(QChar::ParagraphSeparator);
    m_blockFormats.push_back(m_lastParaFormat);
    m_blockHasText = false;
}

void Reader::emitAttachment(int graphic)
{
    if (graphic < 0 || size_t(graphic) >= m_graphics.size())
        return;
    const Graphic &g = m_graphics[size_t(graphic)];
    const QString name = g.name.trimmed();
    const FileWrapper *file = m_folder && FileWrapper::isValidName(name) ? m_folder->child(name) : nullptr;
    auto a = std::make_shared<TextAttachment>(file ? *file : FileWrapper::regularFile({}), name);
    a->setMissing(!file);
    if (g.width > 0 && g.height > 0)
        a->setDisplaySize(QSizeF(g.width / 20.0, g.height / 20.0));
    appendAttachment(attachmentFormat(a, m_out.formats[size_t(formatSlot(m_st.ch))]));
}

void Reader::emitPicture(int picture)
{
    const Picture &p = m_pictures[size_t(picture)];
    if (!p.format || p.bytes.isEmpty())
        return;
    const QString name = QStringLiteral("image %1.%2").arg(++m_pictureCount).arg(QLatin1String(p.format));
    auto a = std::make_shared<TextAttachment>(FileWrapper::regularFile(p.bytes), name);
    if (p.goalWidth > 0 && p.goalHeight > 0)
        a->setDisplaySize(QSizeF(p.goalWidth * p.scaleX / 100.0 / 20.0, p.goalHeight * p.scaleY / 100.0 / 20.0));
    appendAttachment(attachmentFormat(a, m_out.formats[size_t(formatSlot(m_st.ch))]));
}

// An attachment character is a run of its own.
void Reader::appendAttachment(const QTextCharFormat &format)
{
    m_out.startRun(m_out.addFormat(format));
    m_runOpen = false;
    m_out.text += QChar(QChar::ObjectReplacementCharacter);
    m_lastTextPara = m_st.para;
    m_blockHasText = true;
}

}  // namespace rtf

namespace {

qsizetype rtfStart(const QByteArray &data)
{
    qsizetype i = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf") ? i : -1;
}

}  // namespace

bool looksLikeRtf(const QByteArray &data)
{
    return rtfStart(data) >= 0;
}

bool readRtf(const QByteArray &data, QTextDocument *document, DocumentAttributes *attributes, const FileWrapper *folder,
             ReadLimit *limit)
{
    const qsizetype start = rtfStart(data);
    if (start < 0 || !document)
        return false;
    DocumentAttributes found;
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    if (!ScratchText::isBlank(document))
        document->clear();
    if (limit)
        limit->cut = false;
    rtf::Reader reader(QByteArrayView(data).sliced(start), document, &found, folder, limit);
    reader.run();
    document->setUndoRedoEnabled(undo);
    if (attributes)
        *attributes = found;
    return true;
}

std::optional<AttributedString> attributedStringFromRtf(const QByteArray &data, DocumentAttributes *attributes)
{
    // Read into the optional returned, not moved into it: a move costs a document.
    std::optional<AttributedString> s(std::in_place);
    if (!readRtf(data, s->document(), attributes))
        s.reset();
    return s;
}

}  // namespace text

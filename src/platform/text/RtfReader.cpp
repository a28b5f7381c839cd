// The RTF reader's input side: tokens, groups and the skipping of unwanted destinations.

#include "Rtf.h"

#include "RtfFormats.h"
#include "RtfReaderState.h"

#include <QTextDocument>

#include <algorithm>

namespace text::rtf {

// Reads the input in one pass, sending control words to parseControl and braces to the group
// stack, and gathering the rest as bytes or text. It stops at the end of the data, at the close of
// the outermost group or at the character limit. All changes to the document lie in one edit
// block.
void Reader::run()
{
    m_cursor.beginEditBlock();
    while (m_p < m_end && !m_done && !pastLimit()) {
        // Long texts go out in portions, which keeps the waiting buffer small.
        if (m_out.text.size() >= kFlushLength)
            flushText();
        const char c = *m_p;
        if (c == '\\') {
            parseControl();
            continue;
        }
        if (c == '{' || c == '}') {
            flushBytes();
            ++m_p;
            m_skipChars = 0;
            if (c == '{')
                pushGroup();
            else
                popGroup();
            continue;
        }
        // Raw line breaks are only layout of the RTF source. They are not text and do not count as
        // fallback characters.
        if (c == '\r' || c == '\n' || c == '\0') {
            ++m_p;
            continue;
        }
        m_star = false;
        if (m_skipChars > 0) {
            --m_skipChars;
            ++m_p;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        // High bytes are gathered, together with those from \'hh, because one character may take
        // several; flushBytes ends the run.
        if (u >= 0x80) {
            m_bytes.append(c);
            ++m_p;
            continue;
        }
        flushBytes();
        if (m_st.dest == Destination::Picture) {
            ++m_p;
            Picture &pic = m_pictures[size_t(m_st.picture)];
            // Setting bit 0x20 folds "A" to "F" onto the lower-case letters. Anything else gives
            // -1 and is passed over.
            const int nibble = QChar::fromLatin1(c).isDigit() ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
            if (nibble < 0)
                continue;
            // Two digits make one byte: for "4f" the first appends 0x40 and the second turns it
            // into 0x4f.
            if (pic.highNibble)
                pic.bytes.append(char(nibble << 4));
            else
                pic.bytes.back() = char(pic.bytes.back() | nibble);
            pic.highNibble = !pic.highNibble;
            continue;
        }
        // A run of plain characters at once.
        const char *start = m_p;
        while (m_p < m_end) {
            const char d = *m_p;
            if (d == '\\' || d == '{' || d == '}' || d == '\r' || d == '\n' || d == '\0'
                || static_cast<unsigned char>(d) >= 0x80)
                break;
            ++m_p;
        }
        latinText(start, m_p - start);
    }
    flushBytes();
    // The last paragraph may have no closing \par, so its format is set here. It comes from the
    // state at its last text, since closing braces may have restored an older state by now; a
    // paragraph without text takes the current one.
    if (pastLimit())
        cutAtLimit();
    else
        m_blockFormats.back() = blockFormat(m_blockHasText ? m_lastTextPara : m_st.para);
    writeDocument();
    m_cursor.endEditBlock();
    if (m_attrs) {
        for (const auto &i : m_info)
            m_attrs->setInfo(i.first, i.second);
    }
}

// Handles one backslash sequence: a hex byte, a symbol or a named word with an optional number.
// While fallback characters are being skipped, each sequence counts as one of them, except \* and
// \bin.
void Reader::parseControl()
{
    ++m_p;  // the backslash
    if (m_p >= m_end)
        return;
    const char c = *m_p;
    const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!isLetter) {
        ++m_p;
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            // Takes at most two digits: \'e9 gives 14 * 16 + 9 = 233. With no digit no byte is
            // added.
            while (digits < 2 && m_p < m_end) {
                const char h = *m_p;
                const int v = h >= '0' && h <= '9' ? h - '0' : (h | 0x20) >= 'a' && (h | 0x20) <= 'f' ? (h | 0x20) - 'a' + 10 : -1;
                if (v < 0)
                    break;
                value = value * 16 + v;
                ++digits;
                ++m_p;
            }
            m_star = false;
            if (m_skipChars > 0) {
                --m_skipChars;
                return;
            }
            if (digits > 0)
                m_bytes.append(char(value));
            return;
        }
        if (c == '*') {
            // Only marks the word that follows, so it returns before touching the waiting bytes or
            // the skip count.
            m_star = true;
            return;
        }
        flushBytes();
        m_star = false;
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            text(QChar::fromLatin1(c));
            break;
        case '~':
            text(QChar(0x00a0));
            break;
        case '-':
            text(QChar(0x00ad));
            break;
        case '_':
            text(QChar(0x2011));
            break;
        // A backslash before a line break means the same as \par.
        case '\r':
        case '\n':
            paragraph();
            break;
        case '\t':
            text(QChar(u'\t'));
            break;
        default:
            break;
        }
        return;
    }
    const char *start = m_p;
    while (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z')))
        ++m_p;
    const std::string_view name(start, size_t(m_p - start));
    bool hasParam = false;
    bool negative = false;
    long long param = 0;
    // A hyphen is a sign only with a digit right behind it; otherwise it is left as text.
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && m_p[1] >= '0' && m_p[1] <= '9') {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
        hasParam = true;
        // Further digits are consumed but no longer added, so the number cannot overflow before it
        // is clamped to the range of int.
        if (param < 100000000000LL)
            param = param * 10 + (*m_p - '0');
        ++m_p;
    }
    // One space ends the word and belongs to it; a second one is text.
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    if (negative)
        param = -param;
    param = std::clamp<long long>(param, -2147483647LL, 2147483647LL);

    const Word w = wordNamed(name);
    if (w != Word::Binary)
        flushBytes();
    // \bin is handled even here, because the raw bytes behind it are not RTF and must not be read
    // as such.
    if (m_skipChars > 0 && w != Word::Binary) {
        --m_skipChars;
        return;
    }
    handleWord(w, name, hasParam, int(param));
}

// Counts braces without saving states, so deep nesting in an unwanted group costs no stack. The
// last brace goes through popGroup, which restores the outer state as usual. If the data ends
// first, the read position is at the end and run stops.
void Reader::skipGroup()
{
    // Called right after the destination word of a group that is not wanted: fast-forward to its end.
    int depth = 1;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                popGroup();
                return;
            }
        } else if (c == '\\' && m_p < m_end) {
            // Binary data may hold braces of its own, so the stated number of bytes is jumped
            // over, but never past the end. The length check makes reading m_p[3] valid.
            if (*m_p == 'b' && m_end - m_p > 3 && m_p[1] == 'i' && m_p[2] == 'n' && m_p[3] >= '0' && m_p[3] <= '9') {
                m_p += 3;
                long long n = 0;
                while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                    if (n < (1LL << 40))
                        n = n * 10 + (*m_p - '0');
                    ++m_p;
                }
                if (m_p < m_end && *m_p == ' ')
                    ++m_p;
                m_p += std::min<long long>(n, m_end - m_p);
            } else {
                // Steps over the escaped character, so that \{ and \} do not change the depth.
                ++m_p;
            }
        }
    }
}

void Reader::pushGroup()
{
    m_star = false;
    // A graphic's placeholder character did not come: the attachment goes here.
    if (m_st.pendingAttachment >= 0) {
        emitAttachment(m_st.pendingAttachment);
        m_st.pendingAttachment = -1;
    }
    if (int(m_stack.size()) >= kRtfMaximumDepth) {
        // Beyond the limit a group is only counted and shares the state of the deepest one kept.
        // popGroup takes these off first, which keeps braces and saved states paired.
        ++m_excessDepth;
        return;
    }
    m_stack.push_back(m_st);
}

void Reader::popGroup()
{
    m_star = false;
    if (m_excessDepth > 0) {
        --m_excessDepth;
        return;
    }
    // A closing brace with no open group ends the reading.
    if (m_stack.empty()) {
        m_done = true;
        return;
    }
    flushBytes();
    // What a closing group completes.
    switch (m_st.dest) {
    case Destination::FontTable:
        if (!m_fontName.isEmpty() || m_fontIndex >= 0)
            commitFont();
        break;
    case Destination::InfoEntry:
        // An inner group of an info entry adds to the same text; the entry is stored only when its
        // outermost group closes. Texts of 65536 characters or more are dropped.
        if (m_stack.back().dest == Destination::InfoEntry)
            break;
        if (!m_infoName.isEmpty() && m_infoText.size() < 65536)
            m_info.append({m_infoName, m_infoText.trimmed()});
        m_infoName.clear();
        m_infoText.clear();
        break;
    default:
        break;
    }
    // Must come before the state is restored, so that the attachment goes in under the state of
    // its own group.
    if (m_st.pendingAttachment >= 0) {
        emitAttachment(m_st.pendingAttachment);
        m_st.pendingAttachment = -1;
    }
    const Group closed = m_st;
    m_st = m_stack.back();
    m_stack.pop_back();
    // The attachment is not placed yet: the enclosing text waits for the placeholder character,
    // and the next brace places it if none came.
    if (closed.dest == Destination::Graphic && m_st.dest == Destination::Text && closed.graphic >= 0)
        m_st.pendingAttachment = closed.graphic;
    // Groups nested inside a picture close without effect; the image is emitted when the picture
    // itself ends.
    if (closed.dest == Destination::Picture && closed.picture >= 0 && m_st.dest != Destination::Picture)
        emitPicture(closed.picture);
    if (closed.dest == Destination::ExpandedColorTable && m_st.dest != Destination::ExpandedColorTable) {
        // Expanded colours replace those of the plain table at the same index, and invalid ones
        // leave it alone. Cached formats may still hold the old colours, so they are cleared.
        for (size_t i = 0; i < m_expanded.size() && i < m_tables.colors.size(); ++i) {
            if (m_expanded[i].isValid())
                m_tables.colors[i] = m_expanded[i];
        }
        m_formatCache.clear();
    }
    // Whatever follows the outermost group is not read.
    if (m_stack.empty())
        m_done = true;
}

}  // namespace text::rtf

#include "LinkDetection.h"

#include "AttributedString.h"
#include "DisplayBreaks.h"

#include <QLatin1StringView>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>

namespace text {

namespace {

// Tried in this order; "www." and "@" come after them.
constexpr std::array<QLatin1StringView, 7> kPrefixes{
    QLatin1StringView("http://"), QLatin1StringView("https://"), QLatin1StringView("uuid://"),
    QLatin1StringView("ftp://"),  QLatin1StringView("file://"),  QLatin1StringView("mailto:"),
    QLatin1StringView("tel://")};
constexpr QLatin1StringView kWww("www.");
constexpr int kWwwNeedle = int(kPrefixes.size());
constexpr int kAtNeedle = kWwwNeedle + 1;

bool isTrailingPunctuation(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u',';
}

// Finds candidates from left to right over one text. The next occurrence of each
// prefix is remembered: a later search from further on finds the same one while it
// still lies ahead, so a walk over the whole text reads it a fixed number of times.
class Scanner {
public:
    Scanner(const QString &text, qsizetype end, URLCharacters set) : m_text(text), m_end(end), m_set(set)
    {
        m_next.fill(-1);
    }

    LinkCandidate next(qsizetype p)
    {
        qsizetype s = m_end;
        qsizetype k = 0;
        for (int i = 0; i < int(kPrefixes.size()); ++i) {
            const qsizetype at = find(i, p);
            if (at < s) {
                s = at;
                k = kPrefixes[size_t(i)].size();
            }
        }
        LinkCandidate c;
        if (const qsizetype www = find(kWwwNeedle, p); www < s) {
            c.needHttp = true;
            s = www;
            k = kWww.size();
        }
        const qsizetype at = find(kAtNeedle, p);
        if (at < s)
            return mailCandidate(at);
        if (k == 0) {
            c.range = {s, 0};
            return c;
        }
        qsizetype q = s + k;
        while (q < m_end && isURLCharacter(m_text.at(q), m_set))
            ++q;
        c.range = {s, q - s - (isTrailingPunctuation(m_text.at(q - 1)) ? 1 : 0)};
        return c;
    }

private:
    LinkCandidate mailCandidate(qsizetype at) const
    {
        LinkCandidate c;
        c.needMailto = true;
        qsizetype q = at + 1;
        while (q < m_end && isURLCharacter(m_text.at(q), m_set))
            ++q;
        // Back from the "@" toward the start of the text, past the range if need be.
        qsizetype b = at;
        while (b >= 0 && isURLCharacter(m_text.at(b), m_set))
            --b;
        const qsizetype s = b + 1;
        c.range = {s, q - s - (isTrailingPunctuation(m_text.at(q - 1)) ? 1 : 0)};
        return c;
    }

    // The first occurrence of the needle that lies whole at or after p and before
    // the end, or the end when there is none.
    qsizetype find(int needle, qsizetype p)
    {
        qsizetype &known = m_next[size_t(needle)];
        if (known >= p)
            return known;
        qsizetype at;
        qsizetype length = 1;
        if (needle == kAtNeedle) {
            at = m_text.indexOf(QLatin1Char('@'), p);
        } else {
            const QLatin1StringView n = needle == kWwwNeedle ? kWww : kPrefixes[size_t(needle)];
            at = m_text.indexOf(n, p);
            length = n.size();
        }
        known = (at < 0 || at + length > m_end) ? m_end : at;
        return known;
    }

    const QString &m_text;
    const qsizetype m_end;
    const URLCharacters m_set;
    std::array<qsizetype, kAtNeedle + 1> m_next;
};

// The e-mail rule: a "." after the character that follows the "@", before the last character.
bool isLinkableMail(const QString &text, TextRange range)
{
    const qsizetype a = text.indexOf(QLatin1Char('@'), range.location) - range.location;
    if (a < 0 || a + 3 > range.length)
        return false;
    for (qsizetype i = a + 2; i < range.length - 1; ++i)
        if (text.at(range.location + i) == u'.')
            return true;
    return false;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

bool isURLCharacter(QChar c, URLCharacters set)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    switch (u) {
    case u'_': case u'-': case u'.': case u'!': case u'~': case u'*': case u'\'': case u'(': case u')':
    case u';': case u'/': case u'?': case u':': case u'@': case u'&': case u'=': case u'+': case u'$':
    case u',': case u'#': case u'%':
        return true;
    case u'[': case u']':
        return set == URLCharacters::Freeform;
    default:
        return false;
    }
}

LinkCandidate urlRangeInString(const QString &text, TextRange range, URLCharacters set)
{
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, text.size());
    const qsizetype end = std::clamp<qsizetype>(range.end(), start, text.size());
    return Scanner(text, end, set).next(start);
}

bool isURLString(const QString &address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon <= 0 || !address.at(0).isLetter())
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = address.at(i);
        if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    for (qsizetype i = colon + 1; i < address.size(); ++i) {
        if (address.at(i) != u'%')
            continue;
        if (i + 2 >= address.size() || !isHexDigit(address.at(i + 1)) || !isHexDigit(address.at(i + 2)))
            return false;
        i += 2;
    }
    return true;
}

std::vector<FoundLink> linksInString(const QString &text, URLCharacters set)
{
    std::vector<FoundLink> found;
    const qsizetype n = text.size();
    Scanner scanner(text, n, set);
    qsizetype p = 0;
    while (p < n) {
        const LinkCandidate c = scanner.next(p);
        if (c.range.isEmpty())
            break;
        if (c.range.length >= 3 && (!c.needMailto || isLinkableMail(text, c.range))) {
            QString url = c.needHttp ? QStringLiteral("http://") : c.needMailto ? QStringLiteral("mailto:") : QString();
            url += QStringView(text).mid(c.range.location, c.range.length);
            if (isURLString(url))
                found.push_back({c.range, std::move(url)});
        }
        p = c.range.end();
    }
    return found;
}

std::vector<FoundLink> linksInDocument(const QTextDocument *document, URLCharacters set, qsizetype pieceLength)
{
    std::vector<FoundLink> found;
    if (!document)
        return found;
    // A link runs over URL characters only, so each piece ends after a character
    // that is none: no link is cut in two.
    const qsizetype step = std::max<qsizetype>(pieceLength, 1);
    const TextStorage text(const_cast<QTextDocument *>(document));
    const qsizetype n = text.length();
    for (qsizetype at = 0; at < n;) {
        qsizetype end = std::min(n, at + step);
        QString piece = text.substring({at, end - at});
        while (end < n) {
            qsizetype cut = piece.size();
            while (cut > 0 && isURLCharacter(piece.at(cut - 1), set))
                --cut;
            if (cut > 0) {
                piece.truncate(cut);
                end = at + cut;
                break;
            }
            // One run of URL characters longer than a piece: it is looked through whole.
            const qsizetype more = std::min(n, end + step);
            piece += text.substring({end, more - end});
            end = more;
        }
        for (FoundLink &link : linksInString(piece, set)) {
            link.range.location += at;
            found.push_back(std::move(link));
        }
        at = end;
    }
    return found;
}

void markLinks(QTextDocument *document, const std::vector<FoundLink> &found)
{
    if (!document || found.empty())
        return;
    // A view's layout lays out at once every paragraph a change touches; marking the
    // links of a long text touches them all. With the layout paused, the view lays
    // the text out afresh, only as far as it shows it.
    const LayoutPause pause(document);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const FoundLink &link : found) {
        QTextCharFormat format;
        setLink(format, link.url);
        cursor.setPosition(int(link.range.location));
        cursor.setPosition(int(link.range.end()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

}  // namespace text

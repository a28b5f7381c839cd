/*
 * Reads and edits a QTextDocument as one flat text of UTF-16 units with runs of attributes over
 * it. Ranges are clamped to the text, then turned into cursor selections or into a walk over
 * blocks and fragments. A long paragraph may be shown as several blocks; the breaks between them
 * read as spaces, and edits that set whole formats put the break marks back afterwards. Copying
 * between documents goes through insertAt, which gathers characters, formats and paragraph formats
 * into a StyledRuns and inserts them at once. Changes made in several steps sit in one edit block,
 * so they undo as one.
 */
#include "AttributedString.h"
#include "DisplayBreaks.h"
#include "StyledRuns.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>

namespace text {

namespace {

// The character formats that typed or replacing text may inherit: never an attachment's.
QTextCharFormat inheritable(QTextCharFormat f)
{
    // A format without an object passes through untouched. From an object's format go the object
    // type, the attachment and the image's name and size, while font, colours and the rest stay,
    // so text put next to a picture still looks like its surroundings.
    if (f.objectType() != QTextFormat::NoObject) {
        f.setObjectType(QTextFormat::NoObject);
        f.clearProperty(AttachmentProperty);
        f.clearProperty(QTextFormat::ObjectIndex);
        f.clearProperty(QTextFormat::ImageName);
        f.clearProperty(QTextFormat::ImageWidth);
        f.clearProperty(QTextFormat::ImageHeight);
    }
    return f;
}

// Qt's documents hold these two noncharacters where a frame or table begins and ends. They are
// structure rather than text, so insertAt leaves them out of what it copies.
bool isFrameMarker(QChar c)
{
    return c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1;
}

// A display break's attributes are those of the space it stands for.
QTextCharFormat withoutBreak(QTextCharFormat f)
{
    f.clearProperty(DisplayBreakProperty);
    return f;
}

// The attributes a separator has as a character: those of the block it starts.
QTextCharFormat separatorFormat(const QTextBlock &next)
{
    // Qt keeps the character format of a separator with the block after it, which is why callers
    // pass the next block and not the one that ends there. The break mark comes off, so callers
    // see the attributes of an ordinary space.
    return withoutBreak(next.charFormat());
}

// Raw text as TextStorage reads it: display breaks as spaces, paragraph separators as line feeds.
QString readable(QString raw, const QTextDocument *doc, qsizetype from)
{
    // The breaks come as document positions, while raw starts at from: with from 100, a break at
    // 104 is raw[4]. Both replacements swap one unit for one, so an index into the result still
    // matches a document position.
    for (qsizetype at : displayBreaks(doc, {from, raw.size()}))
        raw[at - from] = QLatin1Char(' ');
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

// Changes that set whole formats drop the mark of the display breaks they cover: it goes back on.
void markDisplayBreaks(QTextCursor &c, const std::vector<qsizetype> &breaks)
{
    // The mark is merged rather than set, so the attributes just written to the break stay.
    // Positions gathered before the change still hold, since setting formats moves no characters.
    QTextCharFormat mark;
    mark.setProperty(DisplayBreakProperty, true);
    for (qsizetype at : breaks) {
        c.setPosition(int(at));
        c.setPosition(int(at + 1), QTextCursor::KeepAnchor);
        c.mergeCharFormat(mark);
    }
}

// The blocks of the paragraphs the range touches, display pieces and all.
TextRange wholeParagraphs(const QTextDocument *doc, TextRange range)
{
    // With a paragraph shown as blocks A, B and C, a range inside B grows back to A and on to C.
    // The end position itself counts: in "ab\ncd" the range {0, 3} ends at the start of "cd" and
    // so takes in both paragraphs.
    QTextBlock first = doc->findBlock(int(range.location));
    while (startsWithDisplayBreak(first) && first.previous().isValid())
        first = first.previous();
    QTextBlock last = doc->findBlock(int(range.end()));
    while (startsWithDisplayBreak(last.next()))
        last = last.next();
    if (!first.isValid() || !last.isValid())
        return range;
    // The last block's separator is left out: a block at 10 with length 6 holds five characters
    // and its separator, so the range ends at 15. The min and max keep the result from becoming
    // narrower than the range asked for.
    const qsizetype from = std::min<qsizetype>(first.position(), range.location);
    const qsizetype to = std::max<qsizetype>(last.position() + last.length() - 1, range.end());
    return {from, to - from};
}

}  // namespace

// Methods use the pointer without checking it, so the document must exist for as long as this
// storage is used.
TextStorage::TextStorage(QTextDocument *document) : m_doc(document) {}

QString TextStorage::string() const
{
    return readable(m_doc->toRawText(), m_doc, 0);
}

// Compares in pieces of 1048576 units, so that a long text is not copied whole: 2500000 units take
// two full pieces and one of 402848. The lengths are compared first, which keeps each slice of
// text within bounds and makes two empty texts equal. Breaks count as spaces and separators as
// line feeds, as string() gives them.
bool TextStorage::hasString(const QString &text) const
{
    const qsizetype n = length();
    if (n != text.size())
        return false;
    constexpr qsizetype piece = qsizetype(1) << 20;
    for (qsizetype at = 0; at < n; at += piece) {
        const qsizetype count = std::min(piece, n - at);
        if (QStringView(substring({at, count})) != QStringView(text).sliced(at, count))
            return false;
    }
    return true;
}

// Qt counts the separator that ends the last block, which is no part of the text: an empty
// document has a characterCount of 1 and a length of 0.
qsizetype TextStorage::length() const
{
    return m_doc->characterCount() - 1;
}

QString TextStorage::substring(TextRange range) const
{
    range = clamped(range);
    if (range.isEmpty())
        return QString();
    QTextCursor c(m_doc);
    c.setPosition(int(range.location));
    c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    return readable(c.selectedText(), m_doc, range.location);
}

// The location is fixed first, because the room left for the length depends on it. In a text of 10
// units {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}. A negative location moves to 0 without
// shortening the length: {-3, 5} becomes {0, 5}.
TextRange TextStorage::clamped(TextRange range) const
{
    const qsizetype n = length();
    range.location = std::clamp<qsizetype>(range.location, 0, n);
    range.length = std::clamp<qsizetype>(range.length, 0, n - range.location);
    return range;
}

// The effective range is that of one fragment or one separator. Unlike attributeRuns, it is not
// joined with a neighbour of equal format, nor cut to any range.
QTextCharFormat TextStorage::attributesAtIndex(qsizetype i, TextRange *effectiveRange) const
{
    const qsizetype n = length();
    // The end of the text counts as outside, so i equal to length() gives an empty format and an
    // empty range.
    if (i < 0 || i >= n) {
        if (effectiveRange)
            *effectiveRange = {};
        return {};
    }
    const QTextBlock block = m_doc->findBlock(int(i));
    const qsizetype separator = block.position() + block.length() - 1;
    // The last block's separator lies at length(), which was turned away above, so there is a next
    // block to ask here.
    if (i == separator) {
        if (effectiveRange)
            *effectiveRange = {i, 1};
        return separatorFormat(block.next());
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (i >= frag.position() && i < frag.position() + frag.length()) {
            if (effectiveRange)
                *effectiveRange = {frag.position(), frag.length()};
            return frag.charFormat();
        }
    }
    // A position that no fragment covers gets its block's own character format, for that one unit.
    if (effectiveRange)
        *effectiveRange = {i, 1};
    return block.charFormat();
}

std::vector<AttributeRun> TextStorage::attributeRuns() const
{
    return attributeRuns({0, length()});
}

std::vector<AttributeRun> TextStorage::attributeRuns(TextRange range) const
{
    range = clamped(range);
    std::vector<AttributeRun> runs;
    if (range.isEmpty())
        return runs;
    // Cuts each piece to the range and joins it to the run before when the two touch and have
    // equal formats. A fragment at 0 to 10 asked for with {4, 3} gives the run {4, 3}. As
    // separators come without the break mark, a paragraph shown in pieces can still be a single
    // run.
    auto add = [&](qsizetype from, qsizetype to, const QTextCharFormat &f) {
        from = std::max(from, range.location);
        to = std::min(to, range.end());
        if (from >= to)
            return;
        if (!runs.empty() && runs.back().range.end() == from && runs.back().format == f)
            runs.back().range.length += to - from;
        else
            runs.push_back({{from, to - from}, f});
    };
    for (QTextBlock block = m_doc->findBlock(int(range.location)); block.isValid(); block = block.next()) {
        // Positions are counted along: asking a fragment for its own walks the document's tree.
        qsizetype pos = block.position();
        if (pos >= range.end())
            break;
        const qsizetype separator = pos + block.length() - 1;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const qsizetype len = frag.length();
            if (pos + len > range.location)
                add(pos, pos + len, frag.charFormat());
            pos += len;
        }
        // The last block has no next one, and its separator is outside the text, so nothing is
        // added for it.
        const QTextBlock next = block.next();
        if (next.isValid())
            add(separator, separator + 1, separatorFormat(next));
    }
    return runs;
}

void TextStorage::setAttributes(const QTextCharFormat &attributes, TextRange range)
{
    range = clamped(range);
    if (range.isEmpty())
        return;
    const QTextCharFormat plain = inheritable(attributes);
    QTextCursor c(m_doc);
    c.beginEditBlock();
    // The breaks are looked up before any format is set, because setCharFormat below replaces the
    // whole format and the mark with it. After the loop they could no longer be found.
    const std::vector<qsizetype> breaks = displayBreaks(m_doc, range);
    // The runs are a finished list, so changing formats in the loop does not disturb the walk. A
    // run with an attachment gets a new format built around that same attachment, images without
    // one are left as they are, and other runs take the plain format whole.
    for (const AttributeRun &run : attributeRuns(range)) {
        c.setPosition(int(run.range.location));
        c.setPosition(int(run.range.end()), QTextCursor::KeepAnchor);
        if (const AttachmentPtr a = attachmentOf(run.format))
            c.setCharFormat(attachmentFormat(a, plain));
        else if (run.format.isImageFormat())
            continue;
        else
            c.setCharFormat(plain);
    }
    markDisplayBreaks(c, breaks);
    c.endEditBlock();
}

// Merging changes only the properties that are given, so break marks and attachments in the range
// stay and nothing has to be marked again. An attachment's format passed in gives its font and
// colours but not its object.
void TextStorage::addAttributes(const QTextCharFormat &attributes, TextRange range)
{
    range = clamped(range);
    if (range.isEmpty())
        return;
    QTextCursor c(m_doc);
    c.setPosition(int(range.location));
    c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    c.mergeCharFormat(inheritable(attributes));
}

// A merge can add or change properties but not take them away, so each run's format is copied,
// cleared of the properties and set whole. Runs with none of them are skipped and see no change.
// Setting whole formats drops the break marks, hence the same look-up before and marking after as
// in setAttributes.
void TextStorage::removeAttribute(Attribute attribute, TextRange range)
{
    range = clamped(range);
    if (range.isEmpty())
        return;
    const QList<int> props = propertiesOf(attribute);
    QTextCursor c(m_doc);
    c.beginEditBlock();
    const std::vector<qsizetype> breaks = displayBreaks(m_doc, range);
    for (const AttributeRun &run : attributeRuns(range)) {
        bool has = false;
        for (int p : props)
            has = has || run.format.hasProperty(p);
        if (!has)
            continue;
        QTextCharFormat f = run.format;
        for (int p : props)
            f.clearProperty(p);
        c.setPosition(int(run.range.location));
        c.setPosition(int(run.range.end()), QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
    markDisplayBreaks(c, breaks);
    c.endEditBlock();
}

// The index is held to 0 through length(), both included, so the end of the text gives the last
// paragraph's format.
QTextBlockFormat TextStorage::paragraphAttributesAtIndex(qsizetype i) const
{
    const QTextBlock b = m_doc->findBlock(int(std::clamp<qsizetype>(i, 0, length())));
    return b.blockFormat();
}

std::vector<ParagraphRun> TextStorage::paragraphRuns() const
{
    std::vector<ParagraphRun> runs;
    const qsizetype n = length();
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        // A block's length includes its separator, which the last block must not count. "ab\ncd"
        // gives {0, 3} and {3, 2}, and an empty document still gives one run, {0, 0}. A joined
        // paragraph keeps the format of its first piece.
        const qsizetype len = std::min<qsizetype>(b.length(), n - b.position());
        // The pieces of a paragraph shown in pieces are one paragraph.
        if (!runs.empty() && startsWithDisplayBreak(b))
            runs.back().range.length += len;
        else
            runs.push_back({{b.position(), len}, b.blockFormat()});
    }
    return runs;
}

// Replaces the paragraph format whole, so what attributes does not name is gone. The range is
// widened first so that pieces of one paragraph never differ, and an empty range still reaches the
// paragraph it lies in.
void TextStorage::setParagraphAttributes(const QTextBlockFormat &attributes, TextRange range)
{
    range = wholeParagraphs(m_doc, clamped(range));
    QTextCursor c(m_doc);
    c.setPosition(int(range.location));
    c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    c.setBlockFormat(attributes);
}

// Merges into each paragraph's format, so properties that are not given keep their values.
void TextStorage::addParagraphAttributes(const QTextBlockFormat &attributes, TextRange range)
{
    range = wholeParagraphs(m_doc, clamped(range));
    QTextCursor c(m_doc);
    c.setPosition(int(range.location));
    c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    c.mergeBlockFormat(attributes);
}

QString TextStorage::linkAtIndex(qsizetype i, TextRange *effectiveRange) const
{
    const QString address = linkOf(attributesAtIndex(i));
    // The address needs one look at the index, but the range walks the links of the whole text, so
    // it is worked out only when asked for. Without a link the range comes back empty.
    if (effectiveRange) {
        *effectiveRange = {};
        if (!address.isEmpty()) {
            for (const LinkRun &l : links()) {
                if (l.range.contains(i)) {
                    *effectiveRange = l.range;
                    break;
                }
            }
        }
    }
    return address;
}

// Runs that touch and share an address become one link even where their other attributes differ: a
// bold {0, 4} and a plain {4, 6} with the same address give {0, 10}. Two links to one address with
// nothing between them therefore count as one.
std::vector<LinkRun> TextStorage::links() const
{
    std::vector<LinkRun> out;
    for (const AttributeRun &run : attributeRuns()) {
        const QString a = linkOf(run.format);
        if (a.isEmpty())
            continue;
        if (!out.empty() && out.back().range.end() == run.range.location && out.back().address == a)
            out.back().range.length += run.range.length;
        else
            out.push_back({run.range, a});
    }
    return out;
}

// An empty address changes nothing; taking links away is left to removeLinks. The link is merged
// run by run, so that objects can be passed over while the text around them keeps its other
// attributes.
void TextStorage::addLink(const QString &address, TextRange range)
{
    if (address.isEmpty())
        return;
    QTextCharFormat f;
    setLink(f, address);
    // Attachments take no link.
    range = clamped(range);
    QTextCursor c(m_doc);
    c.beginEditBlock();
    for (const AttributeRun &run : attributeRuns(range)) {
        if (run.format.objectType() != QTextFormat::NoObject)
            continue;
        c.setPosition(int(run.range.location));
        c.setPosition(int(run.range.end()), QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
}

void TextStorage::removeLinks(TextRange range)
{
    removeAttribute(Attribute::Link, range);
}

AttachmentPtr TextStorage::attachmentAtIndex(qsizetype i) const
{
    return attachmentOf(attributesAtIndex(i));
}

void TextStorage::insertAttachment(const AttachmentPtr &attachment, qsizetype at)
{
    if (!attachment)
        return;
    at = std::clamp<qsizetype>(at, 0, length());
    // The attachment takes the looks of the character before it, or at the very start those of the
    // first character. In an empty text that gives an empty format.
    const QTextCharFormat base = attributesAtIndex(at > 0 ? at - 1 : at);
    QTextCursor c(m_doc);
    c.setPosition(int(at));
    c.insertText(QString(QChar::ObjectReplacementCharacter), attachmentFormat(attachment, inheritable(base)));
}

void TextStorage::replaceCharacters(TextRange range, const QString &string)
{
    range = clamped(range);
    // The format is read before anything is removed, since its character may be about to go.
    // Replacing takes the first replaced character's format, inserting takes that of the character
    // before, and at the start that of the first character. An empty text falls back on its first
    // block's character format.
    QTextCharFormat f;
    if (!range.isEmpty())
        f = attributesAtIndex(range.location);
    else if (range.location > 0)
        f = attributesAtIndex(range.location - 1);
    else
        f = length() > 0 ? attributesAtIndex(0) : m_doc->begin().charFormat();
    QTextCursor c(m_doc);
    c.beginEditBlock();
    c.setPosition(int(range.location));
    c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    if (!string.isEmpty())
        c.insertText(string, inheritable(f));
    c.endEditBlock();
}

void TextStorage::replaceCharacters(TextRange range, const AttributedString &string)
{
    range = clamped(range);
    QTextCursor c(m_doc);
    c.beginEditBlock();
    c.setPosition(int(range.location));
    c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // After the removal range.location is still a valid position, and it is where the removed text
    // began. The edit block insertAt opens nests in this one, so removal and insertion undo
    // together.
    insertAt(string, {0, string.length()}, range.location);
    c.endEditBlock();
}

void TextStorage::insert(const AttributedString &string, qsizetype at)
{
    insertAt(string, {0, string.length()}, std::clamp<qsizetype>(at, 0, length()));
}

void TextStorage::append(const AttributedString &string)
{
    insertAt(string, {0, string.length()}, length());
}

void TextStorage::appendString(const QString &string, const QTextCharFormat &attributes)
{
    // In an edit block, so that the cursor's place on screen is not worked out (a layout for nothing).
    QTextCursor c(m_doc);
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    c.insertText(string, inheritable(attributes));
    c.endEditBlock();
}

void TextStorage::deleteCharacters(TextRange range)
{
    range = clamped(range);
    if (range.isEmpty())
        return;
    QTextCursor c(m_doc);
    c.beginEditBlock();
    c.setPosition(int(range.location));
    c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.endEditBlock();
}

void TextStorage::setAttributedString(const AttributedString &string)
{
    // Clearing the document would also empty a source that shares it.
    if (string.document() == m_doc)
        return;
    // Switching undo off drops the document's history, so neither the old text nor earlier edits
    // can be brought back. The setting is restored once the new text is in.
    const bool undo = m_doc->isUndoRedoEnabled();
    m_doc->setUndoRedoEnabled(false);
    m_doc->clear();
    insertAt(string, {0, string.length()}, 0);
    m_doc->setUndoRedoEnabled(undo);
}

// The copy starts at position 0, a block start, so even a range from the middle of a paragraph
// brings that paragraph's attributes along.
AttributedString TextStorage::attributedSubstring(TextRange range) const
{
    AttributedString out;
    out.insertAt(*this, clamped(range), 0);
    return out;
}

// Copies characters, attributes and paragraphs from another document. A
// paragraph that the insertion starts takes the source's paragraph attributes;
// one it continues keeps its own, as typing into it would. The characters are
// gathered first and go in at once (see insertStyledRuns).
void TextStorage::insertAt(const TextStorage &source, TextRange sourceRange, qsizetype at)
{
    // Only the source range is clamped here. The place to insert at is used as it comes, so
    // callers must keep it within 0 and length().
    sourceRange = source.clamped(sourceRange);
    if (sourceRange.isEmpty())
        return;
    const QTextDocument *src = source.document();
    QTextCursor c(m_doc);
    c.beginEditBlock();
    c.setPosition(int(at));
    QTextBlock block = src->findBlock(int(sourceRange.location));
    if (c.atBlockStart())
        c.setBlockFormat(block.blockFormat());
    // A block's character format travels with the separator before it, and the first block has
    // none. It is set by hand, and only when the document is empty, so that existing text keeps
    // its own.
    if (at == 0 && length() == 0)
        c.setBlockCharFormat(withoutBreak(block.charFormat()));

    StyledRuns styled;
    // The source's formats by index, each asked for once and kept once.
    QHash<int, int> formatOfIndex;
    // Fragments and separators share one table: equal indexes mean equal source formats, and both
    // ways of asking take off the break mark, so it does not matter which came first.
    auto formatFor = [&](int index, const auto &ask) {
        auto found = formatOfIndex.constFind(index);
        if (found == formatOfIndex.constEnd())
            found = formatOfIndex.insert(index, styled.addFormat(ask()));
        return found.value();
    };
    QString &text = styled.text;
    const qsizetype end = sourceRange.end();
    // Most of the source: its characters copied once; a little of it: fragment by fragment.
    const bool most = sourceRange.length * 4 >= source.length();
    // The line is drawn at a quarter: from 1000 units, 250 are cut out of the raw text (250 * 4 >=
    // 1000), while 249 are read by fragment. Indexes into raw are document positions, so from and
    // to fit it directly.
    const QString raw = most ? src->toRawText() : QString();
    text.reserve(sourceRange.length);
    for (; block.isValid(); block = block.next()) {
        qsizetype pos = block.position();
        if (pos >= end)
            break;
        const qsizetype separator = pos + block.length() - 1;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const qsizetype fragStart = pos;
            pos += frag.length();
            const qsizetype from = std::max<qsizetype>(fragStart, sourceRange.location);
            const qsizetype to = std::min<qsizetype>(pos, end);
            if (from >= to)
                continue;
            const int format = formatFor(frag.charFormatIndex(), [&] { return withoutBreak(frag.charFormat()); });
            const QTextCharFormat f = styled.formats[size_t(format)];
            if (f.isImageFormat()) {
                // Images arrive here as attachments, and one that gives no attachment is left out.
                // One fragment can cover several equal images in a row, so as many object
                // characters are added as units were taken.
                const AttachmentPtr a = attachmentFromImageFormat(src, f.toImageFormat());
                if (!a)
                    continue;
                styled.startRun(styled.addFormat(attachmentFormat(a, inheritable(f))));
                text += QString(to - from, QChar::ObjectReplacementCharacter);
                continue;
            }
            QString fragmentText;
            if (!most)
                fragmentText = frag.text();
            const QStringView piece = most ? QStringView(raw).mid(from, to - from)
                                           : QStringView(fragmentText).mid(from - fragStart, to - from);
            // A piece made only of frame markers starts no run, and a mixed one is copied unit by
            // unit without them.
            const qsizetype markers = std::count_if(piece.begin(), piece.end(), isFrameMarker);
            if (markers == piece.size())
                continue;
            // Other objects are runs of their own, as attachments are.
            styled.startRun(f.objectType() != QTextFormat::NoObject ? styled.addFormat(f) : format);
            if (markers == 0) {
                text += piece;
            } else {
                for (QChar ch : piece) {
                    if (!isFrameMarker(ch))
                        text += ch;
                }
            }
        }
        const QTextBlock next = block.next();
        // A separator is copied only if it lies in the range itself. From "ab\ncd" the range {0,
        // 3} brings the separator and with it the second paragraph's format; {0, 2} brings
        // neither.
        if (next.isValid() && separator >= sourceRange.location && separator < end) {
            styled.startRun(formatFor(next.charFormatIndex(), [&] { return separatorFormat(next); }));
            // A display break is copied as the space it stands for.
            if (startsWithDisplayBreak(next)) {
                text += QLatin1Char(' ');
            } else {
                text += QChar(QChar::ParagraphSeparator);
                // One block format goes in for each paragraph separator added to the text, in the
                // same order, so the two can be matched up. A display break adds none, as it
                // starts no paragraph.
                styled.paragraphs.push_back(next.blockFormat());
            }
        }
    }
    insertStyledRuns(c, styled);
    c.endEditBlock();
}

}  // namespace text

/*
 * Cuts an address block out of a record's text by line rules, or joins one from a layout's runs
 * and the record's field values. The free functions work on settings and a record alone. The
 * document's methods at the end find the record by its index in the first window's session and
 * pass it on, with a null record when there is no session. The freeform path converts line breaks
 * before it counts lines or searches, so its positions belong to the converted copy and not to the
 * stored text.
 */
#include "DatafileAddressBlocks.h"

#include "AddressLayout.h"
#include "DatafileDocument.h"
#include "DatafileRecordSession.h"
#include "DatafileSettingsData.h"
#include "RecordData.h"

namespace {

constexpr QChar kLineFeed = u'\n';
constexpr QChar kCarriageReturn = u'\r';
constexpr QChar kLineSeparator = QChar(0x2028);
constexpr QChar kParagraphSeparator = QChar(0x2029);
constexpr QChar kNextLine = QChar(0x0085);
constexpr QChar kAttachmentCharacter = QChar(0xFFFC);

bool isLineTerminator(QChar c)
{
    return c == kLineFeed || c == kCarriageReturn || c == kLineSeparator || c == kParagraphSeparator || c == kNextLine;
}

// The position just past the line break that ends the line holding position;
// the text's length when that line is the last one. CR LF is one line break.
qsizetype startOfNextLine(const QString &text, qsizetype position)
{
    const qsizetype length = text.size();
    for (qsizetype i = position; i < length; ++i) {
        const QChar c = text.at(i);
        if (!isLineTerminator(c))
            continue;
        // In "a\r\nb" the search from 0 stops at 1 and returns 3; returning 2 would make the line
        // feed count as an empty line.
        if (c == kCarriageReturn && i + 1 < length && text.at(i + 1) == kLineFeed)
            return i + 2;
        return i + 1;
    }
    return length;
}

// Steps over count lines from position, stopping at the end of the text.
qsizetype stepOverLines(const QString &text, qsizetype position, qint64 count)
{
    // A count below 1 leaves the position where it is. In "a\nb\nc" a count of 2 moves from 0 to 2
    // and then to 4.
    for (qint64 i = 0; i < count && position < text.size(); ++i)
        position = startOfNextLine(text, position);
    return position;
}

QString withUnixLineBreaks(const QString &text)
{
    QString normalised = text;
    // The pair has to go first: were single carriage returns replaced before it, "a\r\nb" would
    // become "a\n\nb" and gain an empty line, which can end a block.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(kCarriageReturn, kLineFeed);
    normalised.replace(kLineSeparator, kLineFeed);
    return normalised;
}

// Drops empty lines, lines holding only a space, and the ", " a missing first
// field leaves at the start of a line. Every pass starts again from the first rule.
void cleanUpFieldBasedBlock(QString &block)
{
    static const QString newline = QStringLiteral("\n");
    static const QString rules[] = {
        QStringLiteral("\n\n"),
        QStringLiteral("\n \n"),
        QStringLiteral("\n, \n"),
        QStringLiteral("\n, "),
    };
    // One replacement is not enough, as it does not look at its own result: "\n\n\n" becomes
    // "\n\n" and needs another pass. Every rule shortens the block, so the loop ends. For example
    // "A\n, Town\n\nB" first loses its empty line and then the comma, which leaves "A\nTown\nB".
    for (;;) {
        bool replaced = false;
        for (const QString &rule : rules) {
            if (block.contains(rule, Qt::CaseSensitive)) {
                block.replace(rule, newline, Qt::CaseSensitive);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            break;
    }
    // No two line feeds are adjacent any more, so at most one can lead the block. One at the end
    // stays.
    if (block.startsWith(kLineFeed))
        block.remove(0, 1);
}

}  // namespace

QString addressBlockForRecord(const DatafileSettingsData &settings, const std::shared_ptr<RecordData> &record)
{
    if (settings.addressInText())
        return freeformAddressBlockForRecord(settings, record);
    return fieldBasedAddressBlockForRecord(settings, record);
}

QString freeformAddressBlockForRecord(const DatafileSettingsData &settings, const std::shared_ptr<RecordData> &record)
{
    if (!record)
        return QString();
    return FreeformAddressRules::ofSettings(settings).blockForRecord(record.get());
}

// The rules are copied out, so later changes to the settings do not reach a value already made.
FreeformAddressRules FreeformAddressRules::ofSettings(const DatafileSettingsData &settings)
{
    FreeformAddressRules rules;
    rules.startsAtLineNumber = settings.addressStartsAtLineNumber();
    rules.startingLine = settings.addressBlockStartingLine();
    rules.marker = settings.addressSpecialCharacter();
    rules.fixedLineCount = settings.addressFixedLineCount();
    rules.lineCount = settings.addressBlockLineCount();
    return rules;
}

QString FreeformAddressRules::blockForRecord(const RecordData *record) const
{
    if (!record)
        return QString();
    const QString original = record->textString();
    if (original.size() < 2)
        return QString();

    const QString text = withUnixLineBreaks(original);
    const qsizetype length = text.size();

    const qint64 firstLine = startsAtLineNumber ? startingLine : lineFollowingLineWithStringInText(marker, text);
    const qsizetype start = firstLine < 2 ? 0 : stepOverLines(text, 0, firstLine - 1);

    qsizetype blockLength = 0;
    if (fixedLineCount) {
        // A fixed count below 1 leaves the length at 0, and so gives no block.
        if (lineCount >= 1)
            blockLength = stepOverLines(text, start, lineCount) - start;
    } else {
        // In "Ann\nOak 1\n\nnote" the search from 0 finds 9, so the block is "Ann\nOak 1". Without
        // an empty line the block runs to the end of the text.
        const qsizetype emptyLine = text.indexOf(QStringLiteral("\n\n"), start, Qt::CaseSensitive);
        blockLength = (emptyLine < 0 ? length : emptyLine) - start;
    }

    // This must come before the last character is read: with start and length both 0 the index
    // would be -1.
    if (blockLength <= 0)
        return QString();
    // Stepping over lines ends past a line break. Two lines of "Ann\nOak 1\nrest" measure 10
    // characters, and dropping the final line feed leaves 9.
    if (text.at(start + blockLength - 1) == kLineFeed)
        --blockLength;
    return text.mid(start, blockLength);
}

QString fieldBasedAddressBlockForRecord(const DatafileSettingsData &settings, const std::shared_ptr<RecordData> &record)
{
    const AddressLayout layout = AddressLayout::fromData(settings.addressBlockLayout());
    QString block;
    for (const AddressLayoutRun &run : layout.runs()) {
        if (run.isField()) {
            // A field without content adds nothing, but the literal text around it is still added;
            // the clean-up afterwards closes the gaps this leaves.
            if (std::optional<QString> content = contentOfFieldInRecord(settings, run.fieldName, record))
                block += *content;
            continue;
        }
        // Only literal text is filtered; field content goes into the block unchanged.
        for (QChar c : run.text) {
            if (c != kAttachmentCharacter)
                block += c;
        }
    }
    // The clean-up needs the joined block, since a line break and the comma after it may come from
    // different runs.
    cleanUpFieldBasedBlock(block);
    return block;
}

qint64 lineFollowingLineWithStringInText(const QString &marker, const QString &text)
{
    if (marker.isEmpty() || text.isEmpty())
        return 0;
    const qsizetype occurrence = text.indexOf(marker, 0, Qt::CaseSensitive);
    if (occurrence < 0)
        return 0;
    qint64 lineNumber = 1;
    qsizetype lineStart = 0;
    // Runs until a line starts after the occurrence. For the marker "To:" in "a\nTo:\nb" the line
    // starts are 0, 2 and 6, and the result is 3.
    while (lineStart <= occurrence) {
        lineStart = startOfNextLine(text, lineStart);
        if (lineStart >= text.size())
            return 0;  // the text ends before another line begins
        ++lineNumber;
    }
    return lineNumber;
}

std::optional<QString> contentOfFieldInRecord(const DatafileSettingsData &settings, const QString &fieldName,
                                              const std::shared_ptr<RecordData> &record)
{
    if (!record)
        return std::nullopt;
    const plist::ArrayPtr fields = settings.fields();
    for (const plist::Value &entry : *fields) {
        const plist::DictionaryPtr definition = entry.toDictionary();
        if (!definition)
            continue;
        const plist::Value name = definition->value(DatafileFieldKey::name);
        // The comparison is exact, including case. Definitions whose name is no string are passed
        // over.
        if (!name.isString() || name.toString() != fieldName)
            continue;
        // Only the first definition of that name counts, even when its value is empty.
        const QString identifier = definition->value(DatafileFieldKey::identifier).toString();
        const plist::DictionaryPtr values = record->fields();
        const QString content = values ? values->value(identifier).toString() : QString();
        if (content.isEmpty())
            return std::nullopt;
        return content;
    }
    return std::nullopt;
}

// ---- the document's address blocks, of its first window's records

QString DatafileDocument::addressBlockAtIndex(qint64 index) const
{
    auto session = datafileSession();
    return ::addressBlockForRecord(*m_datafileSettings, session ? session->recordAtIndex(index) : nullptr);
}

QString DatafileDocument::freeformAddressBlockForRecord(const RecordDataPtr &record) const
{
    // The leading :: is needed, as the plain name would find this method instead of the free
    // function.
    return ::freeformAddressBlockForRecord(*m_datafileSettings, record);
}

std::function<QString(const RecordDataPtr &record)> DatafileDocument::sharedFreeformAddressBlocks() const
{
    // The function captures the rules by value and not the document, so it can outlive the
    // document and does not see later changes to the settings.
    return [rules = FreeformAddressRules::ofSettings(*m_datafileSettings)](const RecordDataPtr &record) {
        return rules.blockForRecord(record.get());
    };
}

QString DatafileDocument::fieldBasedAddressBlockForRecord(qint64 index) const
{
    auto session = datafileSession();
    return ::fieldBasedAddressBlockForRecord(*m_datafileSettings, session ? session->recordAtIndex(index) : nullptr);
}

std::optional<QString> DatafileDocument::contentOfFieldInRecord(const QString &fieldName, qint64 index) const
{
    auto session = datafileSession();
    return ::contentOfFieldInRecord(*m_datafileSettings, fieldName, session ? session->recordAtIndex(index) : nullptr);
}

#include "SortedData.h"

#include "FieldTextReading.h"
#include "QKSortTermsData.h"
#include "SortedDataTermContext.h"
#include "UserDefaults.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <utility>

namespace {

const QString kIdentifier = QStringLiteral("Identifier");
const QString kCurrentlySelected = QStringLiteral("CurrentlySelected");
const QString kText = QStringLiteral("Text");
const QString kCreatedDate = QStringLiteral("CreatedDate");
const QString kModifiedDate = QStringLiteral("ModifiedDate");
const QString kAllFields = QStringLiteral("AllFields");
const QString kName = QStringLiteral("Name");
const QString kWord = QStringLiteral("Word");
const QString kPostal = QStringLiteral("Postal");

// The pseudo field of the kinds that ignore the primary and secondary fields.
const QString *pseudoFieldOfKind(qint64 kind)
{
    switch (kind) {
    case SortCriteriaData::AllFieldsKind: return &kAllFields;
    case SortCriteriaData::NameKind: return &kName;
    case SortCriteriaData::WordKind: return &kWord;
    case SortCriteriaData::PostalKind: return &kPostal;
    case SortCriteriaData::CreatedDateKind: return &kCreatedDate;
    case SortCriteriaData::ModifiedDateKind: return &kModifiedDate;
    case SortCriteriaData::FreeformTextKind: return &kText;
    default: return nullptr;
    }
}

void appendDigits(QString &out, qint64 value, int width)
{
    QChar digits[20];
    int count = 0;
    const bool negative = value < 0;
    quint64 magnitude = negative ? quint64(-(value + 1)) + 1 : quint64(value);
    do {
        digits[count++] = QChar(u'0' + char16_t(magnitude % 10));
        magnitude /= 10;
    } while (magnitude && count < 20);
    if (negative)
        out.append(QLatin1Char('-'));
    for (int pad = count; pad < width; ++pad)
        out.append(QLatin1Char('0'));
    while (count)
        out.append(digits[--count]);
}

// "2007-01-05 12:00:00 +0000": the moment in UTC, so that dates sort in time order as text.
QString utcDateTerm(const plist::Date &date)
{
    const QDateTime moment = date.toDateTime().toUTC();
    const QDate day = moment.date();
    const QTime time = moment.time();
    QString term;
    term.reserve(25);
    appendDigits(term, day.year(), 4);
    term.append(QLatin1Char('-'));
    appendDigits(term, day.month(), 2);
    term.append(QLatin1Char('-'));
    appendDigits(term, day.day(), 2);
    term.append(QLatin1Char(' '));
    appendDigits(term, time.hour(), 2);
    term.append(QLatin1Char(':'));
    appendDigits(term, time.minute(), 2);
    term.append(QLatin1Char(':'));
    appendDigits(term, time.second(), 2);
    term.append(QLatin1String(" +0000"));
    return term;
}

bool isPseudoField(const QString &identifier)
{
    return identifier.isEmpty() || identifier == kText || identifier == kCreatedDate || identifier == kModifiedDate
           || identifier == kAllFields || identifier == kName || identifier == kWord || identifier == kPostal;
}

std::optional<QString> fieldValue(const RecordDataPtr &record, const QString &identifier)
{
    if (!record)
        return std::nullopt;
    const plist::DictionaryPtr fields = record->fields();
    const plist::Value *value = fields ? fields->find_ptr(identifier) : nullptr;
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

}  // namespace

const QString SortedData::dateSentinel = QStringLiteral("0100-01-01 01:01:01 UTC");

SortedData::SortedData() = default;

SortedData::SortedData(const plist::ArrayPtr &array, const QKSortCriteriaDataPtr &criteria)
    : QKSortedData(array, criteria)
{
}

SortedData::~SortedData() = default;

QKSortCriteriaDataPtr SortedData::newSortCriteria() const
{
    return SortCriteriaData::criteria();
}

SortCriteriaDataPtr SortedData::sortCriteria() const
{
    const QKSortCriteriaDataPtr current = criteria();
    if (auto sortCriteria = std::dynamic_pointer_cast<SortCriteriaData>(current))
        return sortCriteria;
    // Criteria of the framework's own class carry at most the descending flag.
    SortCriteriaDataPtr converted = SortCriteriaData::criteriaWithDictionary(current->mutableDictionary());
    return converted ? converted : SortCriteriaData::criteria();
}

QString SortedData::identifierOfEntry(const plist::Value &entry)
{
    const plist::DictionaryPtr dictionary = entry.toDictionary();
    if (!dictionary)
        return QStringLiteral("");
    const plist::Value *identifier = dictionary->find_ptr(kIdentifier);
    return identifier && identifier->isString() ? identifier->toString() : QStringLiteral("");
}

QStringList SortedData::fieldListIdentifiers() const
{
    QStringList identifiers;
    const plist::ArrayPtr fields = m_fieldListProvider ? m_fieldListProvider() : nullptr;
    if (!fields)
        return identifiers;
    identifiers.reserve(fields->size());
    for (const plist::Value &definition : *fields) {
        const plist::DictionaryPtr dictionary = definition.toDictionary();
        if (!dictionary)
            continue;
        identifiers.append(dictionary->value(kIdentifier).toString(QStringLiteral("")));
    }
    return identifiers;
}

QString SortedData::freeformAddressBlock(const RecordDataPtr &record) const
{
    if (!m_addressBlock || !record)
        return QStringLiteral("");
    return m_addressBlock(record);
}

SortedData::TermContext SortedData::termContext(const SortCriteriaData &criteria) const
{
    TermContext context;
    context.nameLineNumber = criteria.nameLineNumber();
    context.wordLineNumber = criteria.wordLineNumber();
    context.wordLineOffset = criteria.wordLineOffset();
    context.wordNumber = criteria.wordNumber();
    const QStringList titles = UserDefaults::standardUserDefaults().stringArrayForKey(QStringLiteral("SortTitleList"));
    for (const QString &title : titles) {
        context.leadingTitles.append(title + QLatin1Char(' '));
        context.trailingTitles.append(QLatin1Char(' ') + title);
    }
    return context;
}

std::optional<QString> SortedData::termForFieldRecord(const QString &identifier, const RecordDataPtr &record) const
{
    const SortCriteriaDataPtr criteria = sortCriteria();
    TermContext context = termContext(*criteria);
    return termForFieldRecord(identifier, record, context);
}

std::optional<QString> SortedData::termForFieldRecord(const QString &identifier, const RecordDataPtr &record,
                                                      const TermContext &context) const
{
    if (identifier == kCreatedDate || identifier == kModifiedDate) {
        if (!record)
            return QStringLiteral("");
        return utcDateTerm(identifier == kCreatedDate ? record->createdDate() : record->modifiedDate());
    }
    if (identifier == kAllFields) {
        const QStringList identifiers = context.fieldIdentifiersRead ? context.fieldIdentifiers : fieldListIdentifiers();
        QString term;
        for (const QString &field : identifiers) {
            term.append(fieldValue(record, field).value_or(QString()));
            term.append(QLatin1Char('\t'));
        }
        if (record)
            term.append(record->textString());
        return term;
    }
    if (identifier.isEmpty() || identifier == kText)
        return record ? record->textString() : QStringLiteral("");
    if (identifier == kName)
        return nameTerm(context, record);
    if (identifier == kWord)
        return wordTerm(context, record);
    if (identifier == kPostal)
        return postalTerm(record);
    return fieldValue(record, identifier);
}

bool SortedData::sort()
{
    return sortEntries(nullptr);
}

bool SortedData::sortEntries(QStringList *selectedIdentifiers)
{
    const SortCriteriaDataPtr criteria = sortCriteria();
    qint64 kind = criteria->compareSelector();
    if (kind < SortCriteriaData::TextKind || kind > SortCriteriaData::FreeformTextKind)
        kind = SortCriteriaData::TextKind;
    const QString primary = criteria->primaryFieldIdentifier();
    const QString secondary = criteria->secondaryFieldIdentifier();
    const bool caseSensitive = criteria->caseSensitive();
    const QString *pseudoField = pseudoFieldOfKind(kind);
    const bool primaryIsField = !isPseudoField(primary);
    const bool secondaryIsField = !isPseudoField(secondary);

    TermContext context = termContext(*criteria);
    if (kind == SortCriteriaData::AllFieldsKind) {
        context.fieldIdentifiers = fieldListIdentifiers();
        context.fieldIdentifiersRead = true;
    }
    const FieldNumberReader numbers;
    const QString missingNumber = QStringLiteral("-399999999");
    const QString missingDate = QStringLiteral("01/01/0100");

    const qsizetype count = m_sortedArray->size();
    QKSortKeys terms(caseSensitive);
    terms.reserve(count);
    std::vector<QString> identifiers;
    std::vector<char> selected;
    if (selectedIdentifiers) {
        identifiers.reserve(size_t(count));
        selected.reserve(size_t(count));
    }
    for (const plist::Value &entry : std::as_const(m_sortedArray->items())) {
        const plist::DictionaryPtr dictionary = entry.toDictionary();
        const plist::Value *stored = dictionary ? dictionary->find_ptr(kIdentifier) : nullptr;
        const QString identifier = stored && stored->isString() ? stored->toString() : QStringLiteral("");
        const RecordDataPtr record = m_records ? m_records->recordForIdentifier(identifier) : nullptr;
        if (selectedIdentifiers) {
            const plist::Value *flag = dictionary ? dictionary->find_ptr(kCurrentlySelected) : nullptr;
            selected.push_back(flag && flag->boolReading().value_or(false));
            identifiers.push_back(identifier);
        }

        if (pseudoField) {
            terms.addString(termForFieldRecord(*pseudoField, record, context).value_or(QStringLiteral("")));
            continue;
        }
        std::optional<QString> held =
            primaryIsField ? fieldValue(record, primary) : termForFieldRecord(primary, record, context);
        QString text;
        if (held) {
            text = std::move(*held);
        } else if (kind == SortCriteriaData::NumberKind) {
            text = missingNumber;
        } else if (kind == SortCriteriaData::StandardDateKind || kind == SortCriteriaData::EmailDateKind) {
            text = missingDate;
        } else {
            text = QStringLiteral("");
        }
        if (!secondary.isEmpty()) {
            text.append(QLatin1Char('\t'));
            text.append((secondaryIsField ? fieldValue(record, secondary) : termForFieldRecord(secondary, record, context))
                            .value_or(QString()));
            terms.addString(std::move(text));
        } else if (kind == SortCriteriaData::NumberKind) {
            terms.addNumber(text.isEmpty() ? -400000000.0 : numbers.numberOrZero(text));
        } else if (kind == SortCriteriaData::StandardDateKind) {
            terms.addString(reassembledStandardDateString(text));
        } else if (kind == SortCriteriaData::EmailDateKind) {
            terms.addString(reassembledEmailDateString(text));
        } else {
            terms.addString(std::move(text));
        }
    }

    std::vector<qsizetype> order = terms.sortedOrder();
    if (criteria->descending())
        std::reverse(order.begin(), order.end());
    // The entries are moved, not copied: no entry is touched again.
    QList<plist::Value> &items = m_sortedArray->items();
    QList<plist::Value> sorted;
    sorted.reserve(count);
    for (qsizetype position : order)
        sorted.append(std::move(items[position]));
    items = std::move(sorted);
    if (selectedIdentifiers) {
        QStringList list;
        list.reserve(count);
        for (qsizetype position : order) {
            if (selected[size_t(position)])
                list.append(std::move(identifiers[size_t(position)]));
        }
        *selectedIdentifiers = std::move(list);
    }
    return true;
}

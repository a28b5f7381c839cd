#include "SortedData.h"

#include "FieldTextReading.h"
#include "platform/ParallelPieces.h"
#include "QKSortTermsData.h"
#include "SortedDataTermContext.h"
#include "UserDefaults.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <memory>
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

// Below this many entries per thread the threads cost more than they save.
constexpr size_t kTermsPerWorker = 4096;
// The same for long terms (SortWork::longTerms).
constexpr size_t kLongTermsPerWorker = 256;

// Whether the terms of these identifiers read a record's address block.
bool readsAddressBlock(const QString &identifier, const SortCriteriaData &criteria)
{
    if (identifier == kPostal)
        return true;
    if (identifier == kName)
        return criteria.nameLineNumber() == SortCriteriaData::LastLineOfAddressBlock;
    if (identifier == kWord)
        return criteria.wordLineOffset() == SortCriteriaData::FromTopOfAddressBlock
               || criteria.wordLineOffset() == SortCriteriaData::FromBottomOfAddressBlock;
    return false;
}

// The terms that read a record's address block, which is made from a share of the record.
bool needsRecordShare(const QString &identifier)
{
    return identifier == kName || identifier == kWord || identifier == kPostal;
}

bool isPseudoField(const QString &identifier)
{
    return identifier.isEmpty() || identifier == kText || identifier == kCreatedDate || identifier == kModifiedDate
           || identifier == kAllFields || identifier == kName || identifier == kWord || identifier == kPostal;
}

// Reads only (a record without a fields dictionary holds no field), so the
// sort's workers may call it side by side.
const QString *borrowedFieldValue(const RecordData *record, const QString &identifier)
{
    const plist::Dictionary *fields = record ? record->existingFields() : nullptr;
    const plist::Value *value = fields ? fields->find_ptr(identifier) : nullptr;
    return value ? value->stringIf() : nullptr;
}

std::optional<QString> fieldValue(const RecordData *record, const QString &identifier)
{
    if (const QString *text = borrowedFieldValue(record, identifier))
        return *text;
    return std::nullopt;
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

QString SortedData::freeformAddressBlock(const TermContext &context, const RecordDataPtr &record) const
{
    if (context.addressBlocks && record)
        return context.addressBlocks(record);
    return freeformAddressBlock(record);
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
    if (identifier == kName)
        return nameTerm(context, record);
    if (identifier == kWord)
        return wordTerm(context, record);
    if (identifier == kPostal)
        return postalTerm(context, record);
    return recordTerm(identifier, record.get(), context);
}

std::optional<QString> SortedData::recordTerm(const QString &identifier, const RecordData *record,
                                              const TermContext &context) const
{
    if (identifier == kCreatedDate || identifier == kModifiedDate) {
        if (!record)
            return QStringLiteral("");
        return utcDateTerm(identifier == kCreatedDate ? record->createdDate() : record->modifiedDate());
    }
    if (identifier == kAllFields) {
        // Borrowed, not copied: the sort's threads would all count shares of one list.
        QStringList read;
        if (!context.fieldIdentifiersRead)
            read = fieldListIdentifiers();
        const QStringList &identifiers = context.fieldIdentifiersRead ? context.fieldIdentifiers : read;
        const QString text = record ? record->textString() : QString();
        // Measured first, so that the term is made in one piece.
        qsizetype length = text.size() + identifiers.size();
        for (const QString &field : identifiers)
            if (const QString *value = borrowedFieldValue(record, field))
                length += value->size();
        QString term;
        term.reserve(length);
        for (const QString &field : identifiers) {
            if (const QString *value = borrowedFieldValue(record, field))
                term.append(*value);
            term.append(QLatin1Char('\t'));
        }
        term.append(text);
        return term;
    }
    if (identifier.isEmpty() || identifier == kText)
        return record ? record->textString() : QStringLiteral("");
    return fieldValue(record, identifier);
}

// Everything one sort reads from the criteria and the settings, read on the
// thread that asks for the sort, and what working out the order makes.
struct SortedData::SortWork {
    qint64 kind = SortCriteriaData::TextKind;
    QString primary;
    QString secondary;
    bool descending = false;
    const QString *pseudoField = nullptr;
    bool primaryIsField = false;
    bool secondaryIsField = false;
    bool byNumber = false;
    // The term is the freeform text alone: one held as UTF-8 is keyed from its bytes.
    bool textAsUtf8 = false;
    bool needsShare = false;
    bool readsAddressBlocks = false;
    // Terms of every field or of the address block, each tens of times longer to make.
    bool longTerms = false;
    bool withSelection = false;
    bool roomMade = false;  // by workOutSort, which is done once a work
    TermContext context;
    FieldNumberReader numbers;
    qsizetype count = 0;
    QKSortKeys terms;
    std::vector<double> numberTerms;
    // Borrowed from the entries, which stay where they are while the sort moves
    // the values that hold them.
    std::vector<const QString *> identifiers;
    std::vector<char> selected;
    std::vector<qsizetype> order;
    bool ordered = false;

    explicit SortWork(bool caseSensitive) : terms(caseSensitive) {}
};

namespace {

const QString kMissingNumber = QStringLiteral("-399999999");
const QString kMissingDate = QStringLiteral("01/01/0100");
const QString kNoIdentifier = QStringLiteral("");
// How often, in entries, working out the terms looks whether to stop.
constexpr size_t kEntriesBetweenStopChecks = 2048;
// Entries whose records are looked up one after another before their terms are made.
constexpr size_t kLocatedTogether = 16;

}  // namespace

bool SortedData::sort()
{
    return sortEntries(nullptr);
}

bool SortedData::sortEntries(QStringList *selectedIdentifiers)
{
    const std::shared_ptr<SortWork> work = prepareSort(selectedIdentifiers != nullptr);
    workOutSort(*work, nullptr);
    return applySort(*work, selectedIdentifiers);
}

std::shared_ptr<SortedData::SortWork> SortedData::prepareSort(bool withSelection) const
{
    const SortCriteriaDataPtr criteria = sortCriteria();
    auto work = std::make_shared<SortWork>(criteria->caseSensitive());
    SortWork &w = *work;
    w.kind = criteria->compareSelector();
    if (w.kind < SortCriteriaData::TextKind || w.kind > SortCriteriaData::FreeformTextKind)
        w.kind = SortCriteriaData::TextKind;
    w.primary = criteria->primaryFieldIdentifier();
    w.secondary = criteria->secondaryFieldIdentifier();
    w.descending = criteria->descending();
    w.pseudoField = pseudoFieldOfKind(w.kind);
    w.primaryIsField = !isPseudoField(w.primary);
    w.secondaryIsField = !isPseudoField(w.secondary);
    w.context = termContext(*criteria);
    const bool readsAllFields =
        w.kind == SortCriteriaData::AllFieldsKind || w.primary == kAllFields || w.secondary == kAllFields;
    if (readsAllFields) {
        w.context.fieldIdentifiers = fieldListIdentifiers();
        w.context.fieldIdentifiersRead = true;
    }
    w.count = m_sortedArray->size();
    // The terms by kind: numbers while the sort is by numbers alone, else texts.
    w.byNumber = w.pseudoField == nullptr && w.secondary.isEmpty() && w.kind == SortCriteriaData::NumberKind;
    const bool textAlone = w.primary.isEmpty() || w.primary == kText;
    w.textAsUtf8 = w.pseudoField ? w.pseudoField == &kText
                                 : w.secondary.isEmpty() && w.kind == SortCriteriaData::TextKind && textAlone;
    w.withSelection = withSelection;
    // Only the terms that read a record's address block need a share of the record.
    w.needsShare = w.pseudoField ? needsRecordShare(*w.pseudoField)
                                 : needsRecordShare(w.primary) || needsRecordShare(w.secondary);
    w.longTerms = readsAllFields || w.needsShare;
    const bool readsAddressBlocks =
        hasDocument()
        && (w.pseudoField ? readsAddressBlock(*w.pseudoField, *criteria)
                          : readsAddressBlock(w.primary, *criteria) || readsAddressBlock(w.secondary, *criteria));
    if (readsAddressBlocks && m_sharedAddressBlocks)
        w.context.addressBlocks = m_sharedAddressBlocks();
    w.readsAddressBlocks = readsAddressBlocks && !w.context.addressBlocks;
    return work;
}

bool SortedData::sortReadsAddressBlocks(const SortWork &work)
{
    return work.readsAddressBlocks;
}

bool SortedData::workOutSort(SortWork &w, LongJob::Control *control) const
{
    const QList<plist::Value> &entries = std::as_const(m_sortedArray->items());
    if (entries.size() != w.count || w.roomMade)
        return false;
    // The work's room is made where the terms are worked out, on a worker when
    // there is one: at a million records it is hundreds of megabytes to fault in.
    w.roomMade = true;
    if (w.byNumber) {
        w.numberTerms.resize(size_t(w.count));
        w.terms.reserve(w.count);
    } else {
        w.terms.prepareStrings(w.count, w.textAsUtf8);
    }
    if (w.withSelection) {
        w.identifiers.resize(size_t(w.count));
        w.selected.resize(size_t(w.count));
    }
    const auto term = [&](const QString &identifier, const RecordDataPtr &record, const RecordData *borrowed) {
        return needsRecordShare(identifier) ? termForFieldRecord(identifier, record, w.context)
                                            : recordTerm(identifier, borrowed, w.context);
    };
    // Each text term is keyed as soon as it is made, while its characters are at hand.
    const auto textTerm = [&](size_t i, QString text) { w.terms.setPreparedString(qsizetype(i), std::move(text)); };
    std::atomic<qint64> done = 0;
    std::atomic<bool> stopped = false;

    // Where an entry's record and its primary field's value are: a chain of reads
    // from all over memory, each waiting on the one before. They are found for a
    // block of entries before the block's terms are worked out, a link of the
    // chain at a time for the whole block, each link asked for ahead of its turn:
    // the block's reads then overlap.
    struct Located {
        const plist::Dictionary *entry = nullptr;
        const QString *identifier = &kNoIdentifier;
        const RecordData *borrowed = nullptr;
        const plist::Dictionary *fields = nullptr;
        const QString *primaryValue = nullptr;
    };
    const bool locatesPrimary = w.primaryIsField && !w.pseudoField;
    const auto locate = [&](size_t first, size_t count, Located *found) {
        for (size_t k = 0; k < count; ++k)
            if ((found[k].entry = entries[qsizetype(first + k)].dictionaryIf()))
                __builtin_prefetch(found[k].entry);
        for (size_t k = 0; k < count; ++k)
            if (found[k].entry)
                __builtin_prefetch(found[k].entry->entries().constData());
        for (size_t k = 0; k < count; ++k) {
            const plist::Value *stored = found[k].entry ? found[k].entry->find_ptr(kIdentifier) : nullptr;
            if (const QString *identifier = stored ? stored->stringIf() : nullptr) {
                found[k].identifier = identifier;
                __builtin_prefetch(identifier->constData());
            }
        }
        if (w.withSelection) {
            for (size_t k = 0; k < count; ++k) {
                const plist::Value *flag = found[k].entry ? found[k].entry->find_ptr(kCurrentlySelected) : nullptr;
                w.selected[first + k] = flag && flag->boolReading().value_or(false);
                w.identifiers[first + k] = found[k].identifier;
            }
        }
        // A record shared with the term (needsShare) is looked up as its term is made.
        if (w.needsShare || !m_records)
            return;
        for (size_t k = 0; k < count; ++k)
            if ((found[k].borrowed = m_records->borrowedRecordForIdentifier(*found[k].identifier)))
                __builtin_prefetch(found[k].borrowed);
        if (!locatesPrimary)
            return;
        for (size_t k = 0; k < count; ++k)
            if (found[k].borrowed)
                __builtin_prefetch(found[k].borrowed->storedValues().constData() + RecordData::fieldsSlot());
        for (size_t k = 0; k < count; ++k)
            if (found[k].borrowed && (found[k].fields = found[k].borrowed->existingFields()))
                __builtin_prefetch(found[k].fields);
        for (size_t k = 0; k < count; ++k)
            if (found[k].fields)
                __builtin_prefetch(found[k].fields->entries().constData());
        for (size_t k = 0; k < count; ++k) {
            const plist::Value *value = found[k].fields ? found[k].fields->find_ptr(w.primary) : nullptr;
            if ((found[k].primaryValue = value ? value->stringIf() : nullptr))
                __builtin_prefetch(found[k].primaryValue->constData());
        }
    };
    const auto gatherOne = [&](size_t i, Located found) {
        const QString &identifier = *found.identifier;
        const RecordDataPtr record = w.needsShare && m_records ? m_records->recordForIdentifier(identifier) : nullptr;
        if (w.needsShare) {
            found.borrowed = record.get();
            if (locatesPrimary)
                found.primaryValue = borrowedFieldValue(found.borrowed, w.primary);
        }
        const RecordData *borrowed = found.borrowed;

        if (w.textAsUtf8 && borrowed) {
            const plist::Value text = borrowed->textStringPicture();
            if (text.isUtf8()) {
                w.terms.setPreparedUtf8(qsizetype(i), text.utf8Bytes());
                return;
            }
        }
        if (w.pseudoField) {
            textTerm(i, term(*w.pseudoField, record, borrowed).value_or(QStringLiteral("")));
            return;
        }
        if (w.byNumber) {
            std::optional<QString> held;
            const QString *text = nullptr;
            if (w.primaryIsField)
                text = found.primaryValue;
            else if ((held = term(w.primary, record, borrowed)))
                text = &*held;
            w.numberTerms[i] = !text ? w.numbers.numberOrZero(kMissingNumber)
                                     : (text->isEmpty() ? -400000000.0 : w.numbers.numberOrZero(*text));
            return;
        }
        std::optional<QString> held = !w.primaryIsField ? term(w.primary, record, borrowed)
                                      : found.primaryValue ? std::optional<QString>(*found.primaryValue)
                                                           : std::nullopt;
        QString text;
        if (held) {
            text = std::move(*held);
        } else if (w.kind == SortCriteriaData::NumberKind) {
            text = kMissingNumber;
        } else if (w.kind == SortCriteriaData::StandardDateKind || w.kind == SortCriteriaData::EmailDateKind) {
            text = kMissingDate;
        } else {
            text = QStringLiteral("");
        }
        if (!w.secondary.isEmpty()) {
            text.append(QLatin1Char('\t'));
            text.append((w.secondaryIsField ? fieldValue(borrowed, w.secondary) : term(w.secondary, record, borrowed))
                            .value_or(QString()));
            textTerm(i, std::move(text));
        } else if (w.kind == SortCriteriaData::StandardDateKind) {
            textTerm(i, reassembledStandardDateString(text));
        } else if (w.kind == SortCriteriaData::EmailDateKind) {
            textTerm(i, reassembledEmailDateString(text));
        } else {
            textTerm(i, std::move(text));
        }
    };
    const auto gather = [&](size_t from, size_t to) {
        for (size_t start = from; start < to; start += kEntriesBetweenStopChecks) {
            if (control && (stopped || (stopped = control->stopRequested())))
                return;
            const size_t end = std::min(to, start + kEntriesBetweenStopChecks);
            for (size_t block = start; block < end; block += kLocatedTogether) {
                const size_t count = std::min(kLocatedTogether, end - block);
                Located found[kLocatedTogether];
                locate(block, count, found);
                for (size_t k = 0; k < count; ++k)
                    gatherOne(block + k, found[k]);
            }
            if (control)
                control->setProgress(done += qint64(end - start), w.count);
        }
    };
    // The terms are worked out side by side, except where they read the
    // document's address blocks, which are built on the document's own thread.
    parallel::forPieces(size_t(w.count),
                        w.readsAddressBlocks ? size_t(w.count) + 1 : w.longTerms ? kLongTermsPerWorker : kTermsPerWorker,
                        gather);
    if (stopped)
        return false;
    if (w.byNumber)
        w.terms.addNumbers(w.numberTerms);
    w.order = w.terms.sortedOrder();
    if (w.descending)
        std::reverse(w.order.begin(), w.order.end());
    w.ordered = !(control && control->stopRequested());
    return w.ordered;
}

bool SortedData::applySort(SortWork &w, QStringList *selectedIdentifiers)
{
    QList<plist::Value> &items = m_sortedArray->items();
    if (!w.ordered || items.size() != w.count)
        return false;
    const size_t count = size_t(w.count);
    const std::vector<qsizetype> &order = w.order;
    // The entries are moved, not copied, out in the new order into room that
    // the threads fill, then back: no list of them is made or let go of here,
    // one entry at a time.
    std::allocator<plist::Value> room;
    plist::Value *moved = room.allocate(count);
    plist::Value *entries = items.data();
    parallel::forPieces(count, kTermsPerWorker, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            std::construct_at(moved + i, std::move(entries[order[i]]));
    });
    parallel::forPieces(count, kTermsPerWorker, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            entries[i] = std::move(moved[i]);
            std::destroy_at(moved + i);
        }
    });
    room.deallocate(moved, count);
    if (selectedIdentifiers && w.withSelection)
        reorderSelection(w, *selectedIdentifiers);
    return true;
}

QStringList SortedData::selectedIdentifiersInOrder(const SortWork &work)
{
    QStringList selected;
    if (work.ordered && work.withSelection)
        reorderSelection(work, selected);
    return selected;
}

// The selected identifiers in the new order; the list handed in is written
// over where it has the right length (a sort selects the same records).
void SortedData::reorderSelection(const SortWork &w, QStringList &selectedIdentifiers)
{
    const std::vector<qsizetype> &order = w.order;
    parallel::pickInOrder(
        selectedIdentifiers, size_t(w.count), kTermsPerWorker,
        [&](size_t i) { return w.selected[size_t(order[i])] != 0; },
        [&](size_t i) { return *w.identifiers[size_t(order[i])]; });
}

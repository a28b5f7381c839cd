// Replacing: the current hit, and every occurrence in the shown record or in
// every selected record.

#include "EditorSearchController.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileRecordsData.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "FieldEditor.h"
#include "FreeformTextView.h"
#include "LongJob.h"
#include "ParallelPieces.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "ModalPresenter.h"
#include "text/AttributedString.h"
#include "text/DocumentAttributes.h"
#include "text/Rtfd.h"

#include <QTextCursor>

#include <atomic>
#include <optional>

namespace {

// Replaces from the end of the text toward its start, so that text put in is
// never searched again and the places still to search never move. replaced
// hears of each occurrence before the text changes.
template <class Replaced>
quint64 replaceBackward(QString &text, const FindTextMatcher &matcher, const QString &replacement, bool wholeWord,
                        Replaced &&replaced)
{
    quint64 count = 0;
    qsizetype limit = text.size();
    while (limit > 0) {
        const FindRange found = matcher.lastOccurrence(text, limit, wholeWord);
        if (!found.isFound())
            break;
        replaced(found);
        text.replace(found.location, found.length, replacement);
        ++count;
        limit = found.location;
    }
    return count;
}

// What one record gets: computed from the record without changing it (on any
// thread), stored on the main thread.
struct RecordReplacement {
    QList<std::pair<QString, QString>> fields;  // identifier, new value
    std::optional<QString> text;
    std::optional<QByteArray> rtfd;
    quint64 count = 0;
};

struct ReplaceAllRun {
    FindTextMatcher matcher;
    QString replacement;
    bool wholeWord = false;
    QStringList fieldIdentifiers;  // the fields searched
    bool freeform = false;
    // The plain text holds the rich text's characters: without the string in it
    // the rich text need not be read. Line breaks differ between the two.
    bool plainTellsRich = false;
};

// What the replacing reads of a record, copied from it on the main thread: the
// worker that replaces touches no record.
struct RecordTexts {
    const QString *values = nullptr;  // the fields searched, in order ("" when missing or not a string)
    plist::Value text;  // as the record holds it (see RecordData::textStringPicture)
    QByteArray rtfd;
    bool locked = true;
};

// values: room for one value a field searched, kept by the caller.
RecordTexts textsOf(const RecordData &record, const ReplaceAllRun &run, QString *values)
{
    RecordTexts texts;
    texts.locked = record.recordLocked();
    if (texts.locked)
        return texts;
    texts.values = values;
    const plist::Dictionary *fields = record.existingFields();
    for (const QString &identifier : run.fieldIdentifiers) {
        const plist::Value *value = fields ? fields->find_ptr(identifier) : nullptr;
        if (const QString *stored = value ? value->stringIf() : nullptr)
            *values = *stored;
        ++values;
    }
    if (run.freeform) {
        texts.text = record.textStringPicture();
        texts.rtfd = record.textRTFD();
    }
    return texts;
}

RecordReplacement replaceInRecord(const RecordTexts &record, const ReplaceAllRun &run)
{
    RecordReplacement result;
    const auto none = [](FindRange) {};
    for (qsizetype f = 0; f < run.fieldIdentifiers.size(); ++f) {
        const QString &stored = record.values[f];
        if (stored.isEmpty())
            continue;
        QString working = stored;
        if (const quint64 n = replaceBackward(working, run.matcher, run.replacement, run.wholeWord, none)) {
            result.fields.append({run.fieldIdentifiers.at(f), working});
            result.count += n;
        }
    }
    if (!run.freeform)
        return result;
    const QByteArray &rtfd = record.rtfd;
    // Decoded into a buffer the worker keeps: most texts hold nothing to replace.
    thread_local QString buffer;
    const QString *held = record.text.stringIn(buffer);
    QString plain = held ? *held : QString();
    if (!rtfd.isEmpty()) {
        if (run.plainTellsRich && !plain.isEmpty() && !run.matcher.occursIn(plain))
            return result;
        text::DocumentAttributes attributes;
        text::ScratchText rich;  // not a new document a record: see ScratchText
        // Rich text that cannot be read stays as it is.
        if (!text::readRtfd(rtfd, rich.document(), &attributes) || rich.isEmpty())
            return result;
        QString characters = rich.string();
        const quint64 n = replaceBackward(characters, run.matcher, run.replacement, run.wholeWord, [&](FindRange found) {
            // The new characters take the style of the first one replaced.
            rich.replaceCharacters({found.location, found.length}, run.replacement);
        });
        if (n) {
            result.rtfd = text::writeRtfd(rich, attributes);
            result.text = rich.string();
            result.count += n;
        }
        return result;
    }
    if (const quint64 n = replaceBackward(plain, run.matcher, run.replacement, run.wholeWord, none)) {
        result.text = plain;
        result.count += n;
    }
    return result;
}

bool equalsSearchString(const QString &selected, const QString &search, bool caseSensitive)
{
    return caseSensitive ? selected == search : selected.toUpper() == search.toUpper();
}

}  // namespace

quint64 EditorSearchController::replaceAll(const QString &search, const QString &replacement,
                                           EditorWindowController *window, bool caseSensitive, bool wholeWord,
                                           quint64 fieldsToSearchIn, bool limitToCurrentRecord)
{
    if (!window || !window->session().catalog() || !window->document())
        return 0;
    // Changes this window could not save are not made.
    if (window->session().isClone() || window->session().nowSyncing() || !window->session().editsCanBeSaved()) {
        Workspace::beep();
        return 0;
    }
    ReplaceAllRun run;
    run.matcher = FindTextMatcher(search, caseSensitive);
    run.replacement = replacement;
    run.wholeWord = wholeWord;
    run.plainTellsRich = !search.contains(u'\n') && !search.contains(u'\r') && !search.contains(QChar(0x2029));
    const plist::ArrayPtr definitions = window->settings()->fields();
    QStringList identifiers;
    for (const plist::Value &definition : *definitions) {
        const plist::DictionaryPtr d = definition.toDictionary();
        identifiers.append(d ? d->value(QStringLiteral("Identifier")).toString() : QString());
    }
    if (fieldsToSearchIn == AllFieldsScope)
        run.fieldIdentifiers = identifiers;
    else if (fieldsToSearchIn < quint64(identifiers.size()))
        run.fieldIdentifiers = {identifiers.at(qsizetype(fieldsToSearchIn))};
    run.freeform = fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == AllFieldsScope || identifiers.isEmpty();

    // The records, in selection order; locked ones are passed over.
    QList<RecordDataPtr> records;
    if (limitToCurrentRecord) {
        if (window->session().shownRecord())
            records.append(window->session().shownRecord());
    } else {
        const std::shared_ptr<DatafileRecordsData> all = window->document()->datafileRecords();
        const QStringList &selected = window->session().catalog()->selectedIdentifiers();
        records.reserve(selected.size());
        for (const QString &identifier : selected)
            if (RecordDataPtr record = all ? all->recordForIdentifier(identifier) : nullptr)
                records.append(record);
    }
    std::vector<RecordReplacement> replacements(size_t(records.size()));
    if (!run.matcher.matchesNothing()) {
        // The texts are copied side by side while this thread waits; the job
        // works on the copies. Nothing is stored before the job has done all of
        // them, so Stop leaves every record as it was.
        const size_t perRecord = size_t(run.fieldIdentifiers.size());
        std::vector<RecordTexts> texts(size_t(records.size()));
        std::vector<QString> values(texts.size() * perRecord);
        parallel::forPieces(texts.size(), 4096, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                texts[i] = textsOf(*records.at(qsizetype(i)), run, values.data() + i * perRecord);
        });
        LongJob job(window->window(), localizedString(QStringLiteral("Replacing…")));
        job.setStoppable(true);
        const LongJob::Outcome outcome =
            job.run(records.size(), [&texts, &replacements, &run](LongJob::Control &control) {
                std::atomic<qint64> done = 0;
                parallel::forPieces(texts.size(), 512, [&](size_t from, size_t to) {
                    for (size_t i = from; i < to && !control.stopRequested(); ++i)
                        if (!texts[i].locked)
                            replacements[i] = replaceInRecord(texts[i], run);
                    control.setProgress(done += qint64(to - from), qint64(texts.size()));
                });
            });
        // Letting go of a million copies touches each: side by side too.
        parallel::forPieces(texts.size(), 8192, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                texts[i] = {};
                for (size_t f = i * perRecord; f < (i + 1) * perRecord; ++f)
                    values[f] = QString();
            }
        });
        if (outcome == LongJob::Outcome::Stopped)
            return 0;
    }

    quint64 changes = 0;
    bool richRewritten = false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const RecordReplacement &r = replacements[size_t(i)];
        if (!r.count)
            continue;
        RecordData &record = *records.at(i);
        for (const auto &[identifier, value] : r.fields)
            record.fields()->insert(identifier, plist::Value(value));
        if (r.text)
            record.setTextString(*r.text);
        if (r.rtfd) {
            record.setTextRTFD(*r.rtfd);
            richRewritten = true;
        }
        record.modified();
        changes += r.count;
    }

    QString message;
    if (changes > 0) {
        window->session().setDatafileChanged();
        message = Strings::localizedFormat(QStringLiteral("Number of changes made: %lu"), QStringLiteral("Localizable"),
                                           qulonglong(changes));
    } else {
        message = localizedString(QStringLiteral("No changes were made."));
    }
    // Changed values show in the List view too, not only rich text.
    if ((richRewritten || changes > 0) && window->editorTableController())
        window->editorTableController()->reload();
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setMessageText(message);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(window->window(), [](int) {});
    return changes;
}

void EditorSearchController::replaceString(const QString &search, const QString &replacement,
                                           EditorWindowController *window, bool caseSensitive)
{
    if (!window)
        return;
    const RecordDataPtr shown = window->session().shownRecord();
    if (!shown)
        return;
    if (shown->recordLocked()) {
        window->session().setLastHitField(DatafileSession::NoHitField);
        Workspace::beep();
        return;
    }
    if (window->session().isClone() || window->session().nowSyncing() || !window->session().editsCanBeSaved()) {
        Workspace::beep();
        return;
    }
    if (window->session().lastHitField() != DatafileSession::FreeformTextHitField) {
        EditorTableController *table = window->editorTableController();
        FieldEditor *editor = table ? table->fieldEditor() : nullptr;
        if (!editor)
            return;
        QTextCursor cursor = editor->textCursor();
        if (!cursor.hasSelection() || !equalsSearchString(cursor.selectedText(), search, caseSensitive))
            return;
        const qsizetype start = cursor.selectionStart();
        cursor.insertText(replacement);
        editor->setSelectedRange({start, 0});
        window->endEditing();
        shown->modified();
        window->session().setDatafileChanged();
        return;
    }
    FreeformTextView *text = window->freeformTextView();
    if (!text)
        return;
    QTextCursor cursor = text->textCursor();
    if (!cursor.hasSelection() || !equalsSearchString(text::TextStorage(text->document()).substring(
                                                          {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()}),
                                                      search, caseSensitive))
        return;
    cursor.insertText(replacement);
    text->setTextCursor(cursor);
    shown->setTextString(text::TextStorage(text->document()).string());
    shown->modified();
    window->session().setDatafileChanged();
}

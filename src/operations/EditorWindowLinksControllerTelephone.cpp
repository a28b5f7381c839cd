// Telephone links over the selected records: a copy taken on the main thread,
// the links worked out on a worker (shared out over several threads), the
// results stored on the main thread.

#include "EditorWindowLinksController.h"

#include "Alert.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "Log.h"
#include "ParallelPieces.h"
#include "Strings.h"
#include "TelephoneDefaults.h"
#include "formats/TelephoneNumbers.h"
#include "text/Rtfd.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kTelPrefix = QStringLiteral("tel://");

struct Run {
    QStringList fieldIdentifiers;
    std::vector<EditorWindowLinksController::TelephoneRecord> records;
    std::vector<EditorWindowLinksController::TelephoneLinks> results;
    qint64 count = 0;
    bool badAddress = false;
};

// The copy the workers get: nothing of it is shared with the records.
std::shared_ptr<Run> snapshot(EditorWindowController *w)
{
    auto run = std::make_shared<Run>();
    run->fieldIdentifiers = fieldcommands::fieldIdentifiers(w);
    const QList<fieldcommands::SelectedRecord> selected = fieldcommands::selectedRecords(w);
    run->records.reserve(size_t(selected.size()));
    for (const fieldcommands::SelectedRecord &s : selected) {
        EditorWindowLinksController::TelephoneRecord record;
        record.identifier = s.record->identifier();
        const plist::Dictionary *values = s.record->existingFields();
        for (const QString &identifier : std::as_const(run->fieldIdentifiers)) {
            const plist::Value *value = values ? values->find_ptr(identifier) : nullptr;
            const QString *text = value ? value->stringIf() : nullptr;
            record.fieldValues.append(text ? *text : QString());
        }
        if (!w->isMobile())
            record.rtfd = s.record->textRTFD();
        run->records.push_back(std::move(record));
    }
    return run;
}

// Stores what the workers worked out for the records from on (a slice at a
// time, so the window keeps painting), in records that are still as they were
// copied; adds the links stored to count.
constexpr size_t kRecordsPerSlice = 4096;

void apply(EditorWindowController *w, Run &run, size_t from)
{
    const size_t to = std::min(run.results.size(), from + kRecordsPerSlice);
    for (size_t i = from; i < to; ++i) {
        const EditorWindowLinksController::TelephoneLinks &links = run.results[i];
        const EditorWindowLinksController::TelephoneRecord &copied = run.records[i];
        run.badAddress = run.badAddress || links.badAddress;
        const RecordDataPtr record = w->session().recordForIdentifier(links.identifier);
        if (!record || (links.fields.isEmpty() && !links.rtfd))
            continue;
        for (const auto &[position, value] : links.fields) {
            const QString &identifier = run.fieldIdentifiers.at(position);
            if (fieldcommands::fieldValue(*record, identifier) != copied.fieldValues.at(position))
                continue;
            record->fields()->insert(identifier, plist::Value(value));
            ++run.count;
        }
        if (links.rtfd && record->textRTFD() == copied.rtfd) {
            record->setTextRTFD(*links.rtfd);
            run.count += links.count - qint64(links.fields.size());
        }
    }
}

}  // namespace

bool EditorWindowLinksController::isValidAddress(const QString &address)
{
    static const QString allowed = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!$&'()*+,;=%");
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (!allowed.contains(c))
            return false;
        if (c == QLatin1Char('%') &&
            (i + 2 >= address.size() || !isxdigit(address.at(i + 1).toLatin1()) || !isxdigit(address.at(i + 2).toLatin1())))
            return false;
    }
    return !address.isEmpty();
}

EditorWindowLinksController::TelephoneLinks
EditorWindowLinksController::linkTelephoneNumbers(const TelephoneRecord &record, const QStringList &formats)
{
    TelephoneLinks links;
    links.identifier = record.identifier;
    if (formats.isEmpty())
        return links;
    for (qsizetype f = 0; f < record.fieldValues.size(); ++f) {
        const QString &value = record.fieldValues.at(f);
        if (!value.isEmpty() && telephone::goodMatchForString(value, formats)) {
            links.fields.append({f, kTelPrefix + value});
            ++links.count;
        }
    }
    if (record.rtfd.isEmpty())
        return links;
    text::DocumentAttributes attributes;
    text::ScratchText styled;  // not a new document a record: see ScratchText
    if (!text::readRtfd(record.rtfd, styled.document(), &attributes))
        return links;
    bool linked = false;
    for (const telephone::Hit &hit : telephone::matchingNumbers(styled.string(), formats)) {
        const QString address = kTelPrefix + QString(hit.number).replace(QLatin1Char(' '), QStringLiteral("%20"));
        if (!isValidAddress(address)) {
            links.badAddress = true;
            break;
        }
        styled.addLink(address, {hit.position, hit.length});
        linked = true;
        ++links.count;
    }
    if (linked)
        links.rtfd = text::writeRtfd(styled, attributes);
    return links;
}

void EditorWindowLinksController::showTelLinkTotal(EditorWindowController *w, qint64 count)
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setMessageText(count == 1 ? localizedString(QStringLiteral("1 Link Added"))
                                    : Strings::localizedFormat(QStringLiteral("%lld Links Added"),
                                                               QStringLiteral("Localizable"), count));
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(w->window(), [](int) {});
}

void EditorWindowLinksController::createLinksForAllTelephoneNumbers(EditorWindowController *w)
{
    if (!w || w->session().nowSyncing() || w->session().isClone())
        return;
    // A cell in editing and the text go into the shown record first, so that
    // nothing the window holds is written over the links afterwards.
    w->endEditing();
    w->updateCurrentRecord();
    w->saveIfDifferentRecord(nullptr);
    w->session().goToFirstRecord();
    w->startIndeterminateProgressPanel(localizedString(QStringLiteral("Adding telephone number links")));

    const QStringList formats = telephone::telephoneNumberFormatsList();
    // A mobile datafile keeps no styled text: its run links nothing.
    const std::shared_ptr<Run> run = w->isMobile() ? std::make_shared<Run>() : snapshot(w);
    const QPointer<EditorWindowController> window(w);
    QThread *worker = QThread::create([run, formats] {
        run->results.resize(run->records.size());
        parallel::forPieces(run->records.size(), 256, [&run, &formats](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                run->results[i] = linkTelephoneNumbers(run->records[i], formats);
        });
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The results are stored a slice at a time, then the run ends.
    // Each step holds the next; the function knows itself only weakly.
    auto store = std::make_shared<std::function<void(size_t)>>();
    *store = [window, run, self = std::weak_ptr(store)](size_t from) {
        EditorWindowController *wc = window.data();
        if (!wc)
            return;
        if (from < run->results.size()) {
            apply(wc, *run, from);
            QTimer::singleShot(0, wc, [next = self.lock(), from] { (*next)(from + kRecordsPerSlice); });
            return;
        }
        if (run->badAddress)
            Log::system(QStringLiteral("Bad URL"));
        if (run->count > 0) {
            wc->session().setDatafileChanged();
            if (EditorTableController *table = wc->editorTableController())
                table->reload();
        }
        wc->endIndeterminateProgressPanel();
        wc->session().goToFirstRecord();
        // The record shown now shows what was stored in it.
        fieldcommands::showRecordFromModel(wc, wc->session().shownRecord());
        showTelLinkTotal(wc, run->count);
    };
    QObject::connect(worker, &QThread::finished, w, [store] { (*store)(0); });
    worker->start();
}

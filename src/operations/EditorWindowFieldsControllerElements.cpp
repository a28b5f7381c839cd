// Telephone numbers, e-mail addresses and web links of the selected records'
// freeform text copied or moved into new fields: the first of each kind into
// "Phone", "Email" and "Web Link", or every one into numbered fields. The
// records are changed in the model; the window shows the result once.

#include "EditorWindowFieldsController.h"

#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "ModalPresenter.h"
#include "MoveTextElementsSheetController.h"
#include "NotificationCenter.h"
#include "Strings.h"
#include "TelephoneDefaults.h"
#include "formats/TelephoneNumbers.h"
#include "formats/TextElements.h"

#include <QPointer>

#include <array>

namespace {

enum Kind { Phone, Email, WebLink, KindCount };

const std::array<QString, KindCount> kFieldNames = {QStringLiteral("Phone"), QStringLiteral("Email"),
                                                    QStringLiteral("Web Link")};

textelements::Range detect(Kind kind, const QString &text, qsizetype from, const QStringList &formats)
{
    switch (kind) {
    case Phone: return textelements::phoneNumberRange(text, formats, from);
    case Email: return textelements::emailRange(text, from, text.size() - from);
    default: return textelements::webLinkRange(text, from, text.size() - from);
    }
}

struct Run {
    EditorWindowController *w = nullptr;
    std::array<bool, KindCount> asked{};
    bool oneEach = true;
    bool copy = true;
    QStringList formats;
    // One each: the kind's field, once made. All: the numbered fields made so far.
    std::array<QStringList, KindCount> fields;

    QString numberedField(Kind kind, qsizetype k)
    {
        QStringList &made = fields[kind];
        while (made.size() <= k)
            made.append(EditorWindowFieldsController::appendNewFieldWithName(
                w, QStringLiteral("%1 %2").arg(kFieldNames[kind]).arg(made.size() + 1)));
        return made.at(k);
    }

    // The kinds of one record, in order, each on the text the kinds before it left.
    void take(RecordData &record, fieldcommands::RecordFreeformText &text, bool removes)
    {
        for (int k = 0; k < KindCount; ++k) {
            if (!asked[k])
                continue;
            const Kind kind = Kind(k);
            qsizetype from = 0;
            for (qsizetype n = 0;; ++n) {
                const QString characters = text.string();
                const textelements::Range r = detect(kind, characters, from, formats);
                const QString value = r.found() ? characters.mid(r.location, r.length) : QString();
                if (oneEach) {
                    if (fields[k].isEmpty() && !value.isEmpty())
                        fields[k].append(EditorWindowFieldsController::addNewFieldWithName(w, kFieldNames[k]));
                    if (!fields[k].isEmpty() && (copy || !value.isEmpty()))
                        fieldcommands::setFieldValue(record, fields[k].first(), value);
                } else if (r.found()) {
                    fieldcommands::setFieldValue(record, numberedField(kind, n), value);
                }
                if (!r.found())
                    break;
                if (removes) {
                    text.remove(r.location, r.length);
                    from = r.location;
                } else {
                    from = r.location + r.length;
                }
                if (oneEach)
                    break;
            }
        }
    }
};

}  // namespace

void EditorWindowFieldsController::moveTextElements(EditorWindowController *w)
{
    if (!fieldcommands::mayChangeRecords(w) || w->hasSyncID()) {
        Workspace::beep();
        return;
    }
    auto *sheet = QKSheetController::controller<MoveTextElementsSheetController>();
    const QPointer<EditorWindowController> guard(w);
    const QPointer<MoveTextElementsSheetController> sheetGuard(sheet);
    sheet->beginMoveTextElementsForWindow(w->window(), w, [guard, sheetGuard](QWidget *, int code, const QVariant &) {
        if (guard && sheetGuard)
            moveTextElementsDidEnd(guard, sheetGuard, code);
    });
}

void EditorWindowFieldsController::moveTextElementsDidEnd(EditorWindowController *w,
                                                         MoveTextElementsSheetController *sheet, int returnCode)
{
    if (!w || !sheet || returnCode != QKSheetController::NSModalResponseOK)
        return;
    if (!fieldcommands::mayChangeRecords(w) || w->hasSyncID()) {
        Workspace::beep();
        return;
    }
    Run run;
    run.w = w;
    run.asked = {sheet->movePhoneNumbers(), sheet->moveEmailAddresses(), sheet->moveWebLinks()};
    run.oneEach = sheet->moveOneEach();
    run.copy = sheet->copyToFields();
    if (run.asked[Phone])
        run.formats = telephone::telephoneNumberFormatsList();
    // What was typed into the shown record counts, for copies too.
    fieldcommands::writeBackShownRecord(w);
    // Moving makes the first field of each asked kind at once, even when no record holds one.
    if (!run.copy) {
        for (int k = 0; k < KindCount; ++k) {
            if (run.asked[k])
                run.fields[k].append(addNewFieldWithName(
                    w, run.oneEach ? kFieldNames[k] : QStringLiteral("%1 1").arg(kFieldNames[k])));
        }
    }
    const bool mobile = w->isMobile();
    const QList<fieldcommands::SelectedRecord> selected = fieldcommands::selectedRecords(w);
    for (const fieldcommands::SelectedRecord &s : selected) {
        RecordData &record = *s.record;
        fieldcommands::RecordFreeformText text(record, mobile);
        if (text.length() == 0)
            continue;
        // A locked record's text refuses the deletions: its elements are copied.
        const bool removes = !run.copy && !record.recordLocked();
        run.take(record, text, removes);
        if (removes)
            text.stored().storeInto(record, mobile);
    }
    resetSpliterView(w);
    NotificationCenter::defaultCenter().post(QStringLiteral("DatafileFieldFormatChangedNotification"), w->document());
    w->session().setDatafileChanged();
    w->session().setLastHitField(DatafileSession::NoHitField);
    if (run.copy)
        fieldcommands::showShownRecordAgain(w);
    else
        fieldcommands::showRecordFromModel(w, selected.isEmpty() ? nullptr : selected.first().record);
}

#pragma once

// What the bulk field commands share: the window's state before and after a
// run, the selected records, field values, and a record's freeform text edited
// in the model instead of through the window's text view (a run over many
// records stays linear: one load of the shown record at the end, not one per
// record).

#include "RecordData.h"
#include "text/AttributedString.h"
#include "text/DocumentAttributes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class EditorWindowController;

namespace fieldcommands {

// Whether a command that changes records may run in the window now: not in a
// clone window, not while it synchronises, not where edits cannot be saved.
bool mayChangeRecords(const EditorWindowController *windowController);

// The cell in editing and the Freeform Text Area go into the shown record.
void writeBackShownRecord(EditorWindowController *windowController);
// The shown record and both tables shown again from the model.
void showShownRecordAgain(EditorWindowController *windowController);
// The record shown from the model, after the commands changed it there: the
// window's text of the record shown before is not written over it again.
void showRecordFromModel(EditorWindowController *windowController, const RecordDataPtr &record);

// The identifiers of the field list, in its order.
QStringList fieldIdentifiers(const EditorWindowController *windowController);

struct SelectedRecord {
    qint64 index;  // the selection index
    RecordDataPtr record;
};
// The selected records in selection order (identifiers without a record are
// left out); looked up on several threads for long selections.
QList<SelectedRecord> selectedRecords(const EditorWindowController *windowController);

// A field's value ("" when missing or not a string).
QString fieldValue(const RecordData &record, const QString &fieldIdentifier);
// Stores the value; whether the value shown changed (a missing value counts as "").
bool setFieldValue(RecordData &record, const QString &fieldIdentifier, const QString &value);

// What a command stores as a record's freeform text: the plain text and, for
// rich text, its RTFD.
struct StoredFreeformText {
    QString text;
    QByteArray rtfd;
    bool rich = false;
    // On the main thread: a plain text leaves no RTFD behind, so the record shows what was stored.
    void storeInto(RecordData &record, bool isMobile) const;
};

// A record's freeform text as the window would show it: the rich text of a
// desktop datafile's readable RTFD, else the plain text, whose line breaks
// ("\r\n", "\r", U+2029) are line feeds as in the window's text. It only reads
// the record and works on its own copy, so long runs share it out to workers
// (parallel::forPieces); stored() gives what the main thread then stores.
class RecordFreeformText {
public:
    RecordFreeformText(const RecordData &record, bool isMobile);

    // Paragraph breaks as line feeds.
    QString string() const;
    qsizetype length() const;
    // New characters take the style at the insertion point.
    void insert(qsizetype at, const QString &characters);
    void removeFromStart(qsizetype count);
    void remove(qsizetype at, qsizetype count);
    StoredFreeformText stored() const;

private:
    QString m_plain;
    std::optional<text::ScratchText> m_rich;
    text::DocumentAttributes m_attributes;
};

// Records of a long run per worker thread, at the least (a rich text costs a
// parse and a write, a plain one little).
constexpr size_t recordsPerWorker = 2048;

}  // namespace fieldcommands

// What another program put on the clipboard (or dropped), one form a part
// (see FuzzParts.h): the header is the form's type ("text/plain", "text/rtf",
// "text/html", our own RTFD form, the field list "DatafileFieldsPboard", ...).
//
// The reader takes the richest form that reads, or only plain text when asked;
// what it reads the data says it holds. Pasted into the freeform text between
// two words, as styled text and as plain text, it goes in there and nowhere
// else, and one undo takes it out again. A field list dropped in the Modify
// Fields table (as a drag that started there would carry it) moves or adds its
// entries, and the table shows the list that results.

#include "FuzzApplication.h"
#include "FuzzParts.h"

#include "FreeformTextView.h"
#include "ModifyFieldsTableModel.h"
#include "plist/PropertyList.h"
#include "text/PasteboardText.h"

#include <QMimeData>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const QString kBefore = QStringLiteral("Before ");
const QString kAfter = QStringLiteral(" after");

void checkReading(const QMimeData &data)
{
    for (const bool plainTextOnly : {false, true}) {
        const text::PasteboardReading reading = text::readTextFromMimeData(&data, plainTextOnly);
        check(reading.isEmpty() || text::mimeDataHoldsText(&data, plainTextOnly));
        check(!plainTextOnly || reading.form == text::PasteboardForm::None ||
              reading.form == text::PasteboardForm::PlainText);
    }
}

void checkPaste(FreeformTextView &view, const QMimeData &data, bool plainText)
{
    {
        FreeformTextView::ProgrammaticEdit own(&view);
        view.setPlainText(kBefore + kAfter);
    }
    view.document()->clearUndoRedoStacks();
    QTextCursor at(view.document());
    at.setPosition(int(kBefore.size()));
    view.setTextCursor(at);
    const text::PasteboardReading reading = text::readTextFromMimeData(&data, plainText || !view.importsGraphics());
    const bool pasted = plainText ? view.pasteAsPlainText(&data) : view.readSelectionFromPasteboard(&data);
    check(pasted == !reading.isEmpty());
    const QString shown = text::TextStorage(view.document()).string();
    check(shown == kBefore + reading.text.string() + kAfter);
    if (!pasted)
        return;
    view.document()->undo();
    check(text::TextStorage(view.document()).string() == kBefore + kAfter);
}

plist::DictionaryPtr field(const QString &identifier, const QString &name)
{
    auto d = plist::Dictionary::make();
    d->insert(QStringLiteral("Identifier"), plist::Value(identifier));
    d->insert(QStringLiteral("Name"), plist::Value(name));
    return d;
}

void checkFieldDrop(const QMimeData &outside)
{
    if (!outside.hasFormat(ModifyFieldsTableModel::pasteboardType))
        return;
    ModifyFieldsTableModel model;
    auto fields = plist::Array::make();
    fields->append(plist::Value(field(QStringLiteral("F1"), QStringLiteral("Name"))));
    fields->append(plist::Value(field(QStringLiteral("F2"), QStringLiteral("City"))));
    model.setFields(fields);
    const std::unique_ptr<QMimeData> drag(model.mimeData({model.index(0, 0)}));
    drag->setData(ModifyFieldsTableModel::pasteboardType, outside.data(ModifyFieldsTableModel::pasteboardType));
    const qsizetype before = model.fields()->size();
    if (!model.dropMimeData(drag.get(), Qt::MoveAction, 1, 0, QModelIndex()))
        return;
    const std::optional<plist::Value> dropped = plist::readXml(drag->data(ModifyFieldsTableModel::pasteboardType));
    check(dropped && dropped->isArray());
    for (const plist::Value &entry : *dropped->toArray())
        check(model.fields()->items().contains(entry));
    check(model.fields()->size() <= before + dropped->toArray()->size());
    check(model.rowCount() == model.fields()->size());
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            for (const int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::CheckStateRole)})
                model.data(model.index(row, column), role);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    static FreeformTextView *view = new FreeformTextView;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QMimeData clipboard;
    for (const fuzz::Part &part : fuzz::partsOf(input, 8))
        clipboard.setData(QString::fromUtf8(part.header), part.bytes);

    checkReading(clipboard);
    for (const bool graphics : {true, false}) {
        view->setImportsGraphics(graphics);
        checkPaste(*view, clipboard, false);
    }
    checkPaste(*view, clipboard, true);
    checkFieldDrop(clipboard);
    return 0;
}

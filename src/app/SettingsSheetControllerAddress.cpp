// The Settings sheet's address block pane: the block as lines of the freeform
// text (from a line or after a marker, to an empty line or for a number of
// lines), or as a layout of typed text and field chips.

#include "SettingsSheetController.h"

#include "exchange/FreeformTokens.h"
#include "model/AddressLayout.h"
#include "model/DatafileSettingsData.h"
#include "platform/Strings.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Shared by the chip's character format and its painter, so both take the colour from this one
// value.
const QColor kChipColor = QColor::fromRgbF(0.3f, 0.05f, 0.2f, 1.0f);

QRadioButton *radio(QWidget *parent, const char *name, const char *title)
{
    // Only the title goes through localizedString; the object name stays as given, so a lookup by
    // name does not depend on the language.
    auto *button = new QRadioButton(localizedString(QString::fromUtf8(title)), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QLineEdit *field(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The leading integer of a text ("12 lines" is 12; none is 0).
qint64 leadingInteger(const QString &text)
{
    // Trimming first lets " 12 lines" count as 12: the scan below starts at the first character
    // and stops at the first one that is not a digit.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == QLatin1Char('-') || trimmed.at(end) == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed.at(end).isDigit())
        ++end;
    bool ok = false;
    // The conversion fails for an empty text, a lone sign or a number too big for 64 bits, and
    // each of these gives 0. A sign is kept, so "-3 lines" gives -3.
    const qint64 value = trimmed.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

void setEnabledAndEditable(QLineEdit *edit, bool on)
{
    edit->setEnabled(on);
    edit->setReadOnly(!on);
}

}  // namespace

// ---- the chip

void SettingsTextAttachmentCell::installOn(QTextEdit *view)
{
    // The handler is registered with the layout of the view's current document, not with the view.
    // Loading must therefore refill that document rather than replace it, as setAddressLayout
    // does.
    QAbstractTextDocumentLayout *layout = view->document()->documentLayout();
    if (layout->handlerForObject(kObjectType))
        return;
    // The document layout does not take ownership of a handler, so the view is made its parent and
    // deletes it.
    layout->registerHandler(kObjectType, new SettingsTextAttachmentCell(view));
}

QFont SettingsTextAttachmentCell::chipFont()
{
    return FreeformFormat::defaultFieldsFont();
}

// The object type makes the text layout call this class for the character. The name is what gets
// measured and drawn; the identifier is never shown and only travels with the character until
// addressLayoutData reads it back. Leaving one out here would lose it from the stored layout.
QTextCharFormat SettingsTextAttachmentCell::chipFormat(const QString &name, const QString &identifier)
{
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setProperty(NameProperty, name);
    format.setProperty(IdentifierProperty, identifier);
    format.setFont(chipFont());
    format.setForeground(kChipColor);
    return format;
}

QSizeF SettingsTextAttachmentCell::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    // Must be the font drawObject paints with, or the room reserved in the line would not fit the
    // name. A font height of 17 gives a chip 13 high; the lower bound of 1 keeps a tiny font from
    // giving a zero or negative height.
    const QFontMetricsF metrics(chipFont());
    const QString name = format.property(NameProperty).toString();
    // The name's size, 4 points less high, as the chip draws it.
    return QSizeF(metrics.horizontalAdvance(name), qMax(1.0, metrics.height() - 4.0));
}

void SettingsTextAttachmentCell::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                            const QTextFormat &format)
{
    // The painter is shared with the rest of the text, so the chip's font and pen must not remain
    // set after it.
    painter->save();
    painter->setFont(chipFont());
    painter->setPen(kChipColor);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, format.property(NameProperty).toString());
    painter->restore();
}

// ---- the pane

QWidget *SettingsSheetController::buildAddressTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    m_addressFreeform = radio(tab, "addressModeFreeformRadio", "From the freeform text");
    m_addressFields = radio(tab, "addressModeFieldsRadio", "From fields");
    // All six radio buttons of the pane have the same parent, and Qt would treat them as one
    // exclusive set. The three button groups make mode, start and end independent choices.
    auto *modes = new QButtonGroup(tab);
    modes->addButton(m_addressFreeform);
    modes->addButton(m_addressFields);
    // The clicked signal comes from the user only, not from setChecked. Code that changes the mode
    // itself must call addressModeRadioHit to bring the other controls in line.
    connect(m_addressFreeform, &QRadioButton::clicked, this, [this] { addressModeRadioHit(m_addressFreeform); });
    connect(m_addressFields, &QRadioButton::clicked, this, [this] { addressModeRadioHit(m_addressFields); });

    auto *freeform = new QGridLayout;
    m_addressStartLine = radio(tab, "addressStartLineRadio", "Starting at line");
    m_addressStartMarker = radio(tab, "addressStartMarkerRadio", "Starting after");
    auto *starts = new QButtonGroup(tab);
    // The ids match the tags of addressStartButton: 1 for a line number, 0 for the marker.
    starts->addButton(m_addressStartLine, 1);
    starts->addButton(m_addressStartMarker, 0);
    connect(starts, &QButtonGroup::buttonClicked, this, [this] { addressFreeformStartRadioHit(); });
    m_addressStartField = field(tab, "addressFreeformStartField");
    m_addressMarkerField = field(tab, "addressSpecialCharacterField");
    m_addressEndBlank = radio(tab, "addressFreeformEndBlankRadio", "Ending at an empty line");
    m_addressEndLines = radio(tab, "addressFreeformEndLinesRadio", "Number of lines");
    auto *ends = new QButtonGroup(tab);
    ends->addButton(m_addressEndBlank);
    ends->addButton(m_addressEndLines);
    connect(ends, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *b) { addressFreeformEndRadioHit(b); });
    m_addressLinesField = field(tab, "addressFreeformEndLinesField");
    freeform->addWidget(m_addressStartLine, 0, 0);
    freeform->addWidget(m_addressStartField, 0, 1);
    freeform->addWidget(m_addressStartMarker, 1, 0);
    freeform->addWidget(m_addressMarkerField, 1, 1);
    freeform->addWidget(m_addressEndBlank, 2, 0);
    freeform->addWidget(m_addressEndLines, 3, 0);
    freeform->addWidget(m_addressLinesField, 3, 1);

    auto *fields = new QHBoxLayout;
    m_addressTextView = new QTextEdit(tab);
    m_addressTextView->setObjectName(QStringLiteral("addressBlockTextView"));
    // Pasted text comes in without its formatting, so the view holds just plain text and the chips
    // inserted by code.
    m_addressTextView->setAcceptRichText(false);
    SettingsTextAttachmentCell::installOn(m_addressTextView);
    m_addressFieldList = new QListWidget(tab);
    m_addressFieldList->setObjectName(QStringLiteral("addressFieldNameList"));
    m_addressFieldList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Listening to clicks instead of changes of the current row lets a second click on the same
    // field insert a second chip.
    connect(m_addressFieldList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { addressFieldNamesHit(m_addressFieldList->row(item)); });
    fields->addWidget(m_addressTextView, 2);
    fields->addWidget(m_addressFieldList, 1);

    layout->addWidget(m_addressFreeform);
    layout->addLayout(freeform);
    layout->addWidget(m_addressFields);
    layout->addLayout(fields);
    return tab;
}

void SettingsSheetController::loadAddressSettings()
{
    const auto s = g_settings;
    // The field list of this datafile.
    m_addressFieldList->clear();
    const plist::ArrayPtr definitions = s->fields();
    for (qsizetype i = 0; definitions && i < definitions->size(); ++i) {
        const plist::Dictionary *definition = definitions->value(i).dictionaryIf();
        // An entry that is not a dictionary still gets a row, with an empty name. List rows thus
        // stay equal to indexes in the fields array, which addressFieldNamesHit relies on.
        m_addressFieldList->addItem(definition ? definition->value(QStringLiteral("Name")).toString() : QString());
    }
    // Without fields there is nothing to build a layout from, so the pane falls back to freeform
    // even when the settings say otherwise, and storeAddressSettings then stores that mode.
    const bool hasFields = m_addressFieldList->count() > 0;
    // 1.
    const bool freeform = s->addressInText() || !hasFields;
    m_addressFreeform->setChecked(freeform);
    m_addressFields->setChecked(!freeform);
    m_addressFields->setEnabled(hasFields);
    // 2. and 3.
    (s->addressStartsAtLineNumber() ? m_addressStartLine : m_addressStartMarker)->setChecked(true);
    (s->addressFixedLineCount() ? m_addressEndLines : m_addressEndBlank)->setChecked(true);
    m_addressStartField->setText(QString::number(s->addressBlockStartingLine()));
    m_addressLinesField->setText(QString::number(s->addressBlockLineCount()));
    m_addressMarkerField->setText(s->addressSpecialCharacter());
    // 4. Every datafile shows its own layout, an empty one when it has none.
    setAddressLayout(s->addressBlockLayout());
    m_addressTextView->setFont(defaultFieldsFont());
    if (m_addressFieldList->currentRow() > 0) {
        m_addressFieldList->clearSelection();
        m_addressFieldList->scrollToTop();
    }
    // Comes after the start and end radio buttons are set, because the enabling of the text fields
    // is worked out from their checked state.
    addressModeRadioHit(freeform ? m_addressFreeform : m_addressFields);
    m_addressFieldList->setEnabled(hasFields && !freeform);
}

void SettingsSheetController::addressModeRadioHit(QAbstractButton *sender)
{
    const bool freeform = sender == m_addressFreeform;
    // In an exclusive group Qt ignores unchecking the checked button. When switching to fields
    // this line has no effect, and checking the other button on the next one makes the change.
    m_addressFreeform->setChecked(freeform);
    m_addressFields->setChecked(!freeform);
    // In freeform mode both start fields are enabled here for a moment;
    // addressFreeformStartRadioHit, called at the end, leaves on only the one that belongs to the
    // chosen start.
    setEnabledAndEditable(m_addressStartField, freeform);
    setEnabledAndEditable(m_addressMarkerField, freeform);
    m_addressEndBlank->setEnabled(freeform);
    m_addressEndLines->setEnabled(freeform);
    m_addressStartLine->setEnabled(freeform);
    m_addressStartMarker->setEnabled(freeform);
    // The line count needs both freeform mode and the fixed number of lines, so returning to
    // freeform with "Ending at an empty line" chosen keeps it off.
    setEnabledAndEditable(m_addressLinesField, freeform && m_addressEndLines->isChecked());
    m_addressFieldList->setEnabled(!freeform && m_addressFieldList->count() > 0);
    // Read-only rather than disabled: in freeform mode the layout can still be seen and selected,
    // but not edited.
    m_addressTextView->setReadOnly(freeform);
    if (!freeform)
        m_addressTextView->setFocus(Qt::OtherFocusReason);
    else
        addressFreeformStartRadioHit();
}

void SettingsSheetController::addressFreeformStartRadioHit()
{
    // Reads the radio button instead of taking a sender, so it serves a click and a mode change
    // alike. Exactly one of the two start fields ends up editable, with its text selected for
    // overtyping.
    const bool atLine = m_addressStartLine->isChecked();
    setEnabledAndEditable(m_addressStartField, atLine);
    setEnabledAndEditable(m_addressMarkerField, !atLine);
    (atLine ? m_addressStartField : m_addressMarkerField)->selectAll();
}

void SettingsSheetController::addressFreeformEndRadioHit(QAbstractButton *sender)
{
    // With the line count chosen, its field opens and is selected; with the empty line chosen, it
    // closes and the selection goes to the starting line.
    const bool lines = sender == m_addressEndLines;
    setEnabledAndEditable(m_addressLinesField, lines);
    (lines ? m_addressEndBlank : m_addressEndLines)->setChecked(false);
    (lines ? m_addressLinesField : m_addressStartField)->selectAll();
}

void SettingsSheetController::addressFieldNamesHit(int row)
{
    // 1.
    if (!m_addressFields->isChecked())
        addressModeRadioHit(m_addressFields);
    // 2. and 3.
    const plist::ArrayPtr definitions = g_settings ? g_settings->fields() : nullptr;
    const plist::Dictionary *definition =
        definitions && row >= 0 && row < definitions->size() ? definitions->value(row).dictionaryIf() : nullptr;
    // A row out of range, a missing array or an entry that is not a dictionary inserts nothing,
    // though the mode has by then already switched to fields.
    if (!definition)
        return;
    QTextCursor cursor = m_addressTextView->textCursor();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      SettingsTextAttachmentCell::chipFormat(definition->value(QStringLiteral("Name")).toString(),
                                                             definition->value(QStringLiteral("Identifier")).toString()));
    // textCursor() returns a copy. Without handing it back, the view's own cursor would not follow
    // this one; the chip itself replaces any selected text.
    m_addressTextView->setTextCursor(cursor);
    m_addressTextView->setFocus(Qt::OtherFocusReason);
}

void SettingsSheetController::setAddressLayout(const QByteArray &data)
{
    // Clearing keeps the same document, and with it the chip handler that buildAddressTab
    // installed.
    m_addressTextView->clear();
    QTextCursor cursor(m_addressTextView->document());
    // Passed with every text run, since text inserted after a chip would otherwise take over the
    // chip's font and colour.
    QTextCharFormat plain;
    plain.setFont(defaultFieldsFont());
    const AddressLayout layout = AddressLayout::fromData(data);
    for (const AddressLayoutRun &run : layout.runs()) {
        if (run.isField()) {
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              SettingsTextAttachmentCell::chipFormat(run.fieldName, run.fieldIdentifier));
        } else {
            cursor.insertText(run.text, plain);
        }
    }
}

// The reverse of setAddressLayout. Only text, field names and identifiers are collected; fonts and
// colours are left out and are applied afresh on loading.
QByteArray SettingsSheetController::addressLayoutData() const
{
    AddressLayout layout;
    const QTextDocument *document = m_addressTextView->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Fragments do not contain the break between blocks, so it is added before each block but
        // the first. Blocks "A" and "B" give "A\nB", with no break at the end, and an empty block
        // still counts as a line.
        if (block != document->begin())
            layout.appendText(QStringLiteral("\n"));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString text = fragment.text();
            // The object type decides what is a chip; everything else is taken as typed text.
            if (format.objectType() != SettingsTextAttachmentCell::kObjectType) {
                layout.appendText(text);
                continue;
            }
            // One chip per replacement character of the fragment.
            for (const QChar c : text) {
                // The same field inserted twice in a row has one format and can arrive as a single
                // fragment of two replacement characters, which must become two fields. Any other
                // character in such a fragment is kept as text.
                if (c == QChar::ObjectReplacementCharacter)
                    layout.appendField(format.property(SettingsTextAttachmentCell::NameProperty).toString(),
                                       format.property(SettingsTextAttachmentCell::IdentifierProperty).toString());
                else
                    layout.appendText(QString(c));
            }
        }
    }
    return layout.toData();
}

void SettingsSheetController::storeAddressSettings()
{
    const auto s = g_settings;
    // 1.
    const bool freeform = m_addressFreeform->isChecked();
    // The mode is stored in either case, but only the chosen mode's own values are written, so
    // switching modes does not overwrite what was set up for the other one.
    s->setAddressInText(freeform);
    if (freeform) {
        // 2. The layout stays as stored.
        s->setAddressStartsAtLineNumber(m_addressStartLine->isChecked());
        // A field left empty or without a leading number is stored as 0, and "3rd" as 3.
        s->setAddressBlockStartingLine(leadingInteger(m_addressStartField->text()));
        s->setAddressSpecialCharacter(m_addressMarkerField->text());
        s->setAddressBlockLineCount(leadingInteger(m_addressLinesField->text()));
        s->setAddressFixedLineCount(m_addressEndLines->isChecked());
        return;
    }
    // 3. The freeform keys stay as stored.
    m_addressTextView->setFont(defaultFieldsFont());
    s->setAddressBlockLayout(addressLayoutData());
}

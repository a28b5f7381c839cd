/*
 * Builds the Select Records sheet and turns its two rows of controls into selection criteria.
 * beginSheetWithCriteria stores the criteria and fields, fills the based-on pop-ups, resets the
 * controls and opens the sheet. From then on a choice flows left to right: based-on rebuilds
 * treat-as and relation, treat-as rebuilds relation, and relation decides whether a value is
 * needed. These handlers end in maintainButtons, which enables OK and the join boxes and switches
 * criterion 2 off while criterion 1 is incomplete. Join flags and field identifiers go into the
 * criteria as the controls change; handleOkayClick writes the remaining choices.
 */
#include "SelectRecordsSheetController.h"

#include "DatafileSettingsData.h"
#include "QKPopUpButtonCategories.h"
#include "Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Criteria = SubsetSortCriteriaData;
using QKPopUpButtonCategories::addItemWithTitle;
using QKPopUpButtonCategories::representedObjectOfItem;
using QKPopUpButtonCategories::selectedTag;

// A pop-up entry before localisation. The tag, not the title, is its identity: "Equals" stands for
// TextIs, IsSameDate or NumberEquals depending on the list it is in.
struct Item {
    const char *title;
    int tag;
};

const Item kContains{"Contains", Criteria::Contains};
const Item kDoesNotContain{"Does Not Contain", Criteria::DoesNotContain};
const Item kTextIs{"Equals", Criteria::TextIs};
const Item kTextIsNot{"Does Not Equal", Criteria::TextIsNot};
const Item kBeginsWith{"Begins With", Criteria::BeginsWith};
const Item kDoesNotBeginWith{"Does Not Begin With", Criteria::DoesNotBeginWith};
const Item kIsEmpty{"Is Empty", Criteria::IsEmpty};
const Item kIsNotEmpty{"Is Not Empty", Criteria::IsNotEmpty};
const Item kSameDate{"Equals", Criteria::IsSameDate};
const Item kNotSameDate{"Does Not Equal", Criteria::IsNotSameDate};
const Item kLaterThan{"Is Later Than", Criteria::IsLaterThan};
const Item kEarlierThan{"Is Earlier Than", Criteria::IsEarlierThan};
const Item kLessThan{"Is Less Than", Criteria::IsLessThan};
const Item kGreaterThan{"Is Greater Than", Criteria::IsGreaterThan};
const Item kNumberEquals{"Equals", Criteria::NumberEquals};
const Item kNumberDoesNotEqual{"Does Not Equal", Criteria::NumberDoesNotEqual};

const Item kCaseInsensitive{"Case-Insensitive Text", Criteria::Text};
const Item kCaseSensitive{"Case-Sensitive Text", Criteria::CaseSensitiveText};
const Item kDates{"Dates", Criteria::Dates};
const Item kNumbers{"Numbers", Criteria::Numbers};

// The order within each list matters: fill selects the first entry, so it is the default relation
// or treat-as after a rebuild.
const QList<Item> kDateRelations{kSameDate, kNotSameDate, kLaterThan, kEarlierThan};
const QList<Item> kTextRelations{kContains,  kDoesNotContain,    kTextIs,  kTextIsNot,
                                 kBeginsWith, kDoesNotBeginWith, kIsEmpty, kIsNotEmpty};
// The text relations plus Is Less Than and Is Greater Than, offered when a field has just been
// chosen.
const QList<Item> kFieldRelations{kContains,    kDoesNotContain, kTextIs,           kTextIsNot, kLessThan,
                                  kGreaterThan, kBeginsWith,     kDoesNotBeginWith, kIsEmpty,   kIsNotEmpty};
const QList<Item> kNumberRelations{kNumberEquals, kNumberDoesNotEqual, kLessThan, kGreaterThan};
const QList<Item> kAllTreatAs{kCaseInsensitive, kCaseSensitive, kDates, kNumbers};

// Empties the pop-up and gives it the items; it shows the first.
void fill(QComboBox *popUp, const QList<Item> &items)
{
    // The old items must go first, since addItemWithTitle adds to what the pop-up holds. Any
    // earlier choice is lost, so callers must treat the pop-up as reset.
    popUp->clear();
    for (const Item &item : items)
        addItemWithTitle(popUp, localizedString(QString::fromLatin1(item.title)), item.tag);
    popUp->setCurrentIndex(0);
}

}  // namespace

void SelectRecordsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Select Records")));
    setPrompt(localizedString(QStringLiteral("Select the records where:")));
    auto *grid = new QGridLayout(contentView);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto makeRow = [&](int row, int gridRow) {
        Criterion &c = m_rows[row];
        // Object names count from 1 while m_rows counts from 0: row 0 holds "basedOnPopup1", row 1
        // "basedOnPopup2".
        const QString n = QString::number(row + 1);
        c.basedOn = new QComboBox(contentView);
        c.basedOn->setObjectName(QStringLiteral("basedOnPopup") + n);
        c.treatAs = new QComboBox(contentView);
        c.treatAs->setObjectName(QStringLiteral("treatAsPopup") + n);
        c.where = new QComboBox(contentView);
        c.where->setObjectName(QStringLiteral("wherePopup") + n);
        c.value = new QLineEdit(contentView);
        c.value->setObjectName(QStringLiteral("whereField") + n);
        c.value->setMinimumWidth(160);
        grid->addWidget(c.basedOn, gridRow, 0);
        grid->addWidget(c.treatAs, gridRow, 1);
        grid->addWidget(c.where, gridRow, 2);
        grid->addWidget(c.value, gridRow, 3);
        // activated is sent for a person's choice only, not for setCurrentIndex. The handlers can
        // therefore refill pop-ups without calling each other, and code that changes a choice must
        // call the handler itself.
        connect(c.basedOn, &QComboBox::activated, this, [this, row] { handleBasedOnClick(row); });
        connect(c.treatAs, &QComboBox::activated, this, [this, row] { handleTreatAsClick(row); });
        connect(c.where, &QComboBox::activated, this, [this, row] { handleWhereClick(row); });
    };
    // Row 0, the join boxes and row 1 are created in this order, which is also Qt's default tab
    // order. They take grid rows 0, 1 and 2.
    makeRow(0, 0);
    auto *join = new QHBoxLayout;
    m_andSelect = new QCheckBox(localizedString(QStringLiteral("And")), contentView);
    m_andSelect->setObjectName(QStringLiteral("andSelect"));
    m_orSelect = new QCheckBox(localizedString(QStringLiteral("Or")), contentView);
    m_orSelect->setObjectName(QStringLiteral("orSelect"));
    join->addWidget(m_andSelect);
    join->addWidget(m_orSelect);
    join->addStretch(1);
    grid->addLayout(join, 1, 0, 1, 4);
    makeRow(1, 2);
    // clicked, unlike toggled, is not sent by setChecked, so unchecking a box in code does not run
    // handleJoinClick again.
    connect(m_andSelect, &QCheckBox::clicked, this, [this] { handleAndSelectClick(); });
    connect(m_orSelect, &QCheckBox::clicked, this, [this] { handleOrSelectClick(); });
}

void SelectRecordsSheetController::beginSheetWithCriteria(const SubsetSortCriteriaDataPtr &criteria,
                                                          const plist::ArrayPtr &fields, const QString &textName,
                                                          QWidget *window, QObject *delegate, DidEnd didEnd)
{
    // The parameter named window hides the method, hence this->. The pop-ups are null until
    // buildContents has run, and addFieldsToBasedOnPopups uses them without a test.
    this->window();
    // Criteria and fields are set before the reset, because the reset writes join flags and
    // identifiers into the criteria and asks hasFields which relations to offer. Null fields
    // become an empty array.
    setCriteria(criteria);
    setFields(fields ? fields : plist::Array::make());
    addFieldsToBasedOnPopups(m_fields, textName);
    resetSelectRecordsSheet();
    beginSheetForWindow(window, std::move(didEnd), delegate);
}

bool SelectRecordsSheetController::hasFields() const
{
    return m_fields && !m_fields->isEmpty();
}

void SelectRecordsSheetController::addFieldsToBasedOnPopups(const plist::ArrayPtr &fields, const QString &textName)
{
    const bool withFields = fields && !fields->isEmpty();
    for (int row = 0; row < 2; ++row) {
        QComboBox *popUp = m_rows[row].basedOn;
        popUp->clear();
        // Without fields the whole record is its freeform text.
        addItemWithTitle(popUp, localizedString(QStringLiteral("Whole Record")),
                         withFields ? Criteria::WholeRecord : Criteria::FreeformText);
        if (withFields) {
            // Only row 0 has this separator, and separators count as items, so the same choice can
            // have different indexes in the two rows. With two fields, the first field is at index
            // 2 in row 0 and at index 1 in row 1; its tag is 0 in both.
            if (row == 0)
                popUp->insertSeparator(popUp->count());
            for (qsizetype i = 0; i < fields->size(); ++i) {
                // A null definition still uses up its position, with empty name and identifier, so
                // the tag stays the field's index in the array.
                const plist::DictionaryPtr definition = fields->value(i).toDictionary();
                const QString name = definition ? definition->string(DatafileFieldKey::name) : QString();
                const QString identifier = definition ? definition->string(DatafileFieldKey::identifier) : QString();
                addItemWithTitle(popUp, name, int(i), identifier);
            }
            addItemWithTitle(popUp, textName, Criteria::FreeformText);
        }
        popUp->insertSeparator(popUp->count());
        addItemWithTitle(popUp, localizedString(QStringLiteral("Created Date")), Criteria::CreatedDate);
        addItemWithTitle(popUp, localizedString(QStringLiteral("Modified Date")), Criteria::ModifiedDate);
        popUp->setCurrentIndex(0);
    }
}

// Brings the controls to their start state in numbered steps. The handlers called in steps 2 and 3
// enable values, move the focus and update the buttons as if a person had clicked, so steps 5 to 7
// must come after them.
void SelectRecordsSheetController::resetSelectRecordsSheet()
{
    window();
    // 1.
    QList<Item> contains{kContains, kDoesNotContain};
    if (!hasFields())
        contains += {kTextIs, kTextIsNot, kBeginsWith, kDoesNotBeginWith};
    fill(m_rows[0].where, contains);
    fill(m_rows[1].where, contains);
    // 2.
    m_rows[0].basedOn->setCurrentIndex(0);
    m_rows[1].basedOn->setCurrentIndex(0);
    m_rows[1].basedOn->setEnabled(false);
    // setCurrentIndex does not run the handler, so it is called for each row to rebuild treat-as
    // and relation for the first based-on item.
    handleBasedOnClick(0);
    handleBasedOnClick(1);
    // 3.
    m_rows[0].treatAs->setCurrentIndex(0);
    m_rows[1].treatAs->setCurrentIndex(0);
    m_rows[1].treatAs->setEnabled(false);
    // This refills the relation pop-ups once more and so decides what they show at the start: with
    // case-insensitive text chosen, Contains and Does Not Contain, with or without fields.
    handleTreatAsClick(0);
    handleTreatAsClick(1);
    // 4.
    m_rows[0].where->setCurrentIndex(0);
    m_rows[1].where->setCurrentIndex(0);
    m_rows[1].where->setEnabled(false);
    // 5.
    m_rows[0].value->clear();
    // The handlers above have enabled the values of both rows; criterion 2's has to be disabled
    // again.
    setValueEnabled(0, true);
    m_rows[1].value->clear();
    setValueEnabled(1, false);
    // 6.
    m_andSelect->setChecked(false);
    m_andSelect->setEnabled(false);
    m_orSelect->setChecked(false);
    m_orSelect->setEnabled(false);
    setJoinFlags(false, false);
    // 7.
    activateValue(0);
    // Comes last, when value 1 is enabled and empty: OK and both join boxes end up disabled.
    maintainButtons();
}

// ---- control actions

void SelectRecordsSheetController::handleBasedOnClick(int row)
{
    const Criterion &c = m_rows[row];
    // The choice is read by tag, since the indexes shift with the number of fields and separators.
    const int tag = selectedTag(c.basedOn);
    if (tag == Criteria::CreatedDate || tag == Criteria::ModifiedDate) {
        fill(c.where, kDateRelations);
        // A date can only be treated as a date, so the pop-up keeps a single entry.
        fill(c.treatAs, {kDates});
    } else if (tag == Criteria::FreeformText) {
        fill(c.where, kTextRelations);
        fill(c.treatAs, kAllTreatAs);
    } else if (tag == Criteria::WholeRecord) {
        fill(c.where, {kContains, kDoesNotContain});
        fill(c.treatAs, kAllTreatAs);
    } else {
        fill(c.where, kFieldRelations);
        fill(c.treatAs, kAllTreatAs);
    }
    // Field tags are array indexes and are told from the special codes by lying below WholeRecord.
    // The third field has tag 2, so its identifier is stored; Whole Record, the freeform text and
    // the two dates store "".
    const bool field = tag >= 0 && tag < Criteria::WholeRecord;
    setBasedOnIdentifier(row, field ? representedObjectOfItem(c.basedOn, c.basedOn->currentIndex()).toString()
                                    : QStringLiteral(""));
    // The new relation is the first of its list and needs a value, so a value disabled by an
    // earlier Is Empty is opened again. Its text is kept.
    setValueEnabled(row, true);
    activateValue(row);
    maintainButtons();
}

// Replaces the relation list that handleBasedOnClick made, so the pop-up used last decides. For a
// field, choosing a text treatment leaves eight relations instead of ten, without Is Less Than and
// Is Greater Than.
void SelectRecordsSheetController::handleTreatAsClick(int row)
{
    const Criterion &c = m_rows[row];
    const int tag = selectedTag(c.treatAs);
    if (tag == Criteria::Text || tag == Criteria::CaseSensitiveText) {
        QList<Item> relations{kContains, kDoesNotContain};
        // The whole record can only contain a text or not, so it gets just the two relations
        // above.
        if (hasFields() && selectedTag(c.basedOn) != Criteria::WholeRecord)
            relations += {kTextIs, kTextIsNot, kBeginsWith, kDoesNotBeginWith, kIsEmpty, kIsNotEmpty};
        fill(c.where, relations);
    } else if (tag == Criteria::Dates) {
        fill(c.where, kDateRelations);
    } else if (tag == Criteria::Numbers) {
        fill(c.where, kNumberRelations);
    }
    // Each list filled here starts with a relation that takes a value.
    setValueEnabled(row, true);
    activateValue(row);
    maintainButtons();
}

void SelectRecordsSheetController::handleWhereClick(int row)
{
    const Criterion &c = m_rows[row];
    const int tag = selectedTag(c.where);
    // Tested before the range below, so it does not matter whether these two codes lie inside it.
    // Clearing the text keeps it from coming back when another relation enables the value again.
    if (tag == Criteria::IsEmpty || tag == Criteria::IsNotEmpty) {
        c.value->clear();
        setValueEnabled(row, false);
    } else if (tag >= Criteria::Contains && tag <= Criteria::IsGreaterThan) {
        // The range relies on the numeric order of the relation codes in SubsetSortCriteriaData; a
        // code added between its ends is treated as one that takes a value.
        setValueEnabled(row, true);
        activateValue(row);
    }
    // The number relations leave the value as it is.
    maintainButtons();
}

void SelectRecordsSheetController::handleJoinClick(bool andBox)
{
    QCheckBox *box = andBox ? m_andSelect : m_orSelect;
    QCheckBox *other = andBox ? m_orSelect : m_andSelect;
    const Criterion &second = m_rows[1];
    // The box already has its new state here, because clicked is sent after the change.
    if (box->isChecked()) {
        // The other box goes off before handleBasedOnClick runs, because maintainButtons, called
        // from there, enables each box by the state of the other.
        other->setChecked(false);
        other->setEnabled(false);
        second.basedOn->setEnabled(true);
        second.treatAs->setEnabled(true);
        second.where->setEnabled(true);
        // The relations and the treat-as of the based-on item shown, whatever the
        // row held when it was last switched off.
        handleBasedOnClick(1);
        setValueEnabled(1, true);
        // One box is on at a time, and so is one flag: a flag left on by the other
        // box would decide the join against what the boxes show.
        setJoinFlags(andBox, !andBox);
    } else {
        // Switching And off passes on the Or flag as the criteria hold it, and the reverse.
        // Switching And on had set the flags to true and false, so switching it off leaves both
        // false.
        other->setEnabled(true);
        switchOffCriterion2();
        if (andBox)
            setJoinFlags(false, m_criteria && m_criteria->orSelect());
        else
            setJoinFlags(m_criteria && m_criteria->andSelect(), false);
    }
    maintainButtons();
}

bool SelectRecordsSheetController::maintainButtons()
{
    // Nothing can be maintained until buildContents has created the boxes.
    if (!m_andSelect)
        return false;
    const Criterion &first = m_rows[0];
    const Criterion &second = m_rows[1];
    bool ok = QKSheetController::maintainButtons();
    // A disabled value counts as filled in. With "x" in value 1 and And just checked, value 2 is
    // enabled and empty, so OK is off until it holds text; with Is Empty in row 1 alone, no text
    // is needed.
    if (ok)
        ok = !(first.value->isEnabled() && first.value->text().isEmpty()) &&
             !(second.value->isEnabled() && second.value->text().isEmpty());
    if (okayButton())
        okayButton()->setEnabled(ok);
    // Is Empty and Is Not Empty disable the value, so criterion 1 is then complete by its relation
    // and not by its text.
    const int relation = selectedTag(first.where);
    if ((first.value->isEnabled() && !first.value->text().isEmpty()) || relation == Criteria::IsEmpty ||
        relation == Criteria::IsNotEmpty) {
        // The box that is off stays disabled while the other one is on.
        m_andSelect->setEnabled(!m_orSelect->isChecked());
        m_orSelect->setEnabled(!m_andSelect->isChecked());
    } else {
        // Criterion 2 only once criterion 1 is complete.
        m_andSelect->setChecked(false);
        m_andSelect->setEnabled(false);
        m_orSelect->setChecked(false);
        m_orSelect->setEnabled(false);
        setJoinFlags(false, false);
        // ok needs no second look after this: an enabled, empty value 1 has already made it false.
        switchOffCriterion2();
    }
    return ok;
}

void SelectRecordsSheetController::handleOkayClick()
{
    if (!m_criteria)
        return;
    // The join flags are not written here, since setJoinFlags has kept them in step with the
    // boxes.
    m_criteria->setSelectAllRecords(false);
    const auto identifierOf = [](const QComboBox *popUp) {
        // An item without one removes the key.
        return representedObjectOfItem(popUp, popUp->currentIndex()).toString();
    };
    const Criterion &first = m_rows[0];
    m_criteria->setBasedOnPopup1(selectedTag(first.basedOn));
    m_criteria->setBasedOnIdentifier1(identifierOf(first.basedOn));
    m_criteria->setTreatAsPopup1(selectedTag(first.treatAs));
    // Read through the control value method, so a disabled value is stored as "".
    m_criteria->setWhereField1(whereField1ControlValue());
    m_criteria->setWherePopup1(selectedTag(first.where));
    const Criterion &second = m_rows[1];
    // Written even when criterion 2 is off; the flags tell whether it is joined. This also
    // replaces an identifier left from an earlier choice, which switchOffCriterion2 does not
    // touch.
    m_criteria->setBasedOnPopup2(selectedTag(second.basedOn));
    m_criteria->setBasedOnIdentifier2(identifierOf(second.basedOn));
    m_criteria->setTreatAsPopup2(selectedTag(second.treatAs));
    m_criteria->setWhereField2(whereField2ControlValue());
    m_criteria->setWherePopup2(selectedTag(second.where));
}

// ---- helpers

void SelectRecordsSheetController::setValueEnabled(int row, bool enabled)
{
    QLineEdit *value = m_rows[row].value;
    value->setEnabled(enabled);
    // A value that cannot be typed into shows no frame.
    value->setFrame(enabled);
}

void SelectRecordsSheetController::activateValue(int row)
{
    // A disabled value is passed over, so the focus stays where it was.
    if (m_rows[row].value->isEnabled())
        m_rows[row].value->setFocus(Qt::OtherFocusReason);
}

void SelectRecordsSheetController::setBasedOnIdentifier(int row, const QString &identifier)
{
    // The sheet can work without criteria; the identifier is then simply not recorded.
    if (!m_criteria)
        return;
    if (row == 0)
        m_criteria->setBasedOnIdentifier1(identifier);
    else
        m_criteria->setBasedOnIdentifier2(identifier);
}

void SelectRecordsSheetController::switchOffCriterion2()
{
    const Criterion &second = m_rows[1];
    // Only the choices go back to the first item. The treat-as and relation lists stay as they
    // were and are rebuilt by handleJoinClick when criterion 2 is switched on again.
    second.basedOn->setCurrentIndex(0);
    second.basedOn->setEnabled(false);
    second.treatAs->setCurrentIndex(0);
    second.treatAs->setEnabled(false);
    second.where->setCurrentIndex(0);
    second.where->setEnabled(false);
    second.value->clear();
    setValueEnabled(1, false);
}

// Takes both flags at once, so that a caller cannot change one and forget the other.
void SelectRecordsSheetController::setJoinFlags(bool andSelect, bool orSelect)
{
    if (!m_criteria)
        return;
    m_criteria->setAndSelect(andSelect);
    m_criteria->setOrSelect(orSelect);
}

// ---- what the controls hold

bool SelectRecordsSheetController::andSelectControlValue() const
{
    // False as well before the contents are built.
    return m_andSelect && m_andSelect->isChecked();
}

bool SelectRecordsSheetController::orSelectControlValue() const
{
    return m_orSelect && m_orSelect->isChecked();
}

// This and the five methods below give the item's index, separators counted, not the tag stored in
// the criteria. -1 means the pop-up does not exist yet or has no item chosen.
int SelectRecordsSheetController::basedOnPopup1ControlValue() const
{
    return m_rows[0].basedOn ? m_rows[0].basedOn->currentIndex() : -1;
}

int SelectRecordsSheetController::basedOnPopup2ControlValue() const
{
    return m_rows[1].basedOn ? m_rows[1].basedOn->currentIndex() : -1;
}

int SelectRecordsSheetController::treatAsPopup1ControlValue() const
{
    return m_rows[0].treatAs ? m_rows[0].treatAs->currentIndex() : -1;
}

int SelectRecordsSheetController::treatAsPopup2ControlValue() const
{
    return m_rows[1].treatAs ? m_rows[1].treatAs->currentIndex() : -1;
}

int SelectRecordsSheetController::wherePopup1ControlValue() const
{
    return m_rows[0].where ? m_rows[0].where->currentIndex() : -1;
}

int SelectRecordsSheetController::wherePopup2ControlValue() const
{
    return m_rows[1].where ? m_rows[1].where->currentIndex() : -1;
}

QString SelectRecordsSheetController::whereField1ControlValue() const
{
    const QLineEdit *value = m_rows[0].value;
    // Text in a disabled field is never reported, and the result is an empty string, not a null
    // one.
    return value && value->isEnabled() ? value->text() : QStringLiteral("");
}

QString SelectRecordsSheetController::whereField2ControlValue() const
{
    const QLineEdit *value = m_rows[1].value;
    return value && value->isEnabled() ? value->text() : QStringLiteral("");
}

/*
 * Builds the sort sheet for datafiles with fields and turns its controls into sort criteria.
 * Opening it fills the pop-ups from the field definitions, then resets the controls, then shows
 * the sheet; the reset needs filled pop-ups because it picks their first entries. While the sheet
 * is open, the click handlers only enable and disable controls. Nothing reaches the criteria until
 * handleOkayClick reads the controls, and there the enabled state of the second-field box counts
 * as well as its check.
 */
#include "SortFieldBasedRecordsSheetController.h"

#include "DatafileSettingsData.h"
#include "QKPopUpButtonCategories.h"
#include "Strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using QKPopUpButtonCategories::addItemWithTitle;
using QKPopUpButtonCategories::representedObjectOfItem;
using QKPopUpButtonCategories::selectedTag;

// Field entries carry their position in the field list as tag, starting at 0; these tags mark the
// entries that are not fields.
constexpr int kCreatedDateTag = 1001;
constexpr int kModifiedDateTag = 1002;
constexpr int kTextTag = 1003;
// This identifier goes into the criteria, so it is not localized. The entry's visible title is the
// datafile's own text name.
const QString kText = QStringLiteral("Text");

}  // namespace

void SortFieldBasedRecordsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Sort Records")));
    setPrompt(localizedString(QStringLiteral("Sort the records by:")));
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    m_primaryPopup = new QComboBox(contentView);
    m_primaryPopup->setObjectName(QStringLiteral("primaryPopup"));
    form->addRow(localizedString(QStringLiteral("Sort by:")), m_primaryPopup);
    m_secondarySort = new QCheckBox(localizedString(QStringLiteral("Then by:")), contentView);
    m_secondarySort->setObjectName(QStringLiteral("secondarySort"));
    m_secondaryPopup = new QComboBox(contentView);
    m_secondaryPopup->setObjectName(QStringLiteral("secondaryPopup"));
    // The checkbox takes the place of the row's label, so it sits directly beside the pop-up it
    // governs.
    form->addRow(m_secondarySort, m_secondaryPopup);
    layout->addLayout(form);

    auto *compare = new QHBoxLayout;
    m_compareGroup = new QButtonGroup(contentView);
    // The button is passed as a reference to the member pointer, so the call both creates the
    // radio button and stores it. The group makes the five exclusive.
    const auto cell = [&](QRadioButton *&button, const char *title, const char *name, void (SortFieldBasedRecordsSheetController::*handler)()) {
        button = new QRadioButton(localizedString(QString::fromLatin1(title)), contentView);
        button->setObjectName(QString::fromLatin1(name));
        m_compareGroup->addButton(button);
        compare->addWidget(button);
        connect(button, &QRadioButton::clicked, this, handler);
    };
    cell(m_asCaseInsensitiveText, "Case-Insensitive Text", "asCaseInsensitiveText",
         &SortFieldBasedRecordsSheetController::handleCaseInsensitiveClick);
    cell(m_asCaseSensitiveText, "Case-Sensitive Text", "asCaseSensitiveText",
         &SortFieldBasedRecordsSheetController::handleCaseSensitiveClick);
    cell(m_asStandardDates, "Standard Dates", "asStandardDates",
         &SortFieldBasedRecordsSheetController::handleStandardDatesClick);
    cell(m_asEmailDates, "E-mail Dates", "asEmailDates", &SortFieldBasedRecordsSheetController::handleEmailDatesClick);
    cell(m_asNumbers, "Numbers", "asNumbers", &SortFieldBasedRecordsSheetController::handleNumbersClick);
    form->addRow(localizedString(QStringLiteral("Compare as:")), compare);
    layout->addLayout(makeSortTaskControls(contentView));

    // activated and clicked report only what the person does, not changes made by code.
    // resetSortRecordsSheet can therefore set the controls without running these handlers.
    connect(m_primaryPopup, &QComboBox::activated, this, [this] { handlePrimaryPopupClick(); });
    connect(m_secondarySort, &QCheckBox::clicked, this, [this] { handleSecondaryCheckboxClick(); });
}

QList<QRadioButton *> SortFieldBasedRecordsSheetController::compareCells() const
{
    return {m_asCaseInsensitiveText, m_asCaseSensitiveText, m_asStandardDates, m_asEmailDates, m_asNumbers};
}

void SortFieldBasedRecordsSheetController::beginSheetWithCriteria(const SortCriteriaDataPtr &criteria,
                                                                  const plist::ArrayPtr &fields,
                                                                  const QString &textName, QWidget *window,
                                                                  QObject *delegate, DidEnd didEnd)
{
    // The parameter hides the method of the same name, hence this->. The call comes first because
    // the control pointers are null until buildContents has run.
    this->window();
    setCriteria(criteria);
    addFieldsToPopups(fields, textName);
    // After this fields() gives an empty array, not null, for a datafile without fields.
    setFields(fields ? fields : plist::Array::make());
    resetSortRecordsSheet();
    beginSheetForWindow(window, std::move(didEnd), delegate);
}

// Clears both pop-ups first, so opening the sheet again does not add the entries twice. With the
// fields City and Zip the primary list reads City, Zip, the text name, a separator and the two
// dates; the secondary one reads City, Zip and the text name, since dates are not offered as a
// tie-breaker.
void SortFieldBasedRecordsSheetController::addFieldsToPopups(const plist::ArrayPtr &fields, const QString &textName)
{
    window();
    m_primaryPopup->clear();
    m_secondaryPopup->clear();
    const qsizetype count = fields ? fields->size() : 0;
    for (qsizetype i = 0; i < count; ++i) {
        const plist::DictionaryPtr definition = fields->value(i).toDictionary();
        // A definition that is no dictionary still gets an entry, with an empty name and
        // identifier.
        const QString name = definition ? definition->string(DatafileFieldKey::name) : QString();
        const QString identifier = definition ? definition->string(DatafileFieldKey::identifier) : QString();
        addItemWithTitle(m_primaryPopup, name, int(i), identifier);
        addItemWithTitle(m_secondaryPopup, name, int(i), identifier);
    }
    addItemWithTitle(m_primaryPopup, textName, kTextTag, kText);
    m_primaryPopup->insertSeparator(m_primaryPopup->count());
    addItemWithTitle(m_primaryPopup, localizedString(QStringLiteral("Created Date")), kCreatedDateTag);
    addItemWithTitle(m_primaryPopup, localizedString(QStringLiteral("Modified Date")), kModifiedDateTag);
    // With no fields, the text is the only value left to compare and already stands first in the
    // primary list, so the second list holds a placeholder without an identifier.
    if (count > 0)
        addItemWithTitle(m_secondaryPopup, textName, kTextTag, kText);
    else
        addItemWithTitle(m_secondaryPopup, localizedString(QStringLiteral("<none>")), kTextTag);
}

// Runs before the sheet is shown and again after it ends with OK. Every enabled state is set by
// hand here, because the handlers that normally keep them in step do not run for changes made by
// code.
void SortFieldBasedRecordsSheetController::resetSortRecordsSheet()
{
    window();
    m_primaryPopup->setCurrentIndex(0);
    m_secondaryPopup->setCurrentIndex(0);
    m_secondaryPopup->setEnabled(false);
    m_secondarySort->setChecked(false);
    m_secondarySort->setEnabled(true);
    for (QRadioButton *cell : compareCells())
        cell->setEnabled(true);
    // The exclusive group unchecks the other four. Text comparison is also what makes the enabled
    // second-field box above right.
    m_asCaseInsensitiveText->setChecked(true);
    resetSortTaskControls();
    maintainButtons();
}

// ---- control actions

bool SortFieldBasedRecordsSheetController::comparesAsText() const
{
    return m_asCaseInsensitiveText->isChecked() || m_asCaseSensitiveText->isChecked();
}

void SortFieldBasedRecordsSheetController::handlePrimaryPopupClick()
{
    const int tag = selectedTag(m_primaryPopup);
    if (tag == kCreatedDateTag || tag == kModifiedDateTag) {
        // A record's dates sort by themselves.
        m_secondaryPopup->setEnabled(false);
        m_secondarySort->setEnabled(false);
        for (QRadioButton *cell : compareCells())
            cell->setEnabled(false);
    } else {
        // The comparison chosen earlier is still checked after a visit to a date. Going from
        // Numbers to Created Date and back to a field leaves the box disabled, while with a text
        // comparison it becomes available again.
        m_secondarySort->setEnabled(comparesAsText());
        m_secondaryPopup->setEnabled(m_secondarySort->isChecked());
        for (QRadioButton *cell : compareCells())
            cell->setEnabled(true);
    }
    maintainButtons();
}

void SortFieldBasedRecordsSheetController::handleSecondaryCheckboxClick()
{
    m_secondaryPopup->setEnabled(m_secondarySort->isChecked());
}

void SortFieldBasedRecordsSheetController::compareAsText()
{
    m_secondarySort->setEnabled(true);
    m_secondaryPopup->setEnabled(m_secondarySort->isChecked());
}

void SortFieldBasedRecordsSheetController::compareAsOther()
{
    // A tie-breaking field is offered for text comparison only; the box keeps its state.
    m_secondaryPopup->setEnabled(false);
    m_secondarySort->setEnabled(false);
}

// ---- OK

void SortFieldBasedRecordsSheetController::handleOkayClick()
{
    // The criteria are filled in place; the window's callback reads the same object from the sheet
    // afterwards.
    const SortCriteriaDataPtr c = criteria();
    if (c) {
        const int tag = selectedTag(m_primaryPopup);
        if (tag == kCreatedDateTag)
            c->setPrimaryFieldIdentifier(QStringLiteral("CreatedDate"));
        else if (tag == kModifiedDateTag)
            c->setPrimaryFieldIdentifier(QStringLiteral("ModifiedDate"));
        else if (tag == kTextTag)
            c->setPrimaryFieldIdentifier(kText);
        else
            c->setPrimaryFieldIdentifier(representedObjectOfItem(m_primaryPopup, m_primaryPopup->currentIndex()).toString());
        // The tie-breaking field counts only while it is offered: with one, the
        // sort compares the two values joined as text, which would turn a sort
        // by numbers or dates into one by text.
        const bool secondary = m_secondarySort->isChecked() && m_secondarySort->isEnabled();
        // If "Then by" is checked and Numbers is then clicked, the box stays checked but is
        // disabled, so an empty identifier is stored.
        c->setSecondaryFieldIdentifier(
            secondary ? representedObjectOfItem(m_secondaryPopup, m_secondaryPopup->currentIndex()).toString()
                      : QString());
        c->setCaseSensitive(m_asCaseSensitiveText->isChecked());
        // Both text buttons end in TextKind and differ only in the case flag set above. A disabled
        // button keeps its check, so the kind is also written when a date is the primary choice.
        const qint64 kind = m_asStandardDates->isChecked() ? SortCriteriaData::StandardDateKind
                            : m_asEmailDates->isChecked()  ? SortCriteriaData::EmailDateKind
                            : m_asNumbers->isChecked()     ? SortCriteriaData::NumberKind
                                                           : SortCriteriaData::TextKind;
        c->setCompareSelector(kind);
    }
    // The title and the other shared controls are written even when there are no criteria.
    writeSortTaskControls();
}

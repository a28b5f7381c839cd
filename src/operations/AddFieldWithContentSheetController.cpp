/*
 * Runs a sheet that asks for a new field's name and for what to fill it with: a prefix, sequential
 * numbers, a suffix, or a mix of these. The check boxes are the shared state: each click goes
 * through maintainButtons, which derives from them which inputs are enabled and whether the okay
 * button is. Opening the sheet resets all inputs before the delegate's settings are applied. On
 * acceptance, validate repeats the button check and then applies the numeric limits, showing an
 * alert if one is exceeded. The getters read the widgets directly, and numbers are parsed
 * leniently and clamped to 32 bits.
 */
#include "AddFieldWithContentSheetController.h"

#include "Alert.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "Strings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

// ---- the window

void AddFieldWithContentSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Add Field with Content")));
    setPrompt(localizedString(QStringLiteral("Add a new first field and fill it in every selected record:")));
    auto *grid = new QGridLayout(contentView);
    grid->setContentsMargins(0, 0, 0, 0);
    // The object names equal the member names, so the widgets can be looked up by name from
    // outside the class.
    const auto lineEdit = [contentView](const char *name) {
        auto *edit = new QLineEdit(contentView);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto checkBox = [contentView](const char *name, const QString &title) {
        auto *box = new QCheckBox(title, contentView);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    m_fieldNameField = lineEdit("fieldNameField");
    m_sequentialNumbersCheck = checkBox("sequentialNumbersCheck", localizedString(QStringLiteral("Sequential numbers starting at")));
    m_startingNumberField = lineEdit("startingNumberField");
    m_addRecordsCheck = checkBox("addRecordsCheck", localizedString(QStringLiteral("Add records up to number")));
    m_endingNumberField = lineEdit("endingNumberField");
    m_leadingZeroesCheck = checkBox("leadingZeroesCheck", localizedString(QStringLiteral("Leading zeroes, digits:")));
    m_digitCountField = lineEdit("digitCountField");
    m_staticPrefixCheck = checkBox("staticPrefixCheck", localizedString(QStringLiteral("Prefix")));
    m_staticPrefixField = lineEdit("staticPrefixField");
    m_staticSuffixCheck = checkBox("staticSuffixCheck", localizedString(QStringLiteral("Suffix")));
    m_staticSuffixField = lineEdit("staticSuffixField");
    m_autoAddContentCheck = checkBox("autoAddContentCheck",
                                     localizedString(QStringLiteral("Fill this field in every new record (auto-add content)")));

    // The row advances with the second widget of each pair, which puts a box and its input side by
    // side; the last box spans both columns.
    int row = 0;
    grid->addWidget(new QLabel(localizedString(QStringLiteral("Field name:")), contentView), row, 0);
    grid->addWidget(m_fieldNameField, row++, 1);
    grid->addWidget(m_staticPrefixCheck, row, 0);
    grid->addWidget(m_staticPrefixField, row++, 1);
    grid->addWidget(m_sequentialNumbersCheck, row, 0);
    grid->addWidget(m_startingNumberField, row++, 1);
    grid->addWidget(m_addRecordsCheck, row, 0);
    grid->addWidget(m_endingNumberField, row++, 1);
    grid->addWidget(m_leadingZeroesCheck, row, 0);
    grid->addWidget(m_digitCountField, row++, 1);
    grid->addWidget(m_staticSuffixCheck, row, 0);
    grid->addWidget(m_staticSuffixField, row++, 1);
    grid->addWidget(m_autoAddContentCheck, row++, 0, 1, 2);

    // Before the base class's wiring, which then re-evaluates the buttons.
    connect(m_sequentialNumbersCheck, &QCheckBox::clicked, this, [this] { handleSequentialNumberClick(); });
    // The clicked signal is not emitted by setChecked, so the resetting in initializeDialog
    // neither runs these handlers nor moves the focus.
    connect(m_addRecordsCheck, &QCheckBox::clicked, this, [this] { handleAddRecordsClick(); });
    connect(m_leadingZeroesCheck, &QCheckBox::clicked, this, [this] { handleLeadingZeroesClick(); });
    connect(m_staticPrefixCheck, &QCheckBox::clicked, this, [this] { handleStaticPrefixClick(); });
    connect(m_staticSuffixCheck, &QCheckBox::clicked, this, [this] { handleStaticSuffixClick(); });
}

// ---- beginning

void AddFieldWithContentSheetController::beginAddFieldSheetForWindow(QWidget *window, EditorWindowController *delegate,
                                                                     DidEnd didEnd, const QVariant &contextInfo)
{
    // Called for its effect, as the result is dropped: the widgets must exist by now, because
    // initializeDialog and the lines after it use them without null checks.
    this->window();
    m_windowController = delegate;
    m_settings = delegate ? delegate->settings() : nullptr;
    beginSheetForWindow(window, didEndWithWindow(didEnd, contextInfo), delegate);
    initializeDialog();
    m_fieldNameField->setFocus(Qt::OtherFocusReason);
    // Must follow initializeDialog, which enables this box again. When the settings already name
    // an auto-add field, the box stays off and cannot be checked.
    if (m_settings && !m_settings->autoAddContentFieldID().isEmpty())
        m_autoAddContentCheck->setEnabled(false);
}

// Puts the sheet back to its starting state, so nothing typed in an earlier use carries over.
void AddFieldWithContentSheetController::initializeDialog()
{
    this->window();
    for (QCheckBox *box : {m_sequentialNumbersCheck, m_addRecordsCheck, m_leadingZeroesCheck, m_staticPrefixCheck,
                           m_staticSuffixCheck, m_autoAddContentCheck})
        box->setChecked(false);
    for (QCheckBox *box : {m_autoAddContentCheck, m_staticPrefixCheck, m_staticSuffixCheck})
        box->setEnabled(true);
    // These two boxes only refine the sequential numbers, so they stay disabled until that box is
    // checked.
    m_leadingZeroesCheck->setEnabled(false);
    m_addRecordsCheck->setEnabled(false);
    for (QLineEdit *field : {m_fieldNameField, m_startingNumberField, m_endingNumberField, m_digitCountField,
                             m_staticPrefixField, m_staticSuffixField})
        field->clear();
    for (QLineEdit *field : {m_startingNumberField, m_endingNumberField, m_staticPrefixField, m_staticSuffixField,
                             m_digitCountField})
        field->setEnabled(false);
    // The name is empty at this point, so there is nothing to accept yet.
    okayButton()->setEnabled(false);
}

// ---- the boxes

void AddFieldWithContentSheetController::handleSequentialNumberClick()
{
    // Comes before the focus change, because it enables the input and a disabled widget cannot
    // take the focus. The other click handlers keep the same order.
    maintainButtons();
    if (m_sequentialNumbersCheck->isChecked())
        m_startingNumberField->setFocus(Qt::OtherFocusReason);
}

void AddFieldWithContentSheetController::handleAddRecordsClick()
{
    maintainButtons();
    // The checked box alone is not enough: the input is enabled only while sequential numbers are
    // on as well.
    if (m_addRecordsCheck->isChecked() && m_endingNumberField->isEnabled())
        m_endingNumberField->setFocus(Qt::OtherFocusReason);
}

void AddFieldWithContentSheetController::handleLeadingZeroesClick()
{
    maintainButtons();
    if (m_leadingZeroesCheck->isChecked() && m_digitCountField->isEnabled())
        m_digitCountField->setFocus(Qt::OtherFocusReason);
}

void AddFieldWithContentSheetController::handleStaticPrefixClick()
{
    maintainButtons();
    if (m_staticPrefixCheck->isChecked())
        m_staticPrefixField->setFocus(Qt::OtherFocusReason);
}

void AddFieldWithContentSheetController::handleStaticSuffixClick()
{
    maintainButtons();
    if (m_staticSuffixCheck->isChecked())
        m_staticSuffixField->setFocus(Qt::OtherFocusReason);
}

// Derives every dependent state afresh from the boxes, so it can be called at any time and in any
// order. It returns whether the sheet can be accepted, which validate relies on.
bool AddFieldWithContentSheetController::maintainButtons()
{
    // The base class may ask before buildContents has made the widgets; then only its own answer
    // counts.
    if (!m_fieldNameField)
        return QKSheetController::maintainButtons();
    const bool sequential = m_sequentialNumbersCheck->isChecked();
    // A disabled box keeps its check mark. With sequential numbers off and this box still checked,
    // adding is false, so the ending number is neither enabled nor required.
    const bool adding = sequential && m_addRecordsCheck->isChecked();
    // A box that is off (or cannot count, being disabled) asks for nothing.
    const bool padding = sequential && m_leadingZeroesCheck->isChecked();
    m_startingNumberField->setEnabled(sequential);
    m_leadingZeroesCheck->setEnabled(sequential);
    m_addRecordsCheck->setEnabled(sequential);
    m_endingNumberField->setEnabled(adding);
    m_digitCountField->setEnabled(padding);
    m_staticPrefixField->setEnabled(m_staticPrefixCheck->isChecked());
    m_staticSuffixField->setEnabled(m_staticSuffixCheck->isChecked());

    // The base class's check stands first in the condition, so it runs even when the name is
    // empty.
    bool ok = QKSheetController::maintainButtons() && !m_fieldNameField->text().isEmpty();
    ok = ok && (!sequential || !m_startingNumberField->text().isEmpty());
    ok = ok && (!adding || !m_endingNumberField->text().isEmpty());
    ok = ok && (!padding || !m_digitCountField->text().isEmpty());
    ok = ok && (!m_staticPrefixCheck->isChecked() || !m_staticPrefixField->text().isEmpty());
    ok = ok && (!m_staticSuffixCheck->isChecked() || !m_staticSuffixField->text().isEmpty());
    // At least one source of content is needed. A name with only a prefix is enough, but a name
    // with nothing but the auto-add box checked is not.
    ok = ok && (sequential || m_staticPrefixCheck->isChecked() || m_staticSuffixCheck->isChecked());
    okayButton()->setEnabled(ok);
    return ok;
}

// Checks first what the okay button stands for, then the limits, which need the parsed numbers.
// Only a broken limit raises the alert; an incomplete sheet just returns false.
bool AddFieldWithContentSheetController::validate()
{
    if (!maintainButtons())
        return false;
    QString message;
    QString informative;
    // The digit count also goes into the auto-add settings, where every new record is padded with it.
    const bool digitCountCounts = (useSequentialNumber() && padWithZeroes()) || autoAddContent();
    // With auto-add on, the number in the digit field is checked even if the padding box is off,
    // so text left in the disabled input still counts.
    if (digitCountCounts && digitCount() > maximumDigitCount) {
        message = localizedString(QStringLiteral("The digit count is too large."));
        informative = Strings::localizedFormat(QStringLiteral("Numbers can be padded with zeroes to at most %ld digits."),
                                               QStringLiteral("Localizable"), qint64(maximumDigitCount));
    } else if (useSequentialNumber() && addRecords()) {
        // The selected records take the first numbers, so only the rest need new records. Without
        // a window controller, none are taken as selected.
        const qint64 selected = m_windowController ? m_windowController->session().selectedRecordCount() : 0;
        const qint64 needed = recordsToAdd(startingNumber(), endingNumber(), selected);
        if (needed > maximumAddedRecords) {
            message = localizedString(QStringLiteral("Too many records to add."));
            informative = Strings::localizedFormat(
                QStringLiteral("The numbers need %lld new records; at most %lld can be added at a time."),
                QStringLiteral("Localizable"), needed, qint64(maximumAddedRecords));
        }
    }
    // The message doubles as the result: it stays empty when no limit was exceeded.
    if (message.isEmpty())
        return true;
    Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.runModal();
    return false;
}

// ---- the choices

QString AddFieldWithContentSheetController::fieldName() const
{
    // This getter and those below give an empty string, zero or false while the widgets have not
    // been made.
    return m_fieldNameField ? m_fieldNameField->text() : QString();
}

bool AddFieldWithContentSheetController::useSequentialNumber() const
{
    return m_sequentialNumbersCheck && m_sequentialNumbersCheck->isChecked();
}

qint32 AddFieldWithContentSheetController::startingNumber() const
{
    return m_startingNumberField ? leadingInteger(m_startingNumberField->text()) : 0;
}

// Tells only whether the box is checked, which it can be while disabled. It has to be read
// together with useSequentialNumber, as validate does; the same goes for padWithZeroes.
bool AddFieldWithContentSheetController::addRecords() const
{
    return m_addRecordsCheck && m_addRecordsCheck->isChecked();
}

qint32 AddFieldWithContentSheetController::endingNumber() const
{
    return m_endingNumberField ? leadingInteger(m_endingNumberField->text()) : 0;
}

bool AddFieldWithContentSheetController::padWithZeroes() const
{
    return m_leadingZeroesCheck && m_leadingZeroesCheck->isChecked();
}

qint32 AddFieldWithContentSheetController::digitCount() const
{
    return m_digitCountField ? leadingInteger(m_digitCountField->text()) : 0;
}

bool AddFieldWithContentSheetController::useStaticPrefix() const
{
    return m_staticPrefixCheck && m_staticPrefixCheck->isChecked();
}

QString AddFieldWithContentSheetController::staticPrefix() const
{
    return m_staticPrefixField ? m_staticPrefixField->text() : QString();
}

bool AddFieldWithContentSheetController::useStaticSuffix() const
{
    return m_staticSuffixCheck && m_staticSuffixCheck->isChecked();
}

QString AddFieldWithContentSheetController::staticSuffix() const
{
    return m_staticSuffixField ? m_staticSuffixField->text() : QString();
}

bool AddFieldWithContentSheetController::autoAddContent() const
{
    return m_autoAddContentCheck && m_autoAddContentCheck->isChecked();
}

// Reads an integer from the start of the text and ignores what follows: " -12abc" gives -12, while
// "abc" and an empty text give 0. It never fails, so a caller cannot tell a typed zero from text
// without a number.
qint32 AddFieldWithContentSheetController::leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    // At most one sign is taken; in "+-5" the minus ends the number before a digit is read, and
    // the result is 0.
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        // The clamp below holds the value at 2147483648 at most, so ten times that plus a digit
        // fits easily in 64 bits, however long the input is.
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Past the 32-bit range it is clamped; more digits change nothing.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            value = qint64(std::numeric_limits<qint32>::max()) + 1;
    }
    value = negative ? -value : value;
    // The clamp in the loop allows one more than the largest qint32, so that "-2147483648" keeps
    // its exact value; without a minus the same digits are cut to 2147483647 here.
    return qint32(qBound<qint64>(qint64(std::numeric_limits<qint32>::min()), value, qint64(std::numeric_limits<qint32>::max())));
}

// Counts the numbers from start to end inclusive, less the records that already take one. From 1
// to 100 with 30 selected, 100 - 1 + 1 - 30 = 70 are needed; with 120 selected the difference is
// negative and the result is 0. In 64 bits the full range of both 32-bit inputs cannot overflow.
qint64 AddFieldWithContentSheetController::recordsToAdd(qint64 start, qint64 end, qint64 selected)
{
    if (end < start)
        return 0;
    return std::max<qint64>(0, end - start + 1 - selected);
}

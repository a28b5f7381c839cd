/*
 * Runs the two sheets in which print margins are typed. Each sheet's buildContents ties its margin
 * fields to the floats they edit; beginning a sheet stores the caller's values in those floats,
 * and prepare shows them as text in the held unit. From then on the fields run ahead of the
 * floats: maintainButtons judges the typed text, and the floats follow when the unit is switched
 * or OK is accepted. The held unit must match the unit the fields are shown in whenever they are
 * read, so the code reads first and switches the unit afterwards.
 */
#include "PrintMarginsSheetController.h"

#include "DatafileSettingsData.h"
#include "Strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// ---- what both sheets share

void MarginsSheetController::setPage(const QSizeF &paper, const QMarginsF &unprintable)
{
    // Only stored: the buttons are not refreshed, so the page counts from the next maintainButtons
    // on. Until a page is set the paper size is invalid and the room check is skipped.
    m_paper = paper;
    m_unprintable = unprintable;
}

QLineEdit *MarginsSheetController::makeMarginField(QWidget *parent, const QString &objectName)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setMaximumWidth(90);
    return field;
}

void MarginsSheetController::buildUnits(QWidget *contentView, QGridLayout *grid, int row)
{
    m_unitsMatrix = new QButtonGroup(contentView);
    m_unitsMatrix->setObjectName(QStringLiteral("unitsMatrix"));
    m_inchesButton = new QRadioButton(localizedString(QStringLiteral("Inches")), contentView);
    m_inchesButton->setObjectName(QStringLiteral("inchesButton"));
    m_centimetresButton = new QRadioButton(localizedString(QStringLiteral("Centimeters")), contentView);
    m_centimetresButton->setObjectName(QStringLiteral("centimetresButton"));
    m_unitsMatrix->addButton(m_inchesButton, 1);
    m_unitsMatrix->addButton(m_centimetresButton, 0);
    grid->addWidget(new QLabel(localizedString(QStringLiteral("Units:")), contentView), row, 0);
    grid->addWidget(m_inchesButton, row, 1);
    grid->addWidget(m_centimetresButton, row, 2);
    // idClicked answers the user's clicks and not setChecked, so showMargins can select a button
    // without starting changeUnits again. The id is ignored because changeUnits asks for the
    // checked one itself.
    connect(m_unitsMatrix, &QButtonGroup::idClicked, this, [this](int) { changeUnits(); });
    m_noRoomInfo = new QLabel(localizedString(QStringLiteral("These margins leave no room to print on the page.")),
                              contentView);
    m_noRoomInfo->setObjectName(QStringLiteral("noRoomInfo"));
    m_noRoomInfo->setWordWrap(true);
    m_noRoomInfo->hide();
    // The message takes the row below the buttons, so a caller must keep row + 1 free.
    grid->addWidget(m_noRoomInfo, row + 1, 0, 1, 4);
}

void MarginsSheetController::showMargins()
{
    for (MarginField &f : m_marginFields) {
        // Remembers the exact text put in the field. fieldPoints compares against it to tell an
        // untouched field from an edited one, so the two have to be set together.
        f.shown = printing::unitsText(*f.held, m_useInches);
        f.field->setText(f.shown);
    }
    QAbstractButton *unit = m_unitsMatrix->button(m_useInches ? 1 : 0);
    unit->setChecked(true);
}

std::optional<double> MarginsSheetController::fieldPoints(const MarginField &f) const
{
    // An untouched field gives its held points, not its rounded text: 100 points show as 3.5278
    // cm, which would read back as about 100.0006.
    if (f.field->text() == f.shown)
        return double(*f.held);
    return printing::pixelsFromText(f.field->text(), m_useInches);
}

bool MarginsSheetController::readMargins()
{
    // All fields are parsed before any held margin is written, so one unreadable field leaves
    // every margin as it was.
    QList<std::optional<double>> read;
    for (const MarginField &f : std::as_const(m_marginFields))
        read.append(fieldPoints(f));
    for (const std::optional<double> &points : std::as_const(read))
        if (!points)
            return false;
    for (qsizetype i = 0; i < m_marginFields.size(); ++i)
        *m_marginFields[i].held = float(*read.at(i));
    return true;
}

void MarginsSheetController::changeUnits()
{
    const bool chosen = m_unitsMatrix->checkedId() == 1;
    if (chosen == m_useInches)
        return;
    // A field that is no number keeps its held value.
    for (MarginField &f : m_marginFields)
        if (const std::optional<double> points = fieldPoints(f))
            *f.held = float(*points);
    // Switched only after the fields are read, since their text is still in the old unit. A 2
    // typed under inches becomes 144 points and is shown again as 5.08; read after the switch it
    // would be 2 cm, about 56.7 points.
    m_useInches = chosen;
    prepare();
}

bool MarginsSheetController::maintainButtons()
{
    bool ok = QKSheetController::maintainButtons();
    const std::optional<QMarginsF> margins = enteredMargins();
    // Stays true while a field is unreadable or no page is set, so the message appears only for
    // margins measured against the paper. An unreadable field still blocks OK below.
    bool room = true;
    // The margins are raised to the printer's floors first, as they are for printing. On paper 612
    // points wide, 306 left and 306 right leave a width of 0, and OK is refused.
    if (margins && m_paper.isValid())
        room = printing::hasPrintableArea(
            m_paper, printing::flooredMargins(*margins, printing::marginFloors(m_unprintable, headerShown())));
    if (m_noRoomInfo)
        m_noRoomInfo->setVisible(!room);
    ok = ok && margins && room;
    if (okayButton())
        okayButton()->setEnabled(ok);
    return ok;
}

bool MarginsSheetController::validate()
{
    // Checks the fields afresh rather than relying on the state the OK button was last given.
    return maintainButtons();
}

void MarginsSheetController::okay()
{
    if (!validate() || !readMargins())
        return;
    // Set after readMargins, which parses in the held unit, and before the base okay, so the unit
    // is in place when that runs.
    m_useInches = m_unitsMatrix->checkedId() == 1;
    QKSheetController::okay();
}

void MarginsSheetController::beginMarginsSheet(QWidget *docWindow, QObject *delegate, DidEnd didEnd,
                                               const QVariant &contextInfo)
{
    // prepare uses the fields and unit buttons, so the contents must exist by now; both begin
    // methods call window() before they store their values.
    prepare();
    beginSheetForWindow(docWindow, didEndWithWindow(std::move(didEnd), contextInfo), delegate);
}

// ---- the print margins sheet

void PrintMarginsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Print Margins")));
    setPrompt(localizedString(QStringLiteral("Margins and options for printing:")));
    auto *grid = new QGridLayout(contentView);
    grid->setContentsMargins(0, 0, 0, 0);
    m_marginsTopField = makeMarginField(contentView, QStringLiteral("marginsTopField"));
    m_marginsBottomField = makeMarginField(contentView, QStringLiteral("marginsBottomField"));
    m_marginsLeftField = makeMarginField(contentView, QStringLiteral("marginsLeftField"));
    m_marginsRightField = makeMarginField(contentView, QStringLiteral("marginsRightField"));
    grid->addWidget(new QLabel(localizedString(QStringLiteral("Top:")), contentView), 0, 0);
    grid->addWidget(m_marginsTopField, 0, 1);
    grid->addWidget(new QLabel(localizedString(QStringLiteral("Bottom:")), contentView), 0, 2);
    grid->addWidget(m_marginsBottomField, 0, 3);
    grid->addWidget(new QLabel(localizedString(QStringLiteral("Left:")), contentView), 1, 0);
    grid->addWidget(m_marginsLeftField, 1, 1);
    grid->addWidget(new QLabel(localizedString(QStringLiteral("Right:")), contentView), 1, 2);
    grid->addWidget(m_marginsRightField, 1, 3);
    buildUnits(contentView, grid, 2);

    const auto check = [contentView](const QString &title, const QString &name) {
        auto *box = new QCheckBox(localizedString(title), contentView);
        box->setObjectName(name);
        return box;
    };
    m_printHeaderCheck = check(QStringLiteral("Print page header and footer"), QStringLiteral("printHeaderCheck"));
    m_dontPrintEmptyFieldsCheck =
        check(QStringLiteral("Don't print empty fields"), QStringLiteral("dontPrintEmptyFieldsCheck"));
    m_printBoldFieldNamesCheck =
        check(QStringLiteral("Print field names in bold"), QStringLiteral("printBoldFieldNamesCheck"));
    m_printRecordNumbersCheck =
        check(QStringLiteral("Print record numbers"), QStringLiteral("printRecordNumbersCheck"));
    m_hideThisDialogCheck = check(QStringLiteral("Don't show this sheet again (the datafile's Settings bring it back)"),
                                  QStringLiteral("hideThisDialogCheck"));
    // Rows 0 and 1 hold the margins, row 2 the unit buttons and row 3 the no-room message.
    int row = 4;
    for (QCheckBox *box : {m_printHeaderCheck, m_dontPrintEmptyFieldsCheck, m_printBoldFieldNamesCheck,
                           m_printRecordNumbersCheck, m_hideThisDialogCheck})
        grid->addWidget(box, row++, 0, 1, 4);

    // enteredMargins picks the fields by index and relies on this order: top, left, bottom, right.
    // The pointers lead into m_values, so readMargins writes there directly; showMargins fills in
    // the empty texts.
    setMarginFields({{m_marginsTopField, &m_values.topMargin, {}},
                     {m_marginsLeftField, &m_values.leftMargin, {}},
                     {m_marginsBottomField, &m_values.bottomMargin, {}},
                     {m_marginsRightField, &m_values.rightMargin, {}}});
}

void PrintMarginsSheetController::beginSheetWithValues(const printing::PrintValues &values, bool isListView,
                                                       const std::shared_ptr<DatafileSettingsData> &settings,
                                                       QWidget *docWindow, QObject *modalDelegate, int printOption,
                                                       DidEnd didEnd, const QVariant &contextInfo)
{
    // The check boxes used below are null until buildContents has run, so this has to come first.
    window();
    // Assigned into the existing member, so the pointers the margin fields hold into it stay
    // valid.
    m_values = values;
    setUseInches(values.useInches);
    m_printOption = printOption;
    // Missing settings count as a datafile without fields.
    const bool hasFields = settings && settings->fields()->size() > 0;
    m_dontPrintEmptyFieldsCheck->setEnabled(!isListView && hasFields);
    m_printBoldFieldNamesCheck->setEnabled(!isListView && hasFields);
    m_printRecordNumbersCheck->setEnabled(!isListView);
    setSettings(settings);
    // The option code tells the document which run goes on; the sheet hands it back through the did-end.
    beginMarginsSheet(docWindow, modalDelegate,
                      [didEnd = std::move(didEnd)](QWidget *sheetWindow, int, const QVariant &context) {
                          // The code passed on is a fixed 0, whichever code the sheet ended with,
                          // and an empty didEnd is allowed.
                          if (didEnd)
                              didEnd(sheetWindow, 0, context);
                      },
                      contextInfo);
}

bool PrintMarginsSheetController::prepare()
{
    showMargins();
    m_dontPrintEmptyFieldsCheck->setChecked(m_values.dontPrintEmptyFields);
    m_printBoldFieldNamesCheck->setChecked(m_values.printBoldFieldNames);
    m_printRecordNumbersCheck->setChecked(m_values.printRecordNumbers);
    // Must be set before maintainButtons: headerShown reads this box, and a printed header raises
    // the top floor, which can decide whether there is room.
    m_printHeaderCheck->setChecked(m_values.printHeader);
    m_hideThisDialogCheck->setChecked(false);
    maintainButtons();
    return QKSheetController::prepare();
}

void PrintMarginsSheetController::okay()
{
    // Repeats the shared steps instead of calling MarginsSheetController::okay, which would go on
    // to the base okay before the options below were stored. After readMargins the four margins
    // are already in m_values.
    if (!validate() || !readMargins())
        return;
    m_values.dontPrintEmptyFields = m_dontPrintEmptyFieldsCheck->isChecked();
    m_values.printBoldFieldNames = m_printBoldFieldNamesCheck->isChecked();
    m_values.printRecordNumbers = m_printRecordNumbersCheck->isChecked();
    m_values.printHeader = m_printHeaderCheck->isChecked();
    m_values.hideMargins = m_hideThisDialogCheck->isChecked();
    // The unit is kept twice, in m_values for the caller and in the shared class for the fields;
    // both are set alike here.
    m_values.useInches = unitsMatrix()->checkedId() == 1;
    setUseInches(m_values.useInches);
    QKSheetController::okay();
}

std::optional<QMarginsF> PrintMarginsSheetController::enteredMargins() const
{
    const QList<MarginField> &f = marginFields();
    // Before buildContents has registered the four fields there is nothing to index, and the empty
    // result keeps OK disabled.
    if (f.size() != 4)
        return std::nullopt;
    const std::optional<double> top = fieldPoints(f.at(0)), left = fieldPoints(f.at(1)),
                                bottom = fieldPoints(f.at(2)), right = fieldPoints(f.at(3));
    if (!top || !left || !bottom || !right)
        return std::nullopt;
    // The list runs top, left, bottom, right, but QMarginsF takes left, top, right, bottom.
    return QMarginsF(*left, *top, *right, *bottom);
}

bool PrintMarginsSheetController::headerShown() const
{
    // Until buildContents has made the box, the header counts as taking no room.
    return m_printHeaderCheck && m_printHeaderCheck->isChecked();
}

// ---- the zoom margins sheet

void ZoomMarginsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Zoom to Printing Size")));
    setPrompt(localizedString(QStringLiteral("The window takes the width of the page between these margins:")));
    auto *grid = new QGridLayout(contentView);
    grid->setContentsMargins(0, 0, 0, 0);
    m_marginsLeftField = makeMarginField(contentView, QStringLiteral("marginsLeftField"));
    m_marginsRightField = makeMarginField(contentView, QStringLiteral("marginsRightField"));
    grid->addWidget(new QLabel(localizedString(QStringLiteral("Left:")), contentView), 0, 0);
    grid->addWidget(m_marginsLeftField, 0, 1);
    grid->addWidget(new QLabel(localizedString(QStringLiteral("Right:")), contentView), 0, 2);
    grid->addWidget(m_marginsRightField, 0, 3);
    buildUnits(contentView, grid, 1);
    // enteredMargins expects left at index 0 and right at 1. The inherited okay is enough for this
    // sheet, since readMargins writes straight into these two members and there are no options to
    // store.
    setMarginFields({{m_marginsLeftField, &m_leftMargin, {}}, {m_marginsRightField, &m_rightMargin, {}}});
}

void ZoomMarginsSheetController::beginSheetWithLeftMargin(float leftMargin, float rightMargin, bool useInches,
                                                          const std::shared_ptr<DatafileSettingsData> &settings,
                                                          QWidget *docWindow, QObject *modalDelegate, DidEnd didEnd,
                                                          const QVariant &contextInfo)
{
    window();
    m_leftMargin = leftMargin;
    m_rightMargin = rightMargin;
    setUseInches(useInches);
    setSettings(settings);
    beginMarginsSheet(docWindow, modalDelegate, std::move(didEnd), contextInfo);
}

bool ZoomMarginsSheetController::prepare()
{
    showMargins();
    // Has to follow showMargins, because it judges the text in the fields.
    maintainButtons();
    return QKSheetController::prepare();
}

std::optional<QMarginsF> ZoomMarginsSheetController::enteredMargins() const
{
    const QList<MarginField> &f = marginFields();
    if (f.size() != 2)
        return std::nullopt;
    const std::optional<double> left = fieldPoints(f.at(0)), right = fieldPoints(f.at(1));
    if (!left || !right)
        return std::nullopt;
    // This sheet asks for no top or bottom margin; they count as 0 and maintainButtons raises them
    // to the floors, without room for a header.
    return QMarginsF(*left, 0.0, *right, 0.0);
}

/*
 * Asks in a sheet for a record number or a way of merging, and acts from a callback when the sheet
 * is done. Go to and move after share a base that builds the number field, sets its limits and
 * turns the entry into an index from 0; they add their wording and the session call. The merge
 * callback is handed nothing, so the chosen way is read from combiningMode.
 */
#include "RecordNumberSheets.h"

#include "DatafileSession.h"
#include "EditorWindowController.h"
#include "Strings.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

// ---- a record number

void RecordNumberSheetController::buildContents(QWidget *contentView)
{
    auto *layout = new QFormLayout(contentView);
    m_highestLabel = new QLabel(contentView);
    m_highestLabel->setObjectName(QStringLiteral("highestNumber"));
    m_numberField = new QLineEdit(contentView);
    m_numberField->setObjectName(QStringLiteral("recordNumber"));
    // The range starts as 1 to 1; prepareNumber sets the top before a sheet begins.
    m_validator = new QIntValidator(1, 1, m_numberField);
    m_numberField->setValidator(m_validator);
    layout->addRow(localizedString(QStringLiteral("Record number:")), m_numberField);
    layout->addRow(localizedString(QStringLiteral("Highest record number:")), m_highestLabel);
}

void RecordNumberSheetController::prepareNumber(qint64 maximum)
{
    // Called for its effect: the label, field and validator used below are null until
    // buildContents has run.
    window();
    // The validator takes an int, so the maximum is brought into that range: 0 gives 1, and
    // 3000000000 gives 2147483647. The label still shows the maximum as passed.
    const int highest = int(qBound<qint64>(qint64(1), maximum, qint64(std::numeric_limits<int>::max())));
    m_highestLabel->setText(QString::number(maximum));
    m_validator->setTop(highest);
    m_numberField->setFocus(Qt::OtherFocusReason);
    // An earlier entry stays in the field, selected so that typing replaces it.
    m_numberField->selectAll();
    maintainButtons();
}

bool RecordNumberSheetController::maintainButtons()
{
    // A field not built yet counts as empty. The test is for some text, not for its value.
    const bool ok = QKSheetController::maintainButtons() && m_numberField && !m_numberField->text().isEmpty();
    if (okayButton())
        okayButton()->setEnabled(ok);
    return ok;
}

qint32 RecordNumberSheetController::enteredNumberMinusOne() const
{
    bool ok = false;
    const qint64 n = m_numberField ? m_numberField->text().trimmed().toLongLong(&ok) : 0;
    if (!ok)
        return -1;
    // The lower bound is one above the smallest qint32, so that subtracting 1 cannot overflow. An
    // entry of 5 gives 4, 0 gives -1, and 3000000000 gives 2147483646.
    return qint32(qBound<qint64>(qint64(std::numeric_limits<qint32>::min()) + 1, n,
                                 qint64(std::numeric_limits<qint32>::max()))) -
           1;
}

// ---- go to

void GotoRecordSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Go to Record Number")));
    setPrompt(localizedString(QStringLiteral("Go to record number:")));
    RecordNumberSheetController::buildContents(contentView);
}

void GotoRecordSheetController::beginGotoSheetWithMaximum(qint64 maximum, QWidget *window,
                                                          EditorWindowController *delegate)
{
    prepareNumber(maximum);
    beginSheetForWindow(
        window,
        [delegate](QKSheetController *c) {
            // The delegate is used without a null test, and the cast relies on the callback being
            // handed this same sheet.
            delegate->session().goToRecordAtIndex(static_cast<GotoRecordSheetController *>(c)->recordToGoTo());
        },
        delegate);
}

// ---- move after

void MoveRecordSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Move After Record Number")));
    setPrompt(localizedString(QStringLiteral("Move this record after record number:")));
    RecordNumberSheetController::buildContents(contentView);
}

void MoveRecordSheetController::beginMoveAfterSheetWithMaximum(qint64 maximum, QWidget *window,
                                                               EditorWindowController *delegate)
{
    prepareNumber(maximum);
    beginSheetForWindow(
        window,
        [delegate](QKSheetController *c) {
            // Entering 1 passes index 0, the first record.
            delegate->session().moveShownAfterRecordAtIndex(
                static_cast<MoveRecordSheetController *>(c)->recordToMoveAfter());
        },
        delegate);
}

// ---- combine files

void CombineFilesSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Merge Datafile")));
    setPrompt(localizedString(QStringLiteral("How should the records of the other datafile be combined?")));
    auto *layout = new QVBoxLayout(contentView);
    m_combineMatrix = new QButtonGroup(contentView);
    auto *append = new QRadioButton(localizedString(QStringLiteral("Add them at the end and remove duplicate records")),
                                    contentView);
    append->setObjectName(QStringLiteral("combineAppend"));
    auto *top = new QRadioButton(localizedString(QStringLiteral("Put them at the top and keep duplicate records")),
                                 contentView);
    top->setObjectName(QStringLiteral("combineTop"));
    m_combineMatrix->addButton(append, 0);
    m_combineMatrix->addButton(top, 1);
    // With one button checked from the start in an exclusive group, checkedId gives 0 or 1 and not
    // the -1 of no choice.
    append->setChecked(true);
    layout->addWidget(append);
    layout->addWidget(top);
}

void CombineFilesSheetController::beginCombineFilesForWindow(QWidget *window, QObject *delegate,
                                                             std::function<void()> combineFilesDidEnd)
{
    // The parameter named window hides the method, hence this->.
    this->window();
    maintainButtons();
    beginSheetForWindow(
        window,
        [combineFilesDidEnd](QKSheetController *) {
            if (combineFilesDidEnd)
                combineFilesDidEnd();
        },
        delegate);
}

int CombineFilesSheetController::combiningMode() const
{
    // Before the contents are built the answer is 0, the same as for the preselected append.
    return m_combineMatrix ? m_combineMatrix->checkedId() : 0;
}

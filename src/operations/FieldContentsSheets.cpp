/*
 * Builds and opens the sheets in which the user picks a field and says what to do with it. The
 * shared base class makes the pop-up, fills it from the field list and starts the sheet; the
 * subclasses add a text line or two groups of radio buttons below it. A begin method first makes
 * sure that the controls exist, then sets the title, refills the pop-up and resets the choices,
 * and only then shows the sheet. The same controls serve one opening after another, so whatever is
 * not reset would carry over from the last one.
 */
#include "FieldContentsSheets.h"

#include "QKPopUpButtonCategories.h"
#include "Strings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// ---- the field pop-up

void FieldChoiceSheetController::buildFieldChoice(QWidget *contentView, const QString &prompt)
{
    setPrompt(prompt);
    // Subclasses cast contentView's layout back to QFormLayout to add their rows, so the type must
    // not change here alone.
    auto *layout = new QFormLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fieldNamesPopup = new QComboBox(contentView);
    m_fieldNamesPopup->setObjectName(QStringLiteral("fieldNamesPopup"));
    m_fieldNamesPopup->setMinimumContentsLength(20);
    layout->addRow(localizedString(QStringLiteral("Field:")), m_fieldNamesPopup);
}

void FieldChoiceSheetController::addFieldsToPopup(const plist::ArrayPtr &fields)
{
    // Called for its effect, not its result: the pop-up is created by buildContents() and has to
    // exist before it is filled.
    window();
    m_fieldNamesPopup->clear();
    const qsizetype count = fields ? fields->size() : 0;
    for (qsizetype i = 0; i < count; ++i) {
        const plist::DictionaryPtr definition = fields->at(i).toDictionary();
        if (!definition)
            continue;
        // The tag is the position in the field list, not in the pop-up. If entry 1 of three is no
        // dictionary, the two items carry the tags 0 and 2.
        QKPopUpButtonCategories::addItemWithTitle(m_fieldNamesPopup,
                                                  definition->value(QStringLiteral("Name")).toString(QStringLiteral("")),
                                                  int(i), definition->value(QStringLiteral("Identifier")).toString());
    }
    // Keeps the pop-up from being empty; the item represents "", so selectedFieldIdentifier()
    // returns "" for it as it does when nothing is chosen.
    if (m_fieldNamesPopup->count() == 0)
        QKPopUpButtonCategories::addItemWithTitle(m_fieldNamesPopup, QStringLiteral("<none>"), NoFieldTag,
                                                  QStringLiteral(""));
    m_fieldNamesPopup->setCurrentIndex(0);
}

QString FieldChoiceSheetController::selectedFieldIdentifier() const
{
    // Covers a sheet whose controls are not built yet as well as a pop-up without a current item.
    if (!m_fieldNamesPopup || m_fieldNamesPopup->currentIndex() < 0)
        return QStringLiteral("");
    return QKPopUpButtonCategories::representedObjectOfItem(m_fieldNamesPopup, m_fieldNamesPopup->currentIndex())
        .toString();
}

void FieldChoiceSheetController::beginForWindow(QWidget *window, QObject *delegate, DidEnd didEnd,
                                                const QVariant &contextInfo)
{
    // Expects the pop-up to exist already, which the callers ensure by running addFieldsToPopup()
    // first.
    maintainButtons();
    m_fieldNamesPopup->setFocus(Qt::OtherFocusReason);
    beginSheetForWindow(window, didEndWithWindow(didEnd, contextInfo), delegate);
}

// ---- a text for the field

void FieldTextSheetController::buildContents(QWidget *contentView)
{
    // The prompt comes from the subclass through the virtual promptText(), so both text sheets
    // share these controls and differ only in wording and title.
    buildFieldChoice(contentView, promptText());
    m_replacementText = new QLineEdit(contentView);
    m_replacementText->setObjectName(QStringLiteral("replacementText"));
    m_replacementText->setMinimumWidth(260);
    static_cast<QFormLayout *>(contentView->layout())->addRow(localizedString(QStringLiteral("Text:")),
                                                              m_replacementText);
}

QString FieldTextSheetController::replacementText() const
{
    // Gives a null string while the controls are not built; after that, the text exactly as typed,
    // without trimming.
    return m_replacementText ? m_replacementText->text() : QString();
}

void FieldTextSheetController::beginWithText(QWidget *window, const plist::ArrayPtr &fields, QObject *delegate,
                                             DidEnd didEnd, const QVariant &contextInfo)
{
    // Goes before the line below because it calls window(), without which m_replacementText could
    // still be null.
    addFieldsToPopup(fields);
    m_replacementText->setText(QStringLiteral(""));
    beginForWindow(window, delegate, std::move(didEnd), contextInfo);
}

QString FillEmptyFieldsSheetController::promptText() const
{
    return localizedString(QStringLiteral("Put this text into the chosen field of every selected record where it is empty:"));
}

void FillEmptyFieldsSheetController::beginFillEmptyFieldsForWindow(QWidget *window, const plist::ArrayPtr &fields,
                                                                   QObject *delegate, DidEnd didEnd,
                                                                   const QVariant &contextInfo)
{
    // The parameter named window hides the method of that name, hence this->. The controls are set
    // up before the title is set.
    this->window();
    setWindowTitle(localizedString(QStringLiteral("Fill Empty Fields")));
    beginWithText(window, fields, delegate, std::move(didEnd), contextInfo);
}

QString ReplaceFieldContentSheetController::promptText() const
{
    return localizedString(QStringLiteral("Replace the contents of the chosen field in every selected record with this text:"));
}

void ReplaceFieldContentSheetController::beginReplaceFieldContentsForWindow(QWidget *window,
                                                                            const plist::ArrayPtr &fields,
                                                                            QObject *delegate, DidEnd didEnd,
                                                                            const QVariant &contextInfo)
{
    this->window();
    setWindowTitle(localizedString(QStringLiteral("Replace Field Contents")));
    beginWithText(window, fields, delegate, std::move(didEnd), contextInfo);
}

// ---- transfer

void TransferFieldContentsSheetController::buildContents(QWidget *contentView)
{
    buildFieldChoice(contentView,
                     localizedString(QStringLiteral("Copy or move the chosen field of every selected record into its Freeform Text Area:")));
    auto *form = static_cast<QFormLayout *>(contentView->layout());
    // Makes a titled box of radio buttons from pairs of object name and label and hands the button
    // group out through the last argument. The box is the group's parent, so the group lives as
    // long as its buttons do.
    const auto radioGroup = [contentView](const QString &title, const QList<std::pair<QString, QString>> &cells,
                                          QButtonGroup **group) {
        auto *box = new QGroupBox(title, contentView);
        auto *layout = new QVBoxLayout(box);
        *group = new QButtonGroup(box);
        // A button's id is its position in the list, and that id is what transferMethod() and
        // placement() return. The lists below must therefore keep the order of the enums:
        // "endSpace" stands fourth and gets 3, which is EndSpace.
        for (qsizetype i = 0; i < cells.size(); ++i) {
            auto *radio = new QRadioButton(cells.at(i).second, box);
            radio->setObjectName(cells.at(i).first);
            (*group)->addButton(radio, int(i));
            layout->addWidget(radio);
        }
        return box;
    };
    form->addRow(radioGroup(localizedString(QStringLiteral("Transfer")),
                            {{QStringLiteral("copyMethod"), localizedString(QStringLiteral("Copy (the field keeps its value)"))},
                             {QStringLiteral("moveMethod"), localizedString(QStringLiteral("Move (the field is emptied)"))}},
                            &m_transferMatrix));
    form->addRow(radioGroup(localizedString(QStringLiteral("Placement")),
                            {{QStringLiteral("startSpace"), localizedString(QStringLiteral("At the start, followed by a space"))},
                             {QStringLiteral("startLine"), localizedString(QStringLiteral("At the start, followed by a line break"))},
                             {QStringLiteral("startTwoLines"), localizedString(QStringLiteral("At the start, followed by two line breaks"))},
                             {QStringLiteral("endSpace"), localizedString(QStringLiteral("At the end, after a space"))},
                             {QStringLiteral("endLine"), localizedString(QStringLiteral("At the end, after a line break"))},
                             {QStringLiteral("endTwoLines"), localizedString(QStringLiteral("At the end, after two line breaks"))}},
                            &m_placementMatrix));
    // The groups exist only once the two calls above have filled in the pointers, so they are
    // named here.
    m_transferMatrix->setObjectName(QStringLiteral("transferMatrix"));
    m_placementMatrix->setObjectName(QStringLiteral("placementMatrix"));
}

void TransferFieldContentsSheetController::beginTransferFieldContentsForWindow(QWidget *window,
                                                                               const plist::ArrayPtr &fields,
                                                                               QObject *delegate, DidEnd didEnd,
                                                                               const QVariant &contextInfo)
{
    this->window();
    setWindowTitle(localizedString(QStringLiteral("Transfer Field Contents")));
    addFieldsToPopup(fields);
    // A button group is exclusive by default, so checking one button unchecks the choice left from
    // the last opening. It also means that checkedId() finds a button and does not return -1.
    m_transferMatrix->button(Copy)->setChecked(true);
    m_placementMatrix->button(StartSpace)->setChecked(true);
    beginForWindow(window, delegate, std::move(didEnd), contextInfo);
}

int TransferFieldContentsSheetController::transferMethod() const
{
    // Before the controls are built the answer is the same default that a fresh opening checks.
    return m_transferMatrix ? m_transferMatrix->checkedId() : Copy;
}

int TransferFieldContentsSheetController::placement() const
{
    return m_placementMatrix ? m_placementMatrix->checkedId() : StartSpace;
}

/*
 * Builds the sheet's three check boxes and two pairs of radio buttons, and reports the choices
 * made in them. The controls are created in buildContents(), and opening the sheet clears the
 * check boxes before showing it. The radio pairs are read by button id, where 0 is the first
 * choice, so the order of their titles carries the meaning.
 */
#include "MoveTextElementsSheetController.h"

#include "Strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Ids follow the order of the titles, and the object names end in the same number, such as
// "copyOrMoveMatrix1" for "Move".
QButtonGroup *radioGroup(QWidget *parent, QVBoxLayout *layout, const QString &name, const QString &first,
                         const QString &second)
{
    auto *group = new QButtonGroup(parent);
    group->setObjectName(name);
    auto *row = new QHBoxLayout;
    int tag = 0;
    for (const QString &title : {first, second}) {
        auto *button = new QRadioButton(localizedString(title), parent);
        button->setObjectName(QStringLiteral("%1%2").arg(name).arg(tag));
        group->addButton(button, tag++);
        row->addWidget(button);
    }
    // One button is checked from the start, so checkedId() gives 0 or 1 rather than -1.
    group->button(0)->setChecked(true);
    row->addStretch(1);
    layout->addLayout(row);
    return group;
}

}  // namespace

void MoveTextElementsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Move Text Elements")));
    setPrompt(localizedString(QStringLiteral("Put these elements of the Freeform Text Area into new fields:")));
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto box = [&](const QString &title, const QString &name) {
        auto *check = new QCheckBox(localizedString(title), contentView);
        check->setObjectName(name);
        layout->addWidget(check);
        return check;
    };
    m_phone = box(QStringLiteral("Telephone numbers"), QStringLiteral("phoneNumberCheckbox"));
    m_email = box(QStringLiteral("Email addresses"), QStringLiteral("emailCheckbox"));
    m_links = box(QStringLiteral("Web links"), QStringLiteral("linksCheckbox"));
    m_oneOrAll = radioGroup(contentView, layout, QStringLiteral("oneOrAllMatrix"), QStringLiteral("One each"),
                            QStringLiteral("All"));
    m_copyOrMove = radioGroup(contentView, layout, QStringLiteral("copyOrMoveMatrix"), QStringLiteral("Copy"),
                              QStringLiteral("Move"));
}

void MoveTextElementsSheetController::beginMoveTextElementsForWindow(QWidget *window, QObject *delegate, DidEnd didEnd,
                                                                     const QVariant &contextInfo)
{
    // The check boxes are null until buildContents() has run, so the window is asked for before
    // they are touched. The parameter hides the method of the same name, hence "this->".
    this->window();
    for (QCheckBox *check : {m_phone, m_email, m_links})
        check->setChecked(false);
    // Clearing a box that was already off sends no toggle signal, so the OK button is brought into
    // step explicitly.
    maintainButtons();
    beginSheetForWindow(window, didEndWithWindow(didEnd, contextInfo), delegate);
}

// Before the controls exist these answer with the opening state: no kind ticked, one each, copy.
bool MoveTextElementsSheetController::movePhoneNumbers() const { return m_phone && m_phone->isChecked(); }
bool MoveTextElementsSheetController::moveEmailAddresses() const { return m_email && m_email->isChecked(); }
bool MoveTextElementsSheetController::moveWebLinks() const { return m_links && m_links->isChecked(); }
bool MoveTextElementsSheetController::moveOneEach() const { return !m_oneOrAll || m_oneOrAll->checkedId() == 0; }
bool MoveTextElementsSheetController::copyToFields() const { return !m_copyOrMove || m_copyOrMove->checkedId() == 0; }

bool MoveTextElementsSheetController::maintainButtons()
{
    const bool any = movePhoneNumbers() || moveEmailAddresses() || moveWebLinks();
    if (QPushButton *ok = okayButton())
        ok->setEnabled(any);
    return any;
}

/*
 * Lays out the status line from three flat tool buttons and two labels, and changes their text or
 * icon when told to. It connects no clicks itself: callers get the buttons through the accessors,
 * as QAbstractButton, and connect them. The setters act at once and independently of one another,
 * so they may be called in any order.
 */
#include "EditorStatusBar.h"

#include "QKImageCategories.h"
#include "Strings.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

namespace {

QToolButton *makeButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, for example in a cell being edited.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

EditorStatusBar::EditorStatusBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(8);
    m_lockButton = makeButton(QStringLiteral("recordLockedButton"), this);
    m_recordNumberButton = makeButton(QStringLiteral("recordNumberButton"), this);
    m_selectionButton = makeButton(QStringLiteral("selectionButton"), this);
    m_scaleInfo = new QLabel(this);
    m_scaleInfo->setObjectName(QStringLiteral("scaleInfo"));
    m_editingRefusedInfo = new QLabel(this);
    m_editingRefusedInfo->setObjectName(QStringLiteral("editingRefusedInfo"));
    m_editingRefusedInfo->hide();
    layout->addWidget(m_lockButton);
    layout->addWidget(m_recordNumberButton);
    layout->addWidget(m_editingRefusedInfo);
    layout->addStretch(1);
    layout->addWidget(m_selectionButton);
    layout->addWidget(m_scaleInfo);
    // Gives the button a face and lockImage() a value before any record is shown.
    setLockImage(QStringLiteral("TB_C_recordunlocked"));
    // One line of text: the line keeps its height whatever the buttons show.
    setFixedHeight(fontMetrics().height() + 8);
}

QAbstractButton *EditorStatusBar::recordNumberButton() const
{
    return m_recordNumberButton;
}

QAbstractButton *EditorStatusBar::selectionButton() const
{
    return m_selectionButton;
}

QAbstractButton *EditorStatusBar::recordLockedButton() const
{
    return m_lockButton;
}

void EditorStatusBar::setRecordNumberTitle(const QString &title)
{
    m_recordNumberButton->setText(title);
}

void EditorStatusBar::setSelectionTitle(const QString &title)
{
    m_selectionButton->setText(title);
}

void EditorStatusBar::setLockImage(const QString &imageName)
{
    m_lockImage = imageName;
    // Chooses the fallback text only; a name other than this one reads as unlocked.
    const bool locked = imageName == QLatin1String("TB_C_recordlocked");
    // Lets the image name be read from the button itself, which an icon does not offer.
    m_lockButton->setProperty("imageName", imageName);
    // The text shows where the icon theme has no image.
    const QIcon icon = QKImageCategories::imageNamed(imageName);
    m_lockButton->setIcon(icon);
    // Text and style change together, so an earlier fallback text does not linger once an icon is
    // found.
    m_lockButton->setText(icon.isNull() ? (locked ? localizedString(QStringLiteral("Locked")) : localizedString(QStringLiteral("Unlocked"))) : QString());
    m_lockButton->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

void EditorStatusBar::setEditingRefusedReason(const QString &reason)
{
    m_editingRefusedInfo->setText(reason);
    m_editingRefusedInfo->setVisible(!reason.isEmpty());
    // An empty reason clears the tooltip too, so label and tooltip agree.
    m_lockButton->setToolTip(reason);
}

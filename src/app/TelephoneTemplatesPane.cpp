/*
 * Lets the user edit the telephone number templates and the marker setting, with each change
 * written to the user defaults as it is made. The constructor builds the controls, connects them
 * and ends with loadFromDefaults(), which fills them. From then on an action changes the list or a
 * field, stores the result, and has showTestResult() and enableControls() bring the rest of the
 * pane up to date. The list widget holds the rows that are stored, while the test reads the stored
 * templates, so a change has to be written before the test is shown again.
 */
#include "TelephoneTemplatesPane.h"

#include "framework/QKUserDefaultsCategories.h"
#include "operations/TelephoneDefaults.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("Localizable");

UserDefaults &defaults()
{
    return UserDefaults::standardUserDefaults();
}

QString text(const char *english)
{
    return localizedString(QString::fromUtf8(english));
}

// A typed text quoted in a message: long ones cut, so that the message keeps to its two lines.
QString shortened(const QString &typed)
{
    // The ellipsis counts towards the limit: a text of 40 characters stays whole, one of 45
    // becomes its first 39 and the ellipsis.
    constexpr qsizetype kLongest = 40;
    return typed.size() > kLongest ? typed.left(kLongest - 1) + QChar(0x2026) : typed;
}

QString format(const char *english, const QString &argument)
{
    // The argument is cut here, so callers pass the full text. The template itself is never cut.
    return Strings::localizedFormat(QString::fromUtf8(english), kTable, shortened(argument));
}

QPushButton *button(QWidget *parent, const char *outlet, const char *title)
{
    auto *b = new QPushButton(text(title), parent);
    b->setObjectName(QString::fromLatin1(outlet));
    // In a dialog a push button is auto-default unless told otherwise, and Return in a line edit
    // would then press one. Return in the new-template field must do nothing but add.
    b->setAutoDefault(false);
    return b;
}

// Two lines high, with or without a message, so that the pane does not shift as messages come and go.
QLabel *wrappingLabel(QWidget *parent, const char *outlet)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(outlet));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height follows the label's font: with a line spacing of 16 pixels it is 34.
    label->setFixedHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

TelephoneTemplatesPane::TelephoneTemplatesPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("telephonePane"));
    auto *layout = new QVBoxLayout(this);

    auto *box = new QGroupBox(text("Telephone number templates"), this);
    auto *grid = new QGridLayout(box);
    auto *explanation = new QLabel(text("A telephone number is recognised when it is written as one of these templates: "
                                        "n stands for any digit, every other character must be as shown. A number is "
                                        "read from its first digit or \u201c(\u201d."),
                                   box);
    explanation->setWordWrap(true);
    grid->addWidget(explanation, 0, 0, 1, 2);
    m_templateList = new QListWidget(box);
    m_templateList->setObjectName(QStringLiteral("templateList"));
    m_templateList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list spans grid rows 1 to 4, beside the three buttons in rows 1 to 3. Row 4 has no
    // button and takes the spare height, which keeps the buttons together at the top.
    grid->addWidget(m_templateList, 1, 0, 4, 1);
    m_moveTemplateUpButton = button(box, "moveTemplateUpButton", "Move Up");
    m_moveTemplateDownButton = button(box, "moveTemplateDownButton", "Move Down");
    m_removeTemplateButton = button(box, "removeTemplateButton", "Remove");
    grid->addWidget(m_moveTemplateUpButton, 1, 1);
    grid->addWidget(m_moveTemplateDownButton, 2, 1);
    grid->addWidget(m_removeTemplateButton, 3, 1);
    grid->setRowStretch(4, 1);

    auto *add = new QHBoxLayout;
    auto *newLabel = new QLabel(text("New template:"), box);
    m_newTemplateField = new QLineEdit(box);
    m_newTemplateField->setObjectName(QStringLiteral("newTemplateField"));
    m_newTemplateField->setPlaceholderText(text("(555) 123-4567 or (nnn) nnn-nnnn"));
    newLabel->setBuddy(m_newTemplateField);
    m_addTemplateButton = button(box, "addTemplateButton", "Add");
    add->addWidget(newLabel);
    add->addWidget(m_newTemplateField, 1);
    add->addWidget(m_addTemplateButton);
    grid->addLayout(add, 5, 0, 1, 2);
    m_templateMessage = wrappingLabel(box, "templateMessage");
    grid->addWidget(m_templateMessage, 6, 0, 1, 2);
    layout->addWidget(box, 1);

    auto *test = new QFormLayout;
    m_testNumberField = new QLineEdit(this);
    m_testNumberField->setObjectName(QStringLiteral("testNumberField"));
    m_testNumberField->setPlaceholderText(text("Type a number as you would write it"));
    test->addRow(text("Test a number:"), m_testNumberField);
    m_testResultText = wrappingLabel(this, "testResultText");
    test->addRow(QString(), m_testResultText);
    layout->addLayout(test);

    auto *bracket = new QHBoxLayout;
    m_usePhoneNumberBracketCheck = new QCheckBox(text("Numbers stand between markers:"), this);
    m_usePhoneNumberBracketCheck->setObjectName(QStringLiteral("usePhoneNumberBracketCheck"));
    m_phoneNumberBracketField = new QLineEdit(this);
    m_phoneNumberBracketField->setObjectName(QStringLiteral("phoneNumberBracketField"));
    m_phoneNumberBracketField->setAccessibleName(text("Marker"));
    // Room for about eight wide characters. This limits the width of the field, not the length of
    // the marker.
    const int markerWidth = m_phoneNumberBracketField->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 8;
    m_phoneNumberBracketField->setMaximumWidth(markerWidth);
    bracket->addWidget(m_usePhoneNumberBracketCheck);
    bracket->addWidget(m_phoneNumberBracketField);
    bracket->addStretch(1);
    layout->addLayout(bracket);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_factorySettingsButton = button(this, "telephoneFactorySettingsButton", "Factory Settings");
    buttons->addWidget(m_factorySettingsButton);
    layout->addLayout(buttons);

    // Filling or clearing the list emits this signal too, and enableControls() uses nearly every
    // control, so the connections come after all of them have been created.
    connect(m_templateList, &QListWidget::currentRowChanged, this, [this] { enableControls(); });
    connect(m_moveTemplateUpButton, &QPushButton::clicked, this, [this] { moveTemplateHit(-1); });
    connect(m_moveTemplateDownButton, &QPushButton::clicked, this, [this] { moveTemplateHit(1); });
    connect(m_removeTemplateButton, &QPushButton::clicked, this, [this] { removeTemplateHit(); });
    m_templateList->installEventFilter(this);
    connect(m_newTemplateField, &QLineEdit::textChanged, this, [this] { enableControls(); });
    connect(m_newTemplateField, &QLineEdit::returnPressed, this, [this] { addTemplateHit(); });
    connect(m_addTemplateButton, &QPushButton::clicked, this, [this] { addTemplateHit(); });
    connect(m_testNumberField, &QLineEdit::textChanged, this, [this] { testNumberChanged(); });
    // clicked and, below, textEdited come from the user alone. With toggled or textChanged,
    // loadFromDefaults() would write settings back while it is still reading them.
    connect(m_usePhoneNumberBracketCheck, &QCheckBox::clicked, this, [this] { bracketHit(); });
    connect(m_phoneNumberBracketField, &QLineEdit::textEdited, this, [this] { bracketHit(); });
    connect(m_factorySettingsButton, &QPushButton::clicked, this, [this] { factorySettingsButtonHit(); });

    // Last, because it needs every control to exist.
    loadFromDefaults();
}

QStringList TelephoneTemplatesPane::preferenceKeys()
{
    // Both the restoring of factory settings and the check that enables its button go by this
    // list, so a setting added to the pane belongs here as well.
    return {telephone::kTemplatesKey, telephone::kUseBracketKey, telephone::kBracketKey};
}

void TelephoneTemplatesPane::loadFromDefaults()
{
    // Read before the list is cleared, since clearing leaves no current row.
    const int row = m_templateList->currentRow();
    m_templateList->clear();
    // Empty lines match nothing: they are no rows, and go when the list is next written.
    for (const QString &t : telephone::telephoneNumberFormatsList())
        if (!t.isEmpty())
            m_templateList->addItem(t);
    // Keeps the selection where it was as far as the new list allows: row 4 becomes row 2 when
    // three templates are left. With no selection before, or an empty list, the result is -1,
    // which selects nothing.
    m_templateList->setCurrentRow(std::min(row, m_templateList->count() - 1));
    const telephone::BracketSetting bracket = telephone::bracketSetting();
    m_usePhoneNumberBracketCheck->setChecked(bracket.use);
    m_phoneNumberBracketField->setText(bracket.marker);
    m_templateMessage->clear();
    // Loading must not move the selection just restored, so the matching template is not selected.
    showTestResult(false);
    enableControls();
}

QStringList TelephoneTemplatesPane::templates() const
{
    QStringList rows;
    for (int i = 0; i < m_templateList->count(); ++i)
        rows.append(m_templateList->item(i)->text());
    return rows;
}

void TelephoneTemplatesPane::storeTemplates()
{
    // An empty string, not a removed key: no templates is the user's choice.
    defaults().setObjectForKey(plist::Value(templates().join(QLatin1Char('\n'))), telephone::kTemplatesKey);
    // Comes after the write, as the test and the state of the Factory Settings button are both
    // worked out from stored values.
    showTestResult(false);
    enableControls();
}

void TelephoneTemplatesPane::addTemplateHit()
{
    const QString typed = m_newTemplateField->text();
    // Return in the field gets here even while the Add button is disabled.
    if (typed.isEmpty())
        return;
    const QString added = telephone::templateForExample(typed);
    if (added.isEmpty()) {
        // Templates are stored one a line, so a line break would make two of one; it gets a
        // message of its own. The refused text stays in the field to be corrected.
        m_templateMessage->setText(typed.contains(QLatin1Char('\n'))
                                       ? text("A template is one line.")
                                       : format("\u201c%@\u201d holds no telephone number: type an example number, "
                                                "or n for each digit.",
                                                typed));
        return;
    }
    const QStringList rows = templates();
    // The comparison is between finished templates, so 555-1234 counts as a duplicate when
    // nnn-nnnn is listed. The existing row is selected and nothing is stored.
    if (const qsizetype at = rows.indexOf(added); at >= 0) {
        m_templateList->setCurrentRow(int(at));
        m_templateList->scrollToItem(m_templateList->currentItem());
        m_templateMessage->setText(format("\u201c%@\u201d is in the list already.", added));
        return;
    }
    m_templateList->addItem(added);
    m_templateList->setCurrentRow(m_templateList->count() - 1);
    m_templateList->scrollToItem(m_templateList->currentItem());
    // The two are equal when the whole text was used, and any earlier message then goes. Otherwise
    // the user is told which part was kept, as words around the number are not part of the
    // template.
    m_templateMessage->setText(added == telephone::normalised(typed)
                                   ? QString()
                                   : format("Added as \u201c%@\u201d, the part of it that is read as a telephone number.",
                                            added));
    // Clearing emits textChanged, which disables Add but leaves the message just set.
    m_newTemplateField->clear();
    storeTemplates();
}

bool TelephoneTemplatesPane::eventFilter(QObject *watched, QEvent *event)
{
    // Delete and Backspace in the list remove its selected template, as the button does.
    if (watched == m_templateList && event->type() == QEvent::KeyPress) {
        // The cast relies on the event type checked above.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && key->modifiers() == Qt::NoModifier) {
            removeTemplateHit();
            // The key is used up even when no row was selected, so the list does not handle it as
            // well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TelephoneTemplatesPane::removeTemplateHit()
{
    const int row = m_templateList->currentRow();
    if (row < 0)
        return;
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    delete m_templateList->takeItem(row);
    // The template that followed moves into the selection, or the new last one does: removing row
    // 2 of three selects row 1. An emptied list gives -1.
    m_templateList->setCurrentRow(std::min(row, m_templateList->count() - 1));
    m_templateMessage->clear();
    storeTemplates();
}

void TelephoneTemplatesPane::moveTemplateHit(int rows)
{
    const int row = m_templateList->currentRow();
    const int to = row + rows;
    // The row needs its own check: with nothing selected, -1 moved down by 1 gives 0, which looks
    // like a valid target.
    if (row < 0 || to < 0 || to >= m_templateList->count())
        return;
    // The item is taken out before the insertion, so the target counts in the shortened list and
    // is right in both directions. Moving A down in A, B, C leaves B, C, and inserting at 1 gives
    // B, A, C.
    m_templateList->insertItem(to, m_templateList->takeItem(row));
    // Taking the item out changed the current row. Selecting it again lets repeated clicks move
    // the same template on.
    m_templateList->setCurrentRow(to);
    storeTemplates();
}

void TelephoneTemplatesPane::bracketHit()
{
    // Either control stores both values, so switching the markers off keeps the marker for later.
    defaults().setBoolForKey(m_usePhoneNumberBracketCheck->isChecked(), telephone::kUseBracketKey);
    const QString marker = m_phoneNumberBracketField->text();
    // No marker is no value, as before anything was set.
    defaults().setObjectForKey(marker.isEmpty() ? plist::Value() : plist::Value(marker), telephone::kBracketKey);
    showTestResult(false);
    enableControls();
}

void TelephoneTemplatesPane::testNumberChanged()
{
    // Typing here is the one case in which the match selects its row; after changes to the list or
    // the markers the selection stays with the user.
    showTestResult(true);
}

// Gives at most two lines, which is what the result label has room for: one about the templates,
// one about the markers.
void TelephoneTemplatesPane::showTestResult(bool selectTemplate)
{
    const QString typed = m_testNumberField->text();
    QStringList lines;
    if (!typed.isEmpty()) {
        const telephone::Hit hit = telephone::firstMatchingNumber(typed, telephone::telephoneNumberFormatsList());
        if (hit.found()) {
            // The number found, in normalised form, is the template it matched: 555-1234 gives
            // nnn-nnnn. That text is both shown and looked up among the rows.
            const QString matched = telephone::normalised(hit.number);
            lines.append(Strings::localizedFormat(QStringLiteral("\u201c%@\u201d matches the template \u201c%@\u201d."),
                                                  kTable, shortened(hit.number), shortened(matched)));
            if (const qsizetype row = templates().indexOf(matched); selectTemplate && row >= 0) {
                m_templateList->setCurrentRow(int(row));
                m_templateList->scrollToItem(m_templateList->currentItem());
            }
        } else {
            // Tells a text without any number from a number that no template fits, and quotes the
            // number as it was read.
            const QString read = telephone::firstCandidateInString(typed);
            lines.append(read.isEmpty() ? text("It holds no telephone number.")
                                        : format("No template matches \u201c%@\u201d.", read));
        }
        const telephone::BracketSetting bracket = telephone::bracketSetting();
        if (bracket.use && !bracket.marker.isEmpty()) {
            const QString between = telephone::bracketedPhoneNumber(typed, bracket);
            lines.append(between.isEmpty() ? text("No number stands between two markers.")
                                           : format("Between the markers: \u201c%@\u201d.", between));
        }
    }
    // With an empty test field there are no lines, and this clears the old answer.
    m_testResultText->setText(lines.join(QLatin1Char('\n')));
}

void TelephoneTemplatesPane::factorySettingsButtonHit()
{
    QKUserDefaultsCategories::restoreFactorySettingsForKeys(defaults(), preferenceKeys());
    defaults().synchronize();
    // The controls do not follow the defaults by themselves, so they are filled again from the
    // restored values.
    loadFromDefaults();
}

void TelephoneTemplatesPane::enableControls()
{
    const int row = m_templateList->currentRow();
    m_removeTemplateButton->setEnabled(row >= 0);
    m_moveTemplateUpButton->setEnabled(row > 0);
    // Needs a row below the selected one: of three rows, row 1 can move down and row 2 cannot.
    m_moveTemplateDownButton->setEnabled(row >= 0 && row + 1 < m_templateList->count());
    m_addTemplateButton->setEnabled(!m_newTemplateField->text().isEmpty());
    m_phoneNumberBracketField->setEnabled(m_usePhoneNumberBracketCheck->isChecked());
    m_factorySettingsButton->setEnabled(
        QKUserDefaultsCategories::changedFromFactorySettingsForKeys(defaults(), preferenceKeys()));
}

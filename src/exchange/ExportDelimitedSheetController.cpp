/*
 * Builds the options sheet of a CSV or tab-delimited export and turns its controls into the
 * settings the writer takes. beginSheetForWindow first has the sheet's window made, so that the
 * controls exist, then fits them to the datafile and runs the sheet; afterwards the choices are
 * read through options(). The controls are the only store of the choices, and the getters read
 * them live. Two small subclasses supply the title and say whether the field-content box depends
 * on the datafile having fields.
 */
#include "ExportDelimitedSheetController.h"

#include "EditorWindowController.h"
#include "Strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The button gets its owner from parent, its exclusivity from group and its place from layout. The
// title is a key that is localized here, while name stays untranslated so that the button can be
// found in any language.
QRadioButton *radio(QWidget *parent, QButtonGroup *group, QVBoxLayout *layout, const QString &title,
                    const QString &name)
{
    auto *button = new QRadioButton(localizedString(title), parent);
    button->setObjectName(name);
    group->addButton(button);
    layout->addWidget(button);
    return button;
}

}  // namespace

void ExportDelimitedSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(sheetTitle());
    setPrompt(localizedString(QStringLiteral("Export the selected records:")));
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *encoding = new QGroupBox(localizedString(QStringLiteral("Encoding")), contentView);
    auto *encodingLayout = new QVBoxLayout(encoding);
    // A QButtonGroup is exclusive by default: checking UTF-16 unchecks UTF-8, which is why utf16()
    // alone is enough to tell the encoding.
    auto *utfMatrix = new QButtonGroup(encoding);
    utfMatrix->setObjectName(QStringLiteral("utfMatrix"));
    m_utf8Radio = radio(encoding, utfMatrix, encodingLayout, QStringLiteral("UTF-8"), QStringLiteral("utf8Radio"));
    m_utf16Radio = radio(encoding, utfMatrix, encodingLayout, QStringLiteral("UTF-16"), QStringLiteral("utf16Radio"));
    // A starting choice for freshly built controls; beginSheetForWindow does not set it again.
    m_utf8Radio->setChecked(true);
    layout->addWidget(encoding);

    auto *lineEnds = new QGroupBox(localizedString(QStringLiteral("Line Endings")), contentView);
    auto *lineLayout = new QVBoxLayout(lineEnds);
    auto *lineGroup = new QButtonGroup(lineEnds);
    m_linefeed = radio(lineEnds, lineGroup, lineLayout, QStringLiteral("LF (Linux, Mac)"), QStringLiteral("linefeed"));
    m_carriageReturn =
        radio(lineEnds, lineGroup, lineLayout, QStringLiteral("CR (classic Mac)"), QStringLiteral("carriageReturn"));
    m_crlf = radio(lineEnds, lineGroup, lineLayout, QStringLiteral("CR LF (Windows)"), QStringLiteral("crlf"));
    m_linefeed->setChecked(true);
    layout->addWidget(lineEnds);

    m_includingFieldNames =
        new QCheckBox(localizedString(QStringLiteral("Field names in the first line")), contentView);
    m_includingFieldNames->setObjectName(QStringLiteral("includingFieldNames"));
    m_includingFieldNames->setChecked(true);
    layout->addWidget(m_includingFieldNames);
    m_fieldContentOnly =
        new QCheckBox(localizedString(QStringLiteral("Field content only (no Freeform Text)")), contentView);
    m_fieldContentOnly->setObjectName(QStringLiteral("fieldContentOnly"));
    layout->addWidget(m_fieldContentOnly);
}

void ExportDelimitedSheetController::beginSheetForWindow(EditorWindowController *window, std::function<void()> didEnd)
{
    // The controls are made with the sheet's window.
    QKSheetController::window();
    // Only the enabled state changes here. A box that was checked stays checked while disabled,
    // and options() still reports it as on.
    if (disablesFieldContentOnlyWithoutFields())
        m_fieldContentOnly->setEnabled(window->session().fieldCount() != 0);
    maintainButtons();
    QKSheetController::beginSheetForWindow(
        window->window(), [didEnd = std::move(didEnd)](QKSheetController *) { didEnd(); }, window);
}

// These getters need the controls, whose pointers are null until buildContents has run.
bool ExportDelimitedSheetController::utf16() const { return m_utf16Radio->isChecked(); }
bool ExportDelimitedSheetController::linefeedIsOn() const { return m_linefeed->isChecked(); }
bool ExportDelimitedSheetController::carriageReturnIsOn() const { return m_carriageReturn->isChecked(); }
bool ExportDelimitedSheetController::crlfIsOn() const { return m_crlf->isChecked(); }
bool ExportDelimitedSheetController::includingFieldNamesIsOn() const { return m_includingFieldNames->isChecked(); }
bool ExportDelimitedSheetController::fieldContentOnlyIsOn() const { return m_fieldContentOnly->isChecked(); }

DelimitedExport::Options ExportDelimitedSheetController::options() const
{
    DelimitedExport::Options o;
    // CR LF is what remains when neither of the other two is on, so crlfIsOn() is not asked. With
    // CR chosen the first test fails, the second holds and the line end is the single character
    // CR.
    o.lineEnd = linefeedIsOn() ? QStringLiteral("\n") : carriageReturnIsOn() ? QStringLiteral("\r") : QStringLiteral("\r\n");
    o.utf16 = utf16();
    o.includingFieldNames = includingFieldNamesIsOn();
    o.fieldContentOnly = fieldContentOnlyIsOn();
    return o;
}

bool ExportDelimitedSheetController::maintainButtons()
{
    // The base class decides whether the sheet may be accepted; this passes its answer on to the
    // OK button and to the caller.
    const bool ok = QKSheetController::maintainButtons();
    if (okayButton())
        okayButton()->setEnabled(ok);
    return ok;
}

// buildContents asks for the title through this virtual call, so a subclass needs no buildContents
// of its own.
QString ExportAsCSVSheetController::sheetTitle() const
{
    return localizedString(QStringLiteral("Export as CSV File"));
}

QString ExportAsTabDelimitedSheetController::sheetTitle() const
{
    return localizedString(QStringLiteral("Export as Tab-Delimited File"));
}

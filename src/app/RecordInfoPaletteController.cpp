/*
 * Builds a small tool window of five read-only texts and fills it from a list of strings about a
 * record. registerWithEditorWindows hands the editor windows a provider for the palette and a
 * command that shows and fills it. The window and its labels are made in the constructor, so
 * setRecordInfo can fill the labels while the palette is still hidden.
 */
#include "RecordInfoPaletteController.h"

#include "MainController.h"

#include "editor/EditorWindowController.h"
#include "framework/widgets/QKSharedController.h"
#include "platform/widgets/MenuBuilder.h"
#include "platform/Strings.h"
#include "platform/widgets/WindowTracker.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

// The call to window() is made for its effect: it brings loadWindow to run, so the labels exist
// and there is a window for the autosave name to apply to.
RecordInfoPaletteController::RecordInfoPaletteController(QObject *parent) : WindowController(parent)
{
    window();
    setWindowFrameAutosaveName(nibName());
}

RecordInfoPaletteController::~RecordInfoPaletteController() = default;

RecordInfoPaletteController *RecordInfoPaletteController::sharedRecordInfoPaletteController()
{
    MainController *controller = MainController::mainController();
    return controller ? controller->recordInfoPaletteController() : nullptr;
}

void RecordInfoPaletteController::registerWithEditorWindows()
{
    // A second call would add the menu item and the window command again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The palette is looked up at each call, not captured here, because it may not have been made
    // yet when this runs.
    EditorWindowController::setRecordInfoPaletteProvider(
        []() -> RecordInfoPalette * { return sharedRecordInfoPaletteController(); });
    EditorWindowController::addActionInstaller([](EditorWindowController *controller) {
        controller->addWindowAction(QStringLiteral("showRecordInfo:"), [controller](QObject *sender) {
            RecordInfoPalette *palette = controller->recordInfoPaletteController();
            if (!palette)
                return;
            palette->showWindow(sender);
            palette->setRecordInfo(controller->session().shownRecordInfo());
        });
    });
    QKSharedController::addMainMenuItems(
        QStringLiteral("Records"),
        {MenuItemSpec::separator(),
         MenuItemSpec::item(localizedString(QStringLiteral("Record Info")), QStringLiteral("showRecordInfo:"))});
}

void RecordInfoPaletteController::loadWindow()
{
    // A floating palette: above the datafile windows, never their main window.
    auto *w = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    w->setObjectName(nibName());
    w->setWindowTitle(localizedString(QStringLiteral("Record Info")));
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *form = new QFormLayout(w);
    form->setLabelAlignment(Qt::AlignRight);
    // The rows keep the two modified texts together, then the two created ones, so their order is
    // not that of the entries setRecordInfo reads.
    const auto add = [w, form](const char *outlet, const QString &label) {
        auto *text = new QLabel(w);
        text->setObjectName(QString::fromLatin1(outlet));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setMinimumWidth(140);
        form->addRow(label, text);
        return text;
    };
    m_modifiedOnText = add("modifiedOnText", localizedString(QStringLiteral("Modified on:")));
    m_modifiedByText = add("modifiedByText", localizedString(QStringLiteral("Modified by:")));
    m_createdOnText = add("createdOnText", localizedString(QStringLiteral("Created on:")));
    m_createdByText = add("createdByText", localizedString(QStringLiteral("Created by:")));
    m_recordSizeText = add("recordSizeText", localizedString(QStringLiteral("Record size:")));
    setWindow(w);
}

void RecordInfoPaletteController::setRecordInfo(const QStringList &info)
{
    // A short list is allowed: with four entries, modified on, created on and modified by are
    // filled, while created by and size are cleared instead of keeping the last record's text.
    const auto entry = [&info](qsizetype i) { return i < info.size() ? info.at(i) : QString(); };
    if (!m_modifiedOnText)
        return;
    m_modifiedOnText->setText(entry(0));
    m_createdOnText->setText(entry(2));
    m_modifiedByText->setText(entry(3));
    m_createdByText->setText(entry(5));
    m_recordSizeText->setText(entry(6));
}

void RecordInfoPaletteController::showWindow(QObject *)
{
    if (QWidget *w = window())
        WindowTracker::shared().orderFront(w);
}

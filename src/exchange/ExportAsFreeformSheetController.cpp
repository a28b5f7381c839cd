/*
 * Runs the sheet in which a record format is typed with field tokens mixed into the text.
 * Beginning the sheet makes sure the controls exist, refills the name list and the matching
 * identifier list, empties the format and only then shows the sheet. A click on a name uses its
 * row to find the identifier and appends a token, and the finished document is read through
 * freeformTextFormat. The list rows and m_identifiers must therefore keep the same order and
 * length.
 */
#include "ExportAsFreeformSheetController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "FreeformTokens.h"

#include "platform/Alert.h"
#include "platform/Strings.h"
#include "platform/widgets/WindowTracker.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

void ExportAsFreeformSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Export As Freeform Text")));
    setPrompt(localizedString(QStringLiteral("Type the text of each new record; click a field name to insert its value.")));
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabView = new QTabWidget(contentView);
    m_tabView->setObjectName(QStringLiteral("tabView"));
    auto *page = new QWidget(m_tabView);
    auto *pageLayout = new QHBoxLayout(page);
    m_freeformText = new QTextEdit(page);
    m_freeformText->setObjectName(QStringLiteral("freeformText"));
    m_freeformText->setAcceptRichText(true);
    // Installed while the view is being built, so it is in place before a click can append a
    // token.
    FreeformFormat::TokenCell::installOn(m_freeformText);
    pageLayout->addWidget(m_freeformText, 2);
    m_fieldNameList = new QListWidget(page);
    m_fieldNameList->setObjectName(QStringLiteral("fieldNameList"));
    m_fieldNameList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uses itemClicked, not a change of the current row, so clicking the same name twice inserts
    // its token twice.
    connect(m_fieldNameList, &QListWidget::itemClicked, this, [this] { fieldNamesHit(); });
    pageLayout->addWidget(m_fieldNameList, 1);
    m_tabView->addTab(page, localizedString(QStringLiteral("Freeform Text Format")));
    layout->addWidget(m_tabView);
}

bool ExportAsFreeformSheetController::prepare()
{
    m_freeformText->clear();
    m_freeformText->setCurrentFont(font());
    // The current font covers what is typed next; the document's default font covers text that
    // carries no font of its own.
    m_freeformText->document()->setDefaultFont(font());
    if (m_fieldNameList->currentRow() > 0) {
        m_fieldNameList->clearSelection();
        m_fieldNameList->setCurrentRow(-1);
        m_fieldNameList->scrollToTop();
    }
    return QKSheetController::prepare();
}

void ExportAsFreeformSheetController::beginSheetForWindow(EditorWindowController *window, std::function<void()> didEnd)
{
    // The controls are made with the sheet's window.
    QKSheetController::window();
    // Both lists are emptied together, or fields of an earlier datafile would shift the row
    // lookup.
    m_fieldNameList->clear();
    m_identifiers.clear();
    const std::shared_ptr<DatafileSettingsData> settings = window->settings();
    const plist::ArrayPtr fields = settings->fields();
    for (const plist::Value &entry : *fields) {
        const plist::DictionaryPtr definition = entry.toDictionary();
        // An entry that is not a dictionary still adds an empty name and identifier. If the second
        // of three fields is such an entry, the third is still row 2 in both lists.
        m_fieldNameList->addItem(definition ? definition->value(QStringLiteral("Name")).toString() : QString());
        m_identifiers.append(definition ? definition->value(QStringLiteral("Identifier")).toString() : QString());
    }
    prepare();
    QKSheetController::beginSheetForWindow(
        window->window(), [didEnd = std::move(didEnd)](QKSheetController *) { didEnd(); }, window);
    DatafileDocument *document = window->document();
    if (document && document->openedReadOnly() && settings->networkShared()) {
        Alert alert;
        alert.setMessageText(localizedString(QStringLiteral("Changes to Datafile Settings will not be saved")));
        alert.setInformativeText(
            localizedString(QStringLiteral("This datafile has been opened as read-only, so no changes can be saved.")));
        alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
        // The warning goes on the current main window, and on the editor window when there is
        // none.
        QWidget *main = WindowTracker::shared().mainWindow();
        alert.beginSheetModalForWindow(main ? main : window->window(), [](int) {});
    }
}

void ExportAsFreeformSheetController::fieldNamesHit()
{
    const int row = m_fieldNameList->currentRow();
    // Qt keeps the current row and the selection apart, so a row can be current without being
    // selected. Row -1 means there is no current item, and the earlier tests stop before
    // currentItem() is dereferenced.
    if (row < 0 || row >= m_identifiers.size() || !m_fieldNameList->currentItem()->isSelected())
        return;
    FreeformFormat::appendToken(m_freeformText->document(), m_fieldNameList->item(row)->text(), m_identifiers.at(row));
    // The token went to the end of the document, wherever the cursor was. Moving the cursor there
    // and taking focus back from the list lets typing continue right after it.
    m_freeformText->moveCursor(QTextCursor::End);
    m_freeformText->setFocus();
}

const QTextDocument *ExportAsFreeformSheetController::freeformTextFormat() const
{
    return m_freeformText->document();
}

QFont ExportAsFreeformSheetController::font() const
{
    return FreeformFormat::defaultFieldsFont();
}

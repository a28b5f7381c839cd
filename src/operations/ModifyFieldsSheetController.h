#pragma once

// The Modify Fields sheet: edits a deep copy of a datafile's field list. The
// user renames fields, shows or hides them in List view, inserts and deletes
// fields, selects the fields that no selected record fills, and drags fields
// into another order. A datafile with a Sync ID keeps its set of fields:
// inserting, deleting and dropping are refused there, renaming and showing
// still work. The New Datafile sheet derives from this class and starts it
// with an empty list and no Sync ID.

#include "EditorWindowController.h"
#include "QKSheetController.h"

#include "plist/Value.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class ModifyFieldsTableModel;
class QLabel;
class QPushButton;
class QTableView;

class ModifyFieldsSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ModifyFieldsSheet"); }
    // "This datafile has a Sync ID, so fields cannot be inserted or deleted."
    static QString syncIDWarningText();

    // The did-end: the sheet's window, the return code (only OK reaches it), the context.
    using ModifyFieldsDidEnd = std::function<void(QWidget *sheetWindow, int returnCode, const QVariant &contextInfo)>;

    // settings: {"Fields": the field definitions, "SyncID": the Sync ID}. The
    // delegate, when it is an editor window, is the window whose records
    // Highlight Empty Fields looks at and whose fields-deleted flag a deletion sets.
    void beginModifyFieldsForWindow(QWidget *window, const plist::DictionaryPtr &settings, QObject *delegate,
                                    ModifyFieldsDidEnd didEnd, const QVariant &contextInfo = QVariant());

    // The edited list (the table's rows).
    plist::ArrayPtr fields() const;
    void setFields(const plist::ArrayPtr &fields);
    bool hasSyncID() const { return _hasSyncID; }
    // With a Sync ID, Insert and Delete do nothing and drops are refused.
    void setHasSyncID(bool hasSyncID);
    // The "Show" column becomes a column of check boxes.
    void setupCheckboxColumn();
    // Keeps the buttons in step with the selection; one selected row goes into editing.
    void tableViewSelectionDidChange();

    // ---- actions
    void insertField(QObject *sender = nullptr);
    void deleteField(QObject *sender = nullptr);
    void deleteFieldDidEnd();
    void highlightEmptyFIelds(QObject *sender = nullptr);
    void okay() override;
    void cancel() override;

    EditorWindowController *editorWindowController() const { return _editorWindowController; }
    void setEditorWindowController(EditorWindowController *controller) { _editorWindowController = controller; }
    bool emptyFieldsSelected() const { return _emptyFieldsSelected; }
    bool emptyFieldsDeleted() const { return _emptyFieldsDeleted; }

    // ---- outlets
    QTableView *fieldTableView() const { return m_fieldTableView; }
    QPushButton *insertFieldButton() const { return m_insertFieldButton; }
    QPushButton *deleteFieldButton() const { return m_deleteFieldButton; }
    QPushButton *highlightEmptyFIeldsButton() const { return m_highlightEmptyFIeldsButton; }
    QLabel *syncIDwarning() const { return m_syncIDwarning; }
    ModifyFieldsTableModel *fieldTableModel() const { return m_model; }

protected:
    void buildContents(QWidget *contentView) override;
    // The beginning's work on the list: a deep copy of fields becomes the
    // edited list, the table shows it with nothing selected, the buttons and the
    // warning follow the Sync ID, and the table's selection is observed.
    void prepareFieldList(const plist::ArrayPtr &fields, bool hasSyncID);

private:
    QList<int> selectedRows() const;
    // Ends editing in the table; the value typed is kept.
    void endTableEditing();
    void selectOnlyRow(int row);
    void editNameOfRow(int row);
    void observeTableSelection();
    // The warning takes room only while it says something.
    void showSyncIDwarning(bool shown);

    QPointer<EditorWindowController> _editorWindowController;
    bool _hasSyncID = false;
    QList<qint64> _emptyFieldsList;
    bool _emptyFieldsSelected = false;
    bool _emptyFieldsDeleted = false;

    QTableView *m_fieldTableView = nullptr;
    ModifyFieldsTableModel *m_model = nullptr;
    QPushButton *m_insertFieldButton = nullptr;
    QPushButton *m_deleteFieldButton = nullptr;
    QPushButton *m_highlightEmptyFIeldsButton = nullptr;
    QLabel *m_syncIDwarning = nullptr;
    QMetaObject::Connection m_selectionObserver;
    bool m_inSelectionChange = false;
};

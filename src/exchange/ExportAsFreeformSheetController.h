#pragma once

// The sheet in which the freeform text format is written: a rich text view for
// the format and the datafile's field names in a list; clicking a name appends
// its token to the format. Each begin starts from an empty format; after OK the
// format stays in the view until the export has read it.

#include "QKSheetController.h"

#include <functional>

class EditorWindowController;
class QListWidget;
class QTabWidget;
class QTextDocument;
class QTextEdit;

class ExportAsFreeformSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ExportAsFreeformSheet"); }

    // Begins the sheet on the window with its datafile's field names; didEnd runs after OK.
    void beginSheetForWindow(EditorWindowController *window, std::function<void()> didEnd);

    bool prepare() override;
    // Appends the token of the field at the list's selected row; nothing without a selected row.
    void fieldNamesHit();
    // The format itself.
    const QTextDocument *freeformTextFormat() const;
    QFont font() const;

    QTextEdit *freeformText() const { return m_freeformText; }
    QListWidget *fieldNameList() const { return m_fieldNameList; }


protected:
    void buildContents(QWidget *contentView) override;

private:
    QTabWidget *m_tabView = nullptr;
    QTextEdit *m_freeformText = nullptr;
    QListWidget *m_fieldNameList = nullptr;
    QStringList m_identifiers;
};

#pragma once

// The options sheets of the CSV and tab-delimited exports: UTF-8 or UTF-16,
// the line end (LF, CR or CR LF), a first line of field names, and whether the
// freeform text is left out. The pooled sheet keeps the choices for the next
// export while the application runs. The CSV sheet disables the field-content
// box for a datafile without fields (it keeps its state); the tab sheet leaves
// it alone.

#include "QKSheetController.h"
#include "formats/DelimitedExport.h"

#include <functional>

class EditorWindowController;
class QCheckBox;
class QRadioButton;

class ExportDelimitedSheetController : public QKSheetController {
    Q_OBJECT
public:
    // Begins the sheet on the window; didEnd runs after OK.
    void beginSheetForWindow(EditorWindowController *window, std::function<void()> didEnd);

    bool utf16() const;
    bool linefeedIsOn() const;
    bool carriageReturnIsOn() const;
    bool crlfIsOn() const;
    bool includingFieldNamesIsOn() const;
    bool fieldContentOnlyIsOn() const;
    // The choices as the writer takes them.
    DelimitedExport::Options options() const;

    QRadioButton *utf8Radio() const { return m_utf8Radio; }
    QRadioButton *utf16Radio() const { return m_utf16Radio; }
    QRadioButton *linefeed() const { return m_linefeed; }
    QRadioButton *carriageReturn() const { return m_carriageReturn; }
    QRadioButton *crlf() const { return m_crlf; }
    QCheckBox *includingFieldNames() const { return m_includingFieldNames; }
    QCheckBox *fieldContentOnly() const { return m_fieldContentOnly; }

    bool maintainButtons() override;

protected:
    void buildContents(QWidget *contentView) override;
    virtual QString sheetTitle() const = 0;
    // Whether the field-content box follows the datafile's field count.
    virtual bool disablesFieldContentOnlyWithoutFields() const = 0;

private:
    QRadioButton *m_utf8Radio = nullptr;
    QRadioButton *m_utf16Radio = nullptr;
    QRadioButton *m_linefeed = nullptr;
    QRadioButton *m_carriageReturn = nullptr;
    QRadioButton *m_crlf = nullptr;
    QCheckBox *m_includingFieldNames = nullptr;
    QCheckBox *m_fieldContentOnly = nullptr;
};

class ExportAsCSVSheetController : public ExportDelimitedSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ExportAsCSVSheet"); }

protected:
    QString sheetTitle() const override;
    bool disablesFieldContentOnlyWithoutFields() const override { return true; }
};

class ExportAsTabDelimitedSheetController : public ExportDelimitedSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ExportAsTabDelimitedSheet"); }

protected:
    QString sheetTitle() const override;
    bool disablesFieldContentOnlyWithoutFields() const override { return false; }
};

#pragma once

// The sort sheet of a datafile without fields, whose records keep everything in
// their freeform text. Three tabs choose the sort term: a person's name on a
// given line (name titles such as "Dr." or "Jr." left out), a word on a given
// line counted from the top or bottom of the address block or of the whole
// text, or something else (the whole text, the created or modified date, the
// postal code). The sheet also edits the application's list of name titles,
// the user default "SortTitleList", which the name sort reads; each change is
// written at once, also when the sheet is then cancelled.
//
// Like the field-based sheet it only fills the sort criteria it was given and
// its title (handleOkayClick); it opens at its start state every time.

#include "SortRecordsSheetController.h"

#include <QStringList>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class SortTitlesModel;

class SortFreeformRecordsSheetController : public SortRecordsSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("SortFreeformRecordsSheet"); }
    // The titles used when the user default holds none, in their order.
    static QStringList defaultTitles();

    // Keeps the criteria, resets the controls, loads the titles and counts lines
    // from the top of the text, then begins the sheet on window. On OK didEnd gets
    // the sheet (not when delegate is gone); Cancel tells nobody.
    void beginSheetWithCriteria(const SortCriteriaDataPtr &criteria, QWidget *window, QObject *delegate,
                                DidEnd didEnd);
    void resetSortRecordsSheet() override;
    void handleOkayClick() override;
    // The titles of "SortTitleList", or the defaults (which are then written there).
    void setUpTitleTable();
    // Commits an edit of a title in progress.
    void forceEndEditing();

    // ---- control actions: each turns its button on and the others of its group off
    void handleNameLineNumberClick();
    void handleNameOnLastLineOfAddressClick();
    void handleNameOnLastLineOfRecordClick();
    void handleLineFromTopOfAddressClick();
    void handleLineFromTopOfRecordClick();
    void handleLineFromBottomOfAddressClick();
    void handleLineFromBottomOfRecordClick();
    // The word number can be typed; the word with that number is the term.
    void handleWordNumberClick();
    void handleLastWordOnLineClick();
    void handleWholeRecordClick();
    void handleCreatedDateClick();
    void handleModifiedDateClick();
    void handlePostalCodeClick();
    // "New Title" after the selected title (at the top without one), being edited.
    void handleInsertTitleClick();
    // Removes the selected title.
    void handleDeleteTitleClick();

    // ---- the titles table
    int numberOfRowsInTableView() const { return int(m_titles.size()); }
    QString tableViewObjectValueForRow(int row) const;
    // An edited title replaces the title of its row (written at once); an edit of
    // a row that is gone only ends editing.
    void tableViewSetObjectValueForRow(const QString &value, int row);
    void tableViewSelectionDidChange();

    QStringList titles() const { return m_titles; }
    void setTitles(const QStringList &titles) { m_titles = titles; }

    // ---- outlets
    QTabWidget *sortTabView() const { return m_sortTabView; }
    QTableView *titleTableView() const { return m_titleTableView; }
    QLineEdit *nameLineNumberField() const { return m_nameLineNumberField; }
    QRadioButton *nameOnLineNumberRadio() const { return m_nameOnLineNumberRadio; }
    QRadioButton *nameOnLastLineOfAddressRadio() const { return m_nameOnLastLineOfAddressRadio; }
    QRadioButton *nameOnLastLineOfRecordRadio() const { return m_nameOnLastLineOfRecordRadio; }
    QPushButton *insertTitleButton() const { return m_insertTitleButton; }
    QPushButton *deleteTitleButton() const { return m_deleteTitleButton; }
    QLineEdit *wordNumberField() const { return m_wordNumberField; }
    QRadioButton *byWordNumberRadio() const { return m_byWordNumberRadio; }
    QRadioButton *byLastWordRadio() const { return m_byLastWordRadio; }
    QRadioButton *byWholeRecordRadio() const { return m_byWholeRecordRadio; }
    QRadioButton *byCreatedDateRadio() const { return m_byCreatedDateRadio; }
    QRadioButton *byModifiedDateRadio() const { return m_byModifiedDateRadio; }
    QRadioButton *byPostalCodeRadio() const { return m_byPostalCodeRadio; }
    QLineEdit *lineNumberField() const { return m_lineNumberField; }
    QRadioButton *lineFromTopOfAddressRadio() const { return m_lineFromTopOfAddressRadio; }
    QRadioButton *lineFromTopOfRecordRadio() const { return m_lineFromTopOfRecordRadio; }
    QRadioButton *lineFromBottomOfAddressRadio() const { return m_lineFromBottomOfAddressRadio; }
    QRadioButton *lineFromBottomOfRecordRadio() const { return m_lineFromBottomOfRecordRadio; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    QWidget *makeNameTab();
    QWidget *makeWordTab();
    QWidget *makeOtherTab();
    QRadioButton *makeRadio(QWidget *parent, QButtonGroup *group, const char *title, const char *name,
                            void (SortFreeformRecordsSheetController::*handler)());
    void writeTitles() const;
    void reloadTitles();
    void editTitleRow(int row);
    int selectedTitleRow() const;
    QString selectedTabIdentifier() const;

    QStringList m_titles;
    SortTitlesModel *m_titlesModel = nullptr;
    bool m_selectingTitle = false;

    QTabWidget *m_sortTabView = nullptr;
    QTableView *m_titleTableView = nullptr;
    QLineEdit *m_nameLineNumberField = nullptr;
    QRadioButton *m_nameOnLineNumberRadio = nullptr;
    QRadioButton *m_nameOnLastLineOfAddressRadio = nullptr;
    QRadioButton *m_nameOnLastLineOfRecordRadio = nullptr;
    QPushButton *m_insertTitleButton = nullptr;
    QPushButton *m_deleteTitleButton = nullptr;
    QLineEdit *m_wordNumberField = nullptr;
    QRadioButton *m_byWordNumberRadio = nullptr;
    QRadioButton *m_byLastWordRadio = nullptr;
    QRadioButton *m_byWholeRecordRadio = nullptr;
    QRadioButton *m_byCreatedDateRadio = nullptr;
    QRadioButton *m_byModifiedDateRadio = nullptr;
    QRadioButton *m_byPostalCodeRadio = nullptr;
    QLineEdit *m_lineNumberField = nullptr;
    QRadioButton *m_lineFromTopOfAddressRadio = nullptr;
    QRadioButton *m_lineFromTopOfRecordRadio = nullptr;
    QRadioButton *m_lineFromBottomOfAddressRadio = nullptr;
    QRadioButton *m_lineFromBottomOfRecordRadio = nullptr;
};

#pragma once

// Multi-File Find: one text searched through many datafiles, one Find Next at
// a time, in the open datafiles, in every datafile under the Datafiles folder,
// or in the datafiles of one of its top-level folders. Each datafile is
// searched from its first selected record to its last (fields, then the
// freeform text), without wrapping; the search stops at the first hit and
// shows that datafile's window with the hit, and the next Find Next goes on
// after it.
//
// A closed datafile is opened for the search without a window. When it holds a
// hit, it becomes an open datafile like any other (Close All and Quit ask
// about it); without one it is closed again as a window closes, unless the
// search left it edited. A datafile that cannot be read counts as one without
// a hit and is named in the log. Datafiles are told apart by their full path.
// A search of the Datafiles folder when the folder cannot be read says so, in
// an alert on the panel naming the folder and the reason.
// Escape or Ctrl+period pressed while the search goes from one datafile to the
// next stops it.

#include "Document.h"
#include "FindTextMatcher.h"
#include "WindowController.h"

#include <QList>
#include <QPointer>
#include <QString>

class EditorWindowController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class MultiFileFindController : public WindowController {
    Q_OBJECT
public:
    // A datafile or a folder of the Datafiles folder's tree.
    struct Entry {
        QString name;
        QString path;         // a datafile's
        bool isGroup = false;
        QList<Entry> items;   // a folder's
    };

    // The tree of the Datafiles folder (its URL as the defaults hold it, or a
    // path) is read once, now; a folder that cannot be read is tried again
    // when it is searched.
    explicit MultiFileFindController(const QString &datafilesFolder);
    ~MultiFileFindController() override;

    void openMultiFileFindDialog();

    // ---- actions
    void findNext();
    void bringDatafileForward();
    void clickedInFolderRadio();
    void clickedInOtherRadio();

    bool caseSensitiveIsOn() const;
    bool wholeWordIsOn() const;
    // The datafile of the last hit.
    Document *currentDocument() const { return _currentDocument.data(); }

    // ---- outlets
    QLineEdit *findWhat() const { return m_findWhat; }
    QLabel *findWhere() const { return m_findWhere; }
    QCheckBox *caseSensitive() const { return m_caseSensitive; }
    QCheckBox *wholeWord() const { return m_wholeWord; }
    QCheckBox *stopAtEndOfEachDatafile() const { return m_stopAtEndOfEachDatafile; }
    QRadioButton *searchOpenDatafiles() const { return m_searchOpenDatafiles; }
    QRadioButton *searchDatafilesInMenu() const { return m_searchDatafilesInMenu; }
    QRadioButton *searchDatafilesInFolder() const { return m_searchDatafilesInFolder; }
    QComboBox *folderToSearchIn() const { return m_folderToSearchIn; }
    QPushButton *findNextButton() const { return m_findNextButton; }
    QPushButton *bringDatafileForwardButton() const { return m_bringDatafileForwardButton; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readDatafilesFolder();
    void scanDirectory(const QString &path, QList<Entry> &into);
    // The alert that the Datafiles folder could not be read, on the panel.
    void showUnreadableFolder();
    void addFoldersToPopup();
    void findNextInOpenDatafiles();
    // Every datafile under the folder, or the datafiles of the chosen folder.
    void findNextInEntries(const QList<Entry> &entries);
    // A datafile searched on from where the last hit left it, or from its first record.
    bool searchDatafile(EditorWindowController *window, bool fromTheStart);
    // Shows the text at once, the panel redrawn.
    void showCurrentDatafileName(const QString &text);
    // The keys that stop a search, pressed since the search began.
    bool stopRequested();
    void showHit(Document *document);
    // A datafile opened for the search and holding no hit goes again.
    void closeOpenedForSearch(Document *document);
    static EditorWindowController *windowOf(Document *document);
    // A closed datafile read for the search, with its window when one of its
    // records may hold the text; nothing when it cannot be read or holds none
    // (a read the user stopped stops the search).
    Document *openDocumentAt(const QString &path, const FindTextMatcher &matcher, bool wholeWord);

    QString m_datafilesFolder;  // as it was given
    QString m_unreadableBecause;  // empty once the folder was read
    QList<Entry> _datafileArray;
    QList<Entry> _allDatafiles;
    QString _findWhatText;
    int _currentDocIndex = 0;
    QPointer<Document> _currentDocument;
    bool _goToFirstRecord = true;
    bool m_searching = false;
    bool m_stopPressed = false;

    QLineEdit *m_findWhat = nullptr;
    QLabel *m_findWhere = nullptr;
    QCheckBox *m_caseSensitive = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QCheckBox *m_stopAtEndOfEachDatafile = nullptr;
    QRadioButton *m_searchOpenDatafiles = nullptr;
    QRadioButton *m_searchDatafilesInMenu = nullptr;
    QRadioButton *m_searchDatafilesInFolder = nullptr;
    QComboBox *m_folderToSearchIn = nullptr;
    QPushButton *m_findNextButton = nullptr;
    QPushButton *m_bringDatafileForwardButton = nullptr;
    QPushButton *m_helpButton = nullptr;
};

#pragma once

// The Find and Replace panel: one window of the application that finds and
// replaces text in the datafile whose editor window is main. It holds no search
// of its own: each button takes the main editor window as its target, rebuilds
// the "Search in" pop-up from that datafile's fields and asks the window's
// search controller, with the panel's options (case, whole words, the shown
// record only).
//
// A refusal only beeps: always where the command would change a datafile it
// cannot (a clone window, a datafile synchronising, an empty find text for the
// replacing buttons), otherwise only when the user default
// "GeneralBeepWhenFindFails" is on.

#include "WindowController.h"

#include <QPointer>

class EditorWindowController;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class FindAndReplaceController : public WindowController {
    Q_OBJECT
public:
    FindAndReplaceController();
    ~FindAndReplaceController() override;

    // Shows the panel (loading it first).
    void openFindAndReplaceDialog();

    // ---- the buttons
    void findNext();
    void replace();
    void replaceAll();
    void replaceThenFind();
    // The "Search in" item chosen: its position is kept for every datafile.
    void selectField();

    // ---- what the panel holds
    bool caseSensitiveIsOn() const;
    bool wholeWordIsOn() const;
    // The search scope of the chosen "Search in" item: a field's position, 1001
    // the freeform text, 1002 every field and then the freeform text.
    quint64 fieldsToSearchIn() const;
    QString findWhat() const;
    QString replaceWith() const;
    void setDatafileName(const QString &name);
    EditorWindowController *datafileWindowController() const { return _datafileWindowController.data(); }
    void setDatafileWindowController(EditorWindowController *controller) { _datafileWindowController = controller; }

    // ---- outlets
    QPlainTextEdit *findWhatView() const { return m_findWhat; }
    QPlainTextEdit *replaceWithView() const { return m_replaceWith; }
    QComboBox *searchIn() const { return m_searchIn; }
    QCheckBox *caseSensitive() const { return m_caseSensitive; }
    QCheckBox *wholeWord() const { return m_wholeWord; }
    QCheckBox *limitToCurrentRecord() const { return m_limitToCurrentRecord; }
    QLabel *datafileNameLabel() const { return m_datafileName; }
    QPushButton *findNextButton() const { return m_findNextButton; }
    QPushButton *replaceButton() const { return m_replaceButton; }
    QPushButton *replaceAllButton() const { return m_replaceAllButton; }
    QPushButton *replaceThenFindButton() const { return m_replaceThenFindButton; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    enum class Beep { OnPreference, Always };
    // The main editor window, shown in the label; none (with the beep) when no
    // datafile is open (the panel then closes) or the main window is no datafile's.
    EditorWindowController *chooseTarget(Beep beep);
    // A clone window or a datafile synchronising: beeps.
    bool refusesChange(EditorWindowController *target) const;
    void addFieldsToPopup(EditorWindowController *target);
    void takeMainWindow();
    void windowDidBecomeKey();
    bool searchForward(EditorWindowController *target);
    static void beep(Beep beep);
    static bool anyDocumentOpen();

    QPointer<EditorWindowController> _datafileWindowController;
    int _popupItem = 0;
    QPlainTextEdit *m_findWhat = nullptr;
    QPlainTextEdit *m_replaceWith = nullptr;
    QComboBox *m_searchIn = nullptr;
    QCheckBox *m_caseSensitive = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QCheckBox *m_limitToCurrentRecord = nullptr;
    QLabel *m_datafileName = nullptr;
    QPushButton *m_findNextButton = nullptr;
    QPushButton *m_replaceButton = nullptr;
    QPushButton *m_replaceAllButton = nullptr;
    QPushButton *m_replaceThenFindButton = nullptr;
};

#pragma once

// The Spelling panel and the spelling commands of text views.
//
// Text views that check their spelling (a QTextEdit with TextSpellChecking, a
// SpellCheckedLineEdit) answer two commands along the responder chain while
// they are the focus:
//
//   "showGuessPanel:"  shows the panel with the selected word when it is
//                      misspelt, else with the next misspelt word, selected
//   "checkSpelling:"   selects the next misspelt word (and shows it in the
//                      panel when the panel is open); a beep when there is none
//
// The panel works on the focus of the main window (the view it was opened for
// when that focus checks no spelling): Change puts the word of its field in
// place of the selected word (as the user's edit, refused by a view that takes
// no edits), Find Next selects the next misspelt word after the selection,
// going on from the start at the end, Ignore takes the word for correct in
// that window, Learn adds the word of its field to the learned words; the last
// three go on to the next misspelt word, as Change does. A guess clicked goes
// into the field; a guess double-clicked changes the word at once. Without a
// dictionary the panel says so and its buttons are off.

#include "Responder.h"
#include "SpellChecker.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

class SpellingPanel : public QWidget {
    Q_OBJECT
public:
    // The application's one panel, made when first asked for.
    static SpellingPanel *shared();
    // The panel when it has been made, else null.
    static SpellingPanel *existing();

    // The responder of a view that checks its spelling, else null.
    static std::unique_ptr<Responder> responderFor(QWidget *widget);
    static bool checksSpelling(const QWidget *widget);

    void showFor(QWidget *view);
    // Selects the next misspelt word of the view; false (and a beep) when there is none.
    bool checkSpelling(QWidget *view);

    // The word the panel shows, and its guesses.
    QString shownWord() const;
    QStringList shownGuesses() const;
    QString message() const;

private:
    SpellingPanel();
    QWidget *target() const;
    void findNext();
    void showWord(QWidget *view, std::optional<SpellingWord> word);
    void change();
    void ignore();
    void learn();
    void enableButtons();

    QPointer<QWidget> m_target;
    QString m_found;  // the misspelt word shown
    QLabel *m_message = nullptr;
    QLineEdit *m_word = nullptr;
    QListWidget *m_guesses = nullptr;
    QLabel *m_dictionary = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_findNext = nullptr;
    QPushButton *m_ignore = nullptr;
    QPushButton *m_learn = nullptr;
};

namespace SpellingMenu {

// Puts the guesses for a misspelt word at the top of a context menu (each one
// replaces the word through replace, only while canChange), then "Ignore
// Spelling" (in scope) and "Learn Spelling".
void addGuesses(QMenu *menu, const QString &word, QObject *scope, bool canChange,
                std::function<void(const QString &)> replace);

}  // namespace SpellingMenu

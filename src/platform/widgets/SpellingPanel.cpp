/*
 * Finds misspelt words in a text view, selects them there and offers corrections, from a floating
 * panel or a context menu. The free functions at the top give QTextEdit and QLineEdit one set of
 * operations, so the panel code need not know which it has. A command reaches the panel through
 * SpellingResponder; a search then starts at the end of the view's selection, selects what it
 * finds and hands it to showWord(). The view's selection and m_found are the shared state:
 * change() replaces the selection only while its text still equals m_found.
 */
#include "SpellingPanel.h"

#include "ModalPresenter.h"
#include "SpellCheckedLineEdit.h"
#include "Strings.h"
#include "TextFormatting.h"
#include "TextSpellChecking.h"
#include "WindowTracker.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// What the panel and the commands do to either kind of view.
SpellingWord selectionOf(const QWidget *view)
{
    // Without a selection both branches give an empty range at the caret, so end() is a usable
    // starting point for a search either way.
    if (const auto *edit = qobject_cast<const QTextEdit *>(view)) {
        const QTextCursor c = edit->textCursor();
        return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    }
    if (const auto *line = qobject_cast<const QLineEdit *>(view)) {
        // QLineEdit::selectionStart() is -1 when nothing is selected, hence the separate return
        // with the caret position.
        if (line->hasSelectedText())
            return {line->selectionStart(), line->selectedText().size()};
        return {line->cursorPosition(), 0};
    }
    return {};
}

QString textOf(const QWidget *view, SpellingWord range)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(view)) {
        QTextCursor c(edit->document());
        c.setPosition(int(range.start));
        c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
        return c.selectedText();
    }
    if (const auto *line = qobject_cast<const QLineEdit *>(view))
        return line->text().mid(range.start, range.length);
    return QString();
}

// For a line edit the search runs from the given position to the end and then once more from the
// start. With from at 10 and the one misspelt word at 3, the first pass finds nothing and the
// second returns the word at 3, since 3 < 10. A sole misspelt word that is already selected is
// therefore found again.
std::optional<SpellingWord> nextMisspelledWord(const QWidget *view, qsizetype from)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(view))
        return TextSpellChecking::nextMisspelledWord(edit->document(), int(from), view->window());
    if (const auto *line = qobject_cast<const QLineEdit *>(view)) {
        SpellChecker &checker = SpellChecker::shared();
        if (std::optional<SpellingWord> after = checker.firstMisspelledWord(line->text(), from, view->window()))
            return after;
        std::optional<SpellingWord> before = checker.firstMisspelledWord(line->text(), 0, view->window());
        return before && before->start < from ? before : std::nullopt;
    }
    return std::nullopt;
}

void select(QWidget *view, SpellingWord range)
{
    if (auto *edit = qobject_cast<QTextEdit *>(view)) {
        // textCursor() and new cursors are separate from the one the view shows, so the selection
        // takes effect only through setTextCursor().
        QTextCursor c(edit->document());
        c.setPosition(int(range.start));
        c.setPosition(int(range.end()), QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
        edit->ensureCursorVisible();
    } else if (auto *line = qobject_cast<QLineEdit *>(view)) {
        line->setSelection(int(range.start), int(range.length));
    }
}

bool takesEdits(const QWidget *view)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(view))
        return TextFormatting::takesEdits(edit);
    if (const auto *line = qobject_cast<const QLineEdit *>(view))
        return !line->isReadOnly();
    return false;
}

// An empty word is refused, so a correction can't delete text. In a line edit insert() takes the
// place of the selection just set and leaves the caret after the new word, where the next search
// begins.
bool replace(QWidget *view, SpellingWord range, const QString &word)
{
    if (!takesEdits(view) || word.isEmpty())
        return false;
    if (auto *edit = qobject_cast<QTextEdit *>(view))
        return TextSpellChecking::replaceWord(edit, range, word);
    if (auto *line = qobject_cast<QLineEdit *>(view)) {
        line->setSelection(int(range.start), int(range.length));
        line->insert(word);
        return true;
    }
    return false;
}

class SpellingResponder : public Responder {
public:
    explicit SpellingResponder(QWidget *view) : m_view(view) {}

    bool respondsToAction(const QString &action) const override
    {
        // Once the view is destroyed the QPointer is null and both commands are turned down, which
        // also keeps performAction() from passing a dead view on.
        return m_view && (action == QLatin1String("showGuessPanel:") || action == QLatin1String("checkSpelling:"));
    }

    bool performAction(const QString &action, QObject *) override
    {
        if (!respondsToAction(action))
            return false;
        if (action == QLatin1String("showGuessPanel:"))
            SpellingPanel::shared()->showFor(m_view);
        else
            SpellingPanel::shared()->checkSpelling(m_view);
        // The command counts as handled even when checkSpelling() found nothing and beeped.
        return true;
    }

private:
    QPointer<QWidget> m_view;
};

QPointer<SpellingPanel> &panelPointer()
{
    // The QPointer goes null if the panel is destroyed, so shared() then makes a new one and
    // existing() returns null instead of a dangling pointer.
    static QPointer<SpellingPanel> s_panel;
    return s_panel;
}

}  // namespace

SpellingPanel *SpellingPanel::shared()
{
    if (!panelPointer())
        panelPointer() = new SpellingPanel;
    return panelPointer();
}

SpellingPanel *SpellingPanel::existing()
{
    return panelPointer();
}

bool SpellingPanel::checksSpelling(const QWidget *widget)
{
    // A SpellCheckedLineEdit qualifies whether or not its continuous checking is on; that switch
    // governs the underlines, not the commands.
    return widget && (qobject_cast<const SpellCheckedLineEdit *>(widget) || TextSpellChecking::of(widget));
}

std::unique_ptr<Responder> SpellingPanel::responderFor(QWidget *widget)
{
    if (!checksSpelling(widget))
        return nullptr;
    return std::make_unique<SpellingResponder>(widget);
}

SpellingPanel::SpellingPanel() : QWidget(nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("SpellingPanel"));
    // Closing just hides the panel, so the shared instance and its contents stay for the next use.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(localizedString(QStringLiteral("Spelling")));
    // target() looks for the focus in the main window; if the panel could become main, it would
    // find the panel's own word field there instead of the text being checked.
    WindowTracker::setCanBecomeMainWindow(this, false);

    auto *layout = new QVBoxLayout(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("spellingMessage"));
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    auto *row = new QHBoxLayout;
    auto *words = new QVBoxLayout;
    m_word = new QLineEdit(this);
    m_word->setObjectName(QStringLiteral("spellingWord"));
    words->addWidget(m_word);
    m_guesses = new QListWidget(this);
    m_guesses->setObjectName(QStringLiteral("spellingGuesses"));
    words->addWidget(m_guesses, 1);
    row->addLayout(words, 1);

    auto *buttons = new QVBoxLayout;
    const auto button = [&](const char *name, const QString &title, void (SpellingPanel::*hit)()) {
        auto *b = new QPushButton(localizedString(title), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, hit);
        buttons->addWidget(b);
        return b;
    };
    m_change = button("changeButton", QStringLiteral("Change"), &SpellingPanel::change);
    m_findNext = button("findNextButton", QStringLiteral("Find Next"), &SpellingPanel::findNext);
    m_ignore = button("ignoreButton", QStringLiteral("Ignore"), &SpellingPanel::ignore);
    m_learn = button("learnButton", QStringLiteral("Learn"), &SpellingPanel::learn);
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addLayout(row, 1);

    m_dictionary = new QLabel(this);
    m_dictionary->setObjectName(QStringLiteral("spellingDictionary"));
    layout->addWidget(m_dictionary);

    // Clearing the list can report an empty current text, which must not wipe the word field.
    connect(m_guesses, &QListWidget::currentTextChanged, this, [this](const QString &guess) {
        if (!guess.isEmpty())
            m_word->setText(guess);
    });
    connect(m_guesses, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // The field is set again because it may have been edited by hand after this guess became
        // the current one; change() reads the field, not the list.
        m_word->setText(item->text());
        change();
    });
    connect(m_word, &QLineEdit::textChanged, this, &SpellingPanel::enableButtons);
    resize(360, 260);
}

QString SpellingPanel::shownWord() const
{
    return m_found;
}

QStringList SpellingPanel::shownGuesses() const
{
    QStringList out;
    for (int i = 0; i < m_guesses->count(); ++i)
        out.append(m_guesses->item(i)->text());
    return out;
}

QString SpellingPanel::message() const
{
    return m_message->text();
}

QWidget *SpellingPanel::target() const
{
    // focusWidget() of a window remembers its focus child even while another window is active, so
    // the view is still found when the user clicks in the panel. The view from the last command is
    // the fallback, and only while it is visible.
    QWidget *main = WindowTracker::shared().mainWindow();
    QWidget *focus = main ? main->focusWidget() : nullptr;
    if (checksSpelling(focus))
        return focus;
    return m_target && m_target->isVisible() ? m_target.data() : nullptr;
}

void SpellingPanel::showFor(QWidget *view)
{
    m_target = view;
    SpellChecker &checker = SpellChecker::shared();
    // The state tested below is settled only after loading, so the wait has to come first.
    checker.waitUntilLoaded();
    show();
    raise();
    activateWindow();
    if (checker.state() != SpellChecker::State::Ready) {
        showWord(view, std::nullopt);
        return;
    }
    const SpellingWord selected = selectionOf(view);
    const QString word = textOf(view, selected);
    // The selection is shown as it stands only when the whole of it is one misspelt word. With
    // "teh cat" selected the checker reports {0, 3}, not {0, 7}, so the search goes on after the
    // selection instead.
    if (selected.length > 0 && checker.firstMisspelledWord(word, 0, view->window()) == SpellingWord{0, word.size()}) {
        showWord(view, selected);
        return;
    }
    findNext();
}

bool SpellingPanel::checkSpelling(QWidget *view)
{
    m_target = view;
    SpellChecker::shared().waitUntilLoaded();
    const std::optional<SpellingWord> next = nextMisspelledWord(view, selectionOf(view).end());
    if (next)
        select(view, *next);
    else
        Workspace::beep();
    // The command also works with the panel hidden and doesn't open it. If it is open, an empty
    // result clears the previous word so that it can't be changed by mistake.
    if (isVisible())
        showWord(view, next);
    return next.has_value();
}

void SpellingPanel::findNext()
{
    QWidget *view = target();
    if (!view) {
        showWord(nullptr, std::nullopt);
        return;
    }
    const std::optional<SpellingWord> next = nextMisspelledWord(view, selectionOf(view).end());
    if (next)
        select(view, *next);
    showWord(view, next);
}

void SpellingPanel::showWord(QWidget *view, std::optional<SpellingWord> word)
{
    SpellChecker &checker = SpellChecker::shared();
    m_guesses->clear();
    // m_found must be set before the field: a changed field text calls enableButtons(), which
    // reads m_found.
    m_found = word && view ? textOf(view, *word) : QString();
    m_word->setText(m_found);
    // The order matters: a missing dictionary is reported ahead of a missing view, and that ahead
    // of a search without result.
    if (checker.state() != SpellChecker::State::Ready)
        m_message->setText(localizedString(QStringLiteral("No dictionary is installed for checking spelling.")));
    else if (!view)
        m_message->setText(localizedString(QStringLiteral("There is no text to check.")));
    else if (!word)
        m_message->setText(localizedString(QStringLiteral("No misspelt words found.")));
    else
        m_message->clear();
    if (!m_found.isEmpty()) {
        const QStringList guesses = checker.guesses(m_found);
        m_guesses->addItems(guesses);
        if (guesses.isEmpty())
            m_message->setText(localizedString(QStringLiteral("No guesses found.")));
    }
    m_dictionary->setText(checker.languageName().isEmpty()
                              ? QString()
                              : localizedString(QStringLiteral("Dictionary: %1")).arg(checker.languageName()));
    // Needed even after setText() above, which sends no signal when the text stays the same
    // although the checker's state or m_found may have changed.
    enableButtons();
}

void SpellingPanel::enableButtons()
{
    const bool ready = SpellChecker::shared().state() == SpellChecker::State::Ready;
    const bool found = ready && !m_found.isEmpty();
    m_findNext->setEnabled(ready);
    m_change->setEnabled(found && !m_word->text().trimmed().isEmpty());
    m_ignore->setEnabled(found);
    // Learn needs no misspelt word, since it takes whatever stands in the field, while Change
    // needs both. With "teh" found and only spaces in the field, Ignore is on and Change and Learn
    // are off.
    m_learn->setEnabled(ready && !m_word->text().trimmed().isEmpty());
}

void SpellingPanel::change()
{
    // The tests run from left to right and replace() comes last, so the text is touched only when
    // the rest has passed. If "teh" is shown but "cat" has since been selected, the result is a
    // beep and no edit.
    QWidget *view = target();
    const QString word = m_word->text().trimmed();
    const SpellingWord selected = view ? selectionOf(view) : SpellingWord{};
    // Only the word shown is changed: a selection made meanwhile is left alone.
    if (!view || selected.length == 0 || textOf(view, selected) != m_found || word.isEmpty() ||
        !replace(view, selected, word)) {
        Workspace::beep();
        return;
    }
    findNext();
}

void SpellingPanel::ignore()
{
    QWidget *view = target();
    if (!view || m_found.isEmpty())
        return;
    // Ignores the word that was found, not what the field now holds; learn() does the reverse.
    SpellChecker::shared().ignoreWord(m_found, view->window());
    findNext();
}

void SpellingPanel::learn()
{
    const QString word = m_word->text().trimmed();
    if (word.isEmpty())
        return;
    // A failed learn beeps but still moves on to the next word.
    if (!SpellChecker::shared().learnWord(word))
        Workspace::beep();
    findNext();
}

namespace SpellingMenu {

void addGuesses(QMenu *menu, const QString &word, QObject *scope, bool canChange,
                std::function<void(const QString &)> replace)
{
    // The first existing entry is the insertion point; in an empty menu it is null, and
    // insertActions() then appends.
    QAction *before = menu->actions().value(0);
    const QStringList guesses = SpellChecker::shared().guesses(word);
    QList<QAction *> added;
    for (const QString &guess : guesses) {
        auto *item = new QAction(guess, menu);
        item->setEnabled(canChange);
        // The word and the callback are captured by value because the entry is triggered after
        // this function has returned. The menu owns the actions and is the context of the
        // connections, so both end with it.
        QObject::connect(item, &QAction::triggered, menu, [replace, guess] { replace(guess); });
        added.append(item);
    }
    if (guesses.isEmpty()) {
        auto *none = new QAction(localizedString(QStringLiteral("No Guesses Found")), menu);
        none->setEnabled(false);
        added.append(none);
    }
    auto *first = new QAction(menu);
    first->setSeparator(true);
    added.append(first);
    auto *ignore = new QAction(localizedString(QStringLiteral("Ignore Spelling")), menu);
    // The scope may be destroyed while the menu is open; Ignore then does nothing.
    const QPointer<QObject> inScope(scope);
    QObject::connect(ignore, &QAction::triggered, menu, [word, inScope] {
        if (inScope)
            SpellChecker::shared().ignoreWord(word, inScope);
    });
    added.append(ignore);
    auto *learn = new QAction(localizedString(QStringLiteral("Learn Spelling")), menu);
    QObject::connect(learn, &QAction::triggered, menu, [word] {
        if (!SpellChecker::shared().learnWord(word))
            Workspace::beep();
    });
    added.append(learn);
    auto *second = new QAction(menu);
    second->setSeparator(true);
    added.append(second);
    menu->insertActions(before, added);
}

}  // namespace SpellingMenu

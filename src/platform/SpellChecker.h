#pragma once

// The spell checker every text view shares: one Hunspell dictionary, the
// user's learned words and the words ignored in a window.
//
// The dictionary follows the language asked for (setLanguage, else
// NORVANE_SPELLING_LANGUAGE, else the system locale), found among the .aff/.dic
// pairs of the dictionary folders (/usr/share/hunspell): the locale's own
// ("de_CH"), another of its language ("de_DE"), else en_US. Without any of
// them checking is off quietly: every word is taken as correct and the
// Spelling panel says that no dictionary is installed.
//
// Loading takes a while, so it runs on a worker the first time a view asks;
// until it is done every word is correct, and wordsChanged() tells the views
// to check their text again. The dictionary itself is used on the main thread
// only.
//
// Learned words are kept one a line (UTF-8) in Spelling/<dictionary> under the
// user's config folder and are correct in every window from then on; ignored
// words are correct only in the window (scope) they were ignored in, until it
// closes.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>

class Hunspell;

struct SpellingWord {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    friend bool operator==(const SpellingWord &, const SpellingWord &) = default;
};

class SpellChecker : public QObject {
    Q_OBJECT
public:
    static SpellChecker &shared();
    ~SpellChecker() override;

    enum class State { NotLoaded, Loading, Ready, NoDictionary };

    static QStringList defaultDictionaryFolders();
    void setDictionaryFolders(const QStringList &folders);
    QStringList dictionaryFolders() const { return m_folders; }
    // The language asked for ("en_US"); empty: the environment's, else the locale's.
    void setLanguage(const QString &language);
    QString requestedLanguage() const;

    // The dictionary names (file names without ".aff") found in the folders, sorted.
    static QStringList installedDictionaries(const QStringList &folders);
    // The one to use for a language ("de_CH", "de", "C"): its own, another of its
    // language, else en_US; empty when none of them is installed.
    static QString chooseDictionary(const QStringList &installed, const QString &language);

    State state() const { return m_state; }
    // Starts loading (once); waitUntilLoaded() also waits for the end of it.
    void load();
    void waitUntilLoaded();
    // Forgets the dictionary, the learned words read and the words ignored; the next
    // load() starts afresh (after a change of folders or language).
    void reload();

    // The dictionary in use ("en_US"), its language as a person reads it
    // ("English (United States)"); empty when there is none.
    QString dictionaryName() const { return m_dictionaryName; }
    QString languageName() const;
    QString personalWordListPath() const;

    // Whether the word is spelt right (always, without a dictionary).
    bool isCorrect(const QString &word, const QObject *scope = nullptr);
    // The misspelt words of text, in order. Words with digits, dots, colons or
    // underscores (numbers, addresses, names of things) and over-long ones are
    // not checked.
    QList<SpellingWord> misspelledWords(const QString &text, const QObject *scope = nullptr);
    // The first misspelt word of text that starts at or after from.
    std::optional<SpellingWord> firstMisspelledWord(const QString &text, qsizetype from, const QObject *scope = nullptr);
    // The dictionary's guesses for a misspelt word, best first.
    QStringList guesses(const QString &word);

    // Adds the word to the learned words (and their file); false when it could not be stored.
    bool learnWord(const QString &word);
    // The word is correct in scope (a window) until scope goes.
    void ignoreWord(const QString &word, QObject *scope);

Q_SIGNALS:
    // A dictionary came, or words became correct: text checked before must be checked again.
    void wordsChanged();

private:
    explicit SpellChecker(QObject *parent);
    struct Loaded;
    void adoptLoaded();
    bool checkWord(const QString &word);
    QByteArray encoded(const QString &word, bool *ok) const;
    QString decoded(const std::string &bytes) const;

    QStringList m_folders;
    QString m_language;
    State m_state = State::NotLoaded;
    std::future<std::shared_ptr<Loaded>> m_loading;
    std::unique_ptr<Hunspell> m_hunspell;
    QString m_dictionaryName;
    QString m_encoding;  // the dictionary's, as its .aff file names it
    QSet<QString> m_learned;
    QHash<const QObject *, QSet<QString>> m_ignored;
    QHash<QString, bool> m_known;  // the dictionary's answers so far
};

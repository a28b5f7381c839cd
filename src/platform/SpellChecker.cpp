/*
 * Decides which words of a text are misspelt, using one Hunspell dictionary on the main thread.
 * load() starts a worker that picks and reads a dictionary into a Loaded, and adoptLoaded() later
 * moves that result into the members, so the worker writes none of them. The state gates the
 * queries: until it is Ready, text counts as correct. A text is cut at Unicode word breaks, pieces
 * that look like names or numbers are dropped, and the rest go through isCorrect(), which asks the
 * ignored words, the learned words, the cached answers and then Hunspell, in that order.
 */
#include "SpellChecker.h"

#include "Log.h"
#include "UserDefaults.h"

#include <hunspell.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Longer "words" are no words: pasted data, addresses run together.
constexpr qsizetype kLongestWord = 64;
// The answers kept; past this many they are forgotten and asked again.
constexpr qsizetype kMostKnownWords = 200000;

// Brings a locale name to the form of the dictionary file names, with which it is compared letter
// for letter: "de-CH" and "de_CH.UTF-8" both become "de_CH". A modifier is lost, so "sr_RS@latin"
// becomes "sr_RS".
QString normalizedLanguage(QString language)
{
    // "de_CH.UTF-8", "sr_RS@latin", "de-CH"
    for (QChar stop : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = language.indexOf(stop);
        if (at >= 0)
            language.truncate(at);
    }
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    return language.trimmed();
}

// Calls take(start, length) for each word of text, in order, until it answers false.
template <typename Take>
void forEachWord(const QString &text, qsizetype from, Take take)
{
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(from);
    // A start inside a word goes back to that word's beginning, so that its end is not taken for
    // the end of a shorter word. With from 1 in "it is", the walk begins at 0, passes over "it"
    // because 0 < 1, and reports "is" at 3.
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    qsizetype start = -1;
    for (qsizetype at = finder.position(); at >= 0; at = finder.toNextBoundary()) {
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        // One boundary can end a word and start the next, so the end is handled first; the other
        // way round, start would be overwritten before the finished word is reported.
        if ((reasons & QTextBoundaryFinder::EndOfItem) && start >= 0) {
            if (start >= from && !take(start, at - start))
                return;
            start = -1;
        }
        if (reasons & QTextBoundaryFinder::StartOfItem)
            start = at;
    }
}

// Whether the word is part of an address, a path, a number or a name joined by
// dots or underscores ("www.example.com", "ann@example.org", "/home/ann", "e.g"),
// which the word breaks of the text cut into words.
bool isInAName(const QString &text, qsizetype start, qsizetype end)
{
    const auto joins = [](QChar c) {
        return c == QLatin1Char('@') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('_') ||
               c.isDigit();
    };
    // A dot or colon before the word counts whatever precedes it, so "profile" in ".profile" is
    // skipped. After the word it counts only with a letter or digit behind it, so "end" in "end.
    // Next" is still checked.
    if (start > 0) {
        const QChar before = text.at(start - 1);
        if (joins(before) || before == QLatin1Char('.') || before == QLatin1Char(':'))
            return true;
    }
    if (end < text.size()) {
        const QChar after = text.at(end);
        if (joins(after))
            return true;
        // A dot that ends a sentence is followed by a space or nothing.
        if ((after == QLatin1Char('.') || after == QLatin1Char(':')) && end + 1 < text.size() &&
            text.at(end + 1).isLetterOrNumber())
            return true;
    }
    return false;
}

// Turns away pieces before the dictionary is asked, so they take no place in m_known. Word breaks
// keep a dot between letters inside the word, so "example.org" arrives whole and is refused here
// for its dot; a piece without a letter, such as "--", is refused at the end.
bool isCheckable(QStringView word)
{
    if (word.size() > kLongestWord)
        return false;
    bool letter = false;
    for (QChar c : word) {
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char('_'))
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

}  // namespace

// What the worker hands to the main thread, filled completely before it is passed on. A null
// hunspell means that no usable dictionary was found, and the other fields are then empty.
struct SpellChecker::Loaded {
    std::unique_ptr<Hunspell> hunspell;
    QString name;
    QString encoding;
    QSet<QString> learned;
};

namespace {

// Reading in the worker and writing in learnWord() both build the path here, so the two must stay
// in step with this one form.
QString personalWordListPathFor(const QString &configFolder, const QString &dictionary)
{
    return configFolder + QStringLiteral("/Spelling/") + dictionary;
}

// A file that can't be opened gives an empty set, so a user who has learned nothing needs no file.
// Trimming also removes the carriage return of files with Windows line ends.
QSet<QString> readWordList(const QString &path)
{
    QSet<QString> words;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return words;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString word = line.trimmed();
        if (!word.isEmpty())
            words.insert(word);
    }
    return words;
}

// Whether Qt can write and read text in the encoding a dictionary names.
bool encodingUsable(const QString &encoding)
{
    if (encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return true;
    return QStringEncoder(encoding.toLatin1().constData()).isValid();
}

}  // namespace

// The application object owns the checker and deletes it. The QPointer turns null when that
// happens, so a later call builds a new checker instead of returning a dangling one; call this
// after the application object exists.
SpellChecker &SpellChecker::shared()
{
    static QPointer<SpellChecker> s_shared;
    if (!s_shared)
        s_shared = new SpellChecker(QCoreApplication::instance());
    return *s_shared;
}

SpellChecker::SpellChecker(QObject *parent) : QObject(parent), m_folders(defaultDictionaryFolders()) {}

SpellChecker::~SpellChecker()
{
    // The worker still uses this to queue its call, so the object must outlive it. The future is
    // no longer valid once adoptLoaded() has taken the result, and then there is nothing to wait
    // for.
    if (m_loading.valid())
        m_loading.wait();
}

QStringList SpellChecker::defaultDictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell")};
}

// Only records the folders. load() copies them when it starts, so a dictionary already loaded or
// loading stays as it is until reload() and another load().
void SpellChecker::setDictionaryFolders(const QStringList &folders)
{
    m_folders = folders;
}

void SpellChecker::setLanguage(const QString &language)
{
    m_language = language;
}

QString SpellChecker::requestedLanguage() const
{
    if (!m_language.isEmpty())
        return m_language;
    const QString environment = qEnvironmentVariable("NORVANE_SPELLING_LANGUAGE");
    return environment.isEmpty() ? QLocale::system().name() : environment;
}

QStringList SpellChecker::installedDictionaries(const QStringList &folders)
{
    QStringList names;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QStringList affixes = dir.entryList({QStringLiteral("*.aff")}, QDir::Files | QDir::Readable);
        for (const QString &aff : affixes) {
            // Removes the four characters of ".aff": "en_US.aff" gives "en_US". The name counts
            // only with a readable .dic beside it, and a name found in several folders is listed
            // once.
            const QString name = aff.chopped(4);
            if (QFileInfo(dir.filePath(name + QStringLiteral(".dic"))).isReadable() && !names.contains(name))
                names.append(name);
        }
    }
    // The order matters to chooseDictionary(), which falls back to the first name of a language.
    names.sort();
    return names;
}

// With "de_CH" and "de_DE" installed, "de_AT.UTF-8" finds no exact match and gets "de_DE". Where
// the doubled code is no installed name the loop decides: "en_IE" tries "en_EN", then takes the
// first English name in the list, "en_AU" before "en_GB".
QString SpellChecker::chooseDictionary(const QStringList &installed, const QString &language)
{
    const QString wanted = normalizedLanguage(language);
    if (!wanted.isEmpty() && installed.contains(wanted))
        return wanted;
    const QString base = wanted.section(QLatin1Char('_'), 0, 0);
    // "C" and "POSIX" name the locale without a language, so they go straight to the en_US
    // fallback.
    if (!base.isEmpty() && base != QLatin1String("C") && base != QLatin1String("POSIX")) {
        // The language's home country first ("de_DE" for "de_CH"), else the first of its language.
        const QString home = base + QLatin1Char('_') + base.toUpper();
        if (installed.contains(home))
            return home;
        for (const QString &name : installed) {
            if (name == base || name.startsWith(base + QLatin1Char('_')))
                return name;
        }
    }
    return installed.contains(QStringLiteral("en_US")) ? QStringLiteral("en_US") : QString();
}

void SpellChecker::load()
{
    // Just the first call starts a worker; Ready and NoDictionary also stay as they are until
    // reload(), so views may call this freely.
    if (m_state != State::NotLoaded)
        return;
    m_state = State::Loading;
    // The worker gets copies, because the main thread may change the members while it runs.
    const QStringList folders = m_folders;
    const QString language = requestedLanguage();
    const QString config = UserDefaults::configFolderPath();
    // The async policy is needed: a deferred task would run only when somebody asks for its
    // result, and the queued call that asks for it would never be posted.
    m_loading = std::async(std::launch::async, [this, folders, language, config] {
        auto loaded = std::make_shared<Loaded>();
        const QString name = chooseDictionary(installedDictionaries(folders), language);
        for (const QString &folder : folders) {
            const QString base = QDir(folder).filePath(name);
            // The first folder that holds the chosen name wins. An empty name passes over all the
            // folders and leaves hunspell null.
            if (name.isEmpty() || !QFileInfo::exists(base + QStringLiteral(".aff")))
                continue;
            auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                                                       QFile::encodeName(base + QStringLiteral(".dic")).constData());
            const QString encoding = QString::fromStdString(hunspell->get_dict_encoding());
            // Without a usable encoding no word could be handed to Hunspell, so this ends the
            // search with hunspell null, which adoptLoaded() treats as having no dictionary.
            if (!encodingUsable(encoding))
                break;
            loaded->hunspell = std::move(hunspell);
            loaded->name = name;
            loaded->encoding = encoding;
            loaded->learned = readWordList(personalWordListPathFor(config, name));
            break;
        }
        // Handed over on the main thread; the destructor waits for this worker.
        QMetaObject::invokeMethod(this, [this] { adoptLoaded(); }, Qt::QueuedConnection);
        // The queued call can run on the main thread before this return; get() in adoptLoaded()
        // then blocks until the result is there.
        return loaded;
    });
}

void SpellChecker::waitUntilLoaded()
{
    load();
    // Takes the result directly instead of waiting for the event loop. The call the worker queued
    // arrives later, finds the state no longer Loading and does nothing.
    adoptLoaded();
}

void SpellChecker::adoptLoaded()
{
    if (m_state != State::Loading || !m_loading.valid())
        return;
    // Waits if the worker is still busy. The result can be taken once, which is why the state and
    // valid() are tested first.
    const std::shared_ptr<Loaded> loaded = m_loading.get();
    m_loading = {};
    m_known.clear();
    // No wordsChanged() here: words counted as correct while loading and still do, so no answer
    // has changed.
    if (!loaded->hunspell) {
        m_state = State::NoDictionary;
        Log::warning(QStringLiteral("Spell checking is off: no dictionary for %1 in %2")
                        .arg(requestedLanguage(), m_folders.join(QLatin1String(", "))));
        return;
    }
    m_hunspell = std::move(loaded->hunspell);
    m_dictionaryName = loaded->name;
    m_encoding = loaded->encoding;
    m_learned = loaded->learned;
    // encoded() reads m_encoding, so that must be set before this loop. A learned word the
    // encoding can't express stays in m_learned alone, where isCorrect() finds it before Hunspell
    // is asked.
    for (const QString &word : std::as_const(m_learned)) {
        bool ok = false;
        const QByteArray bytes = encoded(word, &ok);
        if (ok)
            m_hunspell->add(bytes.toStdString());
    }
    // Set before the signal, because a view that checks its text in answer to it must find the
    // checker Ready.
    m_state = State::Ready;
    Q_EMIT wordsChanged();
}

void SpellChecker::reload()
{
    // The old worker must end before its result is dropped. Its queued call may still arrive: it
    // returns at once when nothing is loading, or collects the result of a newer load().
    if (m_loading.valid())
        m_loading.wait();
    m_loading = {};
    m_hunspell.reset();
    m_dictionaryName.clear();
    m_encoding.clear();
    m_learned.clear();
    // The connections to the scopes' destroyed signals remain; they later remove a key that may be
    // gone, which does nothing.
    m_ignored.clear();
    m_known.clear();
    m_state = State::NotLoaded;
    Q_EMIT wordsChanged();
}

QString SpellChecker::languageName() const
{
    if (m_dictionaryName.isEmpty())
        return QString();
    const QLocale locale(m_dictionaryName);
    // QLocale falls back to the C locale for a name it doesn't know, and the dictionary's own name
    // then says more.
    if (locale.language() == QLocale::C)
        return m_dictionaryName;
    QString name = QLocale::languageToString(locale.language());
    // QLocale fills in a likely territory for a bare language, so the underscore is tested too:
    // "de" reads "German", "de_DE" reads "German (Germany)".
    if (m_dictionaryName.contains(QLatin1Char('_')) && locale.territory() != QLocale::AnyTerritory)
        name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return name;
}

QString SpellChecker::personalWordListPath() const
{
    return m_dictionaryName.isEmpty() ? QString()
                                      : personalWordListPathFor(UserDefaults::configFolderPath(), m_dictionaryName);
}

// The bytes are good only when ok comes back true. The round trip decides: a Polish "ł" written in
// ISO-8859-1 does not come back as itself, so the comparison fails.
QByteArray SpellChecker::encoded(const QString &word, bool *ok) const
{
    if (m_encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        *ok = true;
        return word.toUtf8();
    }
    QStringEncoder encoder(m_encoding.toLatin1().constData());
    QByteArray bytes = encoder.encode(word);
    // A character the dictionary's encoding lacks (written as a stand-in) is in none of its words.
    *ok = encoder.isValid() && !encoder.hasError() && decoded(bytes.toStdString()) == word;
    return bytes;
}

QString SpellChecker::decoded(const std::string &bytes) const
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    if (m_encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(view);
    QStringDecoder decoder(m_encoding.toLatin1().constData());
    return decoder.decode(view);
}

// Needs a loaded dictionary, which the Ready test in isCorrect() ensures. A word that can't be
// encoded counts as misspelt.
bool SpellChecker::checkWord(const QString &word)
{
    bool ok = false;
    const QByteArray bytes = encoded(word, &ok);
    return ok && m_hunspell->spell(bytes.toStdString());
}

bool SpellChecker::isCorrect(const QString &given, const QObject *scope)
{
    if (m_state != State::Ready)
        return true;
    // The typographic apostrophe spells the same words as the plain one.
    QString word = given;
    // Learned and ignored words are kept as they were given, so both spellings are looked up
    // there; the cache and Hunspell see only the plain form, "don't".
    word.replace(QChar(0x2019), QLatin1Char('\''));
    if (scope) {
        const auto ignored = m_ignored.constFind(scope);
        if (ignored != m_ignored.cend() && (ignored->contains(given) || ignored->contains(word)))
            return true;
    }
    if (m_learned.contains(given) || m_learned.contains(word))
        return true;
    // The cache holds dictionary answers alone. Ignored words are settled before it, so ignoring a
    // word in one window can't make it correct in another.
    const auto known = m_known.constFind(word);
    if (known != m_known.cend())
        return *known;
    if (m_known.size() >= kMostKnownWords)
        m_known.clear();
    const bool correct = checkWord(word);
    m_known.insert(word, correct);
    return correct;
}

QList<SpellingWord> SpellChecker::misspelledWords(const QString &text, const QObject *scope)
{
    QList<SpellingWord> found;
    if (m_state != State::Ready)
        return found;
    forEachWord(text, 0, [&](qsizetype start, qsizetype length) {
        const QString word = text.mid(start, length);
        if (isCheckable(word) && !isInAName(text, start, start + length) && !isCorrect(word, scope))
            found.append({start, length});
        return true;
    });
    return found;
}

std::optional<SpellingWord> SpellChecker::firstMisspelledWord(const QString &text, qsizetype from,
                                                              const QObject *scope)
{
    std::optional<SpellingWord> found;
    if (m_state != State::Ready)
        return found;
    forEachWord(text, from, [&](qsizetype start, qsizetype length) {
        const QString word = text.mid(start, length);
        if (isCheckable(word) && !isInAName(text, start, start + length) && !isCorrect(word, scope))
            found = SpellingWord{start, length};
        // Answering false ends the walk at the first find, so the rest of the text is not checked.
        return !found;
    });
    return found;
}

QStringList SpellChecker::guesses(const QString &given)
{
    QStringList out;
    // Over-long words are never reported as misspelt, so they get no guesses either.
    if (m_state != State::Ready || given.size() > kLongestWord)
        return out;
    QString word = given;
    word.replace(QChar(0x2019), QLatin1Char('\''));
    bool ok = false;
    const QByteArray bytes = encoded(word, &ok);
    if (!ok)
        return out;
    for (const std::string &guess : m_hunspell->suggest(bytes.toStdString()))
        out.append(decoded(guess));
    return out;
}

bool SpellChecker::learnWord(const QString &word)
{
    if (m_state != State::Ready || word.trimmed().isEmpty())
        return false;
    const QString learned = word.trimmed();
    // The word counts as learned from here on, even if storing it fails below; the return value
    // speaks of the file.
    m_learned.insert(learned);
    bool ok = false;
    const QByteArray bytes = encoded(learned, &ok);
    if (ok)
        m_hunspell->add(bytes.toStdString());
    // Adding a word can change Hunspell's answer for other forms, such as the capitalised one, so
    // the cached answers have to go.
    m_known.clear();
    Q_EMIT wordsChanged();

    const QString path = personalWordListPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList words(m_learned.cbegin(), m_learned.cend());
    words.sort();
    // QSaveFile replaces the old list only at commit(), so a failed write leaves the earlier words
    // on disk. The whole set is written each time, not just the new word.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write((words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 ||
        !file.commit()) {
        Log::warning(
            QStringLiteral("Could not store the learned words in %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

void SpellChecker::ignoreWord(const QString &word, QObject *scope)
{
    if (!scope || word.isEmpty())
        return;
    // Tested before the set is created below, so a scope is connected once while it has an entry.
    // Removing the entry matters because a later object could get the same address and inherit the
    // ignored words.
    if (!m_ignored.contains(scope))
        connect(scope, &QObject::destroyed, this, [this, scope] { m_ignored.remove(scope); });
    m_ignored[scope].insert(word);
    Q_EMIT wordsChanged();
}

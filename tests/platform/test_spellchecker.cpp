// The spell checker: which dictionary a language gets, which words of a text
// it finds misspelt with the en_US dictionary, the guesses, learned words kept
// in the config folder, ignored words in their window only, a dictionary in
// an 8-bit encoding, and no dictionary at all.

#include "SpellChecker.h"
#include "UserDefaults.h"

#include "TestDriver.h"
#include "TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The misspelt words of text, joined by "|".
QString misspelt(const QString &text, const QObject *scope = nullptr)
{
    QStringList words;
    // start and length count characters of text, so mid() cuts out the word as it was written. A
    // null scope leaves out the words ignored in a window.
    for (const SpellingWord &w : SpellChecker::shared().misspelledWords(text, scope))
        words.append(text.mid(w.start, w.length));
    return words.join(QLatin1Char('|'));
}

}  // namespace

// The tests share the one checker from SpellChecker::shared(), so what a test sets on it would
// reach the next one. init() therefore puts folders, language and dictionary back before each test
// and each row.
class TestSpellChecker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        SpellChecker &checker = SpellChecker::shared();
        checker.setDictionaryFolders(SpellChecker::defaultDictionaryFolders());
        checker.setLanguage(QString());
        // Folders and language come first, as reload() works with what is set by then. The state
        // and the name are read only after waitUntilLoaded().
        checker.reload();
        checker.waitUntilLoaded();
        QVERIFY2(checker.state() == SpellChecker::State::Ready,
                 "no en_US dictionary in /usr/share/hunspell: scripts/install-deps installs hunspell-en-us");
        QCOMPARE(checker.dictionaryName(), QStringLiteral("en_US"));
    }

    void dictionaryForALanguage_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("chosen");
        // The order matters. For de_LU the home country's de_DE wins over de_AT, which is first in
        // the list. fr_CA has no fr_FR to go to and takes fr_BE, and a bare "en" takes en_GB,
        // ahead of en_US.
        const QStringList some{"de_AT", "de_CH", "de_DE", "en_GB", "en_US", "fr_BE"};
        QTest::newRow("the locale's own") << some << "de_CH" << "de_CH";
        QTest::newRow("the locale's own, its encoding and variant left off") << some << "de_CH.UTF-8@euro" << "de_CH";
        QTest::newRow("another of the language: its home country first") << some << "de_LU" << "de_DE";
        QTest::newRow("another of the language: the first there is") << some << "fr_CA" << "fr_BE";
        QTest::newRow("a language alone") << some << "en" << "en_GB";
        QTest::newRow("a language not installed: en_US") << some << "it_IT" << "en_US";
        QTest::newRow("the C locale: en_US") << some << "C" << "en_US";
        QTest::newRow("neither the language nor en_US: none") << QStringList{"de_DE"} << "it_IT" << "";
        QTest::newRow("no dictionaries: none") << QStringList() << "en_US" << "";
    }
    void dictionaryForALanguage()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, language);
        QFETCH(QString, chosen);
        // A static function of the two arguments alone, so the rows need no such dictionaries on
        // the machine.
        QCOMPARE(SpellChecker::chooseDictionary(installed, language), chosen);
    }

    void misspeltWordsOfAText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("misspelt");
        QTest::newRow("a sentence spelt right") << "The quick brown fox jumps over the lazy dog." << "";
        QTest::newRow("misspelt words, in order") << "I recieve teh letter tomorow." << "recieve|teh|tomorow";
        QTest::newRow("capitals at the start of a sentence") << "Tomorrow. Yesterday!" << "";
        QTest::newRow("the plain and the typographic apostrophe") << "don't won\u2019t dont" << "dont";
        // "Nexxt" at the end shows that checking goes on after the skipped parts; the misspellings
        // inside the addresses, the path and snake_casse are not reported.
        QTest::newRow("numbers, addresses and dotted names are not checked")
            << "3rd www.exampel.com ann@exampel.org /hoem/ann e.g snake_casse 12:30 ends here. Nexxt" << "Nexxt";
        // The parts are checked one by one, so only "spelld" is reported and not the whole
        // compound.
        QTest::newRow("words of a hyphenated compound") << "well-known badly-spelld" << "spelld";
        // The accented word is reported in full. If the letter ended the word, "caf" would be
        // reported instead.
        QTest::newRow("a letter beyond ASCII is part of its word") << "cafe caf\u00e9 naive" << "caf\u00e9";
        QTest::newRow("an over-long run of letters is no word") << QString(80, QLatin1Char('x')) << "";
        QTest::newRow("across lines and tabs") << "one\ntwoo\tthree" << "twoo";
    }
    void misspeltWordsOfAText()
    {
        QFETCH(QString, text);
        QFETCH(QString, misspelt);
        // The fetched variable misspelt hides the function of the same name, so the helper is
        // called with "::".
        QCOMPARE(::misspelt(text), misspelt);
    }

    void firstMisspeltWordFromAPosition()
    {
        SpellChecker &checker = SpellChecker::shared();
        const QString text = QStringLiteral("teh cat and teh dog");
        // The pairs are start and length. "teh" stands at 0 and again at 12, so a search from 1
        // skips the first and finds {12, 3}, and one from 13 starts inside the second and finds
        // nothing.
        QCOMPARE(checker.firstMisspelledWord(text, 0), std::optional<SpellingWord>({0, 3}));
        // A word that starts before the position is passed over.
        QCOMPARE(checker.firstMisspelledWord(text, 1), std::optional<SpellingWord>({12, 3}));
        QCOMPARE(checker.firstMisspelledWord(text, 13), std::nullopt);
    }

    void guessesForAMisspeltWord()
    {
        const QStringList guesses = SpellChecker::shared().guesses(QStringLiteral("recieve"));
        QVERIFY2(!guesses.isEmpty() && guesses.first() == QStringLiteral("receive"), qPrintable(guesses.join(',')));
        // A run too long to be checked as a word gets no guesses either.
        QCOMPARE(SpellChecker::shared().guesses(QString(80, QLatin1Char('x'))), QStringList());
    }

    void learnedWordsAreKeptInTheConfigFolder()
    {
        SpellChecker &checker = SpellChecker::shared();
        // Both names are unknown beforehand, so the empty result further down is due to learning
        // them.
        QCOMPARE(misspelt(QStringLiteral("Norvane uses Zorblat")), QStringLiteral("Norvane|Zorblat"));
        QSignalSpy changed(&checker, &SpellChecker::wordsChanged);
        QVERIFY(checker.learnWord(QStringLiteral("Zorblat")));
        // One signal for one learned word, counted before the second word is learned.
        QCOMPARE(changed.size(), 1);
        QVERIFY(checker.learnWord(QStringLiteral("Norvane")));
        QCOMPARE(misspelt(QStringLiteral("Norvane uses Zorblat")), QString());
        // The file under the user's config folder, one word a line.
        const QString path = UserDefaults::configFolderPath() + QStringLiteral("/Spelling/en_US");
        QCOMPARE(checker.personalWordListPath(), path);
        QVERIFY(path.startsWith(testsupport::homePath()));
        // Zorblat was learned first but stands second: the file is kept in sorted order, not in
        // the order of learning.
        QCOMPARE(testsupport::fileContents(path), QByteArray("Norvane\nZorblat\n"));
        // Read again with the dictionary, as at the next start.
        checker.reload();
        checker.waitUntilLoaded();
        QCOMPARE(misspelt(QStringLiteral("Norvane uses Zorblat")), QString());
        // A capital makes no new word of a learned one; a small letter does.
        QCOMPARE(misspelt(QStringLiteral("NORVANE norvane")), QStringLiteral("norvane"));
    }

    void aLearnedWordThatCannotBeStoredIsStillLearnedForNow()
    {
        SpellChecker &checker = SpellChecker::shared();
        const QString folder = UserDefaults::configFolderPath() + QStringLiteral("/Spelling");
        QVERIFY(QDir().mkpath(UserDefaults::configFolderPath()));
        // An earlier test may have left the real folder with its word list, and a file cannot be
        // written in its place until that is gone.
        QDir(folder).removeRecursively();
        // A file where the folder should be.
        QVERIFY(testsupport::writeFileContents(folder, "in the way"));
        // Made before the word is learned, so that its log has the message about the failed store.
        TestDriver driver;
        // False means only that the word was not stored; isCorrect() on the next line shows that
        // it counts as learned all the same.
        QVERIFY(!checker.learnWord(QStringLiteral("Qwzzy")));
        QVERIFY(checker.isCorrect(QStringLiteral("Qwzzy")));
        QCOMPARE(driver.logLines().size(), 1);
        QVERIFY2(driver.logLines().first().startsWith(QStringLiteral("Could not store the learned words in ")),
                 qPrintable(driver.logLines().first()));
        // Takes the obstacle away again, since aDictionaryInAnEightBitEncoding() stores a learned
        // word in this folder.
        QVERIFY(QFile::remove(folder));
    }

    void ignoredWordsHoldInTheirWindowUntilItCloses()
    {
        SpellChecker &checker = SpellChecker::shared();
        auto window = std::make_unique<QObject>();
        QObject other;
        // Ignoring is tied to the object passed: another object and a null scope both still get
        // "teh" reported.
        checker.ignoreWord(QStringLiteral("teh"), window.get());
        QCOMPARE(misspelt(QStringLiteral("teh"), window.get()), QString());
        QCOMPARE(misspelt(QStringLiteral("teh"), &other), QStringLiteral("teh"));
        QCOMPARE(misspelt(QStringLiteral("teh")), QStringLiteral("teh"));
        // Only the address is kept, to ask again after the object is destroyed. The ignored word
        // has to go with its window, or a later object at the same address would inherit it.
        const QObject *gone = window.get();
        window.reset();
        QCOMPARE(misspelt(QStringLiteral("teh"), gone), QStringLiteral("teh"));
    }

    void aDictionaryInAnEightBitEncoding()
    {
        // Written by Python in ISO 8859-1, as older dictionaries are.
        SpellChecker &checker = SpellChecker::shared();
        // init() puts the default folders and language back before the next test.
        checker.setDictionaryFolders({testsupport::fixturePath(QStringLiteral("spelling"))});
        checker.setLanguage(QStringLiteral("xx_XX"));
        checker.reload();
        checker.waitUntilLoaded();
        QCOMPARE(checker.dictionaryName(), QStringLiteral("xx_XX"));
        // A letter the encoding lacks spells no word of the dictionary.
        QCOMPARE(misspelt(QStringLiteral("caf\u00e9 na\u00efve cafe voix \u0142\u00f3d\u017a")),
                 QStringLiteral("cafe|\u0142\u00f3d\u017a"));
        QVERIFY(checker.guesses(QStringLiteral("cafe")).contains(QStringLiteral("caf\u00e9")));
        // A learned word the encoding cannot hold is still correct.
        QVERIFY(checker.learnWord(QStringLiteral("\u0142\u00f3d\u017a")));
        QCOMPARE(misspelt(QStringLiteral("\u0142\u00f3d\u017a")), QString());
        // The word list is UTF-8 whatever the dictionary's encoding, which is why it can hold
        // letters that ISO 8859-1 lacks.
        QCOMPARE(testsupport::fileContents(checker.personalWordListPath()),
                 QStringLiteral("\u0142\u00f3d\u017a\n").toUtf8());
    }

    void noDictionaryAtAll()
    {
        SpellChecker &checker = SpellChecker::shared();
        QTemporaryDir empty;
        // Only the folders change. The language stays as init() left it, so the message below
        // still names en_US.
        checker.setDictionaryFolders({empty.path()});
        TestDriver driver;
        checker.reload();
        checker.waitUntilLoaded();
        QCOMPARE(checker.state(), SpellChecker::State::NoDictionary);
        QCOMPARE(checker.dictionaryName(), QString());
        // Without a dictionary no word counts as misspelt, so a text is left unmarked instead of
        // being marked throughout.
        QCOMPARE(misspelt(QStringLiteral("teh recieve")), QString());
        QCOMPARE(checker.guesses(QStringLiteral("teh")), QStringList());
        QVERIFY(!checker.learnWord(QStringLiteral("teh")));
        // Exactly one message for the reload: the checks, the guesses and the refused word above
        // add none.
        QCOMPARE(driver.logLines(),
                 QStringList{QStringLiteral("Spell checking is off: no dictionary for en_US in ") + empty.path()});
    }
};

NORVANE_TEST_MAIN(TestSpellChecker)
#include "test_spellchecker.moc"

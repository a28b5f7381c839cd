// Finding the misspelt words of arbitrary text (the freeform text and the find
// box, as a datafile or a person brings them), read as UTF-8 and as UTF-16, with
// the en_US dictionary when it is there. Every word found lies in the text, in
// order and apart from the others, and searching from any word's start finds
// that word again. (The dictionary's guesses, slow for nonsense, are left to the tests.)

#include "FuzzApplication.h"
#include "platform/SpellChecker.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString &text)
{
    SpellChecker &checker = SpellChecker::shared();
    const QList<SpellingWord> found = checker.misspelledWords(text);
    qsizetype previousEnd = 0;
    for (const SpellingWord &w : found) {
        if (w.start < previousEnd || w.length <= 0 || w.end() > text.size())
            std::abort();
        if (checker.firstMisspelledWord(text, w.start) != w)
            std::abort();
        previousEnd = w.end();
    }
    if (checker.firstMisspelledWord(text, 0) != (found.isEmpty() ? std::nullopt : std::optional(found.first())))
        std::abort();
    if (checker.firstMisspelledWord(text, text.size()).has_value())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureGuiApplication();
    static const bool loaded = [] {
        SpellChecker::shared().setLanguage(QStringLiteral("en_US"));
        SpellChecker::shared().waitUntilLoaded();
        return true;
    }();
    Q_UNUSED(loaded);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QString::fromUtf8(bytes));
    check(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2));
    return 0;
}

// Telephone numbers found in arbitrary text (UTF-8) by the user's templates:
// the input's lines up to its first empty line are the templates, the rest is
// a record (its first lines the field values, all of it the styled text).
// Every number found lies in the text, after the one before, reads as the
// candidate at its place and matches a template; a search in part of the text
// finds only what lies there; the links made go exactly where the numbers are.

#include "FuzzApplication.h"

#include "EditorWindowLinksController.h"
#include "formats/TelephoneNumbers.h"
#include "text/Rtfd.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkHits(const QString &text, const QStringList &formats)
{
    qsizetype after = 0;
    const QList<telephone::Hit> hits = telephone::matchingNumbers(text, formats);
    for (const telephone::Hit &hit : hits) {
        check(hit.position >= after && hit.length > 0 && hit.position + hit.length <= text.size());
        check(telephone::isNumberCharacter(text.at(hit.position)));
        check(telephone::goodMatchForString(hit.number, formats));
        check(telephone::possibleNumberInString(text.mid(hit.position)) == hit.number);
        after = hit.position + hit.length;
    }
    // A search in part of the text finds only what lies there.
    for (const qsizetype start : {text.size() / 3, text.size() / 2}) {
        const telephone::Hit part = telephone::firstMatchingNumber(text, formats, start, text.size() / 4);
        check(!part.found() || (part.position >= start && part.position + part.length <= start + text.size() / 4));
        const telephone::Hit rest = telephone::firstMatchingNumber(text, formats, start);
        check(!rest.found() || (rest.position >= start && rest.position + rest.length <= text.size()));
    }
}

void checkLinks(const QString &text, const QStringList &formats)
{
    EditorWindowLinksController::TelephoneRecord record;
    record.identifier = QStringLiteral("R");
    record.fieldValues = text.split(QLatin1Char('\n')).mid(0, 4);
    record.rtfd = text::writeRtfd(text::AttributedString(text));
    const EditorWindowLinksController::TelephoneLinks links =
        EditorWindowLinksController::linkTelephoneNumbers(record, formats);
    for (const auto &[position, value] : links.fields) {
        check(position >= 0 && position < record.fieldValues.size());
        check(value == QStringLiteral("tel://") + record.fieldValues.at(position));
    }
    if (!links.rtfd)
        return;
    const std::optional<text::AttributedString> linked = text::attributedStringFromRtfd(*links.rtfd);
    check(linked.has_value());
    // The links sit where the numbers are found in the text as stored.
    const QString stored = linked->string();
    const QList<telephone::Hit> hits = telephone::matchingNumbers(stored, formats);
    const std::vector<text::LinkRun> runs = linked->links();
    check(qsizetype(runs.size()) <= hits.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        check(runs[i].range.location == hits.at(qsizetype(i)).position);
        check(runs[i].range.length == hits.at(qsizetype(i)).length);
        check(EditorWindowLinksController::isValidAddress(runs[i].address));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureGuiApplication();
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype blank = input.indexOf(QStringLiteral("\n\n"));
    const QStringList formats =
        telephone::formatsFromText(blank < 0 ? QStringLiteral("(nnn) nnn-nnnn\nnnn-nnnn") : input.left(blank));
    const QString text = blank < 0 ? input : input.mid(blank + 2);

    checkHits(text, formats);
    checkLinks(text, formats);

    const QString bracket = text.left(2);
    const QString bracketed = telephone::bracketedPhoneNumberInString(text, bracket);
    check(bracketed.isEmpty() || text.contains(bracket + bracketed + bracket));
    QString joined;
    for (const QString &piece : telephone::phoneNumberArrayFromString(text)) {
        check(!piece.isEmpty() && !piece.contains(QLatin1Char('x')));
        joined += piece + QLatin1Char('x');
    }
    check(text.startsWith(joined.chopped(joined.isEmpty() ? 0 : 1)));
    return 0;
}

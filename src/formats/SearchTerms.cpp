/*
 * Cuts the text of a find box into search terms in one of two ways. termsForText picks the cutter:
 * style 0 goes to classicTerms, every other value to internetTerms. Both walk the text once from
 * left to right and keep the terms in text order, repeats included.
 */
#include "SearchTerms.h"

namespace SearchTerms {

QStringList termsForText(const QString &text, qint64 entryStyle)
{
    return entryStyle == ClassicEntryStyle ? classicTerms(text) : internetTerms(text);
}

QStringList classicTerms(const QString &text)
{
    static const QString separator = QStringLiteral("&&");
    QStringList terms;
    qsizetype from = 0;
    // "a&&b&&" gives "a" and "b", while "&&a" gives an empty term and then "a".
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
        terms.append(text.mid(from, at - from));
        from = at + separator.size();
    }
    if (from < text.size())
        terms.append(text.mid(from));
    return terms;
}

QStringList internetTerms(const QString &text)
{
    const QChar space(u' ');
    const QChar quote(u'"');
    QStringList terms;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    bool inQuote = false;
    while (pos < n) {
        if (inQuote) {
            const qsizetype close = text.indexOf(quote, pos);
            // A quote that is not closed takes the rest of the text as its phrase.
            const qsizetype end = close < 0 ? n : close;
            terms.append(text.mid(pos, end - pos));
            pos = close < 0 ? n : close + 1;
            inQuote = false;
            continue;
        }
        const QChar c = text.at(pos);
        if (c == quote) {
            inQuote = true;
            ++pos;
        } else if (c == space) {
            while (pos < n && text.at(pos) == space)
                ++pos;
        } else {
            // Up to the next space; only when none follows, up to the next quote.
            qsizetype end = text.indexOf(space, pos);
            // In say"hi all the word runs to the space and is say"hi; in say"hi alone it stops at
            // the quote, and hi becomes a phrase.
            if (end < 0)
                end = text.indexOf(quote, pos);
            if (end < 0)
                end = n;
            terms.append(text.mid(pos, end - pos));
            pos = end;
        }
    }
    // A quote at the very end opens an empty phrase.
    if (inQuote)
        terms.append(QString());
    return terms;
}

}  // namespace SearchTerms

#pragma once

// The find box's text cut into search terms, by the datafile's entry style
// (its "FindEntryStyle"). A term may be empty (it never matches).
//
// Classic style (0): the text is cut at every "&&"; each piece before a "&&" is
// a term, the piece after the last one only when it is not empty; spaces stay.
// Internet style (any other value): words and double-quoted phrases; a quote
// inside a word stays part of it while a space follows somewhere later.

#include <QString>
#include <QStringList>

namespace SearchTerms {

constexpr qint64 ClassicEntryStyle = 0;
constexpr qint64 InternetEntryStyle = 1;

QStringList termsForText(const QString &text, qint64 entryStyle);
QStringList classicTerms(const QString &text);
QStringList internetTerms(const QString &text);

}  // namespace SearchTerms

#pragma once

// The Unicode data that FindTextMatcher needs beyond what Qt offers: the full
// case foldings that turn one character into several, and, per code unit of
// the Basic Multilingual Plane, whether a text holding it may be searched as it
// is stored.

#include <QtGlobal>

namespace findtext {

// The full folding of c when it is several characters (0 pads), else nothing.
const char16_t *expansionOf(char32_t c);

enum UnitFlag : quint8 {
    Surrogate = 1,
    ExpandsWhenFolded = 2,
    // Composition may change it or join it to its neighbour (a combining mark,
    // a character that composition replaces, a jamo that joins a syllable).
    MayChangeWhenComposed = 4,
};
quint8 unitFlags(char16_t unit);
// The same for every unit at once (0x10000 entries), for long loops.
const quint8 *unitFlagsTable();

// Qt's one-to-one folding (QChar::toCaseFolded) of a code unit; surrogates stay.
char16_t foldedUnit(char16_t unit);
const char16_t *foldedUnitsTable();
// The code units whose one-to-one folding is unit (unit itself among them when
// it folds to itself), at most max of them into out; answers how many there
// are, which may be more than max.
int unitsFoldingTo(char16_t unit, char16_t *out, int max);

}  // namespace findtext

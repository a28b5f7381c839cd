#pragma once

// Whether a datafile's stored catalog lists each of its records once and
// nothing else, and what of it can be shown when the user keeps it as it is.
// Another program (or a damaged copy) may leave an entry twice, an entry whose
// record is gone, or a record without an entry; each shows wrongly in the
// window (a record twice, an empty row whose typing is lost, a record hidden).

#include "DatafileRecordsData.h"
#include "plist/Value.h"

#include <functional>

namespace CatalogCheck {

// The record an entry's identifier names (any pointer that is the record's
// own), or null when it names none.
using Lookup = std::function<const void *(const QString &identifier)>;
Lookup lookupIn(const DatafileRecordsData &records);
Lookup lookupIn(const plist::Dictionary &records);

struct Result {
    qsizetype entries = 0;     // the catalog's entries (its dictionaries)
    qsizetype records = 0;     // the records of the file
    qsizetype listed = 0;      // the records the entries name, each counted once
    qsizetype duplicates = 0;  // entries naming a record an earlier entry names
    qsizetype unknown = 0;     // entries naming no record
    bool isSound() const { return entries == records && listed == records; }
    // What the repair question says the catalog shows: its entries when there
    // are not as many as records, else the records it lists.
    qsizetype shown() const { return entries != records ? entries : listed; }
};

// An entry's identifier, as the catalog reads it: a missing one is "".
QString identifierOf(const plist::Dictionary &entry);

Result check(const plist::Array &catalog, qsizetype recordCount, const Lookup &lookup);

// The entries that show a record of their own, in their order: the first
// entry of each record. Records without an entry stay without one.
plist::ArrayPtr showableEntries(const plist::Array &catalog, const Lookup &lookup);

// Gives each entry of a sound catalog the identifier string its record holds:
// read apart, the two are equal texts kept twice (a tenth of a record's memory).
void shareIdentifiers(plist::Array &catalog, const DatafileRecordsData &records);

}  // namespace CatalogCheck

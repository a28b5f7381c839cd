#pragma once

// What the terms of one sort share, worked out once per sort.

#include "SortedData.h"

#include <QStringList>

struct SortedData::TermContext {
    qint64 nameLineNumber = 1;
    qint64 wordLineNumber = 1;
    qint64 wordLineOffset = 1;
    qint64 wordNumber = 1;
    // The name titles, each with the space that follows it at the start of a
    // line and with the space that precedes it at the end of one.
    QStringList leadingTitles;
    QStringList trailingTitles;
    // The field list, for the all-fields term.
    QStringList fieldIdentifiers;
    bool fieldIdentifiersRead = false;
    // Where the address blocks come from when threads may share it; nothing:
    // from the document, on its own thread.
    AddressBlockSource addressBlocks;
};

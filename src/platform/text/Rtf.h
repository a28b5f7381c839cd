#pragma once

// RTF reading and writing for styled text.
//
// The reader takes the RTF 1.x that word processors write and the dialect of
// the platform's own text system (\cocoartf, \expandedcolortbl, \expnd, \shad,
// \slleading, \NeXTGraphic attachments): code pages (\ansicpg, \fcharset, \'hh),
// \uN with \ucN, font and colour tables, character and paragraph formats, tab
// stops, HYPERLINK fields, PNG and JPEG pictures. Unknown control words are
// skipped; unknown destinations are skipped whole. Bad input never crashes and
// never hangs: nesting is kept on an explicit stack with a depth limit, and
// every step consumes input.

#include "AttributedString.h"
#include "DocumentAttributes.h"

#include <QByteArray>

#include <optional>

class QTextDocument;

namespace text {

class FileWrapper;

// Whether the data starts as RTF does.
bool looksLikeRtf(const QByteArray &data);

// How much of a text to read: a view shows no more than so many characters.
struct ReadLimit {
    qsizetype characters = -1;  // -1: all of it
    bool cut = false;           // set when the reading left text out
};

// Replaces the document's text with the RTF's. Attachments (\NeXTGraphic) are
// looked up by name in the folder, when there is one. False, with the document
// untouched, when the data is not RTF. With a limit, the reading stops after that
// many characters.
bool readRtf(const QByteArray &data, QTextDocument *document, DocumentAttributes *attributes = nullptr,
             const FileWrapper *folder = nullptr, ReadLimit *limit = nullptr);
std::optional<AttributedString> attributedStringFromRtf(const QByteArray &data,
                                                        DocumentAttributes *attributes = nullptr);

// RTF of a range of the text (the whole text by default). Attachments are left
// out, unless a folder is given: then each one is written as a file of the folder
// and named in the RTF, which makes the folder an RTFD document.
QByteArray writeRtf(const TextStorage &text, const DocumentAttributes &attributes = {}, FileWrapper *folder = nullptr);
QByteArray writeRtf(const TextStorage &text, TextRange range, const DocumentAttributes &attributes = {},
                    FileWrapper *folder = nullptr);

// Limits of the reader.
constexpr int kRtfMaximumDepth = 512;
constexpr int kRtfMaximumTableEntries = 16384;

}  // namespace text

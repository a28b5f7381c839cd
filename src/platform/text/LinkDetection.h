#pragma once

// Finding the web addresses, e-mail addresses, file, telephone and record links
// in a text, as the Freeform Text Area and the field cells mark them.
//
// A candidate starts at the earliest of the prefixes "http://", "https://",
// "uuid://", "ftp://", "file://", "mailto:" and "tel://" (at one location the
// earlier prefix in that list wins), or at "www." before it (a web address
// without a scheme), or is an e-mail address around an "@" before both. It runs
// over URL characters and leaves off one trailing ".", "!", "?" or ",". The two
// places differ only in their URL characters: square brackets belong to links
// in the freeform text, not in cells.
//
// Links keep their address as written: nothing here goes through QUrl.

#include "TextAttributes.h"

#include <QString>

#include <vector>

class QTextDocument;

namespace text {

enum class URLCharacters {
    Freeform,    // letters, digits and "_-.!~*'();/?:@&=+$,#%[]"
    FieldTable,  // the same without the square brackets
};

struct LinkCandidate {
    TextRange range;  // length 0: none
    bool needHttp = false;    // found through "www.": the URL gets "http://" in front
    bool needMailto = false;  // an e-mail address: the URL gets "mailto:" in front
};

struct FoundLink {
    TextRange range;
    QString url;  // the address the link holds
};

bool isURLCharacter(QChar c, URLCharacters set);

// The next candidate in range of text (clamped to the text); its length is 0 when
// there is none. An e-mail candidate may start before range: its address is walked
// back over URL characters from its "@".
LinkCandidate urlRangeInString(const QString &text, TextRange range, URLCharacters set);

// Whether an address can be a link's URL: a scheme, and every "%" the start of a
// two-digit hexadecimal escape.
bool isURLString(const QString &address);

// Every candidate of the text that becomes a link, in order: at least 3
// characters, an e-mail address only with a "." after the character that follows
// its "@" and before its last character, and a URL that can be made. Takes time
// in proportion to the text's length.
std::vector<FoundLink> linksInString(const QString &text, URLCharacters set);

// The same for a document's text, read a piece at a time: a long text is never
// copied whole. (A smaller piece lets a short text be cut as a long one is.)
std::vector<FoundLink> linksInDocument(const QTextDocument *document, URLCharacters set,
                                       qsizetype pieceLength = qsizetype(1) << 18);

// Gives each link's range of the document its link, in one change; the other
// attributes of the characters stay. A link runs over URL characters only, so it
// never covers an attachment. A view of the document lays out again only what it
// shows.
void markLinks(QTextDocument *document, const std::vector<FoundLink> &found);

}  // namespace text

#pragma once

// Control characters in text that comes into records from outside.
//
// A datafile is an XML property list, and XML holds no character below U+0020
// but tab, line feed and carriage return: written as they stand, the others
// make the whole file unreadable to an XML reader. Our own reader takes them,
// as the platform's does, so a datafile written elsewhere that holds them keeps
// them; text from outside (an import, the clipboard) does not bring them in.
// U+0000 is never kept: it is no text in any form a peer reads.

#include <QString>

namespace text {

class TextStorage;

// Whether the character is one XML cannot hold (below U+0020, not tab, line feed or carriage return).
constexpr bool isUnstorableControl(char16_t c)
{
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// The text without U+0000.
QString withoutNul(QString text);
// The text without U+0000, each other control character XML cannot hold a space.
QString storableText(QString text);
// The same for styled text, in place: the remaining characters keep their attributes.
void makeStorable(TextStorage &text);

}  // namespace text

#pragma once

// Length-prefixed byte strings (first byte = length) in Mac OS Roman, as old
// file formats and resources store them.

#include <QByteArray>
#include <QString>

namespace QKPascalStringCategories {

// The text of a length-prefixed string; a length beyond the bytes given is cut
// to what is there.
QString stringWithPascalString(const QByteArray &pascalString);
// The text as a length-prefixed string of at most maxLength characters (a
// maxLength outside 1..255 means 255; a longer text is cut first). False, and
// the buffer left empty, when a character has no Mac OS Roman form.
bool getPascalStringMaxLength(const QString &string, QByteArray &buffer, int maxLength);

}  // namespace QKPascalStringCategories

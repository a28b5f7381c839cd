#pragma once

// Character references in HTML text: the named ones of HTML 4 (and "&apos;"),
// and numeric ones in decimal ("&#233;") and hexadecimal ("&#xE9;"), each ended
// by its semicolon. A numeric reference in 128-159 stands for the Windows-1252
// character there, as browsers read it. A reference that is unknown, has no
// semicolon, or names no character (0, a surrogate, past U+10FFFF) stays as it
// is written.

#include <QString>
#include <QStringView>

namespace HtmlEntities {

QString decoded(QStringView text);

}  // namespace HtmlEntities

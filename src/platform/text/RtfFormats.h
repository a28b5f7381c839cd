#pragma once

// From the RTF reader's group state to Qt formats, and font names.

#include "RtfReaderState.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <vector>

namespace text::rtf {

// A font-table entry for a name as written.
FontEntry fontEntry(const QString &name, int charset);
// The family and face of a (PostScript) font name: "Helvetica-BoldOblique" is
// Helvetica, bold and italic; "ArialMT" is Arial.
QString familyOfFontName(const QString &name, bool *bold = nullptr, bool *italic = nullptr);

QTextCharFormat charFormat(const CharState &ch, const FontEntry *font, const Tables &tables);
QTextBlockFormat blockFormat(const ParaState &para);

}  // namespace text::rtf

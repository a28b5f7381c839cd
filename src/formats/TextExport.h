#pragma once

// The plain text of the text exports and the names of their files. A record
// reads as its field lines ("Name: value") and then its freeform text (the
// rich form is in exchange/RichTextExport.h).

#include <QString>
#include <QStringList>

namespace TextExport {

// The separator of the records of one text file.
inline QString recordSeparator() { return QStringLiteral("\n____________________\n\n"); }

// A "Name: value" line for each field.
QString fieldLines(const QStringList &names, const QStringList &values);
// The field lines, then the text.
QString recordText(const QStringList &names, const QStringList &values, const QString &text);

// The window's title without the datafile's own extension where it stands in the title's last six characters.
QString nameStem(const QString &windowTitle, bool mobile);
// A name safe for one file of a folder: no "/" or NUL, no leading dot, not empty, at most 200 bytes as UTF-8.
QString safeFileName(const QString &name);

}  // namespace TextExport

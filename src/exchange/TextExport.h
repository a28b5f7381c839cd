#pragma once

// The documents of the text and RTFD exports. A record reads as its field
// lines ("Name: value") and then its freeform text; the rich form sets the
// field lines in the fields font, follows them with a marker line when the
// datafile has fields, then the record's styled text (its plain text in the
// text font when it has none). The single rich document puts a bold header
// with the record's number before each record.

#include "text/AttributedString.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace TextExport {

// The separator of the records of one text file.
inline QString recordSeparator() { return QStringLiteral("\n____________________\n\n"); }

// The field lines, then the text.
QString recordText(const QStringList &names, const QStringList &values, const QString &text);
// The field lines and the marker, in the fields font (nothing without fields).
text::AttributedString recordBody(const QStringList &names, const QStringList &values, const QFont &fieldsFont);
// "____________________\nRecord number: n\n\n", after two line breaks but for the first record.
text::AttributedString recordHeader(quint64 number, bool first, const QFont &fieldsFont);
// The record's styled text from its RTFD, else its plain text in the text font (nothing when it has neither).
text::AttributedString recordRichText(const QByteArray &rtfd, const QString &plain, const QFont &textFont);

// The window's title without the datafile's own extension where it stands in the title's last six characters.
QString nameStem(const QString &windowTitle, bool mobile);
// A name safe for one file of a folder: no "/" or NUL, no leading dot, not empty, at most 200 bytes as UTF-8.
QString safeFileName(const QString &name);

}  // namespace TextExport

#pragma once

// The styled documents of the RTF and RTFD exports. The field lines are set in
// the fields font and followed by a marker line when the datafile has fields,
// then comes the record's styled text (its plain text in the text font when it
// has none). The single rich document puts a bold header with the record's
// number before each record.

#include "formats/TextExport.h"
#include "text/AttributedString.h"

#include <QFont>

namespace TextExport {

// The field lines and the marker, in the fields font (nothing without fields).
text::AttributedString recordBody(const QStringList &names, const QStringList &values, const QFont &fieldsFont);
// "____________________\nRecord number: n\n\n", after two line breaks but for the first record.
text::AttributedString recordHeader(quint64 number, bool first, const QFont &fieldsFont);
// The record's styled text from its RTFD, else its plain text in the text font (nothing when it has neither).
text::AttributedString recordRichText(const QByteArray &rtfd, const QString &plain, const QFont &textFont);

}  // namespace TextExport

#pragma once

// The text of a delimited export: one line per record, the values of the
// fields in order and, unless the freeform text is left out, the record's
// text after them; optionally a first line of the field names (and the text's
// name). Every line ends with the chosen line end, the last one too.
//
// A value's line ends and tabs become spaces, one each. A CSV value that
// holds a comma or a double quote is enclosed in double quotes, its quotes
// doubled, as RFC 4180 writes it; the names of the first line are written as
// the values are, so that every line has as many values as the records.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace DelimitedExport {

enum class Format { CSV, Tab };

struct Options {
    QString lineEnd = QStringLiteral("\n");
    bool utf16 = false;
    bool includingFieldNames = true;
    bool fieldContentOnly = false;
};

// One record: its values in field order and its plain freeform text.
using RecordReader = std::function<void(qint64 index, QStringList &values, QString &text)>;

// The value as a line of the format holds it.
QString cleanValue(const QString &value, Format format);
// The whole text of the export of recordCount records.
QString exportText(Format format, const QStringList &fieldNames, const QString &textName, qint64 recordCount,
                   const RecordReader &record, const Options &options);
// The bytes written: UTF-8 without a byte-order mark, or UTF-16 with one, in
// the machine's byte order.
QByteArray encode(const QString &text, bool utf16);

}  // namespace DelimitedExport

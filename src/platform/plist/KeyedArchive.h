#pragma once

// Keyed archives (the platform's "NSKeyedArchiver" form: "$archiver", "$version"
// 100000, "$objects", "$top", objects linked by UIDs) read into plain values only.
// No class is ever instantiated: arrays and sets become arrays, dictionaries
// dictionaries, strings, numbers, data and dates themselves, and any other object
// a dictionary of its keys with its class name under "$classname".

#include "Value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace plist {

inline const QString classNameKey = QStringLiteral("$classname");

// The archive's root object. Nothing (and the reason in *error) when the data is
// not a keyed archive or its objects are malformed. A reference back into an object
// that is still being read (a cycle) reads as missing.
std::optional<Value> decodeKeyedArchive(const QByteArray &data, QString *error = nullptr);

// The same plain structure back, as a binary property list: arrays as
// "NSMutableArray", dictionaries as "NSMutableDictionary", dates as "NSDate", a
// dictionary holding "$classname" as an object of that class (numbers and data
// inline, other values as references). Empty when the value nests too deeply.
QByteArray encodeKeyedArchive(const Value &root);

// A colour as the platform archives it ("NSColor": "NSColorSpace" and "NSRGB" or "NSWhite").
struct ArchivedColor {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
    friend bool operator==(const ArchivedColor &, const ArchivedColor &) = default;
};

// A calibrated RGB colour.
QByteArray archiveColor(const ArchivedColor &color);
// RGB or grey (components within 0...1); nothing for anything else or unreadable data.
std::optional<ArchivedColor> unarchiveColor(const QByteArray &data);

}  // namespace plist

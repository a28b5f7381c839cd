#pragma once

// The freeform text format: a template of typed text and field tokens from
// which the freeform datafile export lays out each record. A token is one
// object replacement character whose format names a field (and carries its
// identifier). Expansion replaces each token with the record's value of that
// field and copies every other character; a line that only held tokens of
// empty fields vanishes with its line feed. (The tokens' look, and the view
// that draws them, are the export's: exchange/FreeformTokens.h.)

#include <QString>
#include <QTextFormat>

#include <functional>
#include <optional>

class QTextDocument;

namespace FreeformFormat {

constexpr int kTokenObjectType = QTextFormat::UserObject + 2;
enum Property { NameProperty = QTextFormat::UserProperty + 1, IdentifierProperty };

// A field's value by its name; nothing when the field is missing or empty.
using Lookup = std::function<std::optional<QString>(const QString &name)>;
QString expand(const QTextDocument &format, const Lookup &lookup);

}  // namespace FreeformFormat

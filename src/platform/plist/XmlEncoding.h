#pragma once

// The XML reader works on UTF-8. A document in another encoding, told by its
// byte-order mark, by the shape of its first characters or by the encoding its
// XML declaration names, is decoded to UTF-8 first with Qt's decoders.

#include <QByteArray>
#include <QString>

namespace plist::xml {

enum class Decoding {
    AsItStands,  // UTF-8 already (or no encoding named): read the bytes themselves
    Converted,   // decoded into the given buffer
    Refused,     // an encoding that cannot be decoded here; the reason is given
};

// *replaced is set when bytes that are no character in the document's encoding
// became a substitute character.
Decoding decodeToUtf8(const QByteArray &data, QByteArray *utf8, bool *replaced, QString *reason);

}  // namespace plist::xml

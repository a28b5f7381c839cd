#pragma once

// E-mail addresses, web links and telephone numbers found in a text, as Move
// Text Elements takes them into fields. Positions are UTF-16 units. The
// functions read only their arguments.

#include <QString>
#include <QStringList>

namespace textelements {

struct Range {
    qsizetype location = 0;
    qsizetype length = 0;
    bool found() const { return length > 0; }
};

// The first e-mail address in the text from location on (length characters):
// the run of address characters around an "@", less one closing ".!?,"; a
// run shorter than 6 characters is no address and the search goes on after
// its "@". The run may begin before location.
Range emailRange(const QString &text, qsizetype location, qsizetype length);
// The first web link from location on: the earliest "http://", "https://" or
// "www." and the address characters after it, less one closing ".!?,".
Range webLinkRange(const QString &text, qsizetype location, qsizetype length);
// The first telephone number matching a template from location on, as written
// in the text; not found when the number as read does not occur literally
// (it read "%20" as a space).
Range phoneNumberRange(const QString &text, const QStringList &formats, qsizetype location);

}  // namespace textelements

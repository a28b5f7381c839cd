#pragma once

// What is spoken with the phone app's WiFi server: the request URLs, the
// multipart body of an upload and of a list request, how a download's reply is
// told apart, the list reply's keyed archive, the failure texts, and which
// datafile names from the phone may become files here.

#include "platform/plist/Value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace phone {

inline const QByteArray boundary = "0xKhTmLbOuNdArY";
inline const QByteArray notFoundText = "File not found";
inline const QByteArray datafileMarker = "<key>CurrentlySelected</key>";
inline const QString serviceType = QStringLiteral("_http._tcp.");
inline constexpr double resolveTimeout = 5.0;
// The ports of the two phone apps: mobile datafiles, desktop datafiles.
QString mobilePort();   // "8088"
QString desktopPort();  // "8080"
// Tests run each phone server on a free port; empty strings bring back 8088 and 8080.
void setPortsForTesting(const QString &mobile, const QString &desktop);
// Which phone app answers, told by its port: the two ports above name theirs.
// A server the user named with its address may listen anywhere: on another
// port it is taken for the app that is asked for; one found on the network on
// another port is no phone app.
enum class ServerKind { Mobile, Desktop, Either, None };
ServerKind serverKind(const QString &port, bool namedDirectly);

// The list reply is read only up to this size (the decoder's input cap).
inline constexpr qint64 maxListReplyBytes = 16 * 1024 * 1024;
// At most this many datafiles are listed.
inline constexpr qsizetype maxListEntries = 100000;

// "http://%@:%@/" of the address text and the port text.
QString basePath(const QString &address, const QString &port);
// The base URL as a URL (percent-encoded as a query allows); empty for an empty base.
QUrl wifiDocumentURL(const QString &basePath);
// The URL of one datafile: the base, a slash, the name percent-encoded as one
// path segment ("?" and "#" too), then extension (".nv3", or empty).
QUrl datafileURL(const QString &basePath, const QString &name, const QString &extension);

// The multipart body of an upload (the list request has no file: name "(null)", no bytes).
QByteArray multipartBody(const QString &name, const QByteArray &file);
// What comes before and after the file's bytes in that body.
QByteArray multipartHead(const QString &name);
QByteArray multipartTail();
QByteArray multipartContentType();
// Why a name cannot go into the form: '"', CR, LF or NUL would break its framing. Empty when it can.
bool fitsMultipartName(const QString &name);
// A file whose bytes hold the boundary line would be cut short at the other end.
bool fitsMultipartFile(const QByteArray &file);
// The same for a file given in pieces that follow one another (a boundary line
// across two pieces counts too).
bool fitsMultipartFile(const QList<QByteArray> &pieces);

// A download's reply, told apart by its text only (never by its status code).
enum class DownloadReply { Empty, FileNotFound, Datafile, Other };
DownloadReply classifyDownload(const QByteArray &bytes);

// The list reply as entries, each a dictionary with a string "title", sorted by
// title without regard to case. Only plain values are accepted (arrays,
// dictionaries, strings, numbers); anything else, a root that is not an array
// of dictionaries, or a reply over the cap decodes to nothing.
std::optional<QList<plist::DictionaryPtr>> decodeWiFiList(const QByteArray &bytes);

// A title from the phone that can be downloaded as "<title>.nv3" into one folder:
// a bare file name (no "/", "\\", NUL or control character, no mark that
// reorders text (bidirectional controls), not "." or "..", no leading dot)
// that fits a file name with its extension.
bool isDownloadableTitle(const QString &title);

// "Description = %@\n\nReason = %@\n\nCode = %ld" (downloads).
QString downloadFailureText(const QString &description, const QString &reason, qint64 code);
// "Description = %@\n\nReason = %@", then "%@\n\nCode = %lu" around it (uploads, list).
QString uploadFailureText(const QString &description, const QString &reason, qint64 code);

}  // namespace phone

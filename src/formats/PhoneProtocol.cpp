/*
 * Builds the URLs and the multipart body for exchanging files with a server over plain HTTP, and
 * judges the replies; sending and receiving are left to the callers. An upload is multipartHead,
 * the file's bytes and multipartTail, in that order. These test nothing, so fitsMultipartName and
 * fitsMultipartFile have to be asked first. A list reply goes through decodeWiFiList, a title
 * through isDownloadableTitle and a downloaded file through classifyDownload. The ports set for
 * testing are the only state that changes.
 */
#include "PhoneProtocol.h"

#include "platform/ParallelPieces.h"
#include "platform/plist/KeyedArchive.h"

#include <algorithm>
#include <atomic>

namespace phone {

namespace {

// Empty means the built-in port. There is no lock, so set both before other threads ask for a
// port.
QString g_testMobilePort;
QString g_testDesktopPort;

const QString kTitle = QStringLiteral("title");

// Plain values only: what a list of names can hold.
bool isPlain(const plist::Value &v)
{
    switch (v.kind()) {
    case plist::Kind::Null:
    case plist::Kind::Bool:
    case plist::Kind::Integer:
    case plist::Kind::Real:
    case plist::Kind::String:
        return true;
    case plist::Kind::Array:
        // Goes down through nested arrays and dictionaries; one value that is not plain refuses
        // the whole tree.
        return std::all_of(v.toArray()->begin(), v.toArray()->end(), isPlain);
    case plist::Kind::Dictionary: {
        const auto d = v.toDictionary();
        if (d->contains(plist::classNameKey))
            return false;  // an object of some class
        return std::all_of(d->begin(), d->end(), [](const auto &entry) { return isPlain(entry.second); });
    }
    case plist::Kind::Date:
    case plist::Kind::Data:
        return false;
    }
    return false;
}

}  // namespace

QString mobilePort()
{
    return g_testMobilePort.isEmpty() ? QStringLiteral("8088") : g_testMobilePort;
}

QString desktopPort()
{
    return g_testDesktopPort.isEmpty() ? QStringLiteral("8080") : g_testDesktopPort;
}

void setPortsForTesting(const QString &mobile, const QString &desktop)
{
    g_testMobilePort = mobile;
    g_testDesktopPort = desktop;
}

// The mobile port is compared first and wins if both ports are set to the same value. Any other
// port counts only when it was named directly, and then leaves the kind open.
ServerKind serverKind(const QString &port, bool namedDirectly)
{
    if (port == mobilePort())
        return ServerKind::Mobile;
    if (port == desktopPort())
        return ServerKind::Desktop;
    return namedDirectly ? ServerKind::Either : ServerKind::None;
}

QString basePath(const QString &address, const QString &port)
{
    return QStringLiteral("http://") + address + QLatin1Char(':') + port + QLatin1Char('/');
}

// base has to be unencoded: a "%" is encoded as well, so "%20" in it would become "%2520".
QUrl wifiDocumentURL(const QString &base)
{
    if (base.isEmpty())
        return QUrl();
    // The characters a query may hold stay as they are; the rest is percent-encoded.
    return QUrl::fromEncoded(QUrl::toPercentEncoding(base, "!$&'()*+,;=:@/?"), QUrl::StrictMode);
}

QUrl datafileURL(const QString &base, const QString &name, const QString &extension)
{
    if (base.isEmpty())
        return QUrl();
    // Unlike in base, "/" and "?" are encoded here, so a name holding one stays a single path
    // segment: "a/b" becomes "a%2Fb".
    const QByteArray segment = QUrl::toPercentEncoding(name + extension, "!$&'()*+,;=:@");
    return QUrl::fromEncoded(QUrl::toPercentEncoding(base, "!$&'()*+,;=:@/?") + '/' + segment, QUrl::StrictMode);
}

QByteArray multipartContentType()
{
    return "multipart/form-data; boundary=" + boundary;
}

// The name goes into the header lines as UTF-8 without escaping; a quote or line break in it would
// end the value early, which is what fitsMultipartName rules out.
QByteArray multipartHead(const QString &name)
{
    const QByteArray n = name.toUtf8();
    QByteArray head;
    head += "--" + boundary + "\r\n";
    head += "Content-Disposition: form-data; name=\"upload\"; filename=\"" + n + "\"\r\n";
    head += "Ovu Tak";
    head += "\r\n--" + boundary + "\r\n";
    head += "Content-Disposition: form-data; name=\"upload\"; filename=\"" + n + "\"\r\n";
    // The empty line ends the headers, so the file's bytes must follow at once. The CR LF that
    // starts multipartTail belongs to the boundary and not to the file.
    head += "Content-Type: application/octet-stream\r\n\r\n";
    return head;
}

QByteArray multipartTail()
{
    return "\r\n--" + boundary + "--\r\n";
}

QByteArray multipartBody(const QString &name, const QByteArray &file)
{
    const QByteArray head = multipartHead(name);
    const QByteArray tail = multipartTail();
    QByteArray body;
    body.reserve(head.size() + file.size() + tail.size());
    body += head;
    body += file;
    body += tail;
    return body;
}

bool fitsMultipartName(const QString &name)
{
    return !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\r')) &&
           !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

bool fitsMultipartFile(const QByteArray &file)
{
    return !file.contains("\r\n--" + boundary);
}

bool fitsMultipartFile(const QList<QByteArray> &pieces)
{
    const QByteArray line = "\r\n--" + boundary;
    // One byte less than the line: the longest part of it that can lie on one side of a seam.
    const qsizetype overlap = line.size() - 1;
    // The pieces of a large file are looked through side by side; then the seams.
    std::atomic<bool> fits = true;
    // Searches within each piece only. The flag lets the others stop early; seeing it late costs
    // time but does not change the result.
    parallel::forPieces(size_t(pieces.size()), 4, [&](size_t from, size_t to) {
        for (size_t i = from; i < to && fits.load(std::memory_order_relaxed); ++i)
            if (pieces.at(qsizetype(i)).contains(line))
                fits.store(false);
    });
    // The last bytes before the piece looked at, where a line may begin.
    QByteArray before;
    for (qsizetype i = 0; i < pieces.size() && fits.load(); ++i) {
        const QByteArray &piece = pieces.at(i);
        if ((before + piece.left(overlap)).contains(line))
            return false;
        // A piece shorter than the overlap is added to what was kept, so a line spread over
        // several short pieces is still found: after "\r\n" and "--", before holds "\r\n--" when
        // the boundary comes.
        before = piece.size() >= overlap ? piece.right(overlap) : (before + piece).right(overlap);
    }
    return fits.load();
}

DownloadReply classifyDownload(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return DownloadReply::Empty;
    // Both texts are ASCII, so the bytes are looked at as they came (a datafile
    // is too large to be decoded only for this); a byte-order mark is no text.
    const QByteArrayView text =
        bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    // The not-found text must be the whole reply, while the marker may stand anywhere, so a
    // datafile that merely contains the not-found text is still a datafile.
    if (text == notFoundText)
        return DownloadReply::FileNotFound;
    if (text.contains(datafileMarker))
        return DownloadReply::Datafile;
    return DownloadReply::Other;
}

std::optional<QList<plist::DictionaryPtr>> decodeWiFiList(const QByteArray &bytes)
{
    // The size is limited before anything is decoded, and the number of entries before they are
    // collected. Any entry without a string title refuses the whole list, so a caller never gets
    // part of one.
    if (bytes.isEmpty() || bytes.size() > maxListReplyBytes)
        return std::nullopt;
    const auto root = plist::decodeKeyedArchive(bytes);
    if (!root || !root->isArray() || !isPlain(*root))
        return std::nullopt;
    const auto items = root->toArray();
    if (items->size() > maxListEntries)
        return std::nullopt;
    QList<plist::DictionaryPtr> entries;
    entries.reserve(items->size());
    for (const plist::Value &item : *items) {
        const auto entry = item.toDictionary();
        if (!entry || !entry->value(kTitle).isString())
            return std::nullopt;
        entries.append(entry);
    }
    // Stable, so titles that differ only in case keep the order in which they came.
    std::stable_sort(entries.begin(), entries.end(), [](const plist::DictionaryPtr &a, const plist::DictionaryPtr &b) {
        return QString::compare(a->string(kTitle), b->string(kTitle), Qt::CaseInsensitive) < 0;
    });
    return entries;
}

namespace {

// Marks that reorder the text around them: a name holding one shows (and is
// stored) as another, "evil\u202Etxt.nv3" reading as "evilvn3.txt".
bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

bool isDownloadableTitle(const QString &title)
{
    // The limit counts UTF-8 bytes with the extension, not characters: 125 two-byte letters make
    // 254 and pass, 126 make 256 and do not. The leading dot rules out ".." as well as hidden
    // names.
    if (title.isEmpty() || title.startsWith(QLatin1Char('.')) || (title + QStringLiteral(".nv3")).toUtf8().size() > 255)
        return false;
    // Either slash could turn the title into a path on some platform, and control characters do
    // not show in a name.
    return std::none_of(title.begin(), title.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f ||
               isBidiControl(c.unicode());
    });
}

QString downloadFailureText(const QString &description, const QString &reason, qint64 code)
{
    return QStringLiteral("Description = ") + description + QStringLiteral("\n\nReason = ") + reason +
           QStringLiteral("\n\nCode = ") + QString::number(code);
}

// Gives the same text as downloadFailureText for the same arguments, but is built separately, so a
// change of wording has to be made in both.
QString uploadFailureText(const QString &description, const QString &reason, qint64 code)
{
    const QString first = QStringLiteral("Description = ") + description + QStringLiteral("\n\nReason = ") + reason;
    return first + QStringLiteral("\n\nCode = ") + QString::number(code);
}

}  // namespace phone

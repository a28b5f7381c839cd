// What is read from the phone's HTTP replies and, on the other side, what the
// phone stand-in reads from requests: a download's text, the request reader fed
// in pieces, the upload form (whole and as it arrives) and the names taken from
// request targets.

#include "PeerHttp.h"
#include "PeerUpload.h"
#include "formats/PhoneProtocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    phone::classifyDownload(bytes);

    // The same request in one piece and in pieces of 7 bytes reads the same.
    peer::HttpRequestReader whole(1 << 20);
    whole.feed(bytes);
    peer::HttpRequestReader pieces(1 << 20);
    for (qsizetype at = 0; at < bytes.size(); at += 7)
        pieces.feed(bytes.mid(at, 7));
    if (whole.state() != pieces.state())
        std::abort();
    if (whole.state() == peer::HttpRequestReader::State::Complete) {
        const peer::HttpRequest &r = whole.request();
        if (r.body != pieces.request().body || r.target != pieces.request().target)
            std::abort();
        const QString name = peer::nameFromTarget(r.target);
        if (peer::isBareFileName(name) && (name.contains(QLatin1Char('/')) || name == QLatin1String("..")))
            std::abort();
        peer::UploadedFile file;
        if (peer::readUploadedFile(r.body, peer::multipartBoundary(r.header("Content-Type")), &file) &&
            file.bytes.size() > r.body.size())
            std::abort();
    }
    // The form read as it arrives, in pieces of 5, 23 and 64 bytes, finds what the whole body holds.
    peer::UploadedFile file;
    const bool inWhole = peer::readUploadedFile(bytes, "0xKhTmLbOuNdArY", &file);
    peer::UploadStream stream("0xKhTmLbOuNdArY");
    QByteArray streamed;
    const qsizetype sizes[] = {5, 23, 64};
    for (qsizetype at = 0, i = 0; at < bytes.size(); at += sizes[i++ % 3])
        stream.feed(QByteArrayView(bytes).sliced(at, qMin(sizes[i % 3], bytes.size() - at)),
                    [&](QByteArrayView piece) { streamed.append(piece); });
    const bool complete = stream.state() == peer::UploadStream::State::Complete;
    if (complete != inWhole || (complete && (streamed != file.bytes || stream.fileName() != file.fileName)))
        std::abort();
    return 0;
}

// The reader of the replies of an HTTP server: any bytes, whole or in pieces,
// with the connection closing after them or not. It never keeps more than its
// cap, keeps nothing of a reply that failed, and reads the same however the
// bytes are cut.

#include "platform/HttpReplyParser.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Read {
    HttpReplyParser::State state;
    HttpReplyParser::Failure failure;
    int status;
    QByteArray body;
};

Read readIn(const QByteArray &bytes, qsizetype piece, bool closes, qint64 cap)
{
    HttpReplyParser parser(cap);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        parser.feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
    if (closes)
        parser.closed();
    if (parser.bodySize() > cap)
        std::abort();
    if (parser.state() == HttpReplyParser::State::Failed && (parser.bodySize() != 0 || parser.failureText().isEmpty()))
        std::abort();
    const int status = parser.status();
    return Read{parser.state(), parser.failure(), status, parser.takeBody()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The last byte picks a small cap, so that caps are met as well as framing.
    const qint64 cap = size > 0 ? qint64(data[size - 1] % 64) : 16;
    for (const bool closes : {false, true}) {
        const Read whole = readIn(bytes, qMax<qsizetype>(1, bytes.size()), closes, cap);
        for (const qsizetype piece : {qsizetype(1), qsizetype(7)}) {
            const Read cut = readIn(bytes, piece, closes, cap);
            if (cut.state != whole.state || cut.failure != whole.failure || cut.body != whole.body ||
                (whole.state == HttpReplyParser::State::Complete && cut.status != whole.status))
                std::abort();
        }
    }
    return 0;
}

// The HTTP reply reader fed bytes without a socket: each reply is read whole,
// a byte at a time and in pieces of 7, and must read the same each way.

#include "TestSupport.h"

#include "platform/HttpReplyParser.h"

#include <QTest>

namespace {

// What a person debugging it would want to see: "200 hello", "not HTTP", "more" ...
QString outcome(const HttpReplyParser &parser, const QByteArray &body)
{
    // There is no default here. A failed reply breaks out to the second switch, which names the
    // reason, so the final return is reached only when the parser says Failed but gives
    // Failure::None.
    switch (parser.state()) {
    case HttpReplyParser::State::NeedMore:
        return QStringLiteral("more");
    case HttpReplyParser::State::Complete:
        // The space is added even when the body is empty, which is why bodiless rows expect "404 "
        // and "204 " with a trailing space.
        return QString::number(parser.status()) + QLatin1Char(' ') + QString::fromLatin1(body);
    case HttpReplyParser::State::Failed:
        break;
    }
    switch (parser.failure()) {
    case HttpReplyParser::Failure::NotHttp:
        return QStringLiteral("not HTTP");
    case HttpReplyParser::Failure::TooLarge:
        return QStringLiteral("too large");
    case HttpReplyParser::Failure::CutShort:
        return QStringLiteral("cut short");
    case HttpReplyParser::Failure::None:
        break;
    }
    return QStringLiteral("failed without a reason");
}

// Only a head, ended by its blank line. Rows append chunk lines to it, so what they add is read as
// body from the first byte.
const QByteArray kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

}  // namespace

// Qt Test pairs the two slots by the _data suffix and runs readsTheReply() once for each row.
class TestHttpReplyParser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheReply_data()
    {
        // Column names and types must match the QFETCH calls in readsTheReply(), and each row
        // streams its values in this order.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("closes");  // the connection closes after the bytes
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("expected");
        // 1048576 bytes, far more than any body below, so the cap decides nothing in these rows
        // except for the oversized chunk size.
        const qint64 big = 1 << 20;
        QTest::newRow("a body by its length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
                                              << false << big << "200 hello";
        // The length ends the reply after "hi". The later bytes and the close must not turn a
        // complete reply into a failed one.
        QTest::newRow("bytes after the reply are left alone")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiEXTRA") << true << big << "200 hi";
        // The second header differs in case and holds a list, yet all three values are 3, so they
        // count as one length.
        QTest::newRow("a length said twice alike")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\ncontent-length: 3, 3\r\n\r\nabc") << false << big
            << "200 abc";
        QTest::newRow("two lengths that differ")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd") << false << big
            << "not HTTP";
        QTest::newRow("a length that is not a number")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n") << false << big << "not HTTP";
        // The body holds one byte, so a parser that took the length as 1 and dropped the folded
        // part would give "200 z" and be caught.
        QTest::newRow("a length folded over lines")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n 2\r\n\r\nz") << false << big << "not HTTP";
        QTest::newRow("another header folded over lines")
            << QByteArray("HTTP/1.1 200 OK\r\nX-Note: a\r\n\tb\r\nContent-Length: 1\r\n\r\nz") << false << big
            << "200 z";
        QTest::newRow("lines ended by LF alone") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nhi") << false
                                                 << big << "200 hi";
        QTest::newRow("a status line without a reason")
            << QByteArray("HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n") << false << big << "404 ";
        // The connection stays open and no body follows, so honouring the 9 would leave the parser
        // at "more".
        QTest::newRow("no body for 204 whatever its length")
            << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n") << false << big << "204 ";
        QTest::newRow("an interim reply before the reply")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok") << false
            << big << "201 ok";
        // Sizes are hex: 5 covers "hello" and A covers the ten bytes of " world!!!!". The
        // extension and the trailer must not reach the body.
        QTest::newRow("chunks with an extension and trailers")
            << kChunked + "5;name=x\r\nhello\r\nA\r\n world!!!!\r\n0\r\nTrailer: t\r\n\r\n" << false << big
            << "200 hello world!!!!";
        // If the length won, the parser would still wait for 100 bytes and report "more". The gzip
        // coding is not undone: the body comes out as sent.
        QTest::newRow("chunks before a length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n"
                                                              "Transfer-Encoding: gzip, chunked\r\n\r\n"
                                                              "2\r\nhi\r\n0\r\n\r\n")
                                                << false << big << "200 hi";
        QTest::newRow("chunks not done until the blank line after the last")
            << kChunked + "2\r\nhi\r\n0\r\n" << false << big << "more";
        // Size 3 takes "abc", and then "d" stands where the line end must be.
        QTest::newRow("a chunk longer than its size") << kChunked + "3\r\nabcd\r\n0\r\n\r\n" << false << big
                                                      << "not HTTP";
        QTest::newRow("a chunk size that is not hex") << kChunked + "zz\r\n" << false << big << "not HTTP";
        QTest::newRow("a body up to the close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nall of it") << true << big
                                                << "200 all of it";
        QTest::newRow("a body up to the close, still open") << QByteArray("HTTP/1.0 200 OK\r\n\r\nall of") << false
                                                            << big << "more";
        // Without chunked, the transfer coding still overrides the length. Obeying the 1 would
        // give "200 x".
        QTest::newRow("another transfer coding runs to the close")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nxyz") << true << big
            << "200 xyz";
        // The size is given because the data holds NUL bytes. Without it QByteArray would stop at
        // the first one, after 8 bytes.
        QTest::newRow("garbage instead of a status line") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true
                                                          << big << "not HTTP";
        QTest::newRow("a web page without a status line") << QByteArray("<html><body>Login</body></html>") << true
                                                          << big << "not HTTP";
        QTest::newRow("a later HTTP") << QByteArray("HTTP/2 200\r\n\r\n") << false << big << "not HTTP";
        QTest::newRow("a header line without a name") << QByteArray("HTTP/1.1 200 OK\r\n: x\r\n\r\n") << false << big
                                                      << "not HTTP";
        // An overlong head counts as not HTTP. "too large" is kept for bodies past the cap.
        QTest::newRow("a header block too large")
            << QByteArray("HTTP/1.1 200 OK\r\nX-Filler: ") + QByteArray(HttpReplyParser::maxHeadBytes, 'a') << false
            << big << "not HTTP";
        QTest::newRow("a chunk-size line too large")
            << kChunked + "1;" + QByteArray(HttpReplyParser::maxHeadBytes, 'e') << false << big << "not HTTP";
        QTest::newRow("cut short in the head") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << true << big
                                               << "cut short";
        QTest::newRow("cut short in the body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
                                               << true << big << "cut short";
        QTest::newRow("cut short in a chunk") << kChunked + "5\r\nhe" << true << big << "cut short";
        QTest::newRow("cut short before the last chunk") << kChunked + "5\r\nhello\r\n" << true << big << "cut short";
        QTest::newRow("closed before a byte") << QByteArray() << true << big << "cut short";
        QTest::newRow("a body at the cap") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false
                                           << qint64(5) << "200 hello";
        // No body byte is sent, so the head alone must be enough to refuse 6 against a cap of 5.
        QTest::newRow("a claimed length past the cap") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n")
                                                       << false << qint64(5) << "too large";
        QTest::newRow("chunks at the cap") << kChunked + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n" << false << qint64(5)
                                           << "200 abcde";
        // 3 + 3 is past 5, so the second size line fails before any of its data arrives.
        QTest::newRow("chunks past the cap") << kChunked + "3\r\nabc\r\n3\r\n" << false << qint64(5) << "too large";
        // The number does not fit in a qint64. If it wrapped round to a small or negative value,
        // it could slip under the cap.
        QTest::newRow("a chunk size past any cap") << kChunked + "fffffffffffffffff\r\n" << false << big
                                                   << "too large";
        QTest::newRow("a body to the close past the cap") << QByteArray("HTTP/1.1 200 OK\r\n\r\nhello!") << false
                                                          << qint64(5) << "too large";
    }
    void readsTheReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, closes);
        QFETCH(qint64, cap);
        QFETCH(QString, expected);
        // The first size feeds the whole reply at once. For the empty reply it is 0, and the loop
        // below feeds nothing.
        for (const qsizetype piece : {reply.size(), qsizetype(1), qsizetype(7)}) {
            HttpReplyParser parser(cap);
            // The last piece may be shorter: a reply of 43 bytes goes in as six pieces of 7 and
            // one of 1. The loop does not stop once the parser is done, so feeding a finished or
            // failed parser must leave its result alone.
            for (qsizetype at = 0; at < reply.size(); at += qMax<qsizetype>(1, piece))
                parser.feed(QByteArrayView(reply).sliced(at, qMin(qMax<qsizetype>(1, piece), reply.size() - at)));
            // Comes after all the bytes, since the close is what completes a body without a length
            // and what makes an unfinished one "cut short".
            if (closes)
                parser.closed();
            // The body is taken before outcome() reads the state and status, so taking it must
            // change neither.
            const QByteArray body = parser.state() == HttpReplyParser::State::Complete ? parser.takeBody() : QByteArray();
            QCOMPARE(outcome(parser, body), expected);
            if (parser.state() == HttpReplyParser::State::Failed) {
                // Nothing is kept of a reply that failed, and the reason can be shown.
                QCOMPARE(parser.bodySize(), qint64(0));
                // QString treats null and empty as equal, so an empty text fails here too.
                QCOMPARE_NE(parser.failureText(), QString());
            }
        }
    }
};

// The class has Q_OBJECT inside a .cpp file, so its moc output has to be included at the end,
// after the class is defined.
NORVANE_TEST_MAIN(TestHttpReplyParser)
#include "test_http_reply_parser.moc"

#include "PeerUpload.h"

#include "PeerHttp.h"

#include <algorithm>

namespace peer {

UploadStream::UploadStream(const QByteArray &boundary)
    : m_step(boundary.isEmpty() ? Step::NoFile : Step::Preamble),
      m_delimiter("--" + boundary),
      m_lineStart("\r\n--" + boundary)
{
}

UploadStream::State UploadStream::state() const
{
    switch (m_step) {
    case Step::File: return State::InFile;
    case Step::Complete: return State::Complete;
    case Step::NoFile: return State::NoFile;
    default: return State::Seeking;
    }
}

void UploadStream::drop(qsizetype n)
{
    // Cutting at the front moves none of the remaining bytes.
    m_buffer.remove(0, n);
    m_lineScan = std::max<qsizetype>(0, m_lineScan - n);
    m_headScan = std::max<qsizetype>(0, m_headScan - n);
}

// Where the first delimiter line at or after m_lineScan starts: "\r\n--"
// boundary followed by a line end, or by "--" for the last. -1 while none is
// certain; m_lineScan then marks the first place one could still start.
qsizetype UploadStream::findDelimiterLine()
{
    const qsizetype needed = m_lineStart.size() + 2;
    qsizetype at = m_buffer.indexOf(m_lineStart, m_lineScan);
    while (at >= 0) {
        m_lineScan = at;
        if (at + needed > m_buffer.size())
            return -1;
        const QByteArrayView after = QByteArrayView(m_buffer).sliced(at + m_lineStart.size(), 2);
        if (after == "\r\n" || after == "--")
            return at;
        at = m_buffer.indexOf(m_lineStart, at + 1);
    }
    m_lineScan = std::max(m_lineScan, m_buffer.size() - m_lineStart.size() + 1);
    return -1;
}

// The file's bytes handed on where they arrived, without copying them: only the
// few bytes that could start the delimiter line are kept back. False (nothing
// done) for a piece too short to decide on those.
bool UploadStream::feedFile(QByteArrayView bytes, const std::function<void(QByteArrayView)> &file)
{
    const qsizetype needed = m_lineStart.size() + 2;
    if (bytes.size() < needed)
        return false;
    const qsizetype kept = m_buffer.size();
    if (kept > 0) {
        // A delimiter line that starts in the kept bytes and runs on into these.
        QByteArray joined = m_buffer;
        joined.append(bytes.first(needed));
        for (qsizetype at = joined.indexOf(m_lineStart, m_lineScan); at >= 0 && at < kept;
             at = joined.indexOf(m_lineStart, at + 1)) {
            const QByteArrayView after = QByteArrayView(joined).sliced(at + m_lineStart.size(), 2);
            if (after == "\r\n" || after == "--") {
                file(QByteArrayView(m_buffer).first(at));
                m_buffer.clear();
                m_step = Step::Complete;
                return true;
            }
        }
        file(m_buffer);
        m_buffer.clear();
    }
    qsizetype at = bytes.indexOf(m_lineStart);
    while (at >= 0 && at + needed <= bytes.size()) {
        const QByteArrayView after = bytes.sliced(at + m_lineStart.size(), 2);
        if (after == "\r\n" || after == "--") {
            file(bytes.first(at));
            m_step = Step::Complete;
            return true;
        }
        at = bytes.indexOf(m_lineStart, at + 1);
    }
    const qsizetype certain = at >= 0 ? at : std::max<qsizetype>(0, bytes.size() - m_lineStart.size() + 1);
    file(bytes.first(certain));
    m_buffer = bytes.sliced(certain).toByteArray();
    m_lineScan = 0;
    return true;
}

void UploadStream::feed(QByteArrayView bytes, const std::function<void(QByteArrayView)> &file)
{
    if (m_step == Step::Complete || m_step == Step::NoFile) {
        m_buffer.clear();
        return;
    }
    if (m_step == Step::File && feedFile(bytes, file))
        return;
    m_buffer.append(bytes);
    for (;;) {
        switch (m_step) {
        case Step::Preamble: {
            // The form starts at the first delimiter, wherever it is.
            const qsizetype at = m_buffer.indexOf(m_delimiter);
            if (at < 0) {
                drop(std::max<qsizetype>(0, m_buffer.size() - m_delimiter.size() + 1));
                return;
            }
            drop(at + m_delimiter.size());
            m_step = Step::AfterDelimiter;
            break;
        }
        case Step::AfterDelimiter:
            if (m_buffer.size() < 2)
                return;
            if (m_buffer.startsWith("--")) {
                m_step = Step::NoFile;  // the closing delimiter
                m_buffer.clear();
                return;
            }
            if (m_buffer.startsWith("\r\n"))
                drop(2);
            m_lineScan = 0;
            m_headScan = 0;
            m_step = Step::PartHead;
            break;
        case Step::PartHead: {
            // A part is a file's when a blank line ends its head before the part ends.
            const qsizetype line = findDelimiterLine();
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n", m_headScan);
            if (headEnd < 0)
                m_headScan = std::max<qsizetype>(0, m_buffer.size() - 3);
            if (line >= 0 && (headEnd < 0 || headEnd + 4 > line)) {
                drop(line + m_lineStart.size());
                m_step = Step::AfterDelimiter;
                break;
            }
            if (headEnd < 0 || (line < 0 && m_lineScan < headEnd + 4))
                return;
            QString name;
            const bool isFile = isFilePartHead(QByteArrayView(m_buffer).first(headEnd), &name);
            drop(headEnd + 4);
            if (isFile)
                m_fileName = name;
            m_step = isFile ? Step::File : Step::SkipPart;
            break;
        }
        case Step::SkipPart: {
            const qsizetype line = findDelimiterLine();
            if (line < 0) {
                drop(m_lineScan);
                return;
            }
            drop(line + m_lineStart.size());
            m_step = Step::AfterDelimiter;
            break;
        }
        case Step::File: {
            const qsizetype line = findDelimiterLine();
            // Only the bytes that could start the delimiter line stay behind.
            file(QByteArrayView(m_buffer).first(line >= 0 ? line : m_lineScan));
            if (line >= 0) {
                m_step = Step::Complete;
                m_buffer.clear();
            } else {
                drop(m_lineScan);
            }
            return;
        }
        case Step::Complete:
        case Step::NoFile:
            return;
        }
    }
}

}  // namespace peer

#pragma once

// An upload's multipart form read as its body arrives: the file's bytes are
// handed on as soon as they cannot be the start of the delimiter line that
// ends the file, so a large upload is stored while it comes and never held
// whole. It finds the same file, with the same bytes, as readUploadedFile does
// on the whole body.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace peer {

class UploadStream {
public:
    enum class State {
        Seeking,   // the file's part not yet found
        InFile,    // in the file's bytes
        Complete,  // the file's part ended by its delimiter line
        NoFile,    // the form ended without a file's part
    };

    // boundary: from the request's Content-Type (multipartBoundary); empty finds no file.
    explicit UploadStream(const QByteArray &boundary);

    // Takes the next bytes of the body and hands the file's bytes they make
    // certain to file, in order (views that hold only during the call).
    void feed(QByteArrayView bytes, const std::function<void(QByteArrayView)> &file);
    State state() const;
    // Once InFile: the file name of the part's Content-Disposition.
    QString fileName() const { return m_fileName; }

private:
    enum class Step { Preamble, AfterDelimiter, PartHead, SkipPart, File, Complete, NoFile };

    void drop(qsizetype n);
    qsizetype findDelimiterLine();
    bool feedFile(QByteArrayView bytes, const std::function<void(QByteArrayView)> &file);

    Step m_step;
    QByteArray m_delimiter;  // "--" boundary
    QByteArray m_lineStart;  // "\r\n--" boundary, which starts the delimiter line that ends a part
    QByteArray m_buffer;     // the bytes not yet decided on
    qsizetype m_lineScan = 0;   // no delimiter line starts in m_buffer before this
    qsizetype m_headScan = 0;   // no blank line ends a part's head before this
    QString m_fileName;
};

}  // namespace peer

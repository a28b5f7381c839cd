/*
 * Runs the peer as a child process and deals with it through its standard output, a temporary
 * folder and a log file. start() creates the served folder and learns the port, so it has to come
 * before addFile() and before port() means anything. Files, requests and bodies are read from disk
 * afresh at each call, so they can still be read after stop().
 */
#include "PhonePeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

namespace phonetest {

bool PhonePeer::start(const QStringList &options, const QString &kind)
{
    if (!m_dir.isValid() || !QDir().mkpath(root()))
        return false;
    // A peer started again in the same folder logs afresh.
    for (const QString &old : QDir(m_dir.path()).entryList({QStringLiteral("peer.log*")}, QDir::Files))
        QFile::remove(m_dir.filePath(old));
    // Replacing the pointer destroys the QProcess of an earlier start, and that kills its process
    // if it still runs.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 leaves the choice of a free port to the system, which is why the real one has to be
    // read from the peer's output below.
    QStringList args{QStringLiteral("--root"), root(), QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--kind"), kind, QStringLiteral("--log"), logPath(), QStringLiteral("--max-seconds"),
                     QStringLiteral("120")};
    m_process->start(QStringLiteral(NORVANE_PHONE_PEER), args + options);
    if (!m_process->waitForStarted(5000)) {
        qWarning("phone-peer did not start: %s", qPrintable(m_process->errorString()));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    // The announcement may arrive in pieces, so output accumulates across reads. The loop ends
    // after about 10 seconds, or sooner when the process exits.
    while (clock.elapsed() < 10000 && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(200);
        out += m_process->readAllStandardOutput();
        const qsizetype at = out.indexOf("LISTENING ");
        const qsizetype end = out.indexOf('\n', at);
        // The newline must have arrived too, or a port cut short could be taken for the whole.
        // From a line ending in ":40123" the digits after the last colon give 40123; text that is
        // no number gives 0, which counts as failure.
        if (at >= 0 && end > at) {
            const QByteArray line = out.mid(at, end - at);
            m_port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
            return m_port != 0;
        }
    }
    qWarning("phone-peer did not listen: %s", m_process->readAllStandardError().constData());
    return false;
}

PhonePeer::~PhonePeer()
{
    // Members are destroyed after this body, so the process is stopped before m_dir removes the
    // folder it serves.
    stop();
}

bool PhonePeer::addFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(QDir(root()).filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray PhonePeer::file(const QString &name) const
{
    QFile f(QDir(root()).filePath(name));
    // The marker tells a file that cannot be opened from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QList<QJsonObject> PhonePeer::requests() const
{
    QList<QJsonObject> result;
    QFile f(logPath());
    if (!f.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The log holds one JSON object per line. A line that does not parse still adds an empty
    // object, so the count matches the non-blank lines.
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

QByteArray PhonePeer::body(int n) const
{
    // Body 3 is in "peer.log.3.bin", a name that the "peer.log*" pattern in start() also matches,
    // so a restart clears old bodies as well.
    QFile f(logPath() + QLatin1Char('.') + QString::number(n) + QStringLiteral(".bin"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool PhonePeer::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void PhonePeer::stop()
{
    if (!running())
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
}

QByteArray datafileBytes(const QString &recordText)
{
    // The catalog entry, the key in the record table and the record itself carry the same
    // identifier, which ties them together; change all three at once. The text is inserted without
    // escaping, so it has to be valid XML character data already.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\">\n<dict>\n"
                             "\t<key>Catalog</key>\n\t<array>\n\t\t<dict>\n"
                             "\t\t\t<key>CurrentlySelected</key>\n\t\t\t<true/>\n"
                             "\t\t\t<key>Identifier</key>\n\t\t\t<string>6A1B2C3D-0000-4000-8000-000000000001</string>\n"
                             "\t\t\t<key>PreviouslySelected</key>\n\t\t\t<true/>\n"
                             "\t\t</dict>\n\t</array>\n"
                             "\t<key>Records</key>\n\t<dict>\n"
                             "\t\t<key>6A1B2C3D-0000-4000-8000-000000000001</key>\n\t\t<dict>\n"
                             "\t\t\t<key>RecordIdentifier</key>\n\t\t\t<string>6A1B2C3D-0000-4000-8000-000000000001</string>\n"
                             "\t\t\t<key>TextString</key>\n\t\t\t<string>") +
           recordText.toUtf8() +
           QByteArrayLiteral("</string>\n\t\t</dict>\n\t</dict>\n"
                             "\t<key>Settings</key>\n\t<dict>\n"
                             "\t\t<key>DataFormat</key>\n\t\t<integer>1</integer>\n"
                             "\t\t<key>DataVersion</key>\n\t\t<integer>1</integer>\n"
                             "\t\t<key>Fields</key>\n\t\t<array/>\n"
                             "\t</dict>\n</dict>\n</plist>\n");
}

}  // namespace phonetest

/*
 * Hands each line to an installed sink or, when there is none, to the real outputs, never to both.
 * System lines and warnings go to syslog as well as Qt's logging; traces go to Qt's logging alone.
 * A failed assertion is logged as a system line first and then thrown.
 */
#include "Log.h"

#include <QDebug>
#include <QLoggingCategory>

#include <mutex>

#include <syslog.h>

namespace {
std::mutex g_sinkMutex;
Log::Sink g_sink;

// Off on the terminal unless the logging rules turn them on.
Q_LOGGING_CATEGORY(lcSystem, "norvane.system", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTrace, "norvane.trace", QtWarningMsg)

bool sunk(const QString &message, bool isTrace)
{
    // The lock is held while the sink runs, so a sink must neither log nor call setSink: the mutex
    // is not recursive.
    std::lock_guard lock(g_sinkMutex);
    if (!g_sink)
        return false;
    g_sink(message, isTrace);
    return true;
}

void toSystemLog(int priority, const QString &message)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("norvane-pro", LOG_PID, LOG_USER); });
    // Passed as an argument, not as the format, so a % in the message is printed as it stands.
    syslog(priority, "%s", message.toUtf8().constData());
}
}

void Log::system(const QString &message)
{
    if (sunk(message, false))
        return;
    toSystemLog(LOG_INFO, message);
    qCInfo(lcSystem).noquote() << message;
}

void Log::warning(const QString &message)
{
    if (sunk(message, false))
        return;
    toSystemLog(LOG_WARNING, message);
    qWarning().noquote() << message;
}

void Log::trace(const QString &message)
{
    if (sunk(message, true))
        return;
    qCInfo(lcTrace).noquote() << message;
}

void Log::setSink(Sink sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

AssertionFailure::AssertionFailure(const QString &text, const QString &source, int line)
    : std::logic_error(text.toStdString()), m_text(text), m_source(source), m_line(line)
{
}

void assertionFailed(const QString &text, const QString &source, int line)
{
    Log::system(QStringLiteral("*** Assertion failure in %1, line %2: %3").arg(source).arg(line).arg(text));
    throw AssertionFailure(text, source, line);
}

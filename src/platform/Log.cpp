#include "Log.h"

#include <QDebug>

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_sinkMutex;
Log::Sink g_sink;
}

void Log::system(const QString &message)
{
    {
        std::lock_guard lock(g_sinkMutex);
        if (g_sink) {
            g_sink(message, false);
            return;
        }
    }
    qInfo().noquote() << message;
}

void Log::trace(const QString &message)
{
    {
        std::lock_guard lock(g_sinkMutex);
        if (g_sink) {
            g_sink(message, true);
            return;
        }
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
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

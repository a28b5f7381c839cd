#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// The system log, standard-error traces and the framework's assertions.
//
// The system log is the desktop's (syslog, so the journal): a terminal the
// application runs from shows only warnings, the lines a user can act on.
// QT_LOGGING_RULES="norvane.system.info=true;norvane.trace.info=true" shows the
// rest there too.
class Log {
public:
    // A line of the system log.
    static void system(const QString &message);
    // A line of the system log that the user can act on, also on standard error.
    static void warning(const QString &message);
    // A trace line for developers.
    static void trace(const QString &message);

    // Tests see every log line through this hook (nothing: lines go to the real outputs only).
    using Sink = std::function<void(const QString &line, bool isTrace)>;
    static void setSink(Sink sink);
};

// A programming error of the framework, with its fixed text.
class AssertionFailure : public std::logic_error {
public:
    AssertionFailure(const QString &text, const QString &source, int line);
    QString text() const { return m_text; }
    QString source() const { return m_source; }
    int line() const { return m_line; }

private:
    QString m_text;
    QString m_source;
    int m_line;
};

// Logs the text and throws AssertionFailure.
[[noreturn]] void assertionFailed(const QString &text, const QString &source, int line);

#define QK_ASSERT(condition, text, source, line)             \
    do {                                                     \
        if (!(condition))                                    \
            assertionFailed((text), (source), (line));       \
    } while (false)

// What a terminal the application runs from shows of its log: warnings only,
// unless the logging rules ask for the system log's lines or the traces too.

#include "platform/Log.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <algorithm>

namespace {
const char *kChild = "NORVANE_LOG_CHILD";
}

class TestLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Run as a child by the test below: one line of each kind, as the
    // application writes them.
    void childWritesOneOfEach()
    {
        if (!qEnvironmentVariableIsSet(kChild))
            QSKIP("only run as the child of theTerminalShowsOnlyWarnings");
        qInstallMessageHandler(nullptr);
        Log::system(QStringLiteral("a system line"));
        Log::warning(QStringLiteral("a warning"));
        Log::trace(QStringLiteral("a trace"));
    }

    void theTerminalShowsOnlyWarnings_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("as installed") << QString() << QStringList{QStringLiteral("a warning")};
        QTest::newRow("system log asked for")
            << QStringLiteral("norvane.system.info=true")
            << QStringList{QStringLiteral("norvane.system: a system line"), QStringLiteral("a warning")};
        QTest::newRow("traces asked for") << QStringLiteral("norvane.trace.info=true")
                                          << QStringList{QStringLiteral("a warning"),
                                                         QStringLiteral("norvane.trace: a trace")};
    }

    void theTerminalShowsOnlyWarnings()
    {
        QFETCH(QString, rules);
        QFETCH(QStringList, shown);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        if (!rules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("test_log"), QStringLiteral("childWritesOneOfEach")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        // Only our lines: the platform may add its own notices.
        const QStringList ours{QStringLiteral("a system line"), QStringLiteral("a warning"), QStringLiteral("a trace")};
        QStringList lines;
        for (const QString &line : QString::fromLocal8Bit(child.readAllStandardError()).split(QLatin1Char('\n')))
            if (std::any_of(ours.begin(), ours.end(), [&line](const QString &text) { return line.endsWith(text); }))
                lines << line;
        QCOMPARE(lines, shown);
    }
};

NORVANE_TEST_MAIN(TestLog)
#include "test_log.moc"

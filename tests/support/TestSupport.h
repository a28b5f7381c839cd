#pragma once

// Shared set-up of every test executable: a temporary HOME, config folder and
// Datafiles folder, so no test reads or writes the real user's files.

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// Prepares the environment before the application object exists.
void prepareEnvironment();
// The temporary home folder of this run.
QString homePath();
// A fixture file under tests/fixtures.
QString fixturePath(const QString &name);
// Python 3 for peer checks ("python3" unless NORVANE_PYTHON says otherwise).
QString python();
// Runs a Python snippet with arguments; returns its exit code, fills stdout and stderr.
int runPython(const QString &script, const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr);
// A file's bytes ("<unreadable>" when it cannot be read), and a file made of given bytes.
QByteArray fileContents(const QString &path);
bool writeFileContents(const QString &path, const QByteArray &bytes);

}  // namespace testsupport

#define NORVANE_TEST_MAIN(TestObject)                          \
    int main(int argc, char *argv[])                           \
    {                                                          \
        testsupport::prepareEnvironment();                     \
        QApplication app(argc, argv);                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);               \
        TestObject tc;                                         \
        QTEST_SET_MAIN_SOURCE_PATH                             \
        return QTest::qExec(&tc, argc, argv);                  \
    }

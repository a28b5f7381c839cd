#pragma once

// Shared set-up of every test executable: a temporary HOME, config folder and
// Datafiles folder, so no test reads or writes the real user's files; and how
// failed comparisons print our values (ValuePrinting.h).

#include "ValuePrinting.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <source_location>

namespace testsupport {

// Prepares the environment before the application object exists.
void prepareEnvironment();
// The temporary home folder of this run.
QString homePath();
// A fixture file under tests/fixtures.
QString fixturePath(const QString &name);
// Fails the running test with this message, from a helper that then answers
// nothing; the caller's QVERIFY of that answer leaves the test function.
void fail(const QString &message, std::source_location where = std::source_location::current());
// The bytes of a fixture; fails the running test, naming the file, when it
// cannot be read.
QByteArray readFixture(const QString &name, std::source_location where = std::source_location::current());
// Copies the fixture to target (replacing it), writable by its owner so that a
// test may save over it; answers target, or fails the running test naming the
// fixture and answers an empty string.
QString copyFixture(const QString &name, const QString &target,
                    std::source_location where = std::source_location::current());
// Python 3 for peer checks ("python3" unless NORVANE_PYTHON says otherwise).
QString python();

// The file URL (with its #topic) of a page of the user guide the build copies
// beside the program ("EditFields.html#fill-empty"), as a help button opens it.
QString guidePageURL(const QString &page);
// Runs a Python snippet with arguments; returns its exit code, fills stdout and stderr.
int runPython(const QString &script, const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr);
// A file's bytes ("<unreadable>" when it cannot be read), and a file made of given bytes.
QByteArray fileContents(const QString &path);
bool writeFileContents(const QString &path, const QByteArray &bytes);

// Sets an environment variable (unsets it for a null value) until it goes out
// of scope, then puts back what it was.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_before(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_before;
};

// The test object of one test file. Every file of a test folder is linked into
// that folder's executable, whose main (TestMain.cpp) runs the one named by its
// first argument in a fresh process: its own temporary HOME and defaults.
using TestFactory = std::unique_ptr<QObject> (*)();
bool registerTest(const char *sourceFile, TestFactory factory);
// Runs the registered test named by argv[1] with the rest of the arguments.
int runRegisteredTest(int argc, char *argv[]);

}  // namespace testsupport

// Registers the file's test object under the file's name (test_xml.cpp: "test_xml").
#define NORVANE_TEST_MAIN(TestObject)                                                              \
    [[maybe_unused]] static const bool norvane_test_registered = testsupport::registerTest(                       \
        __FILE__, []() -> std::unique_ptr<QObject> { return std::make_unique<TestObject>(); });

/*
 * Runs one registered test inside a throwaway home folder and gives tests their helpers for
 * fixtures, files and Python scripts. Test files register a factory during static initialisation,
 * and runRegisteredTest() looks one up by name, prepares the environment, creates the application
 * and only then builds the test. Helpers that take a source location report failures at the
 * caller's line and then return an empty value, so a caller has to stop by itself.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace testsupport {

namespace {
// Owned here from prepareEnvironment() until exit; being non-null also marks the environment as
// prepared.
QTemporaryDir *s_home = nullptr;

// Filled while the executable's statics are made, before main.
std::map<QString, TestFactory> &registry()
{
    // Built on first use, so registering works whatever order the statics of different source
    // files are initialised in.
    static std::map<QString, TestFactory> tests;
    return tests;
}
}  // namespace

bool registerTest(const char *sourceFile, TestFactory factory)
{
    // A source path ending in tests/FooTest.cpp registers as FooTest.
    const QString name = QFileInfo(QString::fromLocal8Bit(sourceFile)).completeBaseName();
    // A second test of the same name is not stored and yields false; the first stays.
    return registry().emplace(name, factory).second;
}

int runRegisteredTest(int argc, char *argv[])
{
    const auto found = argc > 1 ? registry().find(QString::fromLocal8Bit(argv[1])) : registry().end();
    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test options] [test functions]\nTEST is one of:", argv[0]);
        for (const auto &[name, factory] : registry())
            std::fprintf(stderr, " %s", qPrintable(name));
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The rest of the arguments are Qt Test's, as in a program of the test's own.
    argv[1] = argv[0];
    // The arguments "prog FooTest someFunction" become "prog someFunction", and argc drops from 3
    // to 2.
    ++argv;
    --argc;
    // Has to precede QApplication, which reads the platform choice from the environment when
    // constructed.
    prepareEnvironment();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Declared after app, so the test object is destroyed while the application still exists.
    const std::unique_ptr<QObject> test = found->second();
    return QTest::qExec(test.get(), argc, argv);
}

void prepareEnvironment()
{
    if (s_home)
        return;
    s_home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/norvane-test-XXXXXX"));
    const QString home = s_home->path();
    QDir(home).mkpath(QStringLiteral(".config"));
    QDir(home).mkpath(QStringLiteral("Documents/Norvane/Norvane Pro Datafiles"));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("NORVANE_DEFAULTS_FILE", (home + QStringLiteral("/.config/Norvane/defaults.plist")).toUtf8());
    // Spelling is checked in the language of the one dictionary every machine has, whatever its locale.
    qputenv("NORVANE_SPELLING_LANGUAGE", "en_US");
    // Printing starts on US Letter whatever paper the machine is set up for.
    qputenv("PAPERSIZE", "letter");
    // A platform set by the caller wins, which allows a run with visible windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Deleting the QTemporaryDir removes the folder and everything in it.
    std::atexit([] {
        delete s_home;
        s_home = nullptr;
    });
}

QString homePath()
{
    return s_home ? s_home->path() : QDir::homePath();
}

QString fixturePath(const QString &name)
{
    return QStringLiteral(NORVANE_FIXTURES) + QLatin1Char('/') + name;
}

void fail(const QString &message, std::source_location where)
{
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
}

QByteArray readFixture(const QString &name, std::source_location where)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read fixture %1: %2").arg(file.fileName(), file.errorString()), where);
        return QByteArray();
    }
    return file.readAll();
}

QString copyFixture(const QString &name, const QString &target, std::source_location where)
{
    QFile file(fixturePath(name));
    // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    if (!file.copy(target)) {
        fail(QStringLiteral("cannot copy fixture %1 to %2: %3").arg(file.fileName(), target, file.errorString()), where);
        return QString();
    }
    // The copy takes over the fixture's permissions, and a read-only fixture would otherwise give
    // a file the test cannot change.
    if (!QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner)) {
        fail(QStringLiteral("cannot make the fixture copy %1 writable").arg(target), where);
        return QString();
    }
    return target;
}

QString guidePageURL(const QString &page)
{
    const QString folder =
        QFileInfo(QStringLiteral(NORVANE_BUILD_DIR) + QStringLiteral("/share/doc/norvane-pro/help")).canonicalFilePath();
    // The anchor is set separately, because fromLocalFile() would treat "#" as part of the file
    // name. Without one, hash is -1 and left(-1) returns the whole page name.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    QUrl url = QUrl::fromLocalFile(folder + QLatin1Char('/') + page.left(hash));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url.toString(QUrl::FullyEncoded);
}

QString python()
{
    const QString p = qEnvironmentVariable("NORVANE_PYTHON");
    return p.isEmpty() ? QStringLiteral("python3") : p;
}

int runPython(const QString &script, const QStringList &args, QByteArray *out, QByteArray *err)
{
    QProcess proc;
    QStringList all{QStringLiteral("-c"), script};
    all += args;
    proc.start(python(), all);
    // Allows two minutes. A script that cannot start, runs too long or crashes gives -1, apart
    // from its own exit codes.
    if (!proc.waitForFinished(120000))
        return -1;
    if (out)
        *out = proc.readAllStandardOutput();
    if (err)
        *err = proc.readAllStandardError();
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

QByteArray fileContents(const QString &path)
{
    QFile f(path);
    // The marker text lets a comparison tell an unreadable file from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFileContents(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace testsupport

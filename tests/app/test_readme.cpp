// The README's commands still work as written: every command of its code
// blocks, and every command its text quotes, names scripts, test executables,
// test files, test functions, CTest tests, programs and options that exist in
// this source tree and build.

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace {

QString sourceDir()
{
    return QFileInfo(QStringLiteral(NORVANE_SOURCE_DIR) + QStringLiteral("/..")).canonicalFilePath();
}

QString buildDir()
{
    return QStringLiteral(NORVANE_BUILD_DIR);
}

struct Command {
    QString text;  // as the README has it
    bool quoted;   // from the text (`...`) rather than a code block
};

// The command lines of the code blocks (indented four spaces; a line ending
// in a backslash goes on in the next), and the commands the text quotes in
// backticks, joined where a line break splits them.
QList<Command> commandsOf(const QString &readme)
{
    QList<Command> commands;
    QString continued;
    for (const QString &line : readme.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("    ")) || line.trimmed().isEmpty())
            continue;
        continued += line.trimmed();
        if (continued.endsWith(QLatin1Char('\\'))) {
            continued.chop(1);
            continue;
        }
        commands.append({continued, false});
        continued.clear();
    }
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    for (auto m = quoted.globalMatch(readme); m.hasNext();)
        commands.append({m.next().captured(1).simplified(), true});
    return commands;
}

QList<Command> readmeCommands()
{
    return commandsOf(QString::fromUtf8(testsupport::fileContents(sourceDir() + QStringLiteral("/README.md"))));
}

// A command line's words as the shell splits them (double quotes, no more is needed).
QStringList words(const QString &line)
{
    QStringList out;
    QString word;
    bool inQuotes = false, any = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            any = true;
        } else if (c.isSpace() && !inQuotes) {
            if (any)
                out << word;
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        out << word;
    return out;
}

struct Output {
    int code = -1;
    QString text;
};

Output run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

// A path under one of the README's build folders, without that folder.
QString inBuild(const QString &path)
{
    static const QRegularExpression build(QStringLiteral("^build/[^/]+(/|$)"));
    QString rest = path;
    rest.remove(build);
    return rest;
}

// Every long option given is one the program's --help lists (a build folder
// named alone only has to exist).
QString optionsListed(const QString &program, const QStringList &args)
{
    if (QFileInfo(program).isDir())
        return QString();
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("no program %1").arg(program);
    const QString help = run(program, {QStringLiteral("--help")}).text;
    for (const QString &arg : args) {
        const QString option = arg.section(QLatin1Char('='), 0, 0);
        if (option.startsWith(QLatin1String("--")) && option != QLatin1String("--help") && !help.contains(option))
            return QStringLiteral("%1 --help does not list %2").arg(QFileInfo(program).fileName(), option);
    }
    return QString();
}

// A program of a build folder: the README names the release or the test build,
// and this test sees its own; a program only another kind of build makes (the
// fuzz build's) has to have its source.
QString builtProgram(const QString &path, const QStringList &args)
{
    const QString rest = inBuild(path);
    const QString here = rest.isEmpty() ? buildDir() : buildDir() + QLatin1Char('/') + rest;
    if (!QFileInfo::exists(here) && QFileInfo(sourceDir() + QLatin1Char('/') + rest + QStringLiteral(".cpp")).isFile())
        return QString();
    return optionsListed(here, args);
}

// tests_FOLDER TEST [Qt Test options] [functions]
QString testRun(const QString &executable, const QStringList &args)
{
    const QString program = buildDir() + QStringLiteral("/tests/") + executable;
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("no test executable %1").arg(program);
    if (args.isEmpty())
        return QString();
    const Output functions = run(program, {args.first(), QStringLiteral("-functions")});
    if (functions.code != 0)
        return QStringLiteral("%1 has no test %2: %3").arg(executable, args.first(), functions.text);
    static const QStringList withValue{QStringLiteral("-o"), QStringLiteral("-maxwarnings"), QStringLiteral("-seed")};
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (withValue.contains(args.at(i))) {
            ++i;
        } else if (!args.at(i).startsWith(QLatin1Char('-')) &&
                   !functions.text.split(QLatin1Char('\n')).contains(args.at(i) + QStringLiteral("()"))) {
            return QStringLiteral("%1 %2 has no test function %3").arg(executable, args.first(), args.at(i));
        }
    }
    return QString();
}

QString ctestRun(const QStringList &args)
{
    const qsizetype r = args.indexOf(QStringLiteral("-R"));
    if (r < 0 || r + 1 >= args.size())
        return QString();
    const Output listed = run(QStringLiteral("ctest"), {QStringLiteral("--test-dir"), buildDir(), QStringLiteral("-N"),
                                                        QStringLiteral("-R"), args.at(r + 1)});
    if (!QRegularExpression(QStringLiteral("Total Tests: [1-9]")).match(listed.text).hasMatch())
        return QStringLiteral("no CTest test matches %1").arg(args.at(r + 1));
    return QString();
}

QString cmakeRun(const QStringList &args)
{
    QString lists = QString::fromUtf8(testsupport::fileContents(sourceDir() + QStringLiteral("/CMakeLists.txt")));
    for (const QFileInfo &module : QDir(sourceDir() + QStringLiteral("/cmake")).entryInfoList({QStringLiteral("*.cmake")}))
        lists += QString::fromUtf8(testsupport::fileContents(module.filePath()));
    for (const QString &arg : args) {
        if (!arg.startsWith(QLatin1String("-D")))
            continue;
        const QString name = arg.mid(2).section(QLatin1Char('='), 0, 0);
        if (!name.startsWith(QLatin1String("CMAKE_")) && !lists.contains(QStringLiteral("option(%1 ").arg(name)))
            return QStringLiteral("CMakeLists.txt has no option %1").arg(name);
    }
    return QString();
}

QString scriptRun(const QString &script)
{
    const QString path = sourceDir() + QLatin1Char('/') + script;
    if (!QFileInfo(path).isFile())
        return QStringLiteral("no script %1").arg(script);
    const Output syntax = run(QStringLiteral("bash"), {QStringLiteral("-n"), path});
    return syntax.code == 0 ? QString() : QStringLiteral("%1 does not parse: %2").arg(script, syntax.text);
}

// What is wrong with one command ("" when nothing); skipped: set when the
// quoted text is no command this test knows (an option, a path, a file name).
QString checkCommand(const QString &line, bool quoted, bool *skipped)
{
    *skipped = false;
    QString text = line.section(QStringLiteral("  #"), 0, 0).trimmed();
    if (text.endsWith(QLatin1Char('&')))
        text.chop(1);
    for (const QString &part : text.split(QStringLiteral("&&"))) {
        QStringList w = words(part);
        // Settings of the environment before the program.
        while (!w.isEmpty() && QRegularExpression(QStringLiteral("^[A-Z_]+=")).match(w.first()).hasMatch())
            w.removeFirst();
        if (w.isEmpty())
            continue;
        const QString program = w.takeFirst();
        QString why;
        if (program == QLatin1String("bash") && !w.isEmpty()) {
            why = scriptRun(w.first());
        } else if (program.startsWith(QLatin1String("scripts/"))) {
            why = scriptRun(program);
        } else if (program.startsWith(QLatin1String("tests_"))) {
            why = testRun(program, w);
        } else if (program == QLatin1String("ctest")) {
            why = ctestRun(w);
        } else if (program == QLatin1String("cmake")) {
            why = cmakeRun(w);
        } else if (program.startsWith(QLatin1String("build/"))) {
            why = builtProgram(program, w);
        } else if (program == QLatin1String("phone-peer")) {
            why = optionsListed(buildDir() + QStringLiteral("/tools/phone-peer/phone-peer"), w);
        } else if (program == QLatin1String("norvane-pro")) {
            why = optionsListed(buildDir() + QStringLiteral("/norvane-pro"), w);
        } else if (program == QLatin1String("man") && w.value(0) == QLatin1String("norvane-pro")) {
            why = QFileInfo(sourceDir() + QStringLiteral("/desktop/norvane-pro.1")).isFile()
                      ? QString()
                      : QStringLiteral("there is no manual page desktop/norvane-pro.1");
        } else if (QStringList{"mkdir", "cp", "sudo", "update-mime-database", "update-desktop-database", "xdg-user-dir"}
                       .contains(program)) {
            // The system's own commands.
        } else if (quoted) {
            *skipped = true;
            return QString();
        } else {
            why = QStringLiteral("the README shows a command this test does not know: %1").arg(program);
        }
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

}  // namespace

class ReadmeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyCommandWorksAsWritten()
    {
        QStringList wrong;
        int checked = 0;
        for (const Command &command : readmeCommands()) {
            bool skipped = false;
            const QString why = checkCommand(command.text, command.quoted, &skipped);
            if (!why.isEmpty())
                wrong << command.text + QStringLiteral(": ") + why;
            if (!skipped)
                ++checked;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // The two commands at least, and the examples around them.
        QVERIFY2(checked >= 10, qPrintable(QString::number(checked)));
    }

    void commandsAreReadAsWritten()
    {
        const QString readme = QStringLiteral("Build it:\n\n"
                                              "    cmake -S . -B b \\\n"
                                              "      -DNORVANE_TESTS=OFF\n"
                                              "    cmake --build b\n\n"
                                              "A test runs as `tests_app test_quit\n"
                                              "quitWithNoDatafileWindow`.\n");
        QStringList seen;
        for (const Command &command : commandsOf(readme))
            seen << (command.quoted ? QStringLiteral("quoted: ") : QStringLiteral("block: ")) + command.text;
        QCOMPARE(seen, (QStringList{"block: cmake -S . -B b -DNORVANE_TESTS=OFF", "block: cmake --build b",
                                    "quoted: tests_app test_quit quitWithNoDatafileWindow"}));
    }

    void faultsOfACommandAreFound_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");  // what the check says, in part
        QTest::newRow("a test function that is gone") << "tests_app test_quit -v2 quitWithNoWindow"
                                                      << "has no test function quitWithNoWindow";
        QTest::newRow("a test file that is gone") << "tests_app test_nothing" << "has no test test_nothing";
        QTest::newRow("a test executable that is gone") << "tests_nowhere test_x" << "no test executable";
        QTest::newRow("a CTest name that matches nothing") << "ctest --test-dir build/test -R app_test_nothing"
                                                           << "no CTest test matches";
        QTest::newRow("a script that is gone") << "bash scripts/deploy" << "no script scripts/deploy";
        QTest::newRow("an option the program lacks") << "build/release/norvane-pro --safe-mode"
                                                     << "does not list --safe-mode";
        QTest::newRow("a CMake option that is gone") << "cmake -S . -B b -DNORVANE_LEGACY=ON" << "no option NORVANE_LEGACY";
        QTest::newRow("a program nobody knows") << "frobnicate --all" << "does not know: frobnicate";
        QTest::newRow("a program no build makes") << "build/fuzz/tests/fuzz/fuzz_nothing -runs=1" << "no program";
    }
    void faultsOfACommandAreFound()
    {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        bool skipped = false;
        const QString why = checkCommand(command, false, &skipped);
        QVERIFY2(why.contains(fault), qPrintable(why));
    }
};

NORVANE_TEST_MAIN(ReadmeTest)
#include "test_readme.moc"

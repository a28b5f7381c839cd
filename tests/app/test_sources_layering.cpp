// The folders of src/ depend downward only: platform <- framework <- model <-
// session <- editor <- command folders <- app. Beneath the windows nothing
// holds a widget: the window halves of the platform and of the framework
// (platform/widgets, framework/widgets) stand above the session, beside the
// editor's own. The session is the records side of a window; the editor is the
// hub the command folders reach the model through, so it never includes one of
// them; they join the application through their registration functions, which
// app/ calls. The formats stand on the property lists alone, beside the rest,
// so that the command folders read and write outside files without a window.

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QString kSources = QStringLiteral(NORVANE_SOURCE_DIR);

// What each folder may include besides itself.
QHash<QString, QStringList> allowedFolders()
{
    const QStringList platform{QStringLiteral("platform"), QStringLiteral("platform/plist")};
    const QStringList platformWidgets =
        platform + QStringList{QStringLiteral("platform/text"), QStringLiteral("platform/widgets")};
    const QStringList model = platform + QStringList{QStringLiteral("framework"), QStringLiteral("model")};
    const QStringList session = model + QStringList{QStringLiteral("platform/text"), QStringLiteral("formats"),
                                                    QStringLiteral("session")};
    const QStringList editor = session + QStringList{QStringLiteral("platform/widgets"),
                                                     QStringLiteral("framework/widgets"), QStringLiteral("editor")};
    const QStringList commands = editor;
    return {
        {QStringLiteral("platform/plist"), {QStringLiteral("platform/plist")}},
        {QStringLiteral("platform/text"), {QStringLiteral("platform/text"), QStringLiteral("platform/plist")}},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("platform/widgets"), platformWidgets},
        {QStringLiteral("framework"), platform + QStringList{QStringLiteral("framework")}},
        {QStringLiteral("framework/widgets"),
         platformWidgets + QStringList{QStringLiteral("framework"), QStringLiteral("framework/widgets")}},
        {QStringLiteral("model"), model},
        {QStringLiteral("formats"), {QStringLiteral("platform/plist"), QStringLiteral("formats")}},
        {QStringLiteral("session"), session},
        {QStringLiteral("editor"), editor},
        {QStringLiteral("search"), commands + QStringList{QStringLiteral("search")}},
        {QStringLiteral("operations"), commands + QStringList{QStringLiteral("operations")}},
        {QStringLiteral("exchange"), commands + QStringList{QStringLiteral("operations"), QStringLiteral("exchange")}},
        {QStringLiteral("sync"), commands + QStringList{QStringLiteral("operations"), QStringLiteral("sync")}},
    };
}

// The headers of a lower folder the formats may include without linking it:
// they are header-only (see headerOnly), so they build into the formats.
const QStringList kFormatsHeaderOnlyHelpers{QStringLiteral("platform/ParallelPieces.h"),
                                            QStringLiteral("platform/text/Windows1252.h")};

// A header without a source file of its own that includes no header of ours.
bool headerOnly(const QString &relativePath)
{
    QFile header(kSources + QLatin1Char('/') + relativePath);
    if (!header.open(QIODevice::ReadOnly))
        return false;
    if (QFile::exists(kSources + QLatin1Char('/') + relativePath.chopped(2) + QLatin1String(".cpp")))
        return false;
    return !header.readAll().contains("#include \"");
}

QString folderOf(const QString &relativePath)
{
    const qsizetype slash = relativePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relativePath.left(slash);
}

struct Sources {
    QStringList files;                       // relative to src/
    QHash<QString, QStringList> headerHomes;  // "Strings.h" -> {"platform"}
};

Sources scanSources()
{
    Sources sources;
    QDirIterator it(kSources, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(kSources.size() + 1);
        sources.files.append(relative);
        if (relative.endsWith(QLatin1String(".h")))
            sources.headerHomes[relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1)].append(folderOf(relative));
    }
    sources.files.sort();
    return sources;
}

// The folder an include names: "operations/X.h" and "text/Rtfd.h" by their path,
// "X.h" by where a header of that name lives (the including folder first).
QString includedFolder(const Sources &sources, const QString &from, const QString &include)
{
    const qsizetype slash = include.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString dir = include.left(slash);
        if (QFile::exists(kSources + QLatin1Char('/') + include))
            return dir;
        if (QFile::exists(kSources + QLatin1String("/platform/") + include))
            return QStringLiteral("platform/") + dir;
        return from;  // a path into the including folder's own subfolders
    }
    const QStringList homes = sources.headerHomes.value(include);
    if (homes.isEmpty() || homes.contains(from))
        return from;
    return homes.first();
}

}  // namespace

class TestSourcesLayering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foldersIncludeOnlyWhatTheyBuildOn()
    {
        const Sources sources = scanSources();
        QVERIFY2(sources.files.size() > 50, qPrintable(QStringLiteral("no sources under ") + kSources));
        const QHash<QString, QStringList> allowed = allowedFolders();
        const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
        QStringList violations;
        for (const QString &file : sources.files) {
            const QString from = folderOf(file);
            if (!allowed.contains(from))
                continue;  // app/ and main.cpp may include every folder
            QFile f(kSources + QLatin1Char('/') + file);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            int lineNumber = 0;
            for (const QByteArray &line : f.readAll().split('\n')) {
                ++lineNumber;
                const auto match = includeLine.match(QString::fromUtf8(line));
                if (!match.hasMatch())
                    continue;
                const QString target = includedFolder(sources, from, match.captured(1));
                // The framework's styled-text helpers are header-only: they build into
                // the code that includes them, which links the text layer.
                const bool headerOnlyTextHelper = from == QLatin1String("framework") &&
                                                  file.endsWith(QLatin1String(".h")) &&
                                                  target == QLatin1String("platform/text");
                const QString included = target + match.captured(1).mid(match.captured(1).lastIndexOf(QLatin1Char('/')));
                const bool formatsHelper = from == QLatin1String("formats") &&
                                           kFormatsHeaderOnlyHelpers.contains(included) && headerOnly(included);
                if (!allowed.value(from).contains(target) && !headerOnlyTextHelper && !formatsHelper)
                    violations.append(QStringLiteral("%1:%2 includes %3 (%4)")
                                          .arg(file)
                                          .arg(lineNumber)
                                          .arg(match.captured(1), target));
            }
        }
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }

    // The folders beneath the windows run without one (a batch, a test): none
    // of their files names a Qt Widgets header. Their libraries' links are
    // checked by the build (cmake/WidgetFree.cmake).
    void foldersBeneathTheWindowsIncludeNoWidgetHeader_data()
    {
        QTest::addColumn<QString>("folder");
        for (const char *folder : {"platform/plist", "platform/text", "platform", "framework", "model", "formats", "session"})
            QTest::newRow(folder) << QString::fromLatin1(folder);
    }
    void foldersBeneathTheWindowsIncludeNoWidgetHeader()
    {
        QFETCH(QString, folder);
        const QString widgets = QLibraryInfo::path(QLibraryInfo::HeadersPath) + QLatin1String("/QtWidgets/");
        QVERIFY2(QFile::exists(widgets + QLatin1String("QWidget")), qPrintable(QStringLiteral("no Qt Widgets headers at ") + widgets));
        const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*<(?:QtWidgets/)?([^>/]+)>"));
        const QString path = kSources + QLatin1Char('/') + folder;
        const QStringList files = QDir(path).entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
        QVERIFY2(!files.isEmpty(), qPrintable(QStringLiteral("no sources under ") + path));
        QStringList violations;
        for (const QString &file : files) {
            QFile f(path + QLatin1Char('/') + file);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            int lineNumber = 0;
            for (const QByteArray &line : f.readAll().split('\n')) {
                ++lineNumber;
                const auto match = includeLine.match(QString::fromUtf8(line));
                if (match.hasMatch() && (match.captured(1) == QLatin1String("QtWidgets") ||
                                         QFile::exists(widgets + match.captured(1))))
                    violations.append(QStringLiteral("%1/%2:%3 includes <%4>").arg(folder, file).arg(lineNumber).arg(match.captured(1)));
            }
        }
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }
};

NORVANE_TEST_MAIN(TestSourcesLayering)
#include "test_sources_layering.moc"

// The paper the system is set up for: its names, its configuration file, and
// which setting wins.

#include "TestSupport.h"

#include "SystemPaper.h"

#include <QTemporaryDir>
#include <QTest>

#include <clocale>

namespace {

// Turns "no paper" into the word "none", so that both outcomes can stand in one column and a
// failed comparison prints readable text. A paper appears under Qt's own name, which the expected
// values use too.
QString paperName(const std::optional<QPageSize> &paper)
{
    return paper ? paper->name() : QStringLiteral("none");
}

}  // namespace

// Goes from the parts to the whole: first a name turned into a paper, then the name picked out of
// a configuration file's text, then configured(), which takes the environment, the file and the
// locale in turn.
class SystemPaperTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("paper");
        QTest::newRow("a4") << "a4" << QPageSize(QPageSize::A4).name();
        QTest::newRow("any letter case, spaces around") << " Letter " << QPageSize(QPageSize::Letter).name();
        QTest::newRow("legal") << "legal" << QPageSize(QPageSize::Legal).name();
        QTest::newRow("a paper this does not know") << "folio" << "none";
        QTest::newRow("nothing") << "" << "none";
    }
    // Letter case and surrounding spaces do not matter. An unknown name gives an empty optional
    // and no default paper, which lets configured() go on to the next setting.
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, paper);
        QCOMPARE(paperName(SystemPaper::fromName(name)), paper);
    }

    void configurationFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("one line") << QByteArray("a4\n") << "a4";
        QTest::newRow("after comments and blank lines")
            << QByteArray("# the system's paper\n\n   letter  \r\nlegal\n") << "letter";
        QTest::newRow("no line ending") << QByteArray("a5") << "a5";
        QTest::newRow("comments only") << QByteArray("# a4\n#\n") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    // The name is the first line that is neither blank nor a comment, without the spaces and line
    // ending around it. In the second row "letter" is taken and the "legal" after it ignored; a
    // name inside a comment does not count.
    void configurationFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QCOMPARE(SystemPaper::nameInConfig(text), name);
    }

    // PAPERSIZE first, then the file PAPERCONF names; a name neither knows is passed by.
    void whichSettingWins_data()
    {
        QTest::addColumn<QByteArray>("papersize");  // null: unset
        QTest::addColumn<QByteArray>("file");       // what PAPERCONF's file holds
        QTest::addColumn<QString>("paper");
        QTest::newRow("PAPERSIZE") << QByteArray("a5") << QByteArray("legal\n") << QPageSize(QPageSize::A5).name();
        QTest::newRow("the file, without PAPERSIZE") << QByteArray() << QByteArray("legal\n")
                                                     << QPageSize(QPageSize::Legal).name();
        // "folio" is set but not known, so it does not block the file, whose comment is skipped to
        // reach "executive".
        QTest::newRow("the file, past an unknown PAPERSIZE")
            << QByteArray("folio") << QByteArray("# set up at install\nexecutive\n")
            << QPageSize(QPageSize::Executive).name();
    }
    void whichSettingWins()
    {
        QFETCH(QByteArray, papersize);
        QFETCH(QByteArray, file);
        QFETCH(QString, paper);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("papersize"));
        QVERIFY(testsupport::writeFileContents(path, file));
        const testsupport::ScopedEnvironment size("PAPERSIZE", papersize);
        // The path goes into the environment as bytes, so it is encoded the way Qt encodes file
        // names.
        const testsupport::ScopedEnvironment conf("PAPERCONF", QFile::encodeName(path));
        QCOMPARE(paperName(SystemPaper::configured()), paper);
    }

    // Neither names a paper: the locale's (C.UTF-8's is A4, as on every glibc system).
    void theLocalesPaperLast()
    {
        const testsupport::ScopedEnvironment size("PAPERSIZE", QByteArray());
        const testsupport::ScopedEnvironment conf("PAPERCONF", QByteArray("/nonexistent/papersize"));
        // setlocale returns a pointer to storage that a later call may overwrite, so the name is
        // copied before the locale is changed.
        const QByteArray before = std::setlocale(LC_PAPER, nullptr);
        QVERIFY(std::setlocale(LC_PAPER, "C.UTF-8"));
        const QString paper = paperName(SystemPaper::configured());
        // The locale belongs to the whole process. It is put back before the comparison, because a
        // failing QCOMPARE leaves the function at once.
        std::setlocale(LC_PAPER, before.constData());
        QCOMPARE(paper, QPageSize(QPageSize::A4).name());
    }
};

NORVANE_TEST_MAIN(SystemPaperTest)
#include "test_system_paper.moc"

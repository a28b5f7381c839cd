// The model, the session and the formats at work in a program that links no
// Qt Widgets and makes no QApplication (tests/CMakeLists.txt fails the
// configure if this executable links a widget library): a datafile another
// program wrote is read into a session, the session moves among its records,
// the catalog repair question goes to whoever asks it, and CSV lines are
// imported through the session.

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DelimitedText.h"
#include "ImportRecordBatch.h"
#include "SubsetSortedData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kFixtures = QStringLiteral(NORVANE_FIXTURES);
const QString kNameField = QStringLiteral("0F4C8A52-6E0B-4C1E-9D0A-3B8E52A7C001");

// A missing record gives "(none)", so a failed move shows up as a wrong name in the comparison and
// not as a crash.
QString nameOf(const RecordDataPtr &record)
{
    return record ? record->fields()->value(kNameField).toString() : QStringLiteral("(none)");
}

}  // namespace

// Each test reads a document of its own and lays a session over it. The session is built on a
// plain pointer, so the tests declare the document first and it is destroyed last.
class TestSessionWithoutWidgets : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A fixture's copy read as the document controller reads it.
    std::unique_ptr<DatafileDocument> read(const QString &fixture)
    {
        // The path is the same each time a fixture is read, and foreign.nv3 is read by two tests.
        // QFile::copy does not overwrite, so the older copy has to be removed first.
        const QString path = m_dir.filePath(fixture);
        QFile::remove(path);
        if (!QFile::copy(kFixtures + QStringLiteral("/model/") + fixture, path))
            return nullptr;
        // QFile::copy carries the permissions over, so a copy of a read-only fixture would be
        // read-only too.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto document = std::make_unique<DatafileDocument>();
        document->setFileType(DatafileDocument::desktopTypeName);
        QString error;
        // The error text is dropped: callers learn of a failure only by the null document.
        if (!document->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, &error))
            return nullptr;
        document->setFileURL(path);
        return document;
    }

    // The document must outlive the session returned.
    static std::unique_ptr<DatafileSession> sessionOn(DatafileDocument *document)
    {
        auto session = std::make_unique<DatafileSession>(document);
        session->setCatalog(document->datafileCatalog());
        session->showRecordAtIndex(0);
        // Comes after showRecordAtIndex, because the viewed list starts with the record shown at
        // this moment.
        session->resetViewedRecordList(session->shownRecord());
        return session;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QApplication derives from QGuiApplication, so this one cast rules out both.
        QVERIFY(!qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    }
    // The asker is shared by all documents and holds a reference to a local list of the test that
    // set it. It is removed after each test, also after a failed one, before another file is read.
    void cleanup() { DatafileDocument::setQuestionAsker({}); }

    void movesAmongTheRecordsOfAFileAnotherProgramWrote()
    {
        auto document = read(QStringLiteral("foreign.nv3"));
        QVERIFY(document);
        auto session = sessionOn(document.get());
        QCOMPARE(session->selectedRecordCount(), 3);
        QCOMPARE(nameOf(session->shownRecord()), QStringLiteral("Jane 😀 Doe"));
        session->goToNextRecord();
        QCOMPARE(nameOf(session->shownRecord()), QStringLiteral("Line Ends"));
        session->goToLastRecord();
        QCOMPARE(nameOf(session->shownRecord()), QStringLiteral("Big"));
        QCOMPARE(session->indexOfShownRecord(), 2);
        // Back through the viewed records, then forward again.
        session->goBackOneRecord();
        // The viewed records are now Jane, Line Ends and Big, so one step back from Big gives Line
        // Ends and one forward gives Big again.
        QCOMPARE(nameOf(session->shownRecord()), QStringLiteral("Line Ends"));
        session->goForwardOneRecord();
        QCOMPARE(nameOf(session->shownRecord()), QStringLiteral("Big"));
        session->goToFirstRecord();
        QCOMPARE(nameOf(session->shownRecord()), QStringLiteral("Jane 😀 Doe"));
    }

    // Nobody asked: the catalog stays as the file has it. Asked: the answer decides.
    void theRepairQuestionGoesToTheAsker_data()
    {
        QTest::addColumn<bool>("asker");
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<bool>("corrected");
        // The catalog says 2 and the file holds 3 records: 2 are selected when the catalog is
        // kept, 3 when it is corrected. Without an asker the answer 0 is not used.
        QTest::newRow("no asker") << false << 0 << qint64(2) << false;
        QTest::newRow("correct") << true << Alert::FirstButtonReturn << qint64(3) << true;
        QTest::newRow("don't correct") << true << Alert::SecondButtonReturn << qint64(2) << false;
    }
    void theRepairQuestionGoesToTheAsker()
    {
        QFETCH(bool, asker);
        QFETCH(int, answer);
        QFETCH(qint64, selected);
        QFETCH(bool, corrected);
        QStringList asked;
        if (asker) {
            // Has to be set before the file is read, as the question comes up during reading. The
            // list is captured by reference so the test can look at it afterwards.
            DatafileDocument::setQuestionAsker([&asked, answer](Alert question) {
                asked << question.messageText() << question.buttonTitles();
                return answer;
            });
        }
        auto document = read(QStringLiteral("foreign-short-catalog.nv3"));
        QVERIFY(document);
        // The whole list is compared, so a question asked twice would fail here as well.
        if (asker)
            QCOMPARE(asked, (QStringList{QStringLiteral("foreign-short-catalog.nv3 shows 2 records, but actually contains 3."),
                                         QStringLiteral("Correct the Problem"), QStringLiteral("Don't Correct")}));
        QCOMPARE(document->correctedCatalog(), corrected);
        QCOMPARE(sessionOn(document.get())->selectedRecordCount(), selected);
    }

    void importsDelimitedLinesThroughTheSession()
    {
        auto document = read(QStringLiteral("foreign.nv3"));
        QVERIFY(document);
        auto session = sessionOn(document.get());
        QList<QStringList> rows;
        // The first line has a comma inside quotes, so it must give two values, "Doe, John" and
        // "7", and not three.
        for (const QString &line : {QStringLiteral("\"Doe, John\",7"), QStringLiteral("Ann,8")})
            rows.append(DelimitedText::csvValuesOfLine(line, QLatin1Char(',')));
        ImportRecordBatch batch(*session);
        QVERIFY(batch.isValid());
        batch.addRecordsWithValues(rows);
        batch.finish(false, true);
        // The three records of the file and the two imported ones.
        QCOMPARE(session->selectedRecordCount(), 5);
        session->goToLastRecord();
        // The imported records stand at the end in the order of their lines: Ann last, with "Doe,
        // John" just before.
        QCOMPARE(nameOf(session->shownRecord()), QStringLiteral("Ann"));
        session->goToPreviousRecord();
        QCOMPARE(nameOf(session->shownRecord()), QStringLiteral("Doe, John"));
        QVERIFY(document->isDocumentEdited());
    }
};

int main(int argc, char *argv[])
{
    // A home of its own: nothing of the user's is read or written.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/norvane-test-XXXXXX"));
    // Set before the application and the test object exist, so nothing made later sees the real
    // home. XDG_CONFIG_HOME is set as well, since an inherited value would take precedence over
    // HOME. The directory is declared first and so is removed last, after both objects are gone.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("NORVANE_DEFAULTS_FILE", (home.path() + QStringLiteral("/.config/Norvane/defaults.plist")).toUtf8());
    QCoreApplication app(argc, argv);
    TestSessionWithoutWidgets test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_session_without_widgets.moc"

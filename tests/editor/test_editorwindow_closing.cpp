// What closing the editor window writes of a datafile that was only looked at:
// the settings that opening changed, unless the file holds bytes that reading
// could not decode (writing them back would replace them for good).

#include "test_editorwindow_support.h"

using namespace editortest;

class TestEditorWindowClosing : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        registerEditor();
    }
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void closingAfterOnlyLooking_data()
    {
        QTest::addColumn<QByteArray>("name");  // the first record's name as stored
        QTest::addColumn<bool>("written");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9") << true;
        QTest::newRow("a byte that is no UTF-8") << QByteArray("caf\xE9") << false;
    }
    void closingAfterOnlyLooking()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, written);
        TestDriver driver;
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name")};
        spec.records = {RecordSpec{{QStringLiteral("FIRSTNAME")}, QStringLiteral("one")},
                        RecordSpec{{QStringLiteral("B")}, QStringLiteral("two")}};
        const QString path = writeDatafile(m_dir.filePath(QStringLiteral("looked-at.nv3")), spec);
        QByteArray bytes = testsupport::fileContents(path);
        QVERIFY2(bytes.contains("<string>FIRSTNAME</string>"), bytes.constData());
        bytes.replace("<string>FIRSTNAME</string>", "<string>" + name + "</string>");
        QVERIFY(testsupport::writeFileContents(path, bytes));

        EditorWindowController *wc = openEditor(path);
        QVERIFY2(wc, qPrintable(path));
        passGate(driver);
        wc->window()->close();
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QCOMPARE(testsupport::fileContents(path) != bytes, written);
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestEditorWindowClosing)
#include "test_editorwindow_closing.moc"

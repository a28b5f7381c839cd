// Grab Web Address as a person uses it: the browser's port typed into
// Preferences, the item chosen from the Records menu, the new record saved
// and read back by Python's plistlib; then the browser gone, and the alert
// that says what to do about it.

#include "BrowserStandIn.h"
#include "EditingTestSupport.h"

#include "app/MainMenu.h"
#include "app/PreferencesController.h"
#include "platform/widgets/Toolbar.h"

#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

using namespace editingtest;
using namespace browsertest;

class TestWebGrabMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> m_session;

    // Edit > Preferences..., the Special pane, the port typed and Return.
    void typePortInPreferences(quint16 port)
    {
        MenuItem *item = m_session->controller().mainMenu()->itemWithAction(QStringLiteral("startPreferences:"));
        QVERIFY(item);
        item->validate();
        QVERIFY(item->isEnabled());
        item->trigger();
        PreferencesController *p = m_session->controller().preferencesController();
        QVERIFY(p && p->window()->isVisible());
        Toolbar *toolbar = Toolbar::toolbarForWindow(p->window());
        QVERIFY(toolbar);
        auto *special = toolbar->toolBarWidget()->findChild<QToolButton *>(QStringLiteral("Special"));
        QVERIFY(special);
        QTest::mouseClick(special, Qt::LeftButton);
        auto *field = p->window()->findChild<QSpinBox *>(QStringLiteral("webGrabPortField"));
        QVERIFY(field && field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::number(port));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString::number(port));
        p->window()->close();
    }

    // The freeform texts of the records on disk, in file order.
    static QStringList storedTexts(const QString &path)
    {
        QByteArray out, err;
        const int rc = testsupport::runPython(
            QStringLiteral("import plistlib, sys\n"
                           "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                           "for r in d['Records'].values():\n"
                           "    print(repr(r.get('TextString', '')))\n"),
            {path}, &out, &err);
        if (rc != 0)
            return {QStringLiteral("python failed: ") + QString::fromUtf8(err)};
        // The file holds the records by their identifiers, which are made at random.
        QStringList texts = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        texts.sort();
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }
    void init() { m_session = std::make_unique<Session>(); }
    void cleanup()
    {
        QCOMPARE(m_session->driver().unexpected(), QStringList());
        m_session.reset();
    }

    void grabFromTheRecordsMenu()
    {
        auto standIn = std::make_unique<BrowserStandIn>();
        standIn->answerAsBrowser(versionReply("Chromium/120.0.6099.224"),
                                 pageList("Tide Tables", "https://tides.example/today"));
        QVERIFY(standIn->listen());
        const quint16 port = standIn->port();
        typePortInPreferences(port);

        Datafile d;
        d.fields = QStringList{QStringLiteral("Name")};
        d.records = {Record{{QStringLiteral("Ann")}, QString(), {}}};
        d.settings->insert(QStringLiteral("PasteClipboard"), plist::Value(false));
        const QString path = m_session->path(QStringLiteral("Grabs.nv3"));
        EditorWindowController *wc = m_session->open(write(path, d));
        QVERIFY(wc);

        QVERIFY(choose(wc, QStringLiteral("grabURL:")));
        QTRY_COMPARE_WITH_TIMEOUT(wc->session().catalog()->count(), qint64(2), 8000);
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("Tide Tables\n\nhttps://tides.example/today\n\n"));
        QCOMPARE(standIn->requests(), (QStringList{"GET /json/version", "GET /json/list"}));
        save(wc);
        QCOMPARE(storedTexts(path), (QStringList{"''", "'Tide Tables\\n\\nhttps://tides.example/today\\n\\n'"}));

        // The browser quits: the alert says what to do, with the port typed.
        standIn.reset();
        const QString message = QStringLiteral("Norvane Pro cannot find an open Web browser that it can communicate with.");
        m_session->driver().answerAlertButton(QStringLiteral("OK"), message);
        QVERIFY(choose(wc, QStringLiteral("grabURLWithPaste:")));
        QTRY_COMPARE_WITH_TIMEOUT(m_session->driver().alertMessages(), QStringList{message}, 8000);
        QCOMPARE(m_session->driver().alerts().at(0).informative,
                 QStringLiteral("Start your Web browser with --remote-debugging-port=%1, or set the port it was started "
                                "with in Preferences.")
                     .arg(port));
        QVERIFY(m_session->driver().waitForIdle());
        QCOMPARE(wc->session().catalog()->count(), qint64(2));
    }
};

NORVANE_TEST_MAIN(TestWebGrabMenu)
#include "test_web_grab_menu.moc"

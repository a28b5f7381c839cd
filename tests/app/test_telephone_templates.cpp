// Telephone-number templates as a person keeps them: the factory templates at
// work on a first launch (Link All Telephone Numbers and Move Text Elements
// find "(555) 123-4567"), and the Telephone pane of the Preferences window,
// reached from the Edit menu's Preferences and from the Records menu, used to
// add, remove and order templates, test a number, and set the markers; what
// the user defaults and the datafile on disk hold afterwards.

#include "EditingTestSupport.h"

#include "../operations/sheet_controls_test_support.h"

#include "app/MainMenu.h"
#include "app/PreferencesController.h"
#include "app/TelephoneTemplatesPane.h"
#include "operations/MoveTextElementsSheetController.h"
#include "operations/TelephoneDefaults.h"
#include "platform/widgets/Toolbar.h"
#include "text/TextAttributes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

using namespace editingtest;

namespace {

const QString kLinkAll = QStringLiteral("createLinksForAllTelephoneNumbers:");
const QString kTemplatesItem = QStringLiteral("showTelephoneNumberTemplates:");

UserDefaults &defaults()
{
    return UserDefaults::standardUserDefaults();
}

// One record whose freeform text (plain and styled) is text, and a Name field.
Datafile oneRecord(const QString &text)
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    d.records.append({{QStringLiteral("Ann")}, text, text::writeRtfd(text::AttributedString(text))});
    return d;
}

// "text->address" for each link of a styled text.
QString linksOf(const text::AttributedString &styled)
{
    QStringList links;
    for (const text::LinkRun &link : styled.links())
        links.append(styled.substring(link.range) + QStringLiteral("->") + link.address);
    return links.join(QLatin1Char(' '));
}

// The link of each character run of the Freeform Text Area, as linksOf does.
QString linksInView(EditorWindowController *wc)
{
    const QString shown = wc->freeformTextView()->rawString();
    QStringList links;
    QString address;
    qsizetype from = -1;
    for (qsizetype i = 0; i <= shown.size(); ++i) {
        const QString at = i < shown.size() ? text::linkOf(formatInView(wc, int(i))) : QString();
        if (at == address)
            continue;
        if (!address.isEmpty())
            links.append(shown.mid(from, i - from) + QStringLiteral("->") + address);
        address = at;
        from = i;
    }
    return links.join(QLatin1Char(' '));
}

QString rows(TelephoneTemplatesPane *pane)
{
    return pane->templates().join(QLatin1Char('|'));
}

template<class T>
T *control(TelephoneTemplatesPane *pane, const char *name)
{
    T *found = pane->findChild<T *>(QLatin1String(name));
    if (!found)
        testsupport::fail(QStringLiteral("no control ") + QLatin1String(name));
    return found;
}

// Clicked where a person clicks it; false when it is hidden or disabled.
bool press(QAbstractButton *button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    return true;
}

// The row with the text clicked.
bool clickRow(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    if (found.size() != 1)
        return false;
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    return list->currentItem() == found.first();
}

// Typed into a line edit of the pane and, when asked, Return pressed.
void typeInto(QLineEdit *field, const QString &typed, bool pressReturn)
{
    QVERIFY(sheettest::typeInto(field, typed));
    if (pressReturn)
        QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

class TestTelephoneTemplates : public QObject {
    Q_OBJECT

    // The Telephone pane of the Preferences window, after the window showed it.
    static TelephoneTemplatesPane *shownPane(Session &session)
    {
        PreferencesController *p = session.controller().preferencesController();
        if (!p || !p->window()->isVisible()) {
            testsupport::fail(QStringLiteral("the Preferences window did not show"));
            return nullptr;
        }
        if (p->window()->windowTitle() != QLatin1String("Telephone") || !p->telephonePane()->isVisible()) {
            testsupport::fail(QStringLiteral("the Preferences window shows ") + p->window()->windowTitle());
            return nullptr;
        }
        return p->telephonePane();
    }

    // Records > Telephone Number Templates...
    static TelephoneTemplatesPane *paneFromRecordsMenu(Session &session, EditorWindowController *wc)
    {
        if (!choose(wc, kTemplatesItem)) {
            testsupport::fail(QStringLiteral("no enabled Telephone Number Templates item"));
            return nullptr;
        }
        return shownPane(session);
    }

    // Edit > Preferences..., then the Telephone button of its toolbar.
    static TelephoneTemplatesPane *paneFromPreferences(Session &session)
    {
        MenuItem *item = session.controller().mainMenu()->itemWithAction(QStringLiteral("startPreferences:"));
        if (!item) {
            testsupport::fail(QStringLiteral("no Preferences item"));
            return nullptr;
        }
        item->validate();
        item->trigger();
        PreferencesController *p = session.controller().preferencesController();
        Toolbar *toolbar = p ? Toolbar::toolbarForWindow(p->window()) : nullptr;
        QToolButton *button =
            toolbar ? toolbar->toolBarWidget()->findChild<QToolButton *>(QStringLiteral("Telephone")) : nullptr;
        if (!button) {
            testsupport::fail(QStringLiteral("no Telephone button on the Preferences toolbar"));
            return nullptr;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return shownPane(session);
    }

    // Link All Telephone Numbers from the Records menu of the datafile's
    // window, its total answered; false unless the total is the one expected.
    static bool linkAll(Session &session, EditorWindowController *wc, const QString &total)
    {
        TestDriver &driver = session.driver();
        driver.clearRecords();
        wc->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(wc->window()))
            return false;
        driver.leaveSheetOpen();  // the progress sheet, until the run ends it
        driver.answerAlertButton(QStringLiteral("OK"), total);
        if (!choose(wc, kLinkAll))
            return false;
        if (!QTest::qWaitFor([&] { return !driver.alerts().isEmpty(); }, 20000))
            return false;
        return driver.waitForIdle() && driver.alertMessages() == QStringList{total} && driver.unexpected().isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    // A user who never set a template: both commands find the usual forms.
    void aFirstLaunchRecognisesTheUsualNumbers()
    {
        Session session;
        const QString text = QStringLiteral("Call (555) 123-4567 or +44 20 7946 0958.");
        EditorWindowController *wc = session.open(QStringLiteral("Phones.nv3"), oneRecord(text));
        QVERIFY(wc);
        QVERIFY(linkAll(session, wc, QStringLiteral("2 Links Added")));
        const QString links =
            QStringLiteral("(555) 123-4567->tel://(555)%20123-4567 44 20 7946 0958->tel://44%2020%207946%200958");
        QCOMPARE(linksInView(wc), links);

        session.driver().answerSheet([](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<MoveTextElementsSheetController>(dialog);
            QVERIFY(sheet);
            QVERIFY(sheettest::click(sheet->phoneNumberCheckbox()));
            QVERIFY(sheettest::click(sheet->oneOrAllMatrix()->button(1)));  // all
            QVERIFY(sheettest::click(sheet->copyOrMoveMatrix()->button(0)));  // copy
            sheet->okayButton()->click();
        });
        QVERIFY(choose(wc, QStringLiteral("moveTextElements:")));
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(session.driver().unexpected(), QStringList());
        const plist::ArrayPtr fields = wc->settings()->fields();
        QStringList values;
        for (const plist::Value &field : fields->items()) {
            const plist::DictionaryPtr f = field.toDictionary();
            const QString identifier = f->value(QStringLiteral("Identifier")).toString();
            values.append(f->value(QStringLiteral("Name")).toString() + QStringLiteral("=") +
                          wc->session().shownRecord()->fields()->value(identifier).toString());
        }
        QCOMPARE(values.join(QLatin1Char('|')), QStringLiteral("Name=Ann|Phone 1=(555) 123-4567|Phone 2=44 20 7946 0958"));

        // The factory templates are the application's, not written to the user's file.
        QVERIFY(defaults().synchronize());
        QVERIFY(defaults().valueInPersistentDomain(telephone::kTemplatesKey).isNull());
        QVERIFY(!testsupport::fileContents(UserDefaults::defaultPersistentDomainPath()).contains("PhoneNumberTemplates"));
    }

    // The templates kept in the pane decide what Link All Telephone Numbers links.
    void templatesAddedInThePaneAreLinked()
    {
        Session session;
        const QString path = session.path(QStringLiteral("Ann.nv3"));
        EditorWindowController *wc = session.open(write(path, oneRecord(QStringLiteral("Call (555) 123-4567 today"))));
        QVERIFY(wc);
        // The template is taken out from the Records menu's item, with the Delete key.
        TelephoneTemplatesPane *pane = paneFromRecordsMenu(session, wc);
        QVERIFY(pane);
        auto *list = control<QListWidget>(pane, "templateList");
        QVERIFY(clickRow(list, QStringLiteral("(nnn) nnn-nnnn")));
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(!pane->templates().contains(QStringLiteral("(nnn) nnn-nnnn")));
        QVERIFY(!telephone::telephoneNumberFormatsList().contains(QStringLiteral("(nnn) nnn-nnnn")));
        QVERIFY(linkAll(session, wc, QStringLiteral("0 Links Added")));
        QCOMPARE(linksInView(wc), QString());

        // Added again from Preferences, typed as the number itself.
        pane = paneFromPreferences(session);
        QVERIFY(pane);
        typeInto(control<QLineEdit>(pane, "newTemplateField"), QStringLiteral("(555) 123-4567"), true);
        QCOMPARE(pane->templates().last(), QStringLiteral("(nnn) nnn-nnnn"));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("(nnn) nnn-nnnn"));
        QVERIFY(defaults().stringForKey(telephone::kTemplatesKey).endsWith(QStringLiteral("\n(nnn) nnn-nnnn")));
        QVERIFY(linkAll(session, wc, QStringLiteral("1 Link Added")));
        QCOMPARE(linksInView(wc), QStringLiteral("(555) 123-4567->tel://(555)%20123-4567"));

        // Saved, the link is in the file.
        QVERIFY(wc->document()->isDocumentEdited());
        QVERIFY(choose(wc, QStringLiteral("saveDocument:")));
        QVERIFY(WriteQueue::waitForAll(10000));
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(linksOf(storedRichText(path, 1)), QStringLiteral("(555) 123-4567->tel://(555)%20123-4567"));
    }

    // What the new-template field makes of what is typed, and what the pane says.
    void addingATemplate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rows");  // "|" between them
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("selected");
        QTest::newRow("an example number") << "(555) 123-4567" << "nnn-nnnn|(nnn) nnn-nnnn" << "" << "(nnn) nnn-nnnn";
        QTest::newRow("in n form") << "nnn.nnn.nnnn" << "nnn-nnnn|nnn.nnn.nnnn" << "" << "nnn.nnn.nnnn";
        QTest::newRow("the plus is left out, and said")
            << "+44 20 7946 0958" << "nnn-nnnn|nn nn nnnn nnnn"
            << "Added as \u201cnn nn nnnn nnnn\u201d, the part of it that is read as a telephone number."
            << "nn nn nnnn nnnn";
        QTest::newRow("one already listed is shown")
            << "555-9999" << "nnn-nnnn" << "\u201cnnn-nnnn\u201d is in the list already." << "nnn-nnnn";
        QTest::newRow("words only")
            << "call me" << "nnn-nnnn"
            << "\u201ccall me\u201d holds no telephone number: type an example number, or n for each digit." << "";
    }
    void addingATemplate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, rows);
        QFETCH(QString, message);
        QFETCH(QString, selected);
        Session session;
        defaults().setObjectForKey(plist::Value("nnn-nnnn"), telephone::kTemplatesKey);
        TelephoneTemplatesPane *pane = paneFromPreferences(session);
        QVERIFY(pane);
        auto *list = control<QListWidget>(pane, "templateList");
        // A number under test does not take the selection from the template just added.
        typeInto(control<QLineEdit>(pane, "testNumberField"), QStringLiteral("555-1234"), false);
        list->setCurrentRow(-1);
        typeInto(control<QLineEdit>(pane, "newTemplateField"), typed, false);
        QVERIFY(press(control<QPushButton>(pane, "addTemplateButton")));
        QCOMPARE(::rows(pane), rows);
        QCOMPARE(defaults().stringForKey(telephone::kTemplatesKey),
                 QString(rows).replace(QLatin1Char('|'), QLatin1Char('\n')));
        QCOMPARE(control<QLabel>(pane, "templateMessage")->text(), message);
        QCOMPARE(list->currentItem() ? list->currentItem()->text() : QString(), selected);
    }

    // Order, removal down to none, and the factory templates back.
    void orderingRemovingAndFactorySettings()
    {
        Session session;
        defaults().setObjectForKey(plist::Value("nnn-nnnn\n(555) 123-4567\n\nnnn nnnn"), telephone::kTemplatesKey);
        TelephoneTemplatesPane *pane = paneFromPreferences(session);
        QVERIFY(pane);
        // Shown normalised, without the empty line.
        QCOMPARE(rows(pane), QStringLiteral("nnn-nnnn|(nnn) nnn-nnnn|nnn nnnn"));
        auto *list = control<QListWidget>(pane, "templateList");
        auto *up = control<QPushButton>(pane, "moveTemplateUpButton");
        auto *down = control<QPushButton>(pane, "moveTemplateDownButton");
        auto *remove = control<QPushButton>(pane, "removeTemplateButton");
        QVERIFY(clickRow(list, QStringLiteral("nnn nnnn")));
        QVERIFY(!down->isEnabled());
        QVERIFY(press(up));
        QVERIFY(press(up));
        QVERIFY(!up->isEnabled());
        QCOMPARE(rows(pane), QStringLiteral("nnn nnnn|nnn-nnnn|(nnn) nnn-nnnn"));
        QCOMPARE(defaults().stringForKey(telephone::kTemplatesKey), QStringLiteral("nnn nnnn\nnnn-nnnn\n(nnn) nnn-nnnn"));
        QVERIFY(press(down));
        QCOMPARE(rows(pane), QStringLiteral("nnn-nnnn|nnn nnnn|(nnn) nnn-nnnn"));

        // Removing the last one leaves an empty list, which stays empty.
        for (int i = 0; i < 3; ++i)
            QVERIFY(press(remove));
        QCOMPARE(rows(pane), QString());
        QVERIFY(!remove->isEnabled());
        QCOMPARE(defaults().valueInPersistentDomain(telephone::kTemplatesKey).debugString(), QStringLiteral("\"\""));
        QCOMPARE(telephone::telephoneNumberFormatsList(), QStringList());
        typeInto(control<QLineEdit>(pane, "testNumberField"), QStringLiteral("(555) 123-4567"), false);
        QCOMPARE(control<QLabel>(pane, "testResultText")->text(),
                 QStringLiteral("No template matches \u201c(555) 123-4567\u201d."));

        QVERIFY(press(control<QPushButton>(pane, "telephoneFactorySettingsButton")));
        QCOMPARE(pane->templates().join(QLatin1Char('\n')), telephone::defaultTemplates());
        QVERIFY(defaults().valueInPersistentDomain(telephone::kTemplatesKey).isNull());
        QCOMPARE(control<QLabel>(pane, "testResultText")->text(),
                 QStringLiteral("\u201c(555) 123-4567\u201d matches the template \u201c(nnn) nnn-nnnn\u201d."));
    }

    // The test field says which template a number matches, and what stands between the markers.
    void testingANumber_data()
    {
        QTest::addColumn<QString>("marker");  // "" leaves the markers off
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("selected");
        QTest::newRow("a number of a template")
            << "" << "(555) 123-4567" << "\u201c(555) 123-4567\u201d matches the template \u201c(nnn) nnn-nnnn\u201d."
            << "(nnn) nnn-nnnn";
        QTest::newRow("found in a sentence")
            << "" << "Call +44 20 7946 0958 now"
            << "\u201c44 20 7946 0958\u201d matches the template \u201cnn nn nnnn nnnn\u201d." << "nn nn nnnn nnnn";
        QTest::newRow("no template") << "" << "555 12 34 " << "No template matches \u201c555 12 34\u201d." << "";
        QTest::newRow("no number") << "" << "call me" << "It holds no telephone number." << "";
        QTest::newRow("between markers")
            << "#" << "call #555 1234# now"
            << "No template matches \u201c555 1234\u201d.\nBetween the markers: \u201c555 1234\u201d." << "";
        QTest::newRow("markers off") << "" << "call #555 1234# now" << "No template matches \u201c555 1234\u201d." << "";
        QTest::newRow("one marker only")
            << "#" << "call #555-1234"
            << "\u201c555-1234\u201d matches the template \u201cnnn-nnnn\u201d.\nNo number stands between two markers."
            << "nnn-nnnn";
    }
    void testingANumber()
    {
        QFETCH(QString, marker);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(QString, selected);
        Session session;
        TelephoneTemplatesPane *pane = paneFromPreferences(session);
        QVERIFY(pane);
        auto *use = control<QCheckBox>(pane, "usePhoneNumberBracketCheck");
        auto *field = control<QLineEdit>(pane, "phoneNumberBracketField");
        QVERIFY(!use->isChecked());
        QVERIFY(!field->isEnabled());
        if (!marker.isEmpty()) {
            QVERIFY(sheettest::click(use));
            typeInto(field, marker, false);
            QCOMPARE(defaults().valueInPersistentDomain(telephone::kUseBracketKey).debugString(), QStringLiteral("true"));
            QCOMPARE(defaults().valueInPersistentDomain(telephone::kBracketKey).debugString(),
                     QLatin1Char('"') + marker + QLatin1Char('"'));
        }
        auto *list = control<QListWidget>(pane, "templateList");
        list->setCurrentRow(-1);
        typeInto(control<QLineEdit>(pane, "testNumberField"), typed, false);
        QCOMPARE(control<QLabel>(pane, "testResultText")->text(), result);
        QCOMPARE(list->currentItem() ? list->currentItem()->text() : QString(), selected);
    }

    // The markers as the user leaves them: off again, the marker kept; an emptied marker is none.
    void markersAreStoredAsTheyAreSet()
    {
        Session session;
        TelephoneTemplatesPane *pane = paneFromPreferences(session);
        QVERIFY(pane);
        auto *use = control<QCheckBox>(pane, "usePhoneNumberBracketCheck");
        auto *field = control<QLineEdit>(pane, "phoneNumberBracketField");
        QVERIFY(sheettest::click(use));
        typeInto(field, QStringLiteral("##"), false);
        QVERIFY(sheettest::click(use));
        QVERIFY(!field->isEnabled());
        QCOMPARE(defaults().valueInPersistentDomain(telephone::kUseBracketKey).debugString(), QStringLiteral("false"));
        QCOMPARE(defaults().valueInPersistentDomain(telephone::kBracketKey).debugString(), QStringLiteral("\"##\""));
        QVERIFY(sheettest::click(use));
        typeInto(field, QString(), false);
        QVERIFY(defaults().valueInPersistentDomain(telephone::kBracketKey).isNull());
        // A new launch shows them as they were left.
        QVERIFY(defaults().synchronize());
        UserDefaults::resetStandardUserDefaults();
        QVERIFY(defaults().boolForKey(telephone::kUseBracketKey));
        pane->loadFromDefaults();
        QVERIFY(use->isChecked());
        QCOMPARE(field->text(), QString());
    }
};

NORVANE_TEST_MAIN(TestTelephoneTemplates)
#include "test_telephone_templates.moc"

/*
 * Checks a store of settings that is kept in a property list file. A lookup goes through the
 * user's stored values first, then the registered factory values, then values derived from the
 * desktop. Many tests use one UserDefaults to write and a second one, or Python's plistlib, to
 * read, so that the answer comes from the file and not from memory. Writing happens later on the
 * event loop or at once through synchronize(). The private folder is emptied before each test,
 * while the palette, the environment and the standard instance are shared by the process and are
 * put back by the tests that change them.
 */
#include "TestDriver.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include "plist/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPalette>
#include <QTemporaryDir>

using plist::Value;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the folders on the way to the file first. The QVERIFY leaves only this helper: the failure
// is recorded, but the calling test carries on. The data is complete on disk once the QFile is
// destroyed at the end.
void writeAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The file as Python's plistlib reads it, as JSON (dates and data as text).
QVariantMap readWithPython(const QString &path)
{
    // JSON has no form for bytes or dates, so they become marked text: the bytes 00 01 ff turn
    // into "data:0001ff". The conversion goes down into lists and dictionaries.
    const char *script =
        "import plistlib, json, sys, datetime\n"
        "def conv(v):\n"
        "    if isinstance(v, dict): return {k: conv(x) for k, x in v.items()}\n"
        "    if isinstance(v, list): return [conv(x) for x in v]\n"
        "    if isinstance(v, bytes): return 'data:' + v.hex()\n"
        "    if isinstance(v, datetime.datetime): return 'date:' + v.isoformat()\n"
        "    return v\n"
        "with open(sys.argv[1], 'rb') as f: print(json.dumps(conv(plistlib.load(f))))\n";
    QByteArray out, err;
    const int rc = testsupport::runPython(QString::fromLatin1(script), {path}, &out, &err);
    // On failure the map is empty, so the caller's comparisons of values fail, and Python's own
    // message is in the log.
    if (rc != 0) {
        qWarning() << "python:" << err;
        return {};
    }
    return QJsonDocument::fromJson(out).toVariant().toMap();
}

plist::DictionaryPtr dict(std::initializer_list<std::pair<const char *, Value>> entries)
{
    auto d = plist::Dictionary::make();
    for (const auto &[k, v] : entries)
        d->insert(QString::fromUtf8(k), v);
    return d;
}

}  // namespace

class TestUserDefaults : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name = QStringLiteral("defaults.plist")) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // removeRecursively takes the folder itself away too, so it has to be made again before a test
    // can write to it.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void lookupOrderOfDomains_data()
    {
        QTest::addColumn<Value>("persistent");
        QTest::addColumn<Value>("registered");
        QTest::addColumn<Value>("expected");
        QTest::newRow("user value wins") << Value(2) << Value(1) << Value(2);
        QTest::newRow("factory value") << Value() << Value(1) << Value(1);
        QTest::newRow("neither") << Value() << Value() << Value();
        QTest::newRow("user value of another kind") << Value("x") << Value(true) << Value("x");
    }
    // A null Value in a row stands for a domain that has nothing set, so that call is left out.
    // The kinds of the two values need not match: a stored string wins over a registered bool.
    void lookupOrderOfDomains()
    {
        QFETCH(Value, persistent);
        QFETCH(Value, registered);
        QFETCH(Value, expected);
        UserDefaults d(path());
        if (!registered.isNull())
            d.registerDefaults(dict({{"Key", registered}}));
        if (!persistent.isNull())
            d.setObjectForKey(persistent, QStringLiteral("Key"));
        QCOMPARE(d.objectForKey(QStringLiteral("Key")), expected);
        QCOMPARE(d.valueInRegistrationDomain(QStringLiteral("Key")), registered);
        QCOMPARE(d.valueInPersistentDomain(QStringLiteral("Key")), persistent);
        // Removing takes away only the user's value, after which the registered one shows through
        // again.
        d.removeObjectForKey(QStringLiteral("Key"));
        QCOMPARE(d.objectForKey(QStringLiteral("Key")), registered);
    }

    void globalDomainFollowsTheDesktop()
    {
        UserDefaults d(path());
        const QPalette original = QGuiApplication::palette();
        QPalette dark = original;
        // A window colour darker than its text is what makes the style "Dark". It is worked out
        // from the palette in force at the time of the lookup, so the same instance follows each
        // change.
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        QGuiApplication::setPalette(dark);
        QCOMPARE(d.stringForKey(QStringLiteral("AppleInterfaceStyle")), QStringLiteral("Dark"));
        d.registerDefaults(dict({{"AppleInterfaceStyle", Value("Light")}}));  // registration comes first
        QCOMPARE(d.stringForKey(QStringLiteral("AppleInterfaceStyle")), QStringLiteral("Light"));
        QPalette light = original;
        light.setColor(QPalette::Window, QColor(240, 240, 240));
        light.setColor(QPalette::WindowText, QColor(0, 0, 0));
        QGuiApplication::setPalette(light);
        // With a light palette there is no value at all, not the text "Light"; code that reads the
        // key has to treat its absence as light.
        QVERIFY(d.valueInGlobalDomain(QStringLiteral("AppleInterfaceStyle")).isNull());
        // The palette belongs to the application, so the original is put back for the tests that
        // follow.
        QGuiApplication::setPalette(original);
    }

    void typedGetters_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<QString>("asString");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<qint64>("asInteger");
        QTest::addColumn<double>("asDouble");
        QTest::newRow("string YES") << Value("YES") << "YES" << true << qint64(0) << 0.0;
        QTest::newRow("string number") << Value("12.5") << "12.5" << true << qint64(12) << 12.5;
        QTest::newRow("string no") << Value("no") << "no" << false << qint64(0) << 0.0;
        QTest::newRow("integer") << Value(3) << "3" << true << qint64(3) << 3.0;
        QTest::newRow("zero") << Value(0) << "0" << false << qint64(0) << 0.0;
        QTest::newRow("real") << Value(3.75) << "3.75" << true << qint64(3) << 3.75;
        QTest::newRow("bool") << Value(true) << "1" << true << qint64(1) << 1.0;
        QTest::newRow("array") << Value(plist::Array::make({Value(1)})) << "" << false << qint64(0) << 0.0;
        QTest::newRow("missing") << Value() << "" << false << qint64(0) << 0.0;
    }
    // One stored value is read through every getter. Numbers are cut towards zero (12.5 gives 12
    // and 3.75 gives 3), and "YES" is true as a bool although it is 0 as a number. An array or a
    // missing value gives the empty string, false or 0 and is not an error.
    void typedGetters()
    {
        QFETCH(Value, stored);
        QFETCH(QString, asString);
        QFETCH(bool, asBool);
        QFETCH(qint64, asInteger);
        QFETCH(double, asDouble);
        UserDefaults d(path());
        d.setObjectForKey(stored, QStringLiteral("K"));
        QCOMPARE(d.stringForKey(QStringLiteral("K")), asString);
        QCOMPARE(d.boolForKey(QStringLiteral("K")), asBool);
        QCOMPARE(d.integerForKey(QStringLiteral("K")), asInteger);
        QCOMPARE(d.doubleForKey(QStringLiteral("K")), asDouble);
        QCOMPARE(d.floatForKey(QStringLiteral("K")), float(asDouble));
    }

    void containersAreCopies()
    {
        UserDefaults d(path());
        auto list = plist::Array::make({Value("a")});
        d.setObjectForKey(Value(list), QStringLiteral("List"));
        // The caller still holds the array it handed over. Changing it must not reach the store,
        // and neither must a change to the array handed out below.
        list->append(Value("changed after set"));
        plist::ArrayPtr got = d.arrayForKey(QStringLiteral("List"));
        QCOMPARE(got->size(), 1);
        got->append(Value("changed after get"));
        QCOMPARE(d.arrayForKey(QStringLiteral("List"))->size(), 1);
        QCOMPARE(d.stringArrayForKey(QStringLiteral("List")), QStringList{"a"});
        d.setObjectForKey(Value(plist::Array::make({Value("a"), Value(1)})), QStringLiteral("Mixed"));
        // One element that is not a string makes the whole result empty; "a" alone is not
        // returned.
        QCOMPARE(d.stringArrayForKey(QStringLiteral("Mixed")), QStringList());
        // A value of another kind gives a null pointer, just as a missing key does, so callers
        // have to test the result before using it.
        QVERIFY(!d.dictionaryForKey(QStringLiteral("List")));
        QVERIFY(!d.arrayForKey(QStringLiteral("Nothing")));
    }

    void persistsAcrossInstancesAndPeerReadsIt()
    {
        auto nested = plist::Dictionary::make();
        nested->insert(QStringLiteral("inner"), Value(plist::Array::make({Value(1), Value("two")})));
        {
            UserDefaults d(path());
            d.registerDefaults(dict({{"Factory", Value(5)}}));
            d.setObjectForKey(Value(QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")), QStringLiteral("Text"));
            d.setIntegerForKey(-42, QStringLiteral("Number"));
            d.setBoolForKey(true, QStringLiteral("Flag"));
            d.setDoubleForKey(0.5, QStringLiteral("Real"));
            // The length is given because the data starts with a zero byte, at which a plain C
            // string would end.
            d.setObjectForKey(Value(QByteArray("\x00\x01\xff", 3)), QStringLiteral("Data"));
            d.setObjectForKey(Value(nested), QStringLiteral("Nested"));
            d.setURLForKey(QStringLiteral("file:///home/u/Documents/x"), QStringLiteral("DatafilesFolderURL"));
            d.setObjectForKey(Value(1), QStringLiteral("Removed"));
            d.removeObjectForKey(QStringLiteral("Removed"));
            // Writes now instead of waiting for the event loop, and reports whether that worked.
            QVERIFY(d.synchronize());
        }
        // An independent reader shows that the file is a proper property list and not just
        // something this class can read back.
        const QVariantMap peer = readWithPython(path());
        QCOMPARE(peer.value(QStringLiteral("Text")).toString(), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
        QCOMPARE(peer.value(QStringLiteral("Number")).toInt(), -42);
        QCOMPARE(peer.value(QStringLiteral("Flag")).toBool(), true);
        QCOMPARE(peer.value(QStringLiteral("Real")).toDouble(), 0.5);
        QCOMPARE(peer.value(QStringLiteral("Data")).toString(), QStringLiteral("data:0001ff"));
        QCOMPARE(peer.value(QStringLiteral("Nested")).toMap().value(QStringLiteral("inner")).toList().size(), 2);
        QVERIFY(!peer.contains(QStringLiteral("Factory")));  // factory settings are never stored
        QVERIFY(!peer.contains(QStringLiteral("Removed")));

        UserDefaults again(path());
        QCOMPARE(again.stringForKey(QStringLiteral("Text")), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
        QCOMPARE(again.integerForKey(QStringLiteral("Number")), qint64(-42));
        QCOMPARE(again.URLForKey(QStringLiteral("DatafilesFolderURL")), QStringLiteral("file:///home/u/Documents/x"));
        QCOMPARE(again.dataForKey(QStringLiteral("Data")), QByteArray("\x00\x01\xff", 3));
        // The two dictionaries are separate objects, so this compares their contents, down to the
        // nested array.
        QCOMPARE(again.objectForKey(QStringLiteral("Nested")), Value(nested));
        // Factory values live only in the instance they were registered with, so a new one has to
        // register them again.
        QVERIFY(again.objectForKey(QStringLiteral("Factory")).isNull());
    }

    void readsWhatAPeerWrote()
    {
        const char *script =
            "import plistlib, sys, datetime\n"
            "d = {'Name': 'peer', 'Count': 7, 'When': datetime.datetime(1900, 1, 1, 12, 0, 0),\n"
            "     'List': ['a', {'b': True}], 'Blob': b'\\x00\\x02'}\n"
            "with open(sys.argv[1], 'wb') as f: plistlib.dump(d, f)\n";
        QVERIFY(QDir().mkpath(m_dir.path()));
        QCOMPARE(testsupport::runPython(QString::fromLatin1(script), {path()}), 0);
        UserDefaults d(path());
        QCOMPARE(d.stringForKey(QStringLiteral("Name")), QStringLiteral("peer"));
        QCOMPARE(d.integerForKey(QStringLiteral("Count")), qint64(7));
        // plistlib writes a date without a time zone as it stands, and property list dates are in
        // UTC, so noon stays noon whatever the machine's zone. The year 1900 also tries a time
        // before 1970.
        QCOMPARE(d.objectForKey(QStringLiteral("When")).toDate().toDateTime(),
                 QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::UTC));
        QCOMPARE(d.arrayForKey(QStringLiteral("List"))->size(), 2);
        QCOMPARE(d.dataForKey(QStringLiteral("Blob")), QByteArray("\x00\x02", 2));
    }

    void writesAreCoalescedOnTheEventLoop()
    {
        // Two changes in a row lead to a write only after control is back in the event loop, which
        // QTRY_VERIFY runs while it waits.
        UserDefaults d(path());
        d.setIntegerForKey(1, QStringLiteral("A"));
        d.setIntegerForKey(2, QStringLiteral("B"));
        QVERIFY(!QFile::exists(path()));  // nothing written inside the caller's turn
        QTRY_VERIFY(QFile::exists(path()));
        // A second instance is used because the first would answer from memory even if the file
        // lacked the value.
        UserDefaults reader(path());
        QCOMPARE(reader.integerForKey(QStringLiteral("B")), qint64(2));
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"defaults.plist"});
    }

    void badFileIsKeptAndNotOverwritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not a property list");
        QTest::newRow("truncated") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key><integer>1");
        // This one is a well-formed property list, but settings need a dictionary at the root, so
        // it is treated like the damaged ones.
        QTest::newRow("root is an array") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    }
    void badFileIsKeptAndNotOverwritten()
    {
        QFETCH(QByteArray, content);
        TestDriver driver;
        writeAll(path(), content);
        {
            // Reading a bad file must leave the instance usable: registered values still answer,
            // and synchronize() succeeds since there is nothing to write. The bad content is
            // copied to a file ending in ".corrupt", and one line is logged.
            UserDefaults d(path());
            d.registerDefaults(dict({{"A", Value(9)}}));
            QCOMPARE(d.integerForKey(QStringLiteral("A")), qint64(9));
            QVERIFY(d.synchronize());
        }
        QCOMPARE(readAll(path()), content);  // untouched while nothing was set
        QCOMPARE(readAll(path() + QStringLiteral(".corrupt")), content);
        QCOMPARE(driver.logLines().size(), 1);
        {
            // The first real change may replace the bad file, and by then its content is kept in
            // the copy, which must still be there afterwards.
            UserDefaults d(path());
            d.setIntegerForKey(3, QStringLiteral("A"));
            QVERIFY(d.synchronize());
        }
        QCOMPARE(UserDefaults(path()).integerForKey(QStringLiteral("A")), qint64(3));
        QCOMPARE(readAll(path() + QStringLiteral(".corrupt")), content);
    }

    void failedWriteStaysPending()
    {
        TestDriver driver;
        // A file where the defaults' folder should be: no write can succeed, even as root.
        writeAll(path(QStringLiteral("blocker")), "x");
        const QString target = path(QStringLiteral("blocker/defaults.plist"));
        UserDefaults d(target);
        d.setIntegerForKey(1, QStringLiteral("A"));
        // The failure is returned and logged, but the value stays in memory and can still be read.
        QVERIFY(!d.synchronize());
        QCOMPARE(driver.logLines().size(), 1);
        QCOMPARE(d.integerForKey(QStringLiteral("A")), qint64(1));
        // Once the folder can be made, the change that failed is still written.
        QVERIFY(QFile::remove(path(QStringLiteral("blocker"))));
        // No setter is called again here: the earlier change is still marked as unwritten, so a
        // new attempt is enough. It also makes the folder that could not be made before.
        QVERIFY(d.synchronize());
        QCOMPARE(UserDefaults(target).integerForKey(QStringLiteral("A")), qint64(1));
    }

    void defaultLocation()
    {
        // The path is looked for in three steps: NORVANE_DEFAULTS_FILE, then a file under
        // XDG_CONFIG_HOME, then the same file under .config in the home folder. Each variable is
        // removed in turn to bring the next step to light.
        const QByteArray saved = qgetenv("NORVANE_DEFAULTS_FILE");
        QCOMPARE(UserDefaults::defaultPersistentDomainPath(), QString::fromUtf8(saved));
        qunsetenv("NORVANE_DEFAULTS_FILE");
        QCOMPARE(UserDefaults::defaultPersistentDomainPath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Norvane/Norvane Pro.plist"));
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(UserDefaults::defaultPersistentDomainPath(), QDir::homePath() + QStringLiteral("/.config/Norvane/Norvane Pro.plist"));
        // Both variables are put back because the environment is shared:
        // standardInstanceAndPathSetter reads NORVANE_DEFAULTS_FILE again.
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("NORVANE_DEFAULTS_FILE", saved);
    }

    void standardInstanceAndPathSetter()
    {
        // Starts from a fresh shared instance, whatever an earlier test did with it, so its path
        // is the one named in the environment.
        UserDefaults::resetStandardUserDefaults();
        UserDefaults &standard = UserDefaults::standardUserDefaults();
        QCOMPARE(standard.persistentDomainPath(), qEnvironmentVariable("NORVANE_DEFAULTS_FILE"));
        QCOMPARE(&UserDefaults::standardUserDefaults(), &standard);
        standard.setObjectForKey(Value("first"), QStringLiteral("Where"));
        standard.setPersistentDomainPath(path(QStringLiteral("second.plist")));  // writes the first file, reads the second
        QVERIFY(standard.objectForKey(QStringLiteral("Where")).isNull());
        // Read through an instance of its own, since the shared one now answers from the second
        // file.
        QCOMPARE(UserDefaults(qEnvironmentVariable("NORVANE_DEFAULTS_FILE")).stringForKey(QStringLiteral("Where")),
                 QStringLiteral("first"));
        standard.setObjectForKey(Value("second"), QStringLiteral("Where"));
        UserDefaults::resetStandardUserDefaults();  // writes what is pending
        QCOMPARE(UserDefaults(path(QStringLiteral("second.plist"))).stringForKey(QStringLiteral("Where")),
                 QStringLiteral("second"));
        // Asked for anew after the reset, and not through the old reference. The path set by hand
        // is forgotten: the new instance is back on the file from the environment, where "first"
        // was written.
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("Where")), QStringLiteral("first"));
        UserDefaults::resetStandardUserDefaults();
    }
};

NORVANE_TEST_MAIN(TestUserDefaults)
#include "test_userdefaults.moc"

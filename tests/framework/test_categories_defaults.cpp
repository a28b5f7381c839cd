/*
 * Checks how a user's own setting is compared with the registered factory value and how it is
 * reset. Each test opens a UserDefaults on a file in a new temporary folder, registers factory
 * values, sets own values over them, and then asks whether keys have changed before and after
 * restoring them. Restoring removes the own value, so the registered one shows through again.
 */
#include "TestSupport.h"

#include "QKUserDefaultsCategories.h"
#include "UserDefaults.h"

#include <QTemporaryDir>

using namespace plist;
using namespace QKUserDefaultsCategories;

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}
}  // namespace

class TestDefaultsCategories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changedFromFactorySettings_data()
    {
        // The comparison goes by value and not by stored type: false equals integer 0, and 12
        // equals 12.0. A key that was never registered counts as changed, even when it has no
        // value at all.
        QTest::addColumn<Value>("registered");  // null: never registered
        QTest::addColumn<Value>("own");         // null: the user has no value
        QTest::addColumn<bool>("changed");
        QTest::newRow("registered, untouched") << Value(false) << Value() << false;
        QTest::newRow("registered NO, own integer 0") << Value(false) << Value(0) << false;
        QTest::newRow("registered 12, own real 12.0") << Value(12) << Value(12.0) << false;
        QTest::newRow("registered NO, own YES") << Value(false) << Value(true) << true;
        QTest::newRow("same string") << Value(q("Helvetica")) << Value(q("Helvetica")) << false;
        QTest::newRow("other string") << Value(q("Helvetica")) << Value(q("Times")) << true;
        QTest::newRow("equal arrays") << Value(Array::make({Value(1), Value(q("a"))}))
                                      << Value(Array::make({Value(1), Value(q("a"))})) << false;
        QTest::newRow("never registered, no value") << Value() << Value() << true;
        QTest::newRow("never registered, own value") << Value() << Value(1) << true;
    }
    void changedFromFactorySettings()
    {
        QFETCH(Value, registered);
        QFETCH(Value, own);
        QFETCH(bool, changed);
        // Declared before defaults, so the folder is still there when defaults is destroyed. A new
        // one for each row keeps values from leaking into the next.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(q("defaults.plist")));
        if (!registered.isNull()) {
            auto factory = Dictionary::make();
            factory->insert(q("Key"), registered);
            defaults.registerDefaults(factory);
        }
        if (!own.isNull())
            defaults.setObjectForKey(own, q("Key"));
        QCOMPARE(changedFromFactorySettingsForKey(defaults, q("Key")), changed);
        // "Other" is never registered and so counts as changed, and one changed key is enough to
        // make the whole list changed. The result is therefore true whatever the row says about
        // "Key".
        QCOMPARE(changedFromFactorySettingsForKeys(defaults, {q("Other"), q("Key")}), true);
        QCOMPARE(changedFromFactorySettingsForKeys(defaults, {q("Key")}), changed);

        restoreFactorySettingsForKey(defaults, q("Key"));
        QVERIFY(defaults.valueInPersistentDomain(q("Key")).isNull());
        // With the own value gone, only registration matters: registered keys are back to
        // unchanged, and unregistered ones still count as changed.
        QCOMPARE(changedFromFactorySettingsForKey(defaults, q("Key")), registered.isNull());
    }

    void keyLists()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(q("defaults.plist")));
        auto factory = Dictionary::make();
        factory->insert(q("A"), Value(1));
        factory->insert(q("B"), Value(2));
        defaults.registerDefaults(factory);
        // An empty list has no changed key, so the answer is false.
        QCOMPARE(changedFromFactorySettingsForKeys(defaults, {}), false);
        QCOMPARE(changedFromFactorySettingsForKeys(defaults, {q("A"), q("B")}), false);
        defaults.setObjectForKey(Value(5), q("B"));
        defaults.setObjectForKey(Value(6), q("A"));
        QCOMPARE(changedFromFactorySettingsForKeys(defaults, {q("A"), q("B")}), true);
        restoreFactorySettingsForKeys(defaults, {q("A"), q("B")});
        QCOMPARE(changedFromFactorySettingsForKeys(defaults, {q("A"), q("B")}), false);
        // B was set to 5, so reading 2 shows that the registered value is found again after the
        // reset.
        QCOMPARE(defaults.integerForKey(q("B")), qint64(2));
    }
};

NORVANE_TEST_MAIN(TestDefaultsCategories)
#include "test_categories_defaults.moc"

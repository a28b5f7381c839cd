/*
 * Checks which observers a post reaches, how observers go away, and what happens when callbacks
 * change the center or destroy contexts during a post. Apart from the test of the shared center,
 * the tests build their own center on the stack, so no observers carry over between them.
 * Callbacks count or record calls through references to locals, and the checks straight after
 * post() rely on delivery being finished when it returns.
 */
#include "NotificationCenter.h"
#include "TestSupport.h"

#include <memory>

class TestNotificationCenter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliveryByNameAndObject_data()
    {
        QTest::addColumn<QString>("observedName");
        QTest::addColumn<int>("observedObject");  // 0 any, 1 first, 2 second
        QTest::addColumn<QString>("postedName");
        QTest::addColumn<int>("postedObject");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("name, any object") << "A" << 0 << "A" << 1 << true;
        QTest::newRow("name, any object, no object posted") << "A" << 0 << "A" << 0 << true;
        QTest::newRow("other name") << "A" << 0 << "B" << 1 << false;
        QTest::newRow("name and object") << "A" << 1 << "A" << 1 << true;
        QTest::newRow("name, other object") << "A" << 1 << "A" << 2 << false;
        // An observer tied to an object is not reached by a post without one: the null pointer
        // posted here differs from &first.
        QTest::newRow("object filter, none posted") << "A" << 1 << "A" << 0 << false;
        // The name is left open here, so the object alone decides: posting object 2 is delivered,
        // and object 1 in the next row is not.
        QTest::newRow("any name, object") << "" << 2 << "Z" << 2 << true;
        QTest::newRow("any name, other object") << "" << 2 << "Z" << 1 << false;
        QTest::newRow("names are case-sensitive") << "A" << 0 << "a" << 0 << false;
    }
    void deliveryByNameAndObject()
    {
        QFETCH(QString, observedName);
        QFETCH(int, observedObject);
        QFETCH(QString, postedName);
        QFETCH(int, postedObject);
        QFETCH(bool, delivered);
        int first = 0, second = 0;
        // Indexed by the object columns. Entry 0 is null, which asks for any object when observing
        // and stands for no object when posting.
        const void *objects[] = {nullptr, &first, &second};
        NotificationCenter center;
        QObject context;
        QList<Notification> got;
        center.addObserver(&context, observedName, objects[observedObject], [&](const Notification &n) { got.append(n); });
        auto info = plist::Dictionary::make();
        info->insert(QStringLiteral("k"), plist::Value(1));
        center.post(postedName, objects[postedObject], info);
        // Has to come before got[0] is read: a failed QCOMPARE returns from the test, so an empty
        // list is not indexed.
        QCOMPARE(got.size(), delivered ? 1 : 0);
        if (delivered) {
            QCOMPARE(got[0].name, postedName);
            QCOMPARE(got[0].object, objects[postedObject]);
            QCOMPARE(got[0].userInfo, info);  // the same dictionary, not a copy
        }
    }

    void observerGoesWithItsContext()
    {
        NotificationCenter center;
        int calls = 0;
        // Held by pointer so that the test can destroy the context halfway, while the center lives
        // on.
        auto context = std::make_unique<QObject>();
        QObject keeper;
        center.addObserver(context.get(), QStringLiteral("N"), nullptr, [&](const Notification &) { ++calls; });
        // Adding 10 instead of 1 shows who was called: 11 means both ran once, and 21 after the
        // second post means that only this one ran again.
        center.addObserver(&keeper, QStringLiteral("N"), nullptr, [&](const Notification &) { calls += 10; });
        center.post(QStringLiteral("N"));
        QCOMPARE(calls, 11);
        context.reset();
        // Counted before the next post, so the entry has to go when its context is destroyed, not
        // when a later delivery comes across it.
        QCOMPARE(center.observerCount(), 1);
        center.post(QStringLiteral("N"));
        QCOMPARE(calls, 21);
    }

    void removeByContextNameAndObject()
    {
        NotificationCenter center;
        QObject context;
        int a = 0, b = 0, c = 0;
        int obj = 0;
        center.addObserver(&context, QStringLiteral("A"), nullptr, [&](const Notification &) { ++a; });
        center.addObserver(&context, QStringLiteral("B"), &obj, [&](const Notification &) { ++b; });
        // Has no context, so the removals by context below cannot be meant for it; its id is what
        // takes it out.
        const auto id = center.addObserver(nullptr, QStringLiteral("B"), nullptr, [&](const Notification &) { ++c; });
        // Gives no object, yet has to remove the observer registered with &obj. The one for "A"
        // stays because of its name, the one without a context because it isn't &context's.
        center.removeObserver(&context, QStringLiteral("B"));
        center.post(QStringLiteral("A"));
        center.post(QStringLiteral("B"), &obj);
        QCOMPARE(a, 1);
        QCOMPARE(b, 0);
        QCOMPARE(c, 1);
        center.removeObserver(id);
        center.removeObserver(&context);
        center.post(QStringLiteral("A"));
        center.post(QStringLiteral("B"));
        // Still 1 + 0 + 1 from the earlier posts, so neither of the last two reached anyone.
        QCOMPARE(a + b + c, 2);
        QCOMPARE(center.observerCount(), 0);
    }

    void changesWhilePosting()
    {
        NotificationCenter center;
        QObject context;
        QStringList calls;
        // Declared ahead of the callbacks, which capture them by reference: the ids are assigned
        // only after registration but read when a callback runs.
        NotificationCenter::ObserverId second = 0, self = 0;
        // The first observer removes the second and adds a third.
        center.addObserver(&context, QStringLiteral("N"), nullptr, [&](const Notification &) {
            calls << QStringLiteral("first");
            center.removeObserver(second);
            center.addObserver(&context, QStringLiteral("N"), nullptr, [&](const Notification &) { calls << QStringLiteral("third"); });
        });
        second = center.addObserver(&context, QStringLiteral("N"), nullptr, [&](const Notification &) { calls << QStringLiteral("second"); });
        // This one removes itself while it runs.
        self = center.addObserver(&context, QStringLiteral("N"), nullptr, [&](const Notification &) {
            calls << QStringLiteral("self");
            center.removeObserver(self);
        });
        center.post(QStringLiteral("N"));
        // The second observer was removed before its turn and is skipped, while the third, added
        // during this post, has to wait for the next one.
        QCOMPARE(calls, (QStringList{"first", "self"}));
        calls.clear();
        // The first callback now removes an id that is already gone, which has to be harmless.
        center.post(QStringLiteral("N"));
        // The first adds another third each time; the third added last time hears this post.
        QCOMPARE(calls, (QStringList{"first", "third"}));
    }

    void contextDiesWhilePosting()
    {
        NotificationCenter center;
        auto victim = std::make_unique<QObject>();
        auto selfDestroying = std::make_unique<QObject>();
        int victimCalls = 0;
        center.addObserver(selfDestroying.get(), QStringLiteral("N"), nullptr, [&](const Notification &) {
            selfDestroying.reset();  // the observer's own context dies in its callback
            // Reached through the callback's captures after its context is gone, so the callback
            // itself has to outlive the context until it returns.
            victim.reset();
        });
        center.addObserver(victim.get(), QStringLiteral("N"), nullptr, [&](const Notification &) { ++victimCalls; });
        center.post(QStringLiteral("N"));
        QCOMPARE(victimCalls, 0);
        QCOMPARE(center.observerCount(), 0);
        // Nothing is left to compare; the post only has to get through with no observers.
        center.post(QStringLiteral("N"));
    }

    void postingFromAnObserver()
    {
        NotificationCenter center;
        QObject context;
        QStringList order;
        center.addObserver(&context, QStringLiteral("Outer"), nullptr, [&](const Notification &) {
            order << QStringLiteral("outer");
            // Posts while the outer delivery is still running. Both entries must be in the list by
            // the time the outer post returns.
            center.post(QStringLiteral("Inner"));
        });
        center.addObserver(&context, QStringLiteral("Inner"), nullptr, [&](const Notification &) { order << QStringLiteral("inner"); });
        center.post(QStringLiteral("Outer"));
        QCOMPARE(order, (QStringList{"outer", "inner"}));
    }

    void defaultCenterIsShared()
    {
        QCOMPARE(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
        // The shared center outlives this function. Destroying the context is what takes the
        // observer off it, so that no later post reaches the dead counter.
        QObject context;
        int calls = 0;
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("Shared"), nullptr,
                                                        [&](const Notification &) { ++calls; });
        NotificationCenter::defaultCenter().post(QStringLiteral("Shared"));
        QCOMPARE(calls, 1);
    }
};

NORVANE_TEST_MAIN(TestNotificationCenter)
#include "test_notificationcenter.moc"

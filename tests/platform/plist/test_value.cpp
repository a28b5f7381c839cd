/*
 * Tests how a Value and the Array or Dictionary it holds behave when copied, moved, edited and
 * read from several threads. Copies of a Value share their container, so a test changes one holder
 * and looks through another. The dictionary tests make a lookup before they edit, because entries
 * and index must still agree afterwards. The string tests set a Value made by utf8String beside
 * one made from the same QString and expect no visible difference except how the text is held.
 */
#include "TestSupport.h"
#include "plist/PropertyList.h"
#include "plist/Value.h"

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace plist;

class TestValue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Copying a Value copies the reference to its array, so the append through copy shows in a.
    // shallowCopy gives the new Value an array of its own, so the second append leaves a at one
    // item.
    void containersAreShared()
    {
        auto a = Array::make();
        Value v(a);
        Value copy = v;
        copy.toArray()->append(Value(1));
        QCOMPARE(a->size(), 1);
        Value shallow = v.shallowCopy();
        shallow.toArray()->append(Value(2));
        QCOMPARE(a->size(), 1);
    }

    void readings_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("int32");
        QTest::addColumn<bool>("boolean");
        // The 32-bit reading keeps the low 32 bits: 4294967301 is 4294967296 + 5 and gives 5. The
        // boolean reading looks at the value itself.
        QTest::newRow("2^32+5") << Value(qint64(4294967301LL)) << 5 << true;
        // A string is read as a number from its start and as far as the digits go, after leading
        // blanks, so "42abc" gives 42 and " -7" gives -7. Words such as YES have the number 0 but
        // can still be true.
        QTest::newRow("42abc") << Value(QStringLiteral("42abc")) << 42 << true;
        QTest::newRow("YES") << Value(QStringLiteral("YES")) << 0 << true;
        QTest::newRow("no") << Value(QStringLiteral("no")) << 0 << false;
        QTest::newRow(" -7") << Value(QStringLiteral(" -7")) << -7 << true;
        QTest::newRow("real 2.9") << Value(2.9) << 2 << true;
        QTest::newRow("real 0") << Value(0.0) << 0 << false;
    }
    void readings()
    {
        QFETCH(Value, value);
        QFETCH(int, int32);
        QFETCH(bool, boolean);
        QCOMPARE(*value.int32Reading(), int32);
        QCOMPARE(*value.boolReading(), boolean);
    }

    // A value of every kind, strings of every make among them.
    static QList<std::pair<const char *, Value>> everyKind()
    {
        auto array = Array::make();
        array->append(Value(QStringLiteral("item")));
        auto dictionary = Dictionary::make();
        dictionary->insert(QStringLiteral("key"), Value(3));
        // The strings differ in where their text lives: none at all, static literal data, an
        // allocated buffer, and UTF-8 bytes. The unsigned number is 2^64 - 1, which no qint64 can
        // hold. The containers are made anew on each call, so values from two calls are equal by
        // content and share nothing. A new kind belongs in this list, which feeds both the table
        // and the loop inside the test.
        return {
            {"null", Value()},
            {"bool", Value(true)},
            {"integer", Value(qint64(-5))},
            {"unsigned", Value::unsignedInteger(18446744073709551615ull)},
            {"real", Value(2.5)},
            {"date", Value(Date{86400.5})},
            {"null string", Value(QString())},
            {"literal", Value(QStringLiteral("literal"))},
            {"string", Value(QString(40, QChar(u'x')))},
            {"UTF-8", Value::utf8String(QStringLiteral("caf\u00e9 ").repeated(20))},
            {"no data", Value(QByteArray())},
            {"data", Value(QByteArray(100, '\x7f'))},
            {"array", Value(array)},
            {"dictionary", Value(dictionary)},
        };
    }

    void everyKindKeepsItsContentsThroughCopiesAndMoves_data()
    {
        QTest::addColumn<Value>("value");
        for (const auto &[name, value] : everyKind())
            QTest::newRow(name) << value;
    }
    void everyKindKeepsItsContentsThroughCopiesAndMoves()
    {
        QFETCH(Value, value);
        // Text and kind are noted first because equality alone is too weak here: Value(1) equals
        // Value(1.0), so a changed kind could pass unseen.
        const QString seen = value.debugString();
        const Kind kind = value.kind();
        Value copy = value;
        QCOMPARE(copy.kind(), kind);
        QCOMPARE(copy.debugString(), seen);
        // Over every other kind and back: nothing of the one before stays.
        for (const auto &[name, other] : everyKind()) {
            // With 14 values in the table and 14 in this loop, each ordered pair is assigned once
            // in each direction, a value over one of its own kind included.
            Value over = other;
            over = value;
            QVERIFY2(over == value && over.debugString() == seen, name);
            over = other;
            QVERIFY2(over == other, name);
        }
        Value moved = std::move(copy);
        QCOMPARE(moved.debugString(), seen);
        // A moved-from Value must be null, not merely valid, and callers may count on that.
        QVERIFY(copy.isNull());
        // Assigns the value to itself through a reference. An assignment that let go of the old
        // contents before taking the new ones would lose them here.
        Value &alias = moved;
        moved = alias;
        QCOMPARE(moved.debugString(), seen);
        // A value given the one it holds inside keeps it, though its holder goes.
        auto holder = Array::make();
        holder->append(value);
        Value outer(holder);
        // From here outer alone keeps the array alive, and the next line assigns outer one of that
        // array's own items. The item has to be taken before the array is released, or it would be
        // read from freed memory.
        holder.reset();
        outer = outer.arrayIf()->at(0);
        QCOMPARE(outer.debugString(), seen);
        Value inner(Array::make(QList<Value>{value}));
        // A plain pointer is kept so that inner stays the only owner of the array. The move then
        // takes an item out of the array that the same assignment destroys.
        Array *only = inner.toArray().get();
        inner = std::move(only->items()[0]);
        QCOMPARE(inner.debugString(), seen);
    }

    void dictionaryKeepsInsertionOrderAndFindsManyKeys()
    {
        auto d = Dictionary::make();
        // Keys run downwards while values run upwards: k99 holds 0 and comes first, k0 holds 99
        // and comes last.
        for (int i = 0; i < 100; ++i)
            d->insert(QStringLiteral("k%1").arg(99 - i), Value(i));
        QCOMPARE(d->keys().first(), QStringLiteral("k99"));
        QCOMPARE(d->value(QStringLiteral("k0")).toInteger(), 99);
        // k50 sits at position 49 and k49 right after it, so the removal moves k49 down by one.
        // The lookup that follows fails if the index still has its old position.
        d->remove(QStringLiteral("k50"));
        QVERIFY(!d->contains(QStringLiteral("k50")));
        QCOMPARE(d->value(QStringLiteral("k49")).toInteger(), 50);
        // Inserting under a key that exists replaces its value and adds no entry, so the size
        // stays at 100 - 1 = 99.
        d->insert(QStringLiteral("k49"), Value(QStringLiteral("x")));
        QCOMPARE(d->size(), 99);
    }

    // Readers on several threads make the first lookups of a large dictionary
    // at the same moment: each finds every key, none sees a half-built index.
    void concurrentFirstLookupsFindEveryKey()
    {
        constexpr int keys = 3000;
        constexpr int readers = 8;
        // A dictionary has its first lookup only once, so each round builds a new one to give the
        // threads another chance to collide.
        for (int round = 0; round < 20; ++round) {
            // Filled without any lookup on this thread, so that those made by the readers are the
            // first.
            auto d = Dictionary::make();
            for (int i = 0; i < keys; ++i)
                d->appendUnchecked(QStringLiteral("k%1").arg(i), Value(i));
            // Holds each reader until all eight have arrived. The count has to equal the number of
            // threads started, or they would wait for ever.
            std::latch start(readers);
            std::atomic<int> wrong = 0;
            std::vector<std::thread> threads;
            for (int reader = 0; reader < readers; ++reader) {
                threads.emplace_back([&, reader] {
                    start.arrive_and_wait();
                    for (int n = 0; n < keys; ++n) {
                        // 7 shares no factor with 3000, so n from 0 to 2999 reaches each key
                        // exactly once. The term with 131 gives each reader its own starting
                        // point: reader 0 begins with k0, k7, k14 and reader 1 with k131, k138,
                        // k145.
                        const int i = (n * 7 + reader * 131) % keys;
                        const Value *found = d->find_ptr(QStringLiteral("k%1").arg(i));
                        // Mistakes are counted instead of checked on the spot, because a failing
                        // QCOMPARE returns only from the function it stands in, which here is the
                        // lambda.
                        if (!found || found->toInteger() != i)
                            ++wrong;
                    }
                    if (d->contains(QStringLiteral("absent")))
                        ++wrong;
                });
            }
            // All threads are joined before the first check. A failing check returns from the
            // test, and destroying a std::thread that is still joinable ends the program.
            for (std::thread &thread : threads)
                thread.join();
            QCOMPARE(wrong.load(), 0);
            // Edits after the concurrent reads keep the index true.
            d->remove(QStringLiteral("k0"));
            d->appendUnchecked(QStringLiteral("new"), Value(-1));
            QCOMPARE(d->value(QStringLiteral("k1")).toInteger(), 1);
            QCOMPARE(d->value(QStringLiteral("new")).toInteger(), -1);
            QVERIFY(!d->contains(QStringLiteral("k0")));
        }
    }

    // A picture of a dictionary's entries (a copy of entries()) is the dictionary
    // as it was: no edit made afterwards, through any path, reaches it; the
    // dictionary shows the edit, also through its index of many keys.
    void aPictureOfTheEntriesKeepsThemAsTheyWere_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("size");
        // Three is the fewest keys that include k0, k1 and k2, which the checks below use; 40 is
        // the case of many keys. Each size is combined with each of the eight edits.
        for (int size : {3, 40}) {
            for (const char *edit : {"insert", "replace", "remove", "clear", "find_ptr", "append", "collapse", "setEntries"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 keys").arg(QLatin1String(edit)).arg(size)))
                    << QString::fromLatin1(edit) << size;
        }
    }
    void aPictureOfTheEntriesKeepsThemAsTheyWere()
    {
        QFETCH(QString, edit);
        QFETCH(int, size);
        auto d = Dictionary::make();
        Dictionary::Entries expected;
        for (int i = 0; i < size; ++i) {
            d->appendUnchecked(QStringLiteral("k%1").arg(i), Value(i));
            expected.append({QStringLiteral("k%1").arg(i), Value(i)});
        }
        if (edit == QLatin1String("collapse")) {
            // appendUnchecked does not look for an existing key, so k1 is now there twice, with 1
            // and with "again": three keys make four entries, and the picture must show all four.
            d->appendUnchecked(QStringLiteral("k1"), Value(QStringLiteral("again")));
            expected.append({QStringLiteral("k1"), Value(QStringLiteral("again"))});
        }
        QCOMPARE(d->value(QStringLiteral("k2")), Value(2));  // a lookup, which builds the index of many keys
        const Dictionary::Entries picture = d->entries();
        const QString changed = QStringLiteral("changed");
        // Each branch changes the dictionary by a different way in. find_ptr is the least obvious:
        // it hands out a pointer to the stored value, and the write through it involves no further
        // call on the dictionary, so the entries must already be its own by then.
        if (edit == QLatin1String("insert"))
            d->insert(QStringLiteral("new"), Value(changed));
        else if (edit == QLatin1String("replace"))
            d->insert(QStringLiteral("k1"), Value(changed));
        else if (edit == QLatin1String("remove"))
            d->remove(QStringLiteral("k1"));
        else if (edit == QLatin1String("clear"))
            d->clear();
        else if (edit == QLatin1String("find_ptr"))
            *d->find_ptr(QStringLiteral("k1")) = Value(changed);
        else if (edit == QLatin1String("append"))
            d->appendUnchecked(QStringLiteral("new"), Value(changed));
        else if (edit == QLatin1String("collapse"))
            d->collapseDuplicateKeys();
        else if (edit == QLatin1String("setEntries"))
            d->setEntries({{QStringLiteral("new"), Value(changed)}});
        QCOMPARE(picture, expected);
        // k2 is not the target of any edit, so it disappears only when all the entries are dropped
        // or replaced.
        const bool keeps = edit != QLatin1String("clear") && edit != QLatin1String("setEntries");
        QCOMPARE(d->contains(QStringLiteral("k2")), keeps);
        if (edit == QLatin1String("insert") || edit == QLatin1String("append") || edit == QLatin1String("setEntries"))
            QCOMPARE(d->value(QStringLiteral("new")), Value(changed));
        // Of two entries with the same key, collapseDuplicateKeys keeps the later value, so k1
        // reads "again" and not 1.
        if (edit == QLatin1String("replace") || edit == QLatin1String("find_ptr") || edit == QLatin1String("collapse"))
            QCOMPARE(d->value(QStringLiteral("k1")), Value(edit == QLatin1String("collapse") ? QStringLiteral("again") : changed));
        if (edit == QLatin1String("remove"))
            QVERIFY(!d->contains(QStringLiteral("k1")));
        // A dictionary given the picture reads it as it was.
        auto back = Dictionary::make();
        back->setEntries(picture);
        // In the collapse case the picture holds k1 twice, and setEntries must take both as they
        // are without merging them.
        QCOMPARE(back->entries(), expected);
        QCOMPARE(back->value(QStringLiteral("k2")), Value(2));
        // A one-level copy and its original do not reach each other either.
        auto copy = back->mutableCopy();
        // One side is changed and the other read, in both directions: the copy's new k0 must not
        // show in back, and the k2 removed from back must stay in the copy.
        copy->insert(QStringLiteral("k0"), Value(changed));
        back->remove(QStringLiteral("k2"));
        QCOMPARE(back->value(QStringLiteral("k0")), Value(0));
        QVERIFY(copy->contains(QStringLiteral("k2")));
    }

    // A picture is read on one thread while the dictionary is edited on another:
    // the reader sees the entries as they were throughout.
    void aPictureIsReadWhileTheDictionaryChanges()
    {
        auto d = Dictionary::make();
        for (int i = 0; i < 50; ++i)
            d->insert(QStringLiteral("k%1").arg(i), Value(QStringLiteral("v%1").arg(i)));
        for (int round = 0; round < 200; ++round) {
            const Dictionary::Entries picture = d->entries();
            std::atomic<bool> wrong = false;
            std::thread reader([&picture, &wrong] {
                // The expected value comes from the key, not the position: mid(1) turns "k7" into
                // "7", which must go with "v7". Positions would not do, since a key that is
                // removed and put back moves to the end, so the order changes from round to round.
                for (int pass = 0; pass < 20; ++pass)
                    for (qsizetype i = 0; i < picture.size(); ++i)
                        if (picture.at(i).second.toString() != QStringLiteral("v%1").arg(picture.at(i).first.mid(1)))
                            wrong = true;
            });
            // One value is replaced and the next key removed while the reader runs: in round 0, k0
            // becomes "x" and k1 goes. The two inserts after the check put both back, so each
            // round starts with 50 matching pairs.
            d->insert(QStringLiteral("k%1").arg(round % 50), Value(QStringLiteral("x")));
            d->remove(QStringLiteral("k%1").arg((round + 1) % 50));
            // The reader uses picture and wrong by reference, so it has to finish before the
            // check, which may return and destroy them.
            reader.join();
            QVERIFY(!wrong);
            d->insert(QStringLiteral("k%1").arg(round % 50), Value(QStringLiteral("v%1").arg(round % 50)));
            d->insert(QStringLiteral("k%1").arg((round + 1) % 50), Value(QStringLiteral("v%1").arg((round + 1) % 50)));
        }
    }

    void equalityIsDeep()
    {
        auto a = Dictionary::make();
        a->insert(QStringLiteral("x"), Value(Array::make({Value(1), Value(QStringLiteral("s"))})));
        auto b = a->deepCopy();
        QCOMPARE(*a, *b);
        // The append goes to the array nested in b. Had deepCopy shared it, a would have grown too
        // and the two would still be equal.
        b->array(QStringLiteral("x"))->append(Value(true));
        QCOMPARE_NE(*a, *b);
        // Numbers are compared by value across kinds, so an integer equals the real of the same
        // size.
        QCOMPARE(Value(1), Value(1.0));
    }

    // A string held as UTF-8 is the same string in every way a caller can see:
    // its text, its equality, its readings and the bytes both writers make.
    void aStringHeldAsUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("heldAsUtf8");
        QTest::newRow("plain ASCII, longer than a step") << QStringLiteral("The quick brown fox jumps over the lazy dog") << true;
        QTest::newRow("markup characters are escaped") << QStringLiteral("a < b && c > d, \"q\" 'a'") << true;
        QTest::newRow("accents and CJK") << QStringLiteral("café naïve 中文 Ωμέγα") << true;
        QTest::newRow("outside the BMP") << QStringLiteral("smile \U0001F600 and \U00010348 end") << true;
        // The NUL stands before the final "d", so code that took the length from a terminator
        // would lose that letter.
        QTest::newRow("tabs, new lines and a NUL") << QString(QStringLiteral("a\tb\r\nc") + QChar(0) + QStringLiteral("d")) << true;
        QTest::newRow("a number reading") << QStringLiteral(" 42abc") << true;
        // The second column is false where the text would not survive the way to UTF-8 bytes and
        // back unchanged, or is refused as a precaution. A surrogate without its partner has no
        // UTF-8 form, and a decoder may drop a leading byte-order mark.
        QTest::newRow("a lone high surrogate stays UTF-16") << QString(QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y")) << false;
        QTest::newRow("a lone low surrogate at the end stays UTF-16") << QString(QStringLiteral("xy") + QChar(0xDE00)) << false;
        QTest::newRow("a high surrogate at the end stays UTF-16") << QString(QStringLiteral("xy") + QChar(0xD83D)) << false;
        QTest::newRow("a byte-order mark stays UTF-16") << QString(QChar(0xFEFF) + QStringLiteral("text")) << false;
        QTest::newRow("a noncharacter stays UTF-16") << QString(QStringLiteral("text") + QChar(0xFFFF)) << false;
        QTest::newRow("empty") << QStringLiteral("") << true;
    }
    void aStringHeldAsUtf8()
    {
        QFETCH(QString, text);
        QFETCH(bool, heldAsUtf8);
        const Value held = Value::utf8String(text);
        const Value plain(text);
        QCOMPARE(held.kind(), Kind::String);
        // The two forms exclude each other: stringIf gives a pointer only when a QString is
        // stored, so it must be null exactly when isUtf8 is true.
        QCOMPARE(held.isUtf8(), heldAsUtf8);
        QCOMPARE(held.stringIf() != nullptr, !heldAsUtf8);
        QCOMPARE(held.toString(), text);
        // The buffer starts with 54 characters, more than any text in the table, so a conversion
        // that did not reset its length would leave a tail behind.
        QString buffer = QStringLiteral("left over from a longer text that came before this one");
        const QString *in = held.stringIn(buffer);
        QVERIFY(in);
        QCOMPARE(*in, text);
        // Compared both ways round, because the two sides hold the text in different forms and
        // equality must not depend on which is on the left.
        QCOMPARE(held, plain);
        QCOMPARE(plain, held);
        QCOMPARE(held, Value::utf8String(text));
        QCOMPARE_NE(held, Value::utf8String(text + QStringLiteral("!")));
        // A string never equals data, even when the data holds the very bytes of its UTF-8 form.
        QCOMPARE_NE(held, Value(text.toUtf8()));
        QCOMPARE(held.boolReading(), plain.boolReading());
        QCOMPARE(held.int32Reading(), plain.int32Reading());
        QCOMPARE(held.doubleReading(), plain.doubleReading());
        QCOMPARE(held.deepCopy(), plain);
        const auto wrap = [](const Value &v) {
            auto d = Dictionary::make();
            d->insert(QStringLiteral("TextString"), v);
            return Value(d);
        };
        // The bytes written must be identical, so the XML escaping of < and & and the choice of
        // string form in the binary format cannot depend on how the text is held.
        QCOMPARE(writeXml(wrap(held)), writeXml(wrap(plain)));
        QCOMPARE(writeBinary(wrap(held)), writeBinary(wrap(plain)));
        // From bytes: held as they stand exactly when the string holds them so.
        if (heldAsUtf8) {
            const Value fromBytes = Value::utf8String(text.toUtf8());
            QVERIFY(fromBytes.isUtf8());
            QCOMPARE(fromBytes.utf8Bytes(), text.toUtf8());
            QCOMPARE(fromBytes.toString(), text);
        }
    }

    void bytesThatAreNoExactUtf8AreReadAsADecoderReadsThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split because a hex escape takes in every hex digit that follows:
        // "\x80cd" would be read as a single escape, not as a byte and two letters.
        QTest::newRow("a stray continuation byte") << QByteArray("ab\x80" "cd");
        QTest::newRow("a sequence cut short at the end") << QByteArray("abc\xE4\xB8");
        // C0 AF spells the slash, 2F, in two bytes where one is enough. Decoding and encoding
        // again would give other bytes, so such a form is not exact.
        QTest::newRow("an overlong slash") << QByteArray("a\xC0\xAF" "b");
        QTest::newRow("an overlong three-byte form") << QByteArray("a\xE0\x80\xAF" "b");
        QTest::newRow("an encoded surrogate") << QByteArray("a\xED\xA0\x80" "b");
        QTest::newRow("past U+10FFFF") << QByteArray("a\xF4\x90\x80\x80" "b");
        QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBF" "abc");
        // The noncharacters are well-formed UTF-8, yet isExactUtf8 must refuse them, in agreement
        // with the UTF-16 rows of the test above.
        QTest::newRow("noncharacter U+FFFE") << QByteArray("abc\xEF\xBF\xBE");
        QTest::newRow("noncharacter U+FDD0") << QByteArray("abc\xEF\xB7\x90");
        QTest::newRow("noncharacter U+1FFFF") << QByteArray("abc\xF0\x9F\xBF\xBF");
    }
    void bytesThatAreNoExactUtf8AreReadAsADecoderReadsThem()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!Value::isExactUtf8(bytes.constData(), bytes.size()));
        const Value v = Value::utf8String(bytes);
        // Bytes that are not exact are decoded at once and held as a QString, so the result has to
        // match what QString::fromUtf8 makes of them, replacement characters included.
        QVERIFY(v.stringIf());
        QCOMPARE(v.toString(), QString::fromUtf8(bytes));
    }
};

NORVANE_TEST_MAIN(TestValue)
#include "test_value.moc"

/*
 * Tests the binary property list reader and writer by round trips, against Python's plistlib and
 * libplist as independent peers, and with hand-built files that have to be refused. Small helpers
 * build value trees, while be() and bplist() build raw files around given object bytes, so that a
 * bad object sits in an otherwise correct frame. Results are compared as decoded values, not as
 * bytes, since two writers may lay out the same value differently. richValue() is the sample
 * shared by the round trip, plistlib and truncation tests.
 */
#include "TestSupport.h"
#include "plist/PropertyList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <plist/plist.h>

#include <limits>

using namespace plist;

namespace {

Value dict(std::initializer_list<std::pair<QString, Value>> entries)
{
    auto d = Dictionary::make();
    for (const auto &[k, v] : entries)
        d->insert(k, v);
    return Value(d);
}

Value arr(std::initializer_list<Value> items)
{
    return Value(Array::make(QList<Value>(items)));
}

// UTC is fixed here because a local time zone would shift the seconds by its offset and make the
// expected dates depend on the machine.
double at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return Date::fromDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss), QTimeZone::utc())).secondsSinceReference;
}

// The lowest n bytes of v, highest first: be(300, 2) gives 01 2C. Higher bytes that do not fit are
// dropped.
QByteArray be(quint64 v, int n)
{
    QByteArray out;
    for (int i = n - 1; i >= 0; --i)
        out += char(v >> (8 * i));
    return out;
}

// A binary property list of the given objects (references inside them written by
// the caller in refSize bytes), with a correct offset table and trailer.
QByteArray bplist(const QList<QByteArray> &objects, int refSize = 1, quint64 top = 0)
{
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const auto &o : objects) {
        // Noted before the object is appended, so it is the position of the object's first byte,
        // counted from the start of the file.
        offsets << quint64(out.size());
        out += o;
    }
    const quint64 table = quint64(out.size());
    // Every object lies before the table, so a width that can hold the table's position can hold
    // each offset. With the table at 0x100, offsets take two bytes.
    const int offsetSize = table < 0x100 ? 1 : table < 0x10000 ? 2 : 4;
    for (quint64 off : offsets)
        out += be(off, offsetSize);
    // The trailer is always 32 bytes: six zeros, the two sizes, then object count, top object and
    // table position at eight bytes each. The tests that damage a file count back from its end by
    // this layout.
    out += QByteArray(6, '\0');
    out += char(offsetSize);
    out += char(refSize);
    out += be(quint64(objects.size()), 8);
    out += be(top, 8);
    out += be(table, 8);
    return out;
}

// Arrays nested `depth` deep, each holding the next, the last empty.
QByteArray nestedArrays(int depth)
{
    QList<QByteArray> objects;
    // Object i refers to object i + 1. For depth 3 the objects are an array holding 1, an array
    // holding 2, and the empty array A0.
    for (int i = 0; i < depth - 1; ++i)
        objects << "\xA1" + be(quint64(i + 1), 4);
    objects << QByteArray("\xA0");
    // References take four bytes because the deepest test has 200000 objects, more than two bytes
    // can number.
    return bplist(objects, 4);
}

using testsupport::readFixture;

Value richValue()
{
    auto many = Dictionary::make();
    // Twenty entries are more than the four bits in a marker can count, so the length has to
    // follow as an integer object of its own.
    for (int i = 0; i < 20; ++i)
        many->insert(QStringLiteral("key %1").arg(i), Value(i * 1000));
    // The values sit where the encoding changes: 255, 256 and 65536 need one, two and four bytes,
    // negative numbers take eight, and 0.1f survives as a 4-byte real while 0.1 does not. The long
    // string and the 1000 data bytes need separate lengths as well.
    return dict({
        {QStringLiteral("ascii"), Value(QStringLiteral("plain"))},
        {QStringLiteral("unicode \u00e9"), Value(QStringLiteral("\u4e2d \U0001F600"))},
        {QStringLiteral("ints"), arr({Value(0), Value(255), Value(256), Value(65536), Value(qint64(1) << 40), Value(-1),
                                      Value(std::numeric_limits<qint64>::min()), Value(std::numeric_limits<qint64>::max())})},
        {QStringLiteral("above int64"), Value::unsignedInteger(18446744073709551615ull)},
        {QStringLiteral("reals"), arr({Value(0.1), Value(double(0.1f)), Value(-1e300), Value(150.0)})},
        {QStringLiteral("bools"), arr({Value(true), Value(false)})},
        {QStringLiteral("dates"), arr({Value(Date{at(1900, 1, 1)}), Value(Date{at(2100, 1, 1)}), Value(Date{at(1, 1, 1)}),
                                       Value(Date{123.5})})},
        {QStringLiteral("data"), arr({Value(QByteArray()), Value(QByteArray(1000, '\x01'))})},
        {QStringLiteral("many"), Value(many)},
        {QStringLiteral("long string"), Value(QString(300, QChar(u'x')))},
        {QStringLiteral("empty"), arr({arr({}), Value(Dictionary::make()), Value(QString())})},
    });
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestBinary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrips_data()
    {
        QTest::addColumn<Value>("value");
        QTest::newRow("rich") << richValue();
        QTest::newRow("scalar root") << Value(QStringLiteral("only"));
        // Half of a surrogate pair is not valid Unicode text, so any detour through UTF-8 would
        // replace it; it survives only if the UTF-16 units are copied as they are.
        QTest::newRow("lone surrogate kept") << Value(QString(QChar(0xD800)) + QStringLiteral("x"));
        QTest::newRow("uid") << dict({{QStringLiteral("CF$UID"), Value(7)}});
        // 2^33 does not fit in four bytes, so the UID has to be written wider.
        QTest::newRow("big uid") << arr({dict({{QStringLiteral("CF$UID"), Value(qint64(1) << 33)}})});
        // With the array itself that is 301 objects, too many for one-byte references.
        QTest::newRow("300 items") << [] {
            auto a = Array::make();
            for (int i = 0; i < 300; ++i)
                a->append(Value(QStringLiteral("item %1").arg(i)));
            return Value(a);
        }();
    }
    void roundTrips()
    {
        QFETCH(Value, value);
        const QByteArray bytes = writeBinary(value);
        QCOMPARE(bytes.left(8), QByteArray("bplist00"));
        QString error;
        auto back = readBinary(bytes, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(*back, value);
        // read() is given no hint of the format and has to recognise the binary form by itself.
        auto either = read(bytes);
        QVERIFY(either);
        QCOMPARE(*either, value);
    }

    void readsPlistlibsBinaryAsItsXml()
    {
        QString error;
        auto binary = readBinary(readFixture(QStringLiteral("plist/values.bplist")), &error);
        QVERIFY2(binary, qPrintable(error));
        auto xml = readXml(readFixture(QStringLiteral("plist/values.plist")), &error);
        QVERIFY2(xml, qPrintable(error));
        QCOMPARE(*binary, *xml);
        // Checked on their own as well, since a mistake made by both readers would still compare
        // equal. This number is 2^64 - 1, beyond any signed 64-bit value.
        QCOMPARE(binary->toDictionary()->value(QStringLiteral("Above int64")).toUnsigned(), 18446744073709551615ull);
        QCOMPARE(binary->toDictionary()->value(QStringLiteral("Date year 1")).toDate().secondsSinceReference, at(1, 1, 1));
    }

    // Covers both directions: Python loads our bytes and writes them again in its own layout, and
    // that output has to read back as the same value.
    void plistlibReadsOurBinary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ours.bplist"));
        QVERIFY(writeFile(path, writeBinary(richValue())));
        QByteArray out, err;
        const int rc = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "v = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "sys.stdout.buffer.write(plistlib.dumps(v, fmt=plistlib.FMT_BINARY))\n"), {path}, &out, &err);
        QVERIFY2(rc == 0, err.constData());
        auto back = readBinary(out);
        QVERIFY(back);
        QCOMPARE(*back, richValue());
    }

    // A dictionary whose single key is CF$UID has to arrive in Python as a UID object, not as a
    // dictionary. The script exits with 1 on a mismatch, and an uncaught load error also gives a
    // nonzero code.
    void plistlibSeesUids()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("uid.bplist"));
        QVERIFY(writeFile(path, writeBinary(arr({dict({{QStringLiteral("CF$UID"), Value(300)}})}))));
        QByteArray out, err;
        const int rc = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "v = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "sys.exit(0 if v == [plistlib.UID(300)] else 1)\n"), {path}, &out, &err);
        QVERIFY2(rc == 0, err.constData());
    }

    // libplist as a second peer, within what it handles (32-bit dates, signed integers).
    void libplistAgreesWithUs()
    {
        const Value value = dict({{QStringLiteral("s"), Value(QStringLiteral("\u00e9\U0001F600"))},
                                  {QStringLiteral("i"), arr({Value(-5), Value(70000), Value(std::numeric_limits<qint64>::max())})},
                                  {QStringLiteral("d"), Value(Date{at(2020, 2, 29, 1, 2, 3)})},
                                  {QStringLiteral("r"), Value(0.25)},
                                  {QStringLiteral("b"), Value(QByteArray("\x00\xff", 2))},
                                  {QStringLiteral("t"), Value(true)}});
        const QByteArray ours = writeBinary(value);
        plist_t node = nullptr;
        plist_from_bin(ours.constData(), uint32_t(ours.size()), &node);
        QVERIFY(node);
        char *xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(node, &xml, &length);
        // QByteArray takes its own copy of the text, so libplist's buffer can be released right
        // after.
        auto fromLibplist = readXml(QByteArray(xml, qsizetype(length)));
        plist_to_xml_free(xml);
        QVERIFY(fromLibplist);
        QCOMPARE(*fromLibplist, value);

        char *bin = nullptr;
        plist_to_bin(node, &bin, &length);
        // The node served both conversions and is freed only now; the buffers made from it are
        // separate and have their own free functions.
        plist_free(node);
        auto fromTheirs = readBinary(QByteArray(bin, qsizetype(length)));
        plist_to_bin_free(bin);
        QVERIFY(fromTheirs);
        QCOMPARE(*fromTheirs, value);
    }

    // Object 0 is an array referring to object 1 twice, object 1 holds object 2, and object 2 is
    // true. Sharing in the file must not become sharing in memory.
    void sharedContainersReadAsSeparateOnes()
    {
        // The top array refers to the same inner array twice.
        auto v = readBinary(bplist({"\xA2\x01\x01", "\xA1\x02", "\x09"}));
        QVERIFY(v);
        QCOMPARE(*v, arr({arr({Value(true)}), arr({Value(true)})}));
        // Comparing values cannot tell shared arrays from equal ones, so one is changed and the
        // other has to keep its single item.
        v->toArray()->at(0).toArray()->append(Value(false));
        QCOMPARE(v->toArray()->at(1).toArray()->size(), 1);
    }

    void sixteenByteIntegers_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<Value>("expected");
        // Marker 14 announces 2^4 bytes, written here as a high and a low half. A zero high half
        // makes the low half unsigned, so 2^64 - 6 stays positive.
        QTest::newRow("unsigned") << "\x14" + be(0, 8) + be(18446744073709551610ull, 8) << Value::unsignedInteger(18446744073709551610ull);
        QTest::newRow("small") << "\x14" + be(0, 8) + be(5, 8) << Value(5);
        // All ones in the high half is the sign extension of a negative number, so the low half
        // reads as -5.
        QTest::newRow("negative") << "\x14" + be(~0ull, 8) + be(quint64(-5), 8) << Value(-5);
        // This is 2^64, which neither 64-bit type can hold; a null expected value marks a file
        // that has to be refused.
        QTest::newRow("beyond 64 bits") << "\x14" + be(1, 8) + be(0, 8) << Value();
    }
    void sixteenByteIntegers()
    {
        QFETCH(QByteArray, object);
        QFETCH(Value, expected);
        auto v = readBinary(bplist({object}));
        if (expected.isNull()) {
            QVERIFY(!v);
            return;
        }
        QVERIFY(v);
        QCOMPARE(*v, expected);
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        // A correct file of 45 bytes: objects at 8 and 10, the offset table at 11, the trailer at
        // 13. The damaged copies further down start from it.
        const QByteArray good = bplist({"\xA1\x01", "\x09"});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << QByteArray("bplist00");
        QTest::newRow("wrong version") << QByteArray(good).replace(0, 8, "bplist01");
        QTest::newRow("cycle") << bplist({"\xA1\x00"});
        QTest::newRow("longer cycle") << bplist({"\xA1\x01", "\xA1\x02", "\xA1\x00"});
        QTest::newRow("65 levels") << nestedArrays(maxNestingDepth + 1);
        // A reader that recursed without a limit would run out of stack here.
        QTest::newRow("200000 levels") << nestedArrays(200000);
        QTest::newRow("reference out of range") << bplist({"\xA1\x05"});
        QTest::newRow("top out of range") << bplist({"\x09"}, 1, 3);
        // The dictionary's key reference leads to the integer 5, and its value reference to true.
        QTest::newRow("key not a string") << bplist({"\xD1\x01\x02", "\x10\x05", "\x09"});
        QTest::newRow("null object") << bplist({QByteArray(1, '\0')});
        QTest::newRow("fill object") << bplist({"\x0F"});
        QTest::newRow("set") << bplist({"\xC1\x01", "\x09"});
        QTest::newRow("unknown marker") << bplist({"\x70"});
        // Declares 255 bytes but only three follow. The literal is split because a, b and c are
        // hex digits and would be read as part of the escape.
        QTest::newRow("data past its end") << bplist({"\x4F\x10\xFF" "abc"});
        // The largest 64-bit length: added to a position it wraps around, so a check of the sum
        // alone could pass.
        QTest::newRow("huge length") << bplist({"\x4F\x13" + be(~0ull, 8)});
        // 2^61 items at eight bytes each make 2^64, which wraps to 0 in 64-bit arithmetic.
        QTest::newRow("huge array") << bplist({"\xAF\x13" + be(quint64(1) << 61, 8)});
        // The length has to be an integer object, and 20 is the marker of a real.
        QTest::newRow("bad length marker") << bplist({"\x4F\x20\x01" "a"});
        QTest::newRow("float of 2 bytes") << bplist({"\x21\x00\x00"});
        QTest::newRow("date of 4 bytes") << bplist({"\x32\x00\x00\x00\x00"});
        QTest::newRow("integer of 32 bytes") << bplist({"\x15" + QByteArray(32, '\0')});
        QByteArray zeroObjects = good;
        // Counted from the end of the file, the object count starts at 24, the reference size is
        // at 25, the table position starts at 8, and byte 33 is the last offset in the table.
        zeroObjects.replace(zeroObjects.size() - 24, 8, be(0, 8));
        QTest::newRow("no objects") << zeroObjects;
        QByteArray badRefSize = good;
        badRefSize[badRefSize.size() - 25] = 9;
        QTest::newRow("reference size 9") << badRefSize;
        QByteArray badTable = good;
        badTable.replace(badTable.size() - 8, 8, be(quint64(good.size()), 8));
        QTest::newRow("offset table past the end") << badTable;
        QByteArray badOffset = good;
        // 0xF0 is 240, far beyond the 45 bytes of the file.
        badOffset[badOffset.size() - 33] = char(0xF0);
        QTest::newRow("offset past the objects") << badOffset;
        // Forty arrays each holding the next twice: 2^40 nodes once expanded.
        QList<QByteArray> laughs;
        // The whole file takes 202 bytes and has no cycle, so neither its size nor a search for
        // cycles shows how large it would grow.
        for (int i = 0; i < 40; ++i)
            laughs << "\xA2" + QByteArray(2, char(i + 1));
        laughs << QByteArray("\x09");
        QTest::newRow("shared arrays expand exponentially") << bplist(laughs);
    }
    void refusesBadInput()
    {
        QFETCH(QByteArray, data);
        QString error;
        QVERIFY(!readBinary(data, &error));
        // A refusal has to come with a message, not just an empty result.
        QVERIFY(!error.isEmpty());
    }

    // The other side of the refused row with one level more: together they fix the exact limit.
    void acceptsNestingUpToTheLimit()
    {
        QVERIFY(readBinary(nestedArrays(maxNestingDepth)));
    }

    // The trailer is found from the end, so each prefix offers 32 wrong bytes in its place, or too
    // few. None of them may happen to read as a valid file.
    void everyTruncationIsRefused()
    {
        const QByteArray whole = writeBinary(richValue());
        for (qsizetype n = 0; n < whole.size(); ++n)
            QVERIFY2(!readBinary(whole.left(n)), qPrintable(QStringLiteral("prefix of %1 bytes was read").arg(n)));
    }

    void writerRefusesWhatReadersRefuse()
    {
        // Starts at one level and gains maxNestingDepth - 1 more, so it ends exactly at the limit;
        // the extra array further down goes one past it. The writer reports failure by returning
        // no bytes.
        Value deep = arr({});
        for (int i = 1; i < maxNestingDepth; ++i)
            deep = arr({deep});
        QVERIFY(!writeBinary(deep).isEmpty());
        QCOMPARE(writeBinary(arr({deep})), QByteArray());
        // A container holding itself.
        auto self = Array::make();
        // The array now holds a reference to itself, which a writer following children without a
        // limit would chase forever.
        self->append(Value(self));
        QCOMPARE(writeBinary(Value(self)), QByteArray());
        QCOMPARE(writeXml(Value(self)), QByteArray());
        self->clear();  // break the cycle so the test does not leak
    }
};

NORVANE_TEST_MAIN(TestBinary)
#include "test_binary.moc"

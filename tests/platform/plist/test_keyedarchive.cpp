/*
 * Checks the keyed archive functions in three ways: their own output is read back, fixture files
 * are read, and archives built object by object are read or refused. The small builders nest: uid
 * makes a reference, dict and arr make containers, and archive wraps a list of objects in the
 * outer dictionary and returns binary property list bytes. A reference is a position in the object
 * list, so the order of the objects passed to archive is part of each case. Two tests hand the
 * bytes to Python's plistlib, so that a mistake shared by our writer and reader still shows.
 */
#include "TestSupport.h"
#include "plist/KeyedArchive.h"
#include "plist/PropertyList.h"

#include <QFile>
#include <QTemporaryDir>

using namespace plist;

// The colour table has a column of this type, which QFETCH looks up through Qt's meta-type system.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<plist::ArchivedColor>)

namespace {

Value dict(std::initializer_list<std::pair<QString, Value>> entries)
{
    // Entries go in one by one with insert, so they keep the order written here, and a key given
    // twice ends with its later value.
    auto d = Dictionary::make();
    for (const auto &[k, v] : entries)
        d->insert(k, v);
    return Value(d);
}

Value arr(std::initializer_list<Value> items)
{
    return Value(Array::make(QList<Value>(items)));
}

// A reference to entry n of $objects, counted from 0: in the archives built here uid(0) is the
// "$null" string and uid(1) the root.
Value uid(int n)
{
    return dict({{QStringLiteral("CF$UID"), Value(n)}});
}

// An archive of the given objects, laid out by hand, root object 1.
QByteArray archive(std::initializer_list<Value> objects, const Value &version = Value(100000))
{
    // The objects keep the order they are passed in and $top refers to entry 1, so the root has to
    // be the second object. Whoever moves an object must also change the uid numbers that point at
    // it. The version is a parameter so that a case can give a number other than 100000.
    return writeBinary(dict({{QStringLiteral("$archiver"), Value(QStringLiteral("NSKeyedArchiver"))},
                             {QStringLiteral("$version"), version},
                             {QStringLiteral("$top"), dict({{QStringLiteral("root"), uid(1)}})},
                             {QStringLiteral("$objects"), arr(objects)}}));
}

Value colorClass()
{
    return dict({{QStringLiteral("$classname"), Value(QStringLiteral("NSColor"))},
                 {QStringLiteral("$classes"), arr({Value(QStringLiteral("NSColor")), Value(QStringLiteral("NSObject"))})}});
}

// Lays out three objects: 0 is "$null", 1 the colour and 2 its class, hence uid(2) under $class.
// Space and key are separate parameters, so a pair that does not belong together can be built. The
// text is stored as the bytes given, with no NUL added.
QByteArray colorArchive(int space, const char *key, const QByteArray &text)
{
    return archive({Value(QStringLiteral("$null")),
                    dict({{QStringLiteral("NSColorSpace"), Value(space)}, {QString::fromLatin1(key), Value(text)},
                          {QStringLiteral("$class"), uid(2)}}),
                    colorClass()});
}

using testsupport::readFixture;

// Text for failure messages. arg() prints a double with six significant digits, so 1/3 and
// 0.333333 look the same here even when the comparison tells them apart.
QString describe(const std::optional<ArchivedColor> &c)
{
    return c ? QStringLiteral("(%1, %2, %3, %4)").arg(c->r).arg(c->g).arg(c->b).arg(c->a) : QStringLiteral("nothing");
}

}  // namespace

class TestKeyedArchive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colorRoundTrips_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("a");
        QTest::newRow("white") << 1.0 << 1.0 << 1.0 << 1.0;
        QTest::newRow("black half transparent") << 0.0 << 0.0 << 0.0 << 0.5;
        // The components travel as decimal text, so these rows test how many digits are written.
        // 1/3 has no finite decimal form and can need 17 significant digits to come back as the
        // same double; 0.3f widened to double is about 0.30000001192, not 0.3.
        QTest::newRow("thirds") << 1.0 / 3.0 << 2.0 / 3.0 << 0.1 << 0.9;
        QTest::newRow("float components") << double(0.3f) << double(0.05f) << double(0.2f) << 1.0;
    }
    void colorRoundTrips()
    {
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        QFETCH(double, a);
        const ArchivedColor color{r, g, b, a};
        const auto back = unarchiveColor(archiveColor(color));
        // The optional is tested before it is dereferenced, so an empty result fails with the text
        // "nothing".
        QVERIFY2(back && *back == color, qPrintable(describe(back)));
    }

    // plistlib, knowing nothing of our code, finds the platform's colour object in our archive.
    void archivedColorHasThePlatformsLayout()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("color.bplist")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archiveColor({1.0, 0.5, 0.25, 1.0}));
        // Closing writes out what QFile still buffers; the script opens the file by name and would
        // otherwise find it incomplete.
        f.close();
        QByteArray out, err;
        // A failed assert ends Python with a nonzero code and leaves its text on stderr, which
        // becomes the failure message. The doubled backslash lets Python see the escape \x00
        // inside its bytes literal. With alpha 1.0 the expected text has three numbers only, ended
        // by a NUL.
        const int rc = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "assert a['$archiver'] == 'NSKeyedArchiver' and a['$version'] == 100000, a\n"
            "objs = a['$objects']\n"
            "assert objs[0] == '$null'\n"
            "root = objs[a['$top']['root'].data]\n"
            "cls = objs[root['$class'].data]\n"
            "assert cls == {'$classname': 'NSColor', '$classes': ['NSColor', 'NSObject']}, cls\n"
            "assert root['NSColorSpace'] == 1, root\n"
            "assert root['NSRGB'] == b'1 0.5 0.25\\x00', root\n"), {f.fileName()}, &out, &err);
        QVERIFY2(rc == 0, err.constData());
    }

    void readsColorArchives_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::optional<ArchivedColor>>("expected");
        using C = std::optional<ArchivedColor>;
        QTest::newRow("plistlib rgb") << readFixture(QStringLiteral("plist/color-rgb.bplist")) << C(ArchivedColor{1, 0.5, 0.25, 1});
        QTest::newRow("plistlib device rgba") << readFixture(QStringLiteral("plist/color-rgba-device.bplist"))
                                              << C(ArchivedColor{0, 0.5, 1, 0.75});
        // A white colour carries one grey number, which is repeated into r, g and b; alpha is 1
        // when none is given.
        QTest::newRow("plistlib white") << readFixture(QStringLiteral("plist/color-white.bplist"))
                                        << C(ArchivedColor{0.5, 0.5, 0.5, 1});
        // The length 9 counts the eight characters and the NUL after them; without it QByteArray
        // would stop before the NUL. The second number is alpha, so "0.25 0.5" reads as (0.25,
        // 0.25, 0.25, 0.5).
        QTest::newRow("device white with alpha") << colorArchive(4, "NSWhite", QByteArray("0.25 0.5\0", 9))
                                                 << C(ArchivedColor{0.25, 0.25, 0.25, 0.5});
        QTest::newRow("without NUL") << colorArchive(1, "NSRGB", "0 1 0") << C(ArchivedColor{0, 1, 0, 1});
        // Finite numbers outside 0 to 1 are pulled to the nearer end: 2 becomes 1, -1 becomes 0,
        // and 0.5 stays.
        QTest::newRow("out of range clamps") << colorArchive(1, "NSRGB", "2 -1 0.5") << C(ArchivedColor{1, 0, 0.5, 1});
        // From here on no colour may come back. The font and list fixtures decode without error in
        // decodesPlistlibArchives, so here it is their content that is refused, not their format.
        QTest::newRow("cmyk") << readFixture(QStringLiteral("plist/color-cmyk.bplist")) << C();
        QTest::newRow("a font") << readFixture(QStringLiteral("plist/font.bplist")) << C();
        QTest::newRow("a list") << readFixture(QStringLiteral("plist/list-reply.bplist")) << C();
        QTest::newRow("not a number") << colorArchive(1, "NSRGB", "1 x 0") << C();
        // An RGB text holds three numbers, or four with alpha; two and five lie just outside that.
        QTest::newRow("two components") << colorArchive(1, "NSRGB", "1 0") << C();
        QTest::newRow("five components") << colorArchive(1, "NSRGB", "1 0 0 1 1") << C();
        // Infinity is refused, not clamped to 1 as the finite 2 is in the earlier row.
        QTest::newRow("infinite") << colorArchive(1, "NSRGB", "inf 0 0") << C();
        // Space 1 is read from NSRGB, and a grey under NSWhite does not stand in for it.
        QTest::newRow("rgb space with white") << colorArchive(1, "NSWhite", "0.5") << C();
        QTest::newRow("unknown space") << colorArchive(9, "NSRGB", "1 1 1") << C();
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage") << C();
        QTest::newRow("empty") << QByteArray() << C();
        QTest::newRow("truncated") << readFixture(QStringLiteral("plist/color-rgb.bplist")).left(100) << C();
    }
    void readsColorArchives()
    {
        QFETCH(QByteArray, data);
        QFETCH(std::optional<ArchivedColor>, expected);
        const auto color = unarchiveColor(data);
        QVERIFY2(color == expected, qPrintable(describe(color) + QStringLiteral(" != ") + describe(expected)));
    }

    void decodesPlistlibArchives_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<Value>("expected");
        // Arrays and dictionaries come back as bare containers with no trace of their class. An
        // object of another class, like the font in the next row, becomes a dictionary with the
        // class name under $classname beside its own fields.
        QTest::newRow("list reply") << QStringLiteral("plist/list-reply.bplist")
                                    << arr({dict({{QStringLiteral("title"), Value(QStringLiteral("Contacts"))}}),
                                            dict({{QStringLiteral("title"), Value(QStringLiteral("Recipes \u00e9"))}})});
        QTest::newRow("other class keeps its name") << QStringLiteral("plist/font.bplist")
                                                    << dict({{QStringLiteral("$classname"), Value(QStringLiteral("NSFont"))},
                                                             {QStringLiteral("NSName"), Value(QStringLiteral("Helvetica"))},
                                                             {QStringLiteral("NSSize"), Value(12.0)}});
    }
    void decodesPlistlibArchives()
    {
        QFETCH(QString, fixture);
        QFETCH(Value, expected);
        QString error;
        auto v = decodeKeyedArchive(readFixture(fixture), &error);
        QVERIFY2(v, qPrintable(error));
        QCOMPARE(*v, expected);
    }

    void plainStructureRoundTrips_data()
    {
        QTest::addColumn<Value>("value");
        // The two dictionaries are equal, and both must come back as items of the list, whether or
        // not the encoder stores equal objects once.
        QTest::newRow("list of titles") << arr({dict({{QStringLiteral("title"), Value(QStringLiteral("A"))}}),
                                                dict({{QStringLiteral("title"), Value(QStringLiteral("A"))}})});
        // Covers the scalar kinds and empty containers inside a container. The date is negative
        // and too large in size for a signed 32-bit count of seconds.
        QTest::newRow("mixed") << dict({{QStringLiteral("n"), Value(5)}, {QStringLiteral("r"), Value(0.5)},
                                        {QStringLiteral("b"), Value(true)}, {QStringLiteral("d"), Value(QByteArray("xyz"))},
                                        {QStringLiteral("t"), Value(Date{-3.2e9})},
                                        {QStringLiteral("nested"), arr({arr({}), Value(Dictionary::make())})}});
        // This is the form the decoder gives for the font above, so an object that was decoded can
        // be encoded again with its class name and fields intact.
        QTest::newRow("object of a class") << dict({{QStringLiteral("$classname"), Value(QStringLiteral("Thing"))},
                                                    {QStringLiteral("Count"), Value(3)},
                                                    {QStringLiteral("Name"), Value(QStringLiteral("x"))},
                                                    {QStringLiteral("Parts"), arr({Value(QStringLiteral("p"))})}});
        QTest::newRow("string root") << Value(QStringLiteral("just this"));
    }
    void plainStructureRoundTrips()
    {
        QFETCH(Value, value);
        const QByteArray data = encodeKeyedArchive(value);
        QVERIFY(!data.isEmpty());
        QString error;
        auto back = decodeKeyedArchive(data, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(*back, value);
    }

    // The phone's side reads "title" of each dictionary of a mutable array.
    void plistlibFindsTheListInOurArchive()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("list.bplist")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(encodeKeyedArchive(arr({dict({{QStringLiteral("title"), Value(QStringLiteral("One"))}}),
                                        dict({{QStringLiteral("title"), Value(QStringLiteral("Two"))}})})));
        f.close();
        QByteArray out, err;
        // The script resolves each reference through $objects by its UID number. NS.keys and
        // NS.objects are parallel lists, so zip pairs the first key with the first value and so
        // on.
        const int rc = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "o = a['$objects']\n"
            "def cls(x): return o[x['$class'].data]['$classname']\n"
            "root = o[a['$top']['root'].data]\n"
            "assert cls(root) == 'NSMutableArray'\n"
            "titles = []\n"
            "for ref in root['NS.objects']:\n"
            "    d = o[ref.data]\n"
            "    assert cls(d) == 'NSMutableDictionary'\n"
            "    keys = [o[k.data] for k in d['NS.keys']]\n"
            "    vals = [o[v.data] for v in d['NS.objects']]\n"
            "    titles.append(dict(zip(keys, vals))['title'])\n"
            "assert titles == ['One', 'Two'], titles\n"), {f.fileName()}, &out, &err);
        QVERIFY2(rc == 0, err.constData());
    }

    // Following uid(1) from inside object 1 would never end. The decoder must leave out the
    // reference to an object it is still reading and keep the rest, so the two items give an array
    // of one, without an error.
    void cycleReadsAsMissing()
    {
        const Value arrayClass = dict({{QStringLiteral("$classname"), Value(QStringLiteral("NSMutableArray"))}});
        // Object 1 is an array holding a string and itself.
        const QByteArray data = archive({Value(QStringLiteral("$null")),
                                         dict({{QStringLiteral("NS.objects"), arr({uid(3), uid(1)})},
                                               {QStringLiteral("$class"), uid(2)}}),
                                         arrayClass, Value(QStringLiteral("s"))});
        auto v = decodeKeyedArchive(data);
        QVERIFY(v);
        QCOMPARE(*v, arr({Value(QStringLiteral("s"))}));
    }

    // The rows go from the outside in: the bytes, the outer dictionary, the root reference, then
    // single objects and how deep they nest.
    void refusesMalformedArchives_data()
    {
        QTest::addColumn<QByteArray>("data");
        const Value null(QStringLiteral("$null"));
        QTest::newRow("not a plist") << QByteArray("nothing");
        QTest::newRow("plain plist") << writeBinary(arr({Value(1)}));
        QTest::newRow("other archiver") << writeBinary(dict({{QStringLiteral("$archiver"), Value(QStringLiteral("Other"))}}));
        QTest::newRow("other version") << archive({null, Value(QStringLiteral("x"))}, Value(200000));
        // $top refers to entry 1, but the list ends at entry 0.
        QTest::newRow("root out of range") << archive({null});
        QTest::newRow("reference out of range") << archive({null, dict({{QStringLiteral("NS.objects"), arr({uid(99)})},
                                                                        {QStringLiteral("$class"), uid(2)}}),
                                                            dict({{QStringLiteral("$classname"), Value(QStringLiteral("NSArray"))}})});
        // $class leads to entry 0, the "$null" string, where a dictionary with $classname is
        // needed.
        QTest::newRow("class not a description") << archive({null, dict({{QStringLiteral("$class"), uid(0)}})});
        // One key, "k" at entry 3, stands against an empty list of objects, so the two cannot be
        // paired.
        QTest::newRow("dictionary keys and objects differ")
            << archive({null, dict({{QStringLiteral("NS.keys"), arr({uid(3)})}, {QStringLiteral("NS.objects"), arr({})},
                                    {QStringLiteral("$class"), uid(2)}}),
                        dict({{QStringLiteral("$classname"), Value(QStringLiteral("NSDictionary"))}}), Value(QStringLiteral("k"))});
        // A chain of objects each referring to the next, deeper than any reader needs.
        QList<Value> chain{null};
        // Entry i refers to entry i + 1, and entry 1000 to 1001, which is the class description
        // that all the links share. No reference is repeated along the way, so the check for
        // cycles does not end this; a limit on depth has to.
        for (int i = 1; i <= 1000; ++i)
            chain << dict({{QStringLiteral("next"), uid(i + 1)}, {QStringLiteral("$class"), uid(1001)}});
        chain << dict({{QStringLiteral("$classname"), Value(QStringLiteral("Link"))}});
        // Laid out in full because archive() takes an initializer_list, which cannot be filled by
        // a loop.
        QTest::newRow("reference chain 1000 deep")
            << writeBinary(dict({{QStringLiteral("$archiver"), Value(QStringLiteral("NSKeyedArchiver"))},
                                 {QStringLiteral("$version"), Value(100000)},
                                 {QStringLiteral("$top"), dict({{QStringLiteral("root"), uid(1)}})},
                                 {QStringLiteral("$objects"), Value(Array::make(chain))}}));
    }
    void refusesMalformedArchives()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!data.isEmpty() || QTest::currentDataTag() == QByteArray("not a plist"));
        QString error;
        // A refusal has two parts: no value is returned, and the error text is filled in for the
        // caller.
        QVERIFY(!decodeKeyedArchive(data, &error));
        QVERIFY(!error.isEmpty());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
NORVANE_TEST_MAIN(TestKeyedArchive)
#include "test_keyedarchive.moc"

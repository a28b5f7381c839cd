/*
 * Checks printf-like formatting and the lookup of translated strings. The formatting rows pair a
 * format and a list of typed arguments with the exact text expected, and run through
 * Strings::formatList; one more test takes the variadic entry point. The lookup tests fill tables
 * by hand or from a .strings file and then ask for keys, where a key that cannot be found comes
 * back as its own text. The tables are shared by the whole process, so cleanup() empties them
 * after each test.
 */
#include "Strings.h"
#include "TestSupport.h"

#include "plist/Value.h"

#include <QFile>
#include <QTemporaryDir>

// Lets a list of these arguments travel through QVariant, which is how QtTest stores a column of
// test data.
Q_DECLARE_METATYPE(FormatArgument)

using Args = QList<FormatArgument>;

class TestStrings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Strings::removeAllTables(); }

    // The conversion letter decides the width and sign of a number, whatever type the argument was
    // passed as. Several rows pass a type that does not match the letter to hold that rule in
    // place.
    void format_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<Args>("args");
        QTest::addColumn<QString>("expected");

        QTest::newRow("repair question") << "%@ shows %U records, but actually contains %U."
                                         << Args{"a.nv3", 0u, 3} << "a.nv3 shows 0 records, but actually contains 3.";
        QTest::newRow("percent") << "%d%% done" << Args{50} << "50% done";
        QTest::newRow("lone percent at end") << "100%" << Args{} << "100%";
        QTest::newRow("ld is 64-bit") << "%ld" << Args{qint64(5000000000LL)} << "5000000000";
        // Only the low 32 bits are kept: 5000000000 - 4294967296 = 705032704.
        QTest::newRow("d is 32-bit") << "%d" << Args{qint64(5000000000LL)} << "705032704";
        QTest::newRow("lld and llu") << "%lld %llu" << Args{qint64(-7), quint64(18446744073709551615ULL)}
                                     << "-7 18446744073709551615";
        // The int is widened with its sign to 64 bits and then read as unsigned, which gives 2^64
        // - 1; with %u below it is 2^32 - 1.
        QTest::newRow("lu of -1") << "%lu" << Args{-1} << "18446744073709551615";
        QTest::newRow("u of -1") << "%u" << Args{-1} << "4294967295";
        // 4294967296 is 2^32, so a 32-bit reading would print 0 here.
        QTest::newRow("U is unsigned long") << "%U" << Args{qint64(4294967296LL)} << "4294967296";
        QTest::newRow("i negative") << "%i" << Args{-12} << "-12";
        QTest::newRow("plus flag") << "%+d %+d" << Args{5, -5} << "+5 -5";
        // The minus sign counts towards the width: -42 in five places is "-0042", with two zeros
        // and not three.
        QTest::newRow("width, left, zero") << "%5d|%-5d|%05d|%05d" << Args{42, 42, 42, -42} << "   42|42   |00042|-0042";
        QTest::newRow("precision gives digits") << "%0.10d" << Args{42} << "0000000042";
        QTest::newRow("hex and char") << "%x %X %#x %c" << Args{255, 255, 255, 65} << "ff FF 0xff A";
        QTest::newRow("real default") << "%f" << Args{3.5} << "3.500000";
        QTest::newRow("real precision") << "%.1f KB" << Args{1.5} << "1.5 KB";
        // The double nearest to 0.05 lies slightly above it, so rounding to one digit goes up.
        QTest::newRow("real rounding") << "%.1f" << Args{0.05} << "0.1";
        QTest::newRow("real width") << "%8.3f|" << Args{3.14159} << "   3.142|";
        // 0.0001 has the exponent -4, the smallest that %g still writes without an exponent.
        QTest::newRow("g small and large") << "%g %g" << Args{0.0001, 1e20} << "0.0001 1e+20";
        QTest::newRow("float widens") << "%f" << Args{0.1f} << "0.100000";
        QTest::newRow("positional swap") << "%2$@ %1$@" << Args{"a", "b"} << "b a";
        QTest::newRow("positional typed") << "%1$ld of %2$ld" << Args{3, 10} << "3 of 10";
        QTest::newRow("positional reused") << "%1$@-%1$@" << Args{"x"} << "x-x";
        // Running out of arguments is not an error: an object prints as "(null)", and a number, in
        // the next row, as 0.
        QTest::newRow("missing object") << "[%@]" << Args{} << "[(null)]";
        QTest::newRow("missing number") << "[%ld]" << Args{} << "[0]";
        QTest::newRow("object of number") << "%@ and %@" << Args{7, 2.5} << "7 and 2.5";
        QTest::newRow("number of string") << "%ld" << Args{" 12"} << "12";
        // The format is gone through once. Percent signs that arrive in an argument are copied as
        // they are and do not use up further arguments.
        QTest::newRow("user text is not a format") << "%@" << Args{"%s%n%@%%"} << "%s%n%@%%";
        // An unknown conversion stays in the text and takes no argument, so "z" is still there for
        // the %@ after it.
        QTest::newRow("unknown conversion kept") << "%y and %@" << Args{"z"} << "%y and z";
        // This character needs two UTF-16 units in a QString, and both must come through together.
        QTest::newRow("outside the BMP") << "<%@>" << Args{QString::fromUtf8("\xF0\x9F\x98\x80")}
                                         << QString::fromUtf8("<\xF0\x9F\x98\x80>");
        QTest::newRow("s with precision") << "%.2s" << Args{"abcdef"} << "ab";
        QTest::newRow("plist values") << "%@ %ld %@" << Args{plist::Value("s"), plist::Value(qint64(9)), plist::Value(true)}
                                      << "s 9 1";
        QTest::newRow("no placeholders") << "plain" << Args{1} << "plain";
    }
    void format()
    {
        QFETCH(QString, format);
        QFETCH(Args, args);
        QFETCH(QString, expected);
        QCOMPARE(Strings::formatList(format, args), expected);
    }

    void variadicForm()
    {
        QCOMPARE(Strings::stringWithFormat(QStringLiteral("%@ has %ld"), QStringLiteral("x"), 3), QStringLiteral("x has 3"));
    }

    void tables_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in table") << "Hello" << "Shared" << "Bonjour";
        QTest::newRow("same key, other table") << "Hello" << "Localizable" << "Hello";
        QTest::newRow("missing key") << "Goodbye" << "Shared" << "Goodbye";
        QTest::newRow("missing table") << "Hello" << "Nowhere" << "Hello";
        QTest::newRow("default table") << "Save" << "" << "Enregistrer";
    }
    // Both tables are added again for every row, since cleanup() has removed them. "Hello" exists
    // only in Shared and "Save" only in Localizable, so each expected word also tells which table
    // was searched; the default table is Localizable.
    void tables()
    {
        QFETCH(QString, key);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        Strings::addTable(QStringLiteral("Shared"), {{QStringLiteral("Hello"), QStringLiteral("Bonjour")}});
        Strings::addTable(QStringLiteral("Localizable"), {{QStringLiteral("Save"), QStringLiteral("Enregistrer")}});
        QCOMPARE(Strings::localizedString(key, table), expected);
    }

    void tableFromFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Shared.strings"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The doubled backslashes put the escapes themselves into the file, so the loader has to
        // decode \n, \" and \U00e4. A line that makes no sense is passed over and the entries
        // after it are still read.
        f.write("/* a comment */\n"
                "\"Save\" = \"Sichern\";\n"
                "// another\n"
                "\"Line\\nBreak\" = \"Zeile\\nUmbruch\";\n"
                "garbage line\n"
                "\"Quote \\\"q\\\"\" = \"Zitat \\U00e4\";\n"
                "\"Unterminated\" = ;\n");
        // Closing writes out the buffered text before the loader opens the same path.
        f.close();
        QVERIFY(Strings::loadTableFromFile(QStringLiteral("Shared"), path));
        QCOMPARE(localizedString(QStringLiteral("Save"), QStringLiteral("Shared")), QStringLiteral("Sichern"));
        QCOMPARE(localizedString(QStringLiteral("Line\nBreak"), QStringLiteral("Shared")), QStringLiteral("Zeile\nUmbruch"));
        QCOMPARE(localizedString(QStringLiteral("Quote \"q\""), QStringLiteral("Shared")), QString::fromUtf8("Zitat \xC3\xA4"));
        // An entry without a value is not stored, so the lookup falls back to the key. A missing
        // file is different: the load itself returns false.
        QCOMPARE(localizedString(QStringLiteral("Unterminated"), QStringLiteral("Shared")), QStringLiteral("Unterminated"));
        QVERIFY(!Strings::loadTableFromFile(QStringLiteral("Shared"), dir.filePath(QStringLiteral("none.strings"))));
    }
};

NORVANE_TEST_MAIN(TestStrings)
#include "test_strings.moc"

// The telephone templates and brackets as the user defaults set them.

#include "operations/TelephoneDefaults.h"

#include "TestSupport.h"
#include "platform/UserDefaults.h"

#include <QTest>

using namespace telephone;

// Both tests write to the one standard UserDefaults object and then call the telephone functions,
// which read it afresh. Each removes its keys at the end so that the next row starts without them.
class TestTelephoneDefaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void templatesFromTheDefaults()
    {
        // One template a line. Digits are read as n, so "(555) 123-4567" gives "(nnn) nnn-nnnn",
        // while a line already written with n stays as it is. The blank line is kept as an empty
        // entry.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("(555) 123-4567\n\nnnn-nnnn")),
                                                             QStringLiteral("PhoneNumberTemplates"));
        QCOMPARE(telephoneNumberFormatsList(), (QStringList{"(nnn) nnn-nnnn", "", "nnn-nnnn"}));
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("PhoneNumberTemplates"));
        QCOMPARE(telephoneNumberFormatsList(), QStringList());
    }

    void bracketsFromTheDefaults_data()
    {
        // In the first two columns "-" stands for a value that is not set, which differs from "no"
        // and from an empty marker.
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("number");
        QTest::newRow("on with a marker") << "yes" << "#" << "555 1234";
        QTest::newRow("off") << "no" << "#" << "";
        QTest::newRow("never set is off") << "-" << "#" << "";
        QTest::newRow("on without a marker") << "yes" << "-" << "";
        QTest::newRow("on with an empty marker") << "yes" << "" << "";
        // The brackets are on, but "*" does not occur in the text, so nothing is found.
        QTest::newRow("on with another marker") << "yes" << "*" << "";
    }
    void bracketsFromTheDefaults()
    {
        QFETCH(QString, use);
        QFETCH(QString, marker);
        QFETCH(QString, number);
        UserDefaults &d = UserDefaults::standardUserDefaults();
        if (use == QLatin1String("-"))
            d.removeObjectForKey(kUseBracketKey);
        else
            d.setBoolForKey(use == QLatin1String("yes"), kUseBracketKey);
        d.setObjectForKey(marker == QLatin1String("-") ? plist::Value() : plist::Value(marker), kBracketKey);
        // bracketSetting() must be called after both keys are set. With "#" the number is what
        // lies between the two marks: "555 1234".
        QCOMPARE(bracketedPhoneNumber(QStringLiteral("call #555 1234# now"), bracketSetting()), number);
        d.removeObjectForKey(kUseBracketKey);
        d.removeObjectForKey(kBracketKey);
    }
};

NORVANE_TEST_MAIN(TestTelephoneDefaults)
#include "test_telephone_defaults.moc"

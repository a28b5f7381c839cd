// The four date styles of date stamps and the Preferences samples.

#include "TestSupport.h"

#include "DateStyles.h"

#include <QTest>

// Each row formats the same day, 5 January 2025, with the locale passed in, so the result does not
// hang on the locale of the machine.
class DateStylesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void styles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("English short") << "en_US" << 1 << "1/5/25";
        QTest::newRow("English medium") << "en_US" << 2 << "Jan 5, 2025";
        QTest::newRow("English long") << "en_US" << 3 << "January 5, 2025";
        QTest::newRow("English full") << "en_US" << 4 << "Sunday, January 5, 2025";
        QTest::newRow("German long: the weekday goes with its comma") << "de_DE" << 3 << "5. Januar 2025";
        QTest::newRow("German full") << "de_DE" << 4 << "Sonntag, 5. Januar 2025";
        // Styles 1 to 4 are the known ones; 9 must give the text of style 1, not an empty string.
        QTest::newRow("an unknown style is short") << "en_US" << 9 << "1/5/25";
    }
    void styles()
    {
        QFETCH(QString, locale);
        QFETCH(int, style);
        QFETCH(QString, text);
        // Day 5 and month 1 differ, so a swapped order would show: 1/5/25 is month first.
        QCOMPARE(DateStyles::formatDate(QDate(2025, 1, 5), style, QLocale(locale)), text);
    }
};

NORVANE_TEST_MAIN(DateStylesTest)
#include "test_datestyles.moc"

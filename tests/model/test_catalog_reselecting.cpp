// Select All, selecting by criteria, Revert to Previous Selection, Switch to
// Omitted and Omit over a catalog long enough to be written by several
// threads: every entry's flags, as stored, and the selection list come out as
// one entry after another in catalog order gives them, whatever the flags were
// stored as (booleans, the strings a repair writes, numbers, nothing), and Omit
// takes the first entry of an identifier that two entries hold.

#include "test_catalog_support.h"

#include "SubsetSortCriteriaData.h"
#include "TestSupport.h"

#include <QTest>

#include <functional>
#include <vector>

using namespace catalogtest;
using plist::Value;

namespace {

const QString kCurrent = QStringLiteral("CurrentlySelected");
const QString kPrevious = QStringLiteral("PreviouslySelected");

constexpr int kEntries = 24000;
// Entries whose identifier repeats an earlier one's, and one without any.
constexpr int kRepeatOf17 = 21000;
constexpr int kRepeatOfLast = 23000;
constexpr int kWithoutIdentifier = 12000;

// A flag as it may be stored; the null Value: not stored at all.
Value storedFlag(int kind)
{
    switch (kind % 7) {
    case 0: return Value(true);
    case 1: return Value(false);
    case 2: return Value(QStringLiteral("YES"));
    case 3: return Value(QStringLiteral("NO"));
    case 4: return Value(qint64(1));
    case 5: return Value(qint64(0));
    default: return Value();
    }
}

bool reading(const Value &flag)
{
    return flag.boolReading().value_or(false);
}

QString identifierAt(int i)
{
    if (i == kRepeatOf17)
        return QStringLiteral("r17");
    if (i == kRepeatOfLast)
        return QStringLiteral("r%1").arg(kEntries - 1);
    return QStringLiteral("r%1").arg(i);
}

// What an entry holds: its identifier (null: none) and its two flags as stored.
struct Entry {
    QString identifier;
    Value current;
    Value previous;
};

struct LongCatalog {
    Datafile datafile;
    SubsetSortedDataPtr catalog;
    std::vector<Entry> entries;

    // selectedShare: one entry in so many is selected (stored as YES); the
    // rest hold every way a flag is stored.
    explicit LongCatalog(int selectedShare)
    {
        QStringList order;
        for (int i = 0; i < kEntries; ++i) {
            const QString identifier = identifierAt(i);
            order.append(identifier);
            if (identifier == QStringLiteral("r%1").arg(i))
                datafile.add(identifier, i % 2 ? QStringLiteral("odd one") : QStringLiteral("even one"));
        }
        catalog = datafile.catalog(order);
        entries.resize(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            const plist::DictionaryPtr entry = catalog->entryAtIndex(i);
            Entry &e = entries[size_t(i)];
            e.identifier = identifierAt(i);
            if (i == kWithoutIdentifier) {
                entry->remove(QStringLiteral("Identifier"));
                e.identifier = QString();
            }
            e.current = selectedShare > 0 && i % selectedShare == 0 ? Value(true) : storedFlag(i);
            e.previous = storedFlag(i / 7 + 3);
            const auto store = [&entry](const QString &key, const Value &value) {
                if (value.isNull())
                    entry->remove(key);
                else
                    entry->insert(key, value);
            };
            store(kCurrent, e.current);
            store(kPrevious, e.previous);
            entry->insert(QStringLiteral("Extra"), Value(qint64(i)));
        }
        catalog->rebuildSelectedIdentifiers();
    }

    // Each entry rewritten one after another, as the operation means it.
    void expect(const std::function<void(Entry &, int)> &write)
    {
        for (int i = 0; i < kEntries; ++i)
            write(entries[size_t(i)], i);
    }

    QStringList expectedSelection() const
    {
        QStringList selected;
        for (const Entry &e : entries)
            if (reading(e.current))
                selected.append(e.identifier.isNull() ? QStringLiteral("") : e.identifier);
        return selected;
    }

    // The first entry whose stored flags or extra key differ from the expected ones.
    QString firstDifference() const
    {
        for (int i = 0; i < kEntries; ++i) {
            const plist::DictionaryPtr entry = catalog->entryAtIndex(i);
            const Entry &e = entries[size_t(i)];
            if (entry->value(kCurrent) != e.current || entry->value(kPrevious) != e.previous
                || entry->value(QStringLiteral("Extra")) != Value(qint64(i)))
                return QStringLiteral("entry %1: %2 %3, expected %4 %5")
                    .arg(i)
                    .arg(toString(entry->value(kCurrent)), toString(entry->value(kPrevious)), toString(e.current),
                         toString(e.previous));
        }
        return QString();
    }

    static QString toString(const Value &value)
    {
        if (value.isNull())
            return QStringLiteral("<none>");
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return value.isString() ? value.toString() : QString::number(value.toInteger());
    }
};

}  // namespace

class TestCatalogReselecting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void longCatalogsReselectEntryByEntry_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("selectedShare");
        QTest::newRow("select all") << "select all" << 0;
        QTest::newRow("select all, a few selected") << "select all" << 5;
        QTest::newRow("select by criteria") << "select even" << 0;
        QTest::newRow("select by criteria from the omitted") << "select even from omitted" << 0;
        QTest::newRow("revert to previous") << "revert" << 0;
        QTest::newRow("switch to omitted") << "switch" << 0;
        QTest::newRow("switch to omitted, a few selected") << "switch" << 5;
    }
    void longCatalogsReselectEntryByEntry()
    {
        QFETCH(QString, operation);
        QFETCH(int, selectedShare);
        LongCatalog c(selectedShare);
        if (operation == QLatin1String("select all")) {
            QVERIFY(c.catalog->selectAll());
            c.expect([](Entry &e, int) {
                e.previous = Value(reading(e.current));
                e.current = Value(true);
            });
        } else if (operation.startsWith(QLatin1String("select even"))) {
            const bool fromOmitted = operation.endsWith(QLatin1String("from omitted"));
            auto criteria = SubsetSortCriteriaData::criteria();
            criteria->setSelectAllRecords(false);
            criteria->setBasedOnPopup1(SubsetSortCriteriaData::FreeformText);
            criteria->setWherePopup1(SubsetSortCriteriaData::Contains);
            criteria->setWhereField1(QStringLiteral("even"));
            QVERIFY(c.catalog->selectWithCriteriaFromOmitted(criteria, fromOmitted));
            c.expect([fromOmitted](Entry &e, int i) {
                const bool old = reading(e.current);
                // Only the entries with a record of their own hold a text.
                const bool even = i % 2 == 0 && e.identifier == QStringLiteral("r%1").arg(i);
                e.previous = Value(old);
                e.current = Value(old != fromOmitted ? even : old);
            });
        } else if (operation == QLatin1String("revert")) {
            QVERIFY(c.catalog->revertToPrevious());
            c.expect([](Entry &e, int) {
                const bool old = reading(e.current);
                e.current = Value(reading(e.previous));
                e.previous = Value(old);
            });
        } else if (operation == QLatin1String("switch")) {
            QVERIFY(c.catalog->switchToOmitted());
            c.expect([](Entry &e, int) { e.current = Value(!reading(e.current)); });
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
        }
        QCOMPARE(c.firstDifference(), QString());
        QCOMPARE(c.catalog->selectedIdentifiers(), c.expectedSelection());
    }

    // Switching with every entry selected changes nothing and says so.
    void switchWithEverythingSelected()
    {
        LongCatalog c(1);
        const QStringList before = c.catalog->selectedIdentifiers();
        QVERIFY(!c.catalog->switchToOmitted());
        QCOMPARE(c.firstDifference(), QString());
        QCOMPARE(c.catalog->selectedIdentifiers(), before);
    }

    void omitTakesTheFirstEntryOfTheIdentifier_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("at");  // -1: none
        QTest::newRow("the first entry") << "r0" << 0;
        QTest::newRow("held by two entries, the earlier") << "r17" << 17;
        QTest::newRow("the last, held by an earlier entry too") << QStringLiteral("r%1").arg(kEntries - 1)
                                                                  << kRepeatOfLast;
        QTest::newRow("near the end") << QStringLiteral("r%1").arg(kEntries - 2) << kEntries - 2;
        QTest::newRow("none: the entry without an identifier") << "" << kWithoutIdentifier;
        QTest::newRow("no entry") << "nowhere" << -1;
    }
    void omitTakesTheFirstEntryOfTheIdentifier()
    {
        QFETCH(QString, identifier);
        QFETCH(int, at);
        LongCatalog c(1);
        c.catalog->omitIdentifierRebuild(identifier, true);
        if (at >= 0)
            c.entries[size_t(at)].current = Value(false);
        QCOMPARE(c.firstDifference(), QString());
        QCOMPARE(c.catalog->selectedIdentifiers(), c.expectedSelection());
    }
};

NORVANE_TEST_MAIN(TestCatalogReselecting)
#include "test_catalog_reselecting.moc"

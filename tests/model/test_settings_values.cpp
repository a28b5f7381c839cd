// The settings' behaviour beyond plain keys: the changed flag, the shared field
// and deleted-record lists, criteria, fonts, colours, page setups, and data this
// application cannot read.

#include "TestSupport.h"

#include "DatafileSettingsData.h"
#include "Log.h"
#include "SubsetSortCriteriaData.h"
#include "UserDefaults.h"
#include "plist/KeyedArchive.h"
#include "plist/PropertyList.h"

#include <QFontDatabase>

#include <functional>

using Change = std::function<void(DatafileSettingsData &)>;
Q_DECLARE_METATYPE(Change)

class TestSettingsValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void changedFlag_data();
    void changedFlag();
    void copyKeepsNestedContainersShared();

    void newerFormatRefused_data();
    void newerFormatRefused();

    void fieldListIsTheStoredArray();
    void deletedIdentifiers();
    void criteriaIsANewObjectEachCall();
    void sortTasksListIsACopy();

    void fonts_data();
    void fonts();

    void colour_data();
    void colour();
    void colourSetterRoundTrip_data();
    void colourSetterRoundTrip();

    void printInfoRoundTrip_data();
    void printInfoRoundTrip();
    void unreadablePrintInfo_data();
    void unreadablePrintInfo();

    void unreadableDataStaysUntilReplaced_data();
    void unreadableDataStaysUntilReplaced();
};

// How a failed comparison prints a page setup.
static char *toString(const DatafilePrintInfo &info)
{
    QString text;
    QDebug(&text).nospace().noquote() << info.paperSize << " orientation " << int(info.orientation) << ' ' << info.margins
                            << " printer \"" << info.printerName << "\" centred " << info.horizontallyCentered << '/'
                            << info.verticallyCentered << " scale " << info.scalingFactor << " header "
                            << info.headerAndFooter;
    return qstrdup(qPrintable(text));
}

namespace {

const QStringList kUserDefaultKeys = {"DefaultTextFontName",   "DefaultTextFontSize",    "DefaultFieldsFontName",
                                      "DefaultFieldsFontSize", "DefaultFindBoxFontName", "DefaultFindBoxFontSize",
                                      "GeneralNoUpdateForViewChanges"};

QByteArray binaryPlist(const plist::Value &value)
{
    return plist::writeBinary(value);
}

}  // namespace

void TestSettingsValues::init()
{
    for (const QString &key : kUserDefaultKeys)
        UserDefaults::standardUserDefaults().removeObjectForKey(key);
}

void TestSettingsValues::cleanup()
{
    init();
}

void TestSettingsValues::changedFlag_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("noUpdateForViewChanges");
    QTest::addColumn<bool>("expectChanged");

    QTest::newRow("basic frame, not preparing")
        << Change([](DatafileSettingsData &s) { s.setBasicViewFramePreparing("1 2 3 4 ", false); }) << false << true;
    QTest::newRow("list frame, not preparing")
        << Change([](DatafileSettingsData &s) { s.setListViewFramePreparing("1 2 3 4 ", false); }) << false << true;
    QTest::newRow("basic frame, preparing")
        << Change([](DatafileSettingsData &s) { s.setBasicViewFramePreparing("1 2 3 4 ", true); }) << false << false;
    QTest::newRow("list frame, preparing")
        << Change([](DatafileSettingsData &s) { s.setListViewFramePreparing("1 2 3 4 ", true); }) << false << false;
    QTest::newRow("basic frame, view changes not recorded")
        << Change([](DatafileSettingsData &s) { s.setBasicViewFramePreparing("1 2 3 4 ", false); }) << true << false;
    QTest::newRow("list frame, view changes not recorded")
        << Change([](DatafileSettingsData &s) { s.setListViewFramePreparing("1 2 3 4 ", false); }) << true << false;
    QTest::newRow("mode") << Change([](DatafileSettingsData &s) { s.setMode("List"); }) << false << false;
    QTest::newRow("fields") << Change([](DatafileSettingsData &s) { s.setFields(plist::Array::make()); }) << false
                            << false;
    QTest::newRow("split height") << Change([](DatafileSettingsData &s) { s.setBasicSplitHeight(10); }) << false
                                  << false;
    QTest::newRow("colour") << Change([](DatafileSettingsData &s) { s.setBackgroundFTAcolor(QColor(Qt::red)); })
                            << false << false;
    QTest::newRow("criteria")
        << Change([](DatafileSettingsData &s) { s.setCriteria(SubsetSortCriteriaData::criteria()); }) << false << false;
    QTest::newRow("deleted identifier") << Change([](DatafileSettingsData &s) { s.addDeletedIdentifier("X"); })
                                        << false << false;
    QTest::newRow("explicit") << Change([](DatafileSettingsData &s) { s.setDatafileSettingsDidChange(true); })
                              << true << true;
}

void TestSettingsValues::changedFlag()
{
    QFETCH(Change, change);
    QFETCH(bool, noUpdateForViewChanges);
    QFETCH(bool, expectChanged);

    UserDefaults::standardUserDefaults().setBoolForKey(noUpdateForViewChanges, "GeneralNoUpdateForViewChanges");
    auto settings = DatafileSettingsData::settings();
    QCOMPARE(settings->noUpdateForViewChanges(), noUpdateForViewChanges);
    QVERIFY(!settings->datafileSettingsDidChange());
    change(*settings);
    QCOMPARE(settings->datafileSettingsDidChange(), expectChanged);
    // The frame is stored whatever happens to the flag.
    if (settings->settingExistsForKey("BasicViewFrame"))
        QCOMPARE(settings->basicViewFrame(), QString("1 2 3 4 "));

    // A copy is new settings: nothing of it has changed yet.
    QVERIFY(!settings->copySettings()->datafileSettingsDidChange());
}

void TestSettingsValues::copyKeepsNestedContainersShared()
{
    auto settings = DatafileSettingsData::settings();
    settings->setFields(plist::Array::make());
    settings->setMode("List");
    auto copy = settings->copySettings();
    QVERIFY(copy);
    QCOMPARE(copy->mode(), QString("List"));

    copy->fields()->append(plist::Dictionary::make());
    QCOMPARE(settings->fields()->size(), 1);  // the nested list is shared
    copy->setMode("Basic");
    QCOMPARE(settings->mode(), QString("List"));  // the top level is not
}

void TestSettingsValues::newerFormatRefused_data()
{
    QTest::addColumn<plist::Value>("format");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("missing") << plist::Value() << true;
    QTest::newRow("1") << plist::Value(qint64(1)) << true;
    QTest::newRow("2") << plist::Value(qint64(2)) << false;
    QTest::newRow("string 2") << plist::Value("2") << false;
}

void TestSettingsValues::newerFormatRefused()
{
    QFETCH(plist::Value, format);
    QFETCH(bool, accepted);

    auto dictionary = plist::Dictionary::make();
    dictionary->insert("Mode", "List");
    if (!format.isNull())
        dictionary->insert("DataFormat", format);
    QStringList log;
    Log::setSink([&log](const QString &line, bool) { log << line; });
    const auto settings = DatafileSettingsData::settingsWithDictionary(dictionary);
    Log::setSink(nullptr);
    QCOMPARE(bool(settings), accepted);
    if (settings) {
        QCOMPARE(settings->mode(), QString("List"));
        QCOMPARE(log, QStringList());
    } else {
        QVERIFY(!log.isEmpty());
        QVERIFY2(log.first().startsWith("The data is too new for this version of the application."), qPrintable(log.first()));
    }
}

void TestSettingsValues::fieldListIsTheStoredArray()
{
    // Without "Fields" the list handed out is new and not kept.
    auto settings = DatafileSettingsData::settings();
    settings->fields()->append(plist::Dictionary::make());
    QCOMPARE(*settings->fields(), plist::Array());
    QVERIFY(!settings->settingExistsForKey("Fields"));

    // With one, it is the stored array itself: changes in place are kept.
    settings->mutableDictionary()->insert(DatafileSettingsKey::fields, plist::Array::make());
    auto field = plist::Dictionary::make();
    field->insert(DatafileFieldKey::identifier, "F1");
    settings->fields()->append(field);
    QCOMPARE(settings->fields()->size(), 1);
    QCOMPARE(settings->fields(), settings->fields());

    // A "Fields" of another kind reads as an empty, unkept list and is left alone.
    settings->mutableDictionary()->insert(DatafileSettingsKey::fields, "not a list");
    settings->fields()->append(field);
    QCOMPARE(*settings->fields(), plist::Array());
    QCOMPARE(settings->mutableDictionary()->value("Fields").toString(), QString("not a list"));
}

void TestSettingsValues::deletedIdentifiers()
{
    auto settings = DatafileSettingsData::settings();
    settings->addDeletedIdentifier("A");
    settings->addDeletedIdentifier("B");
    settings->addDeletedIdentifier("A");  // listed again, as deleted again
    QCOMPARE(settings->deletedIdentifiers()->strings(), (QStringList{"A", "B", "A"}));
    QCOMPARE(settings->mutableDictionary()->array("DeletedRecords")->strings(), (QStringList{"A", "B", "A"}));

    // Synchronisation empties the stored list in place.
    settings->deletedIdentifiers()->clear();
    QCOMPARE(*settings->mutableDictionary()->array("DeletedRecords"), plist::Array());
}

void TestSettingsValues::criteriaIsANewObjectEachCall()
{
    auto settings = DatafileSettingsData::settings();
    auto criteria = settings->criteria();
    QVERIFY(criteria);
    QCOMPARE_NE(criteria, settings->criteria());
    criteria->setPrimaryFieldIdentifier("F1");
    QVERIFY(!settings->settingExistsForKey("Criteria"));

    settings->setCriteria(criteria);
    QCOMPARE(settings->criteria()->primaryFieldIdentifier(), QString("F1"));
    criteria->setPrimaryFieldIdentifier("F2");  // the stored criteria are a copy
    QCOMPARE(settings->criteria()->primaryFieldIdentifier(), QString("F1"));

    // Stored criteria of a newer format give no criteria object.
    auto newer = plist::Dictionary::make();
    newer->insert("DataFormat", qint64(2));
    settings->mutableDictionary()->insert("Criteria", newer);
    Log::setSink([](const QString &, bool) {});
    QVERIFY(!settings->criteria());
    Log::setSink(nullptr);

    settings->setCriteria(nullptr);
    QVERIFY(!settings->settingExistsForKey("Criteria"));
}

void TestSettingsValues::sortTasksListIsACopy()
{
    auto settings = DatafileSettingsData::settings();
    QVERIFY(!settings->sortTasksList());
    auto tasks = plist::Dictionary::make();
    tasks->insert("By name", plist::Dictionary::make());
    settings->setSortTasksList(tasks);
    settings->sortTasksList()->insert("Other", plist::Dictionary::make());
    QCOMPARE(settings->sortTasksList()->keys(), QStringList{"By name"});
    settings->setSortTasksList(nullptr);
    QVERIFY(!settings->settingExistsForKey("SortTaskDict"));
}

void TestSettingsValues::fonts_data()
{
    QTest::addColumn<QString>("which");  // Text, Fields, FindBox
    QTest::addColumn<plist::Value>("storedName");
    QTest::addColumn<plist::Value>("storedSize");
    QTest::addColumn<plist::Value>("defaultName");
    QTest::addColumn<plist::Value>("defaultSize");
    QTest::addColumn<QString>("expectName");
    QTest::addColumn<qint64>("expectSize");
    QTest::addColumn<QString>("expectFamily");  // empty: the user's standard font
    QTest::addColumn<double>("expectPointSize");

    const plist::Value none;
    for (const char *which : {"Text", "Fields", "FindBox"}) {
        auto name = [which](const char *what) { return QByteArray(which) + ": " + what; };
        QTest::newRow(name("nothing stored")) << which << none << none << none << none << "Helvetica" << qint64(12)
                                              << "" << 12.0;
        QTest::newRow(name("installed font")) << which << plist::Value("DejaVu Serif") << plist::Value(qint64(14))
                                              << none << none << "DejaVu Serif" << qint64(14) << "DejaVu Serif"
                                              << 14.0;
        QTest::newRow(name("unknown font")) << which << plist::Value("No Such Font Anywhere")
                                            << plist::Value(qint64(9)) << none << none << "No Such Font Anywhere"
                                            << qint64(9) << "" << 9.0;
        QTest::newRow(name("user default 0")) << which << none << none << none << plist::Value(qint64(0))
                                              << "Helvetica" << qint64(12) << "" << 12.0;
        QTest::newRow(name("user default 14")) << which << none << none << plist::Value("DejaVu Sans")
                                               << plist::Value(qint64(14)) << "DejaVu Sans" << qint64(14)
                                               << "DejaVu Sans" << 14.0;
        QTest::newRow(name("stored size wins")) << which << none << plist::Value(qint64(10)) << none
                                                << plist::Value(qint64(14)) << "Helvetica" << qint64(10) << ""
                                                << 10.0;
        // A size no font can have: the font takes the default size.
        QTest::newRow(name("stored size 0")) << which << plist::Value("DejaVu Sans") << plist::Value(qint64(0))
                                             << none << plist::Value(qint64(15)) << "DejaVu Sans" << qint64(0)
                                             << "DejaVu Sans" << 15.0;
        QTest::newRow(name("stored size huge")) << which << plist::Value("DejaVu Sans")
                                                << plist::Value(qint64(2000000000)) << none << none << "DejaVu Sans"
                                                << qint64(2000000000) << "DejaVu Sans" << 1000.0;
    }
}

void TestSettingsValues::fonts()
{
    QFETCH(QString, which);
    QFETCH(plist::Value, storedName);
    QFETCH(plist::Value, storedSize);
    QFETCH(plist::Value, defaultName);
    QFETCH(plist::Value, defaultSize);
    QFETCH(QString, expectName);
    QFETCH(qint64, expectSize);
    QFETCH(QString, expectFamily);
    QFETCH(double, expectPointSize);

    if (QFontDatabase::families().contains("Helvetica", Qt::CaseInsensitive))
        QSKIP("a font named Helvetica is installed here");
    for (const char *family : {"DejaVu Sans", "DejaVu Serif"}) {
        if (!QFontDatabase::families().contains(family))
            QSKIP("the DejaVu fonts are not installed");
    }

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey(defaultName, "Default" + which + "FontName");
    defaults.setObjectForKey(defaultSize, "Default" + which + "FontSize");

    auto settings = DatafileSettingsData::settings();
    settings->mutableDictionary()->insert(which + "FontName", storedName);
    settings->mutableDictionary()->insert(which + "FontSize", storedSize);
    if (storedName.isNull())
        settings->mutableDictionary()->remove(which + "FontName");
    if (storedSize.isNull())
        settings->mutableDictionary()->remove(which + "FontSize");

    QString name;
    qint64 size = 0;
    QFont font;
    if (which == "Text") {
        name = settings->textFontName();
        size = settings->textFontSize();
        font = settings->textFont();
    } else if (which == "Fields") {
        name = settings->fieldsFontName();
        size = settings->fieldsFontSize();
        font = settings->fieldsFont();
    } else if (which == "FindBox") {
        name = settings->findBoxFontName();
        size = settings->findBoxFontSize();
        font = settings->findBoxFont();
    } else {
        QFAIL(qPrintable("unknown font setting " + which));
    }
    QCOMPARE(name, expectName);
    QCOMPARE(size, expectSize);
    const QString family =
        expectFamily.isEmpty() ? DatafileSettingsData::userFontOfSize(12).family() : expectFamily;
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSizeF(), expectPointSize);
}

void TestSettingsValues::colour_data()
{
    QTest::addColumn<plist::Value>("stored");
    QTest::addColumn<QString>("expect");

    const auto archive = [](double r, double g, double b, double a) {
        return plist::Value(plist::archiveColor({r, g, b, a}));
    };
    QTest::newRow("missing") << plist::Value() << "#ffffffff";
    QTest::newRow("red") << archive(1, 0, 0, 1) << "#ffff0000";
    QTest::newRow("half transparent") << archive(0, 0, 1, 0.5) << "#800000ff";
    QTest::newRow("not an archive") << plist::Value(QByteArray("garbage")) << "#ffffffff";
    QTest::newRow("empty data") << plist::Value(QByteArray("")) << "#ffffffff";
    QTest::newRow("keyed archive of no colour")
        << plist::Value(plist::encodeKeyedArchive(plist::Value("a string"))) << "#ffffffff";
    QTest::newRow("a string") << plist::Value("red") << "#ffffffff";
}

void TestSettingsValues::colour()
{
    QFETCH(plist::Value, stored);
    QFETCH(QString, expect);

    auto settings = DatafileSettingsData::settings();
    if (!stored.isNull())
        settings->mutableDictionary()->insert("FTAbackgrouneColor", stored);
    QCOMPARE(settings->backgroundFTAcolor().name(QColor::HexArgb), expect);
}

void TestSettingsValues::colourSetterRoundTrip_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("grey") << QColor(128, 128, 128);
    QTest::newRow("hsv") << QColor::fromHsv(200, 100, 50);
    QTest::newRow("translucent") << QColor(10, 20, 30, 40);
    QTest::newRow("cmyk") << QColor::fromCmyk(10, 200, 30, 0);
}

void TestSettingsValues::colourSetterRoundTrip()
{
    QFETCH(QColor, colour);

    auto settings = DatafileSettingsData::settings();
    settings->setBackgroundFTAcolor(colour);
    const plist::Value stored = settings->mutableDictionary()->value("FTAbackgrouneColor");
    QVERIFY(stored.isData());
    QVERIFY(plist::unarchiveColor(stored.toData()));  // the platform's colour archive
    QCOMPARE(settings->backgroundFTAcolor().name(QColor::HexArgb), colour.toRgb().name(QColor::HexArgb));

    settings->setBackgroundFTAcolor(std::nullopt);
    QVERIFY(!settings->settingExistsForKey("FTAbackgrouneColor"));
    QCOMPARE(settings->backgroundFTAcolor(), QColor(Qt::white));
}

void TestSettingsValues::printInfoRoundTrip_data()
{
    QTest::addColumn<QPageLayout>("layout");
    QTest::newRow("A4 landscape")
        << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 20, 30, 40), QPageLayout::Millimeter);
    QTest::newRow("letter portrait")
        << QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72), QPageLayout::Point);
    QTest::newRow("custom size") << QPageLayout(QPageSize(QSizeF(300, 500), QPageSize::Point), QPageLayout::Portrait,
                                                QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void TestSettingsValues::printInfoRoundTrip()
{
    QFETCH(QPageLayout, layout);

    DatafilePrintInfo info = DatafilePrintInfo::fromPageLayout(layout);
    info.printerName = "Office";
    info.horizontallyCentered = true;
    info.scalingFactor = 0.5;
    info.headerAndFooter = true;

    auto settings = DatafileSettingsData::settings();
    settings->setListViewPrintInfo(info);
    QVERIFY(!settings->basicViewPrintInfo());
    const std::optional<DatafilePrintInfo> read = settings->listViewPrintInfo();
    QVERIFY(read);
    QCOMPARE(*read, info);

    const QPageLayout back = read->pageLayout();
    QCOMPARE(back.pageSize().id(), layout.pageSize().id());
    QCOMPARE(back.orientation(), layout.orientation());
    QCOMPARE(back.fullRect(QPageLayout::Point).size(), layout.fullRect(QPageLayout::Point).size());
    const QMarginsF margins = back.margins(QPageLayout::Point), expected = layout.margins(QPageLayout::Point);
    QCOMPARE_LT(qAbs(margins.left() - expected.left()), 0.01);
    QCOMPARE_LT(qAbs(margins.bottom() - expected.bottom()), 0.01);

    settings->setListViewPrintInfo(std::nullopt);
    QVERIFY(!settings->settingExistsForKey("ListViewPrintInfo"));
}

void TestSettingsValues::unreadablePrintInfo_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("readable");

    auto setup = [](std::initializer_list<std::pair<QString, plist::Value>> entries) {
        auto d = plist::Dictionary::make();
        d->insert("QKArchiveKind", "PageSetup");
        d->insert("PaperWidth", 612.0);
        d->insert("PaperHeight", 792.0);
        for (const auto &[key, value] : entries) {
            if (value.isNull())
                d->remove(key);
            else
                d->insert(key, value);
        }
        return binaryPlist(d);
    };
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("\x04\x0bstreamtyped\x81\xe8\x03") << false;
    QTest::newRow("a keyed archive") << plist::archiveColor({1, 1, 1, 1}) << false;
    QTest::newRow("another kind") << setup({{"QKArchiveKind", "AddressLayout"}}) << false;
    QTest::newRow("plain") << setup({}) << true;
    QTest::newRow("no paper width") << setup({{"PaperWidth", plist::Value()}}) << false;
    QTest::newRow("zero paper") << setup({{"PaperHeight", 0.0}}) << false;
    QTest::newRow("negative paper") << setup({{"PaperWidth", -612.0}}) << false;
    QTest::newRow("paper as text") << setup({{"PaperWidth", "612"}}) << false;
    QTest::newRow("endless paper") << setup({{"PaperWidth", std::numeric_limits<double>::infinity()}}) << false;
    QTest::newRow("bad margin keeps the rest") << setup({{"LeftMargin", std::nan("")}, {"TopMargin", 5.0}}) << true;
}

void TestSettingsValues::unreadablePrintInfo()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, readable);

    auto settings = DatafileSettingsData::settings();
    settings->mutableDictionary()->insert("BasicViewPrintInfo", data);
    const std::optional<DatafilePrintInfo> info = settings->basicViewPrintInfo();
    QCOMPARE(bool(info), readable);
    if (info) {
        QVERIFY(std::isfinite(info->margins.left()));
        QCOMPARE_GT(info->paperSize.width(), 0);
        QCOMPARE_GT(info->paperSize.height(), 0);
    }
    if (QTest::currentDataTag() == QByteArray("bad margin keeps the rest")) {
        QCOMPARE(info->margins.left(), 72.0);
        QCOMPARE(info->margins.top(), 5.0);
    }
}

void TestSettingsValues::unreadableDataStaysUntilReplaced_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Change>("replace");

    QTest::newRow("colour") << "FTAbackgrouneColor"
                            << Change([](DatafileSettingsData &s) { s.setBackgroundFTAcolor(QColor(Qt::blue)); });
    QTest::newRow("basic page setup") << "BasicViewPrintInfo" << Change([](DatafileSettingsData &s) {
        s.setBasicViewPrintInfo(DatafilePrintInfo());
    });
    QTest::newRow("list page setup") << "ListViewPrintInfo" << Change([](DatafileSettingsData &s) {
        s.setListViewPrintInfo(DatafilePrintInfo());
    });
    QTest::newRow("address layout") << "AddressBlockLayout" << Change([](DatafileSettingsData &s) {
        s.setAddressBlockLayout(QByteArray());
    });
}

void TestSettingsValues::unreadableDataStaysUntilReplaced()
{
    QFETCH(QString, key);
    QFETCH(Change, replace);

    // Data another program archived in a form we do not read.
    const QByteArray foreign("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84");
    auto dictionary = plist::Dictionary::make();
    dictionary->insert(key, foreign);
    auto settings = DatafileSettingsData::settingsWithDictionary(dictionary);
    QVERIFY(settings);

    // Reading it and changing other settings leave it as it is.
    (void)settings->backgroundFTAcolor();
    (void)settings->basicViewPrintInfo();
    (void)settings->listViewPrintInfo();
    (void)settings->addressBlockLayout();
    settings->setMode("List");
    settings->setBasicViewFramePreparing("1 2 3 4 ", false);
    QCOMPARE(settings->dictionary()->value(key).toData(), foreign);

    replace(*settings);
    QCOMPARE_NE(settings->dictionary()->value(key).toData(), foreign);
}

NORVANE_TEST_MAIN(TestSettingsValues)
#include "test_settings_values.moc"

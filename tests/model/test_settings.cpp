// Every key of the datafile settings: its default, its stored spelling, and
// what its getter makes of values written by a peer or of the wrong kind.

#include "TestSupport.h"

#include "AddressLayout.h"
#include "DatafileSettingsData.h"
#include "SubsetSortCriteriaData.h"
#include "UserDefaults.h"
#include "plist/PropertyList.h"

#include <QTemporaryDir>

#include <functional>

using Getter = std::function<plist::Value(const DatafileSettingsData &)>;
using Setter = std::function<void(DatafileSettingsData &)>;
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(plist::Value)

namespace {

// How a key is stored, which decides what counts as a wrong kind for it.
enum class Stored { Bool, Integer, Real, String, Array, Dictionary, Data };

plist::Value layoutValue(const AddressLayout &layout)
{
    QStringList runs;
    for (const AddressLayoutRun &run : layout.runs())
        runs << (run.isField() ? QStringLiteral("F:%1:%2").arg(run.fieldName, run.fieldIdentifier)
                               : QStringLiteral("T:") + run.text);
    return plist::Array::fromStrings(runs);
}

plist::Value printInfoValue(const std::optional<DatafilePrintInfo> &info)
{
    if (!info)
        return plist::Value();
    auto d = plist::Dictionary::make();
    d->insert("PaperWidth", info->paperSize.width());
    d->insert("PaperHeight", info->paperSize.height());
    d->insert("Orientation", info->orientation == QPageLayout::Landscape ? "Landscape" : "Portrait");
    d->insert("Left", info->margins.left());
    d->insert("Top", info->margins.top());
    d->insert("Right", info->margins.right());
    d->insert("Bottom", info->margins.bottom());
    d->insert("PrinterName", info->printerName);
    return d;
}

DatafilePrintInfo printInfo(double width, double height, QPageLayout::Orientation orientation, double margin,
                            const QString &printer)
{
    DatafilePrintInfo info;
    info.paperSize = QSizeF(width, height);
    info.orientation = orientation;
    info.margins = QMarginsF(margin, margin, margin, margin);
    info.printerName = printer;
    return info;
}

plist::DictionaryPtr dictionaryOf(std::initializer_list<std::pair<QString, plist::Value>> entries)
{
    auto d = plist::Dictionary::make();
    for (const auto &[key, value] : entries)
        d->insert(key, value);
    return d;
}

plist::Value sampleFields()
{
    return plist::Array::make({dictionaryOf({{"Identifier", "F1"}, {"Name", "Name"}, {"Width", 150.0}})});
}

plist::Value sampleCriteria()
{
    return dictionaryOf({{"DataFormat", 1}, {"QKSortDescending", true}, {"SortPrimaryFieldIdentifier", "F1"}});
}

plist::Value sampleSortTasks()
{
    return dictionaryOf({{"By name", dictionaryOf({{"SortPrimaryFieldIdentifier", "F1"}})}});
}

plist::Value sampleLayout()
{
    AddressLayout layout;
    layout.appendField("Name", "F1");
    layout.appendText("\n");
    layout.appendField("City", "F2");
    return layoutValue(layout);
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

private:
    // One row per key; with `only`, the keys stored as that kind.
    void keyTable(std::optional<Stored> only = std::nullopt);

private Q_SLOTS:
    void init();

    void defaults_data() { keyTable(); }
    void defaults();
    void setterStoresUnderItsKey_data() { keyTable(); }
    void setterStoresUnderItsKey();
    void peerWrittenValuesRead_data() { keyTable(); }
    void peerWrittenValuesRead();
    void emptyStringReadsAsDefault_data() { keyTable(Stored::String); }
    void emptyStringReadsAsDefault();
    void wrongKindReadsAsDefault_data() { keyTable(); }
    void wrongKindReadsAsDefault();

    void peerReadsOurWriteOfAllKeys();
};

void TestSettings::init()
{
    // The font defaults depend on the user defaults: none here.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const char *key : {"DefaultTextFontName", "DefaultTextFontSize", "DefaultFieldsFontName",
                            "DefaultFieldsFontSize", "DefaultFindBoxFontName", "DefaultFindBoxFontSize",
                            "GeneralNoUpdateForViewChanges"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}

void TestSettings::keyTable(std::optional<Stored> only)
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<plist::Value>("defaultValue");
    QTest::addColumn<plist::Value>("sample");

    auto row = [only](const char *key, Stored stored, Getter getter, Setter setter, plist::Value def,
                      plist::Value sample) {
        if (only && stored != *only)
            return;
        QTest::newRow(key) << QString::fromLatin1(key) << int(stored) << getter << setter << def << sample;
    };
#define BOOL_ROW(key, get, set, def, sample)                                                                \
    row(key, Stored::Bool, [](const DatafileSettingsData &s) { return plist::Value(s.get()); },          \
        [](DatafileSettingsData &s) { s.set(sample); }, plist::Value(def), plist::Value(sample))
#define INT_ROW(key, get, set, def, sample)                                                                 \
    row(key, Stored::Integer, [](const DatafileSettingsData &s) { return plist::Value(s.get()); },       \
        [](DatafileSettingsData &s) { s.set(sample); }, plist::Value(qint64(def)), plist::Value(qint64(sample)))
#define FLOAT_ROW(key, get, set, def, sample)                                                               \
    row(key, Stored::Real, [](const DatafileSettingsData &s) { return plist::Value(s.get()); },          \
        [](DatafileSettingsData &s) { s.set(sample); }, plist::Value(def), plist::Value(sample))
#define STRING_ROW(key, get, set, def, sample)                                                              \
    row(key, Stored::String, [](const DatafileSettingsData &s) { return plist::Value(s.get()); },        \
        [](DatafileSettingsData &s) { s.set(QStringLiteral(sample)); }, plist::Value(def), plist::Value(sample))

    INT_ROW("DataFormat", dataFormat, setDataFormat, 1, 1);
    INT_ROW("DataVersion", dataVersion, setDataVersion, 1, 2);
    STRING_ROW("SyncID", syncID, setSyncID, "", "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    row("DeletedRecords", Stored::Array,
        [](const DatafileSettingsData &s) { return plist::Value(s.deletedIdentifiers()); },
        [](DatafileSettingsData &s) { s.setDeletedIdentifiers(plist::Array::fromStrings({"A", "B"})); },
        plist::Array::make(), plist::Array::fromStrings({"A", "B"}));
    row("Fields", Stored::Array, [](const DatafileSettingsData &s) { return plist::Value(s.fields()); },
        [](DatafileSettingsData &s) { s.setFields(sampleFields().toArray()); }, plist::Array::make(), sampleFields());
    STRING_ROW("TextName", textName, setTextName, "Freeform Text Area", "Notes");
    STRING_ROW("TitleField", titleField, setTitleField, "Text", "F1");
    STRING_ROW("URLField", urlField, setUrlField, "Text", "F2");
    row("FTAbackgrouneColor", Stored::Data,
        [](const DatafileSettingsData &s) { return plist::Value(s.backgroundFTAcolor().name(QColor::HexArgb)); },
        [](DatafileSettingsData &s) { s.setBackgroundFTAcolor(QColor::fromRgbF(0.25f, 0.5f, 0.75f)); },
        "#ffffffff", "#ff4080bf");
    STRING_ROW("TextFontName", textFontName, setTextFontName, "Helvetica", "DejaVu Sans");
    INT_ROW("TextFontSize", textFontSize, setTextFontSize, 12, 14);
    STRING_ROW("FieldsFontName", fieldsFontName, setFieldsFontName, "Helvetica", "DejaVu Serif");
    INT_ROW("FieldsFontSize", fieldsFontSize, setFieldsFontSize, 12, 15);
    STRING_ROW("FindBoxFontName", findBoxFontName, setFindBoxFontName, "Helvetica", "DejaVu Sans Mono");
    INT_ROW("FindBoxFontSize", findBoxFontSize, setFindBoxFontSize, 12, 16);
    STRING_ROW("Mode", mode, setMode, "Basic", "List");
    row("BasicViewFrame", Stored::String, [](const DatafileSettingsData &s) { return plist::Value(s.basicViewFrame()); },
        [](DatafileSettingsData &s) { s.setBasicViewFramePreparing("10 20 600 400 0 0 1440 900 ", true); }, "",
        "10 20 600 400 0 0 1440 900 ");
    row("ListViewFrame", Stored::String, [](const DatafileSettingsData &s) { return plist::Value(s.listViewFrame()); },
        [](DatafileSettingsData &s) { s.setListViewFramePreparing("30 40 800 500 0 0 1440 900 ", true); }, "",
        "30 40 800 500 0 0 1440 900 ");
    FLOAT_ROW("BasicSplitHeight", basicSplitHeight, setBasicSplitHeight, -1.0f, 120.5f);
    FLOAT_ROW("ListSplitHeight", listSplitHeight, setListSplitHeight, -1.0f, 80.25f);
    FLOAT_ROW("TextColumnWidth", textColumnWidth, setTextColumnWidth, 300.0f, 250.5f);
    INT_ROW("OpenToRecord", openToRecord, setOpenToRecord, 3, 4);
    BOOL_ROW("OpenToFirstRecord", openToFirstRecord, setOpenToFirstRecord, false, true);
    BOOL_ROW("OpenToLastRecord", openToLastRecord, setOpenToLastRecord, false, true);
    STRING_ROW("MostRecentRecord", mostRecentRecord, setMostRecentRecord, "", "REC-1");
    INT_ROW("FindDisplayState", findDisplayState, setFindDisplayState, 0, 1);
    INT_ROW("FindEntryStyle", findEntryMode, setFindEntryMode, 0, 1);
    BOOL_ROW("CaseSensitiveSearches", caseSensitiveSearches, setCaseSensitiveSearches, false, true);
    row("Criteria", Stored::Dictionary,
        [](const DatafileSettingsData &s) {
            auto criteria = s.criteria();
            return criteria ? plist::Value(criteria->mutableDictionary()) : plist::Value();
        },
        [](DatafileSettingsData &s) {
            s.setCriteria(SubsetSortCriteriaData::criteriaWithDictionary(sampleCriteria().toDictionary()));
        },
        plist::Dictionary::make(), sampleCriteria());
    row("SortTaskDict", Stored::Dictionary,
        [](const DatafileSettingsData &s) { return plist::Value(s.sortTasksList()); },
        [](DatafileSettingsData &s) { s.setSortTasksList(sampleSortTasks().toDictionary()); }, plist::Value(),
        sampleSortTasks());
    BOOL_ROW("CustomSorting", customSorting, setCustomSorting, false, true);
    INT_ROW("NewRecordLocation", newRecordLocation, setNewRecordLocation, 0, 2);
    BOOL_ROW("DuplicateLocationMatches", duplicateRecordLocationMatchesNewRecordLocation,
             setDuplicateRecordLocationMatchesNewRecordLocation, false, true);
    BOOL_ROW("AutoSaveChanges", autoSaveChanges, setAutoSaveChanges, false, true);
    BOOL_ROW("PasteClipboard", pasteClipboard, setPasteClipboard, true, false);
    BOOL_ROW("FieldWrapping", fieldWrapping, setFieldWrapping, false, true);
    BOOL_ROW("LiveFieldWrapping", liveFieldWrapping, setLiveFieldWrapping, false, true);
    INT_ROW("FieldWrappingCriterion", fieldWrappingCriterion, setFieldWrappingCriterion, 0, 1);
    BOOL_ROW("AutomaticallyEnableLinks", automaticallyEnableLinks, setAutomaticallyEnableLinks, true, false);
    BOOL_ROW("AllowEmbeddedImages", allowEmbeddedImages, setAllowEmbeddedImages, true, false);
    BOOL_ROW("AutoPasteForURLs", autoPasteForURLs, setAutoPasteForURLs, true, false);
    STRING_ROW("AutoSaveMinutes", autoSaveMinutes, setAutoSaveMinutes, "", "5");
    STRING_ROW("AutoAddContentFieldID", autoAddContentFieldID, setAutoAddContentFieldID, "", "F1");
    STRING_ROW("AutoAddPrefix", autoAddPrefix, setAutoAddPrefix, "", "No. ");
    STRING_ROW("AutoAddSuffix", autoAddSuffix, setAutoAddSuffix, "", "-x");
    INT_ROW("AutoAddDigitCount", autoAddDigitCount, setAutoAddDigitCount, 1, 5);
    INT_ROW("LastAutoAddInteger", lastAutoAddInteger, setLastAutoAddInteger, 0, 41);
    BOOL_ROW("AutoAddNumber", autoAddNumber, setAutoAddNumber, false, true);
    STRING_ROW("Munge", password, setPassword, "", "secret");
    BOOL_ROW("ReadOnly", readOnly, setReadOnly, false, true);
    BOOL_ROW("ReadOnlyWarning", readOnlyWarning, setReadOnlyWarning, false, true);
    BOOL_ROW("NetworkShared", networkShared, setNetworkShared, false, true);
    BOOL_ROW("WarnWhenTooLarge", warnWhenTooLarge, setWarnWhenTooLarge, true, false);
    BOOL_ROW("AddressInText", addressInText, setAddressInText, true, false);
    BOOL_ROW("AddressStartsAtLineNumber", addressStartsAtLineNumber, setAddressStartsAtLineNumber, true, false);
    INT_ROW("AddressBlockStartingLine", addressBlockStartingLine, setAddressBlockStartingLine, 1, 3);
    STRING_ROW("AddressSpecialCharacter", addressSpecialCharacter, setAddressSpecialCharacter, "~%", "##");
    BOOL_ROW("AddressFixedLineCount", addressFixedLineCount, setAddressFixedLineCount, false, true);
    INT_ROW("AddressBlockLineCount", addressBlockLineCount, setAddressBlockLineCount, 0, 4);
    row("AddressBlockLayout", Stored::Data,
        [](const DatafileSettingsData &s) { return layoutValue(AddressLayout::fromData(s.addressBlockLayout())); },
        [](DatafileSettingsData &s) {
            AddressLayout layout;
            layout.appendField("Name", "F1");
            layout.appendText("\n");
            layout.appendField("City", "F2");
            s.setAddressBlockLayout(layout.toData());
        },
        plist::Array::make(), sampleLayout());
    BOOL_ROW("HideMargins", hideMargins, setHideMargins, false, true);
    BOOL_ROW("DontPrintEmptyFields", basicViewDontPrintEmptyFields, setBasicViewDontPrintEmptyFields, false, true);
    BOOL_ROW("PrintBoldFieldNames", basicViewPrintBoldFieldNames, setBasicViewPrintBoldFieldNames, false, true);
    BOOL_ROW("PrintRecordNumbers", basicViewPrintRecordNumbers, setBasicViewPrintRecordNumbers, false, true);
    FLOAT_ROW("BVTopMargin", basicViewPrintTopMargin, setBasicViewPrintTopMargin, 72.0f, 36.5f);
    FLOAT_ROW("BVBottomMargin", basicViewPrintBottomMargin, setBasicViewPrintBottomMargin, 72.0f, 37.5f);
    FLOAT_ROW("BVLeftMargin", basicViewPrintLeftMargin, setBasicViewPrintLeftMargin, 72.0f, 38.5f);
    FLOAT_ROW("BVRightMargin", basicViewPrintRightMargin, setBasicViewPrintRightMargin, 72.0f, 39.5f);
    BOOL_ROW("BVUseInches", basicViewPrintUseInches, setBasicViewPrintUseInches, true, false);
    BOOL_ROW("BVHeader", basicViewPrintHeader, setBasicViewPrintHeader, true, false);
    FLOAT_ROW("LVTopMargin", listViewPrintTopMargin, setListViewPrintTopMargin, 36.0f, 18.5f);
    FLOAT_ROW("LVBottomMargin", listViewPrintBottomMargin, setListViewPrintBottomMargin, 36.0f, 19.5f);
    FLOAT_ROW("LVLeftMargin", listViewPrintLeftMargin, setListViewPrintLeftMargin, 72.0f, 20.5f);
    FLOAT_ROW("LVRightMargin", listViewPrintRightMargin, setListViewPrintRightMargin, 72.0f, 21.5f);
    BOOL_ROW("LVUseInches", listViewPrintUseInches, setListViewPrintUseInches, true, false);
    BOOL_ROW("LVHeader", listViewPrintHeader, setListViewPrintHeader, true, false);
    row("BasicViewPrintInfo", Stored::Data,
        [](const DatafileSettingsData &s) { return printInfoValue(s.basicViewPrintInfo()); },
        [](DatafileSettingsData &s) {
            s.setBasicViewPrintInfo(printInfo(842.0, 595.0, QPageLayout::Landscape, 36.0, "Office"));
        },
        plist::Value(), printInfoValue(printInfo(842.0, 595.0, QPageLayout::Landscape, 36.0, "Office")));
    row("ListViewPrintInfo", Stored::Data,
        [](const DatafileSettingsData &s) { return printInfoValue(s.listViewPrintInfo()); },
        [](DatafileSettingsData &s) {
            s.setListViewPrintInfo(printInfo(612.0, 792.0, QPageLayout::Portrait, 18.0, ""));
        },
        plist::Value(), printInfoValue(printInfo(612.0, 792.0, QPageLayout::Portrait, 18.0, "")));
#undef BOOL_ROW
#undef INT_ROW
#undef FLOAT_ROW
#undef STRING_ROW
}

void TestSettings::defaults()
{
    QFETCH(Getter, getter);
    QFETCH(plist::Value, defaultValue);

    const auto fresh = DatafileSettingsData::settings();
    QCOMPARE(getter(*fresh).debugString(), defaultValue.debugString());
    QCOMPARE(getter(*fresh), defaultValue);

    const auto fromEmpty = DatafileSettingsData::settingsWithDictionary(plist::Dictionary::make());
    QVERIFY(fromEmpty);
    QCOMPARE(getter(*fromEmpty), defaultValue);
    QCOMPARE(*fresh->mutableDictionary(), plist::Dictionary());  // reading stores nothing
}

void TestSettings::setterStoresUnderItsKey()
{
    QFETCH(QString, key);
    QFETCH(Getter, getter);
    QFETCH(Setter, setter);
    QFETCH(plist::Value, sample);

    auto settings = DatafileSettingsData::settings();
    setter(*settings);
    QCOMPARE(settings->mutableDictionary()->keys(), QStringList{key});
    QCOMPARE(getter(*settings).debugString(), sample.debugString());
    QCOMPARE(getter(*settings), sample);
    QVERIFY(!settings->datafileSettingsDidChange());
}

void TestSettings::peerWrittenValuesRead()
{
    QFETCH(Getter, getter);
    QFETCH(plist::Value, sample);

    QString error;
    const std::optional<plist::Value> root = plist::readFile(testsupport::fixturePath("model/settings-all-keys.plist"), &error);
    QVERIFY2(root, qPrintable(error));
    const auto settings = DatafileSettingsData::settingsWithDictionary(root->toDictionary()->dictionary("Settings"));
    QVERIFY(settings);
    QCOMPARE(getter(*settings).debugString(), sample.debugString());
    QCOMPARE(getter(*settings), sample);
}

void TestSettings::emptyStringReadsAsDefault()
{
    QFETCH(QString, key);
    QFETCH(Getter, getter);
    QFETCH(plist::Value, defaultValue);

    auto settings = DatafileSettingsData::settings();
    settings->mutableDictionary()->insert(key, QString());
    QCOMPARE(getter(*settings), defaultValue);
    QVERIFY(settings->settingExistsForKey(key));
}

void TestSettings::wrongKindReadsAsDefault()
{
    QFETCH(QString, key);
    QFETCH(int, stored);
    QFETCH(Getter, getter);
    QFETCH(plist::Value, defaultValue);

    QList<plist::Value> wrong = {plist::Date::fromUnixSeconds(1e9), QByteArray("\x01not an archive", 15)};
    switch (Stored(stored)) {
    case Stored::Array:
    case Stored::Dictionary:
    case Stored::Data:
        wrong << plist::Value("a string") << plist::Value(qint64(7));
        break;
    case Stored::Bool:
    case Stored::Integer:
    case Stored::Real:
        wrong << plist::Value(plist::Array::make()) << plist::Value(plist::Dictionary::make());
        break;
    case Stored::String:
        wrong << plist::Value(qint64(7)) << plist::Value(plist::Array::make());
        break;
    }
    for (const plist::Value &value : wrong) {
        auto settings = DatafileSettingsData::settings();
        settings->mutableDictionary()->insert(key, value);
        QVERIFY2(getter(*settings) == defaultValue,
                 qPrintable(value.debugString() + QStringLiteral(" read as ") + getter(*settings).debugString()));
        // The value we cannot read stays as it was.
        QCOMPARE(settings->mutableDictionary()->value(key), value);
    }
}

void TestSettings::peerReadsOurWriteOfAllKeys()
{
    // Read a peer's settings, change one key, write them: the peer finds every
    // other key as it wrote it, the ones we do not know included.
    const QString fixture = testsupport::fixturePath("model/settings-all-keys.plist");
    QString error;
    const std::optional<plist::Value> root = plist::readFile(fixture, &error);
    QVERIFY2(root, qPrintable(error));
    auto settings = DatafileSettingsData::settingsWithDictionary(root->toDictionary()->dictionary("Settings"));
    QVERIFY(settings);
    settings->setMode("Basic");

    QTemporaryDir dir;
    const QString written = dir.filePath("settings.plist");
    auto out = plist::Dictionary::make();
    out->insert("Settings", settings->dictionary());
    QVERIFY2(plist::writeXmlFile(written, out, &error), qPrintable(error));

    QByteArray stdOut, stdErr;
    const int code = testsupport::runPython(
        "import plistlib, sys\n"
        "a = plistlib.load(open(sys.argv[1], 'rb'))['Settings']\n"
        "b = plistlib.load(open(sys.argv[2], 'rb'))['Settings']\n"
        "assert b.pop('Mode') == 'Basic', 'Mode'\n"
        "a.pop('Mode')\n"
        "for k in sorted(set(a) | set(b)):\n"
        "    if a.get(k) != b.get(k): print('differs:', k, a.get(k), b.get(k))\n",
        {fixture, written}, &stdOut, &stdErr);
    QVERIFY2(code == 0, stdErr.constData());
    QVERIFY2(stdOut.isEmpty(), stdOut.constData());
}

NORVANE_TEST_MAIN(TestSettings)
#include "test_settings.moc"

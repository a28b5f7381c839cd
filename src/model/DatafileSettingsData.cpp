/*
 * Reads and writes a datafile's settings through accessors that macros produce from one table, and
 * converts page setups to and from binary property lists. A getter asks for the value under its
 * key and supplies a default, which comes from the table or, for fonts, from the user defaults.
 * The font methods join a name and a size from those getters and replace sizes and families that
 * cannot be used. Colours and page setups are kept in archived form; a page setup's parts are
 * checked one by one when read, so that a bad part costs as little as possible.
 */
#include "DatafileSettingsData.h"

#include "QKUserDefaultsColorCategories.h"
#include "Strings.h"
#include "SubsetSortCriteriaData.h"
#include "UserDefaults.h"
#include "plist/KeyedArchive.h"
#include "plist/PropertyList.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRectF>

#include <cmath>

namespace {

const QString kHelvetica = QStringLiteral("Helvetica");
// Used when the user default gives no size above 0.
constexpr qint64 kStandardFontSize = 12;
// A size from a damaged file must not make text layout allocate without bound.
constexpr qint64 kLargestFontSize = 1000;

// The user default is read at each call, so a change to it reaches a datafile that has no font
// name of its own.
QString fontNameDefault(const QString &userDefaultKey)
{
    const QString name = UserDefaults::standardUserDefaults().stringForKey(userDefaultKey);
    return name.isEmpty() ? kHelvetica : name;
}

// Zero and negative readings both give 12, so callers can count on a size above 0.
qint64 fontSizeDefault(const QString &userDefaultKey)
{
    const qint64 size = UserDefaults::standardUserDefaults().integerForKey(userDefaultKey);
    return size > 0 ? size : kStandardFontSize;
}

bool fontFamilyExists(const QString &name)
{
    // The font database needs a QGuiApplication. Without one the name is accepted unchecked and
    // goes into the QFont as it is.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;  // no font database to ask
    // Case is ignored, so "helvetica" finds "Helvetica".
    return QFontDatabase::families().contains(name, Qt::CaseInsensitive);
}

// Expects a defaultSize above 0, which fontSizeDefault gives.
QFont fontNamedOfSize(const QString &name, qint64 size, qint64 defaultSize)
{
    if (size <= 0)
        size = defaultSize;
    // The limit comes after the default, so it holds for a huge user default as well. With a
    // default of 12, a size of 0 gives 12 and one of 5000 gives 1000.
    size = std::min(size, kLargestFontSize);
    // Qt would quietly pick some substitute for a missing family; the user's general font is taken
    // instead, at the size already worked out.
    if (!fontFamilyExists(name))
        return DatafileSettingsData::userFontOfSize(double(size));
    QFont font(name);
    font.setPointSizeF(double(size));
    return font;
}

}  // namespace

// Accessors generated from the table (see DatafileSettingsKeys.h).

#define NORVANE_SETTINGS_DEFINE(kind, getter, setter, key, def) NORVANE_SETTINGS_DEFINE_##kind(getter, setter, def)

// A row of this kind produces no accessor bodies here.
#define NORVANE_SETTINGS_DEFINE_Inherited(getter, setter, def)

// The getter's name serves twice, as the method and as the name of the constant in
// DatafileSettingsKey, so the two must be spelled alike. The table's own key column is dropped
// before it gets here.
#define NORVANE_SETTINGS_DEFINE_Bool(getter, setter, def)                                                 \
    bool DatafileSettingsData::getter() const                                                             \
    {                                                                                                     \
        return boolForKeyDefaultValue(DatafileSettingsKey::getter, def);                                  \
    }                                                                                                     \
    void DatafileSettingsData::setter(bool value) { setBoolForKey(value, DatafileSettingsKey::getter); }

// Integers are handled as qint64 on every platform, and def is passed on as the number itself.
#define NORVANE_SETTINGS_DEFINE_Integer(getter, setter, def)                                              \
    qint64 DatafileSettingsData::getter() const                                                           \
    {                                                                                                     \
        return integerForKeyDefaultValue(DatafileSettingsKey::getter, def);                               \
    }                                                                                                     \
    void DatafileSettingsData::setter(qint64 value) { setIntegerForKey(value, DatafileSettingsKey::getter); }

// Here def is not a size but the name of a user default that holds one. It is looked up at each
// call, even when the datafile has its own size, because the argument is evaluated first.
#define NORVANE_SETTINGS_DEFINE_FontSize(getter, setter, def)                                             \
    qint64 DatafileSettingsData::getter() const                                                           \
    {                                                                                                     \
        return integerForKeyDefaultValue(DatafileSettingsKey::getter, fontSizeDefault(QStringLiteral(def))); \
    }                                                                                                     \
    void DatafileSettingsData::setter(qint64 value) { setIntegerForKey(value, DatafileSettingsKey::getter); }

// The same pattern in single precision, with def as the number to fall back on.
#define NORVANE_SETTINGS_DEFINE_Float(getter, setter, def)                                                \
    float DatafileSettingsData::getter() const                                                            \
    {                                                                                                     \
        return floatForKeyDefaultValue(DatafileSettingsKey::getter, def);                                 \
    }                                                                                                     \
    void DatafileSettingsData::setter(float value) { setFloatForKey(value, DatafileSettingsKey::getter); }

// Shared by the kinds that hold text. The setter comes first in the parameters, the reverse of the
// other macros, so take care when calling it. A value of nothing is handed on as such and is not
// turned into empty text.
#define NORVANE_SETTINGS_DEFINE_STRING_SETTER(setter, getter)                                             \
    void DatafileSettingsData::setter(const std::optional<QString> &value)                                \
    {                                                                                                     \
        setStringForKey(value, DatafileSettingsKey::getter);                                              \
    }

// QStringLiteral needs a literal, so def has to be quoted text in the table and not an expression.
#define NORVANE_SETTINGS_DEFINE_String(getter, setter, def)                                               \
    QString DatafileSettingsData::getter() const                                                          \
    {                                                                                                     \
        return stringForKeyDefaultValue(DatafileSettingsKey::getter, QStringLiteral(def));                \
    }                                                                                                     \
    NORVANE_SETTINGS_DEFINE_STRING_SETTER(setter, getter)

// def is the text to be localized, looked up at each read, so the default follows the language in
// use.
#define NORVANE_SETTINGS_DEFINE_LocalizedString(getter, setter, def)                                      \
    QString DatafileSettingsData::getter() const                                                          \
    {                                                                                                     \
        return stringForKeyDefaultValue(DatafileSettingsKey::getter, localizedString(QStringLiteral(def))); \
    }                                                                                                     \
    NORVANE_SETTINGS_DEFINE_STRING_SETTER(setter, getter)

// As with font sizes, def names a user default. An empty one ends in Helvetica by way of
// fontNameDefault.
#define NORVANE_SETTINGS_DEFINE_FontName(getter, setter, def)                                             \
    QString DatafileSettingsData::getter() const                                                          \
    {                                                                                                     \
        return stringForKeyDefaultValue(DatafileSettingsKey::getter, fontNameDefault(QStringLiteral(def))); \
    }                                                                                                     \
    NORVANE_SETTINGS_DEFINE_STRING_SETTER(setter, getter)

// The frame is stored in each case, but setDatafileSettingsDidChange is called here only if the
// caller is not preparing and the user has not chosen to ignore view changes. Placing a window
// while it is being set up therefore need not count as a change.
#define NORVANE_SETTINGS_DEFINE_Frame(getter, setter, def)                                                \
    QString DatafileSettingsData::getter() const                                                          \
    {                                                                                                     \
        return stringForKeyDefaultValue(DatafileSettingsKey::getter, QStringLiteral(def));                \
    }                                                                                                     \
    void DatafileSettingsData::setter(const QString &frame, bool preparing)                               \
    {                                                                                                     \
        setStringForKey(frame, DatafileSettingsKey::getter);                                              \
        if (!preparing && !noUpdateForViewChanges())                                                      \
            setDatafileSettingsDidChange(true);                                                           \
    }

// The getter does not return null: with no array stored it makes a new empty one. That one belongs
// to no setting yet, so a caller that adds to it must hand it to the setter. def is not used.
#define NORVANE_SETTINGS_DEFINE_Array(getter, setter, def)                                                \
    plist::ArrayPtr DatafileSettingsData::getter() const                                                  \
    {                                                                                                     \
        plist::ArrayPtr stored = objectForKeyDefaultValue(DatafileSettingsKey::getter, {}).toArray();     \
        return stored ? stored : plist::Array::make();                                                    \
    }                                                                                                     \
    void DatafileSettingsData::setter(const plist::ArrayPtr &value)                                       \
    {                                                                                                     \
        setArrayForKey(value, DatafileSettingsKey::getter);                                               \
    }

// Unlike the array kind, this one passes null as its default, so callers have to test the result
// before they use it.
#define NORVANE_SETTINGS_DEFINE_Dictionary(getter, setter, def)                                           \
    plist::DictionaryPtr DatafileSettingsData::getter() const                                             \
    {                                                                                                     \
        return dictionaryForKeyDefaultValue(DatafileSettingsKey::getter, nullptr);                        \
    }                                                                                                     \
    void DatafileSettingsData::setter(const plist::DictionaryPtr &value)                                  \
    {                                                                                                     \
        setDictionaryForKey(value, DatafileSettingsKey::getter);                                          \
    }

// The setter accepts the base class while the getter asks for SubsetSortCriteriaData, so whatever
// is set should be readable as that class.
#define NORVANE_SETTINGS_DEFINE_Criteria(getter, setter, def)                                             \
    std::shared_ptr<SubsetSortCriteriaData> DatafileSettingsData::getter() const                          \
    {                                                                                                     \
        return keyedAccessorForKeyClass<SubsetSortCriteriaData>(DatafileSettingsKey::getter);             \
    }                                                                                                     \
    void DatafileSettingsData::setter(const std::shared_ptr<QKKeyedAccessorData> &criteria)               \
    {                                                                                                     \
        setKeyedAccessorForKey(criteria, DatafileSettingsKey::getter);                                    \
    }

// def may be whatever a QColor can be constructed from. Setting nothing goes through
// setColorForKey, which stores an empty value in its place.
#define NORVANE_SETTINGS_DEFINE_Color(getter, setter, def)                                                \
    QColor DatafileSettingsData::getter() const                                                           \
    {                                                                                                     \
        return colorForKeyDefaultValue(DatafileSettingsKey::getter, QColor(def));                         \
    }                                                                                                     \
    void DatafileSettingsData::setter(const std::optional<QColor> &color)                                 \
    {                                                                                                     \
        setColorForKey(color, DatafileSettingsKey::getter);                                               \
    }

// Nothing and an empty byte array are different to the setter: the first becomes an empty property
// list value, the second is stored as data of length 0.
#define NORVANE_SETTINGS_DEFINE_Data(getter, setter, def)                                                 \
    QByteArray DatafileSettingsData::getter() const                                                       \
    {                                                                                                     \
        return objectForKeyDefaultValue(DatafileSettingsKey::getter, {}).toData();                        \
    }                                                                                                     \
    void DatafileSettingsData::setter(const std::optional<QByteArray> &data)                              \
    {                                                                                                     \
        setObjectForKey(data ? plist::Value(*data) : plist::Value(), DatafileSettingsKey::getter);        \
    }

// Gives nothing both when no page setup is stored and when fromData refuses the one that is, so
// callers need just one fallback.
#define NORVANE_SETTINGS_DEFINE_PrintInfo(getter, setter, def)                                            \
    std::optional<DatafilePrintInfo> DatafileSettingsData::getter() const                                 \
    {                                                                                                     \
        const plist::Value stored = objectForKeyDefaultValue(DatafileSettingsKey::getter, {});            \
        return stored.isData() ? DatafilePrintInfo::fromData(stored.toData()) : std::nullopt;             \
    }                                                                                                     \
    void DatafileSettingsData::setter(const std::optional<DatafilePrintInfo> &printInfo)                  \
    {                                                                                                     \
        setObjectForKey(printInfo ? plist::Value(printInfo->toData()) : plist::Value(),                   \
                        DatafileSettingsKey::getter);                                                     \
    }

// Each row of the table is expanded here, its kind completing the macro's name. A new kind
// therefore needs its own NORVANE_SETTINGS_DEFINE_ macro above this line.
NORVANE_DATAFILE_SETTINGS(NORVANE_SETTINGS_DEFINE)

std::shared_ptr<DatafileSettingsData> DatafileSettingsData::settings()
{
    return std::make_shared<DatafileSettingsData>();
}

std::shared_ptr<DatafileSettingsData> DatafileSettingsData::settingsWithDictionary(const plist::DictionaryPtr &dictionary)
{
    return makeWithDictionary<DatafileSettingsData>(dictionary);
}

// Shared pointers cannot be covariant return types, so the override returns the base type and
// copySettings is there for callers that need the exact one.
std::shared_ptr<QKKeyedAccessorData> DatafileSettingsData::copy() const
{
    return copySettings();
}

std::shared_ptr<DatafileSettingsData> DatafileSettingsData::copySettings() const
{
    return makeWithDictionary<DatafileSettingsData>(dictionary());
}

// The identifier is appended without a look at whether it is already in the list.
void DatafileSettingsData::addDeletedIdentifier(const QString &identifier)
{
    plist::ArrayPtr identifiers = deletedIdentifiers();
    identifiers->append(identifier);
    // Storing it again is needed because the getter may have returned a new array that the
    // settings do not hold yet.
    setDeletedIdentifiers(identifiers);
}

QFont DatafileSettingsData::textFont() const
{
    // The two defaults cover different cases: the getter's stands in for a missing size, while the
    // one passed here replaces a stored size of 0 or less.
    return fontNamedOfSize(textFontName(), textFontSize(), fontSizeDefault(QStringLiteral("DefaultTextFontSize")));
}

QFont DatafileSettingsData::fieldsFont() const
{
    // Takes its own user default, so the fields can differ in size from the text even when the
    // datafile sets neither.
    return fontNamedOfSize(fieldsFontName(), fieldsFontSize(), fontSizeDefault(QStringLiteral("DefaultFieldsFontSize")));
}

QFont DatafileSettingsData::findBoxFont() const
{
    return fontNamedOfSize(findBoxFontName(), findBoxFontSize(),
                           fontSizeDefault(QStringLiteral("DefaultFindBoxFontSize")));
}

QFont DatafileSettingsData::userFontOfSize(double size)
{
    // The system font, like the font database, can be asked for only with a QGuiApplication; other
    // programs get a plain QFont.
    QFont font = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                     ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                     : QFont();
    // A size of 0 or less leaves the font at its own size, as Qt does not accept such point sizes.
    if (size > 0)
        font.setPointSizeF(size);
    return font;
}

bool DatafileSettingsData::noUpdateForViewChanges() const
{
    return UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralNoUpdateForViewChanges"));
}

QColor DatafileSettingsData::colorForKeyDefaultValue(const QString &key, const QColor &defaultValue) const
{
    // The lookup is given an empty default, so that the archive's reader receives defaultValue and
    // decides when it applies.
    return QKUserDefaultsColorCategories::colorFromArchivedValue(objectForKeyDefaultValue(key, {}), defaultValue);
}

void DatafileSettingsData::setColorForKey(const std::optional<QColor> &color, const QString &key)
{
    // An invalid QColor is treated like no colour, so it does not get archived as if it were
    // black.
    if (!color || !color->isValid()) {
        setObjectForKey(plist::Value(), key);
        return;
    }
    // Converted once, so that the four parts come from one RGB form even if the colour was given
    // as HSV or CMYK.
    const QColor rgb = color->toRgb();
    setObjectForKey(plist::archiveColor({rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()}), key);
}

// Page setups. The stored form is a small binary property list:
// {"QKArchiveKind": "PageSetup", "PaperWidth", "PaperHeight", "Orientation",
//  "LeftMargin", "TopMargin", "RightMargin", "BottomMargin" (points), "PrinterName",
//  "HorizontallyCentered", "VerticallyCentered", "ScalingFactor", "HeaderAndFooter"}.

namespace {

// These names are the stored form itself. Changing one would make that entry unreadable in page
// setups already saved.
const QString kArchiveKind = QStringLiteral("QKArchiveKind");
// fromData insists on this kind, which tells a page setup from other archived data.
const QString kPageSetupKind = QStringLiteral("PageSetup");
const QString kPaperWidth = QStringLiteral("PaperWidth");
const QString kPaperHeight = QStringLiteral("PaperHeight");
const QString kOrientation = QStringLiteral("Orientation");
const QString kLandscape = QStringLiteral("Landscape");
const QString kPortrait = QStringLiteral("Portrait");
const QString kLeftMargin = QStringLiteral("LeftMargin");
const QString kTopMargin = QStringLiteral("TopMargin");
const QString kRightMargin = QStringLiteral("RightMargin");
const QString kBottomMargin = QStringLiteral("BottomMargin");
const QString kPrinterName = QStringLiteral("PrinterName");
const QString kHorizontallyCentered = QStringLiteral("HorizontallyCentered");
const QString kVerticallyCentered = QStringLiteral("VerticallyCentered");
const QString kScalingFactor = QStringLiteral("ScalingFactor");
const QString kHeaderAndFooter = QStringLiteral("HeaderAndFooter");

// Larger than any paper a printer takes (about 35 m).
constexpr double kLargestLength = 100000.0;

// A length within [0, kLargestLength] (above 0 when required), else nothing.
std::optional<double> lengthIn(const plist::Dictionary &dictionary, const QString &key, bool positive)
{
    const plist::Value value = dictionary.value(key);
    // Only true numbers pass; text such as "612" is refused and not converted.
    if (!value.isInteger() && !value.isReal())
        return std::nullopt;
    const double length = value.toReal();
    // NaN compares as false with each of the bounds, so isfinite has to catch it. Zero is fine for
    // a margin but not where a positive length is asked for.
    if (!std::isfinite(length) || length < 0.0 || length > kLargestLength || (positive && length == 0.0))
        return std::nullopt;
    return length;
}

bool boolIn(const plist::Dictionary &dictionary, const QString &key, bool fallback)
{
    // The fallback is used when the entry is missing or has no reading as a boolean.
    return dictionary.value(key).boolReading().value_or(fallback);
}

}  // namespace

QPageLayout DatafilePrintInfo::pageLayout() const
{
    // paperSize is kept as the page is seen, while QPageLayout expects the upright size and turns
    // it itself. A landscape page of 842 by 595 is passed as 595 by 842; without the swap it would
    // be turned twice.
    const QSizeF portrait = orientation == QPageLayout::Landscape ? paperSize.transposed() : paperSize;
    // The fuzzy match lets a size that is off by a fraction of a point still be known as the
    // standard paper it is close to.
    const QPageSize pageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    // The margins start at zero and are set further down, once the mode that accepts them is on.
    QPageLayout layout(pageSize, orientation, QMarginsF(), QPageLayout::Point, QMarginsF());
    layout.setMode(QPageLayout::FullPageMode);  // margins as stored, even past the printable area
    // Has to follow setMode, since in the standard mode QPageLayout refuses margins outside its
    // limits.
    layout.setMargins(margins);
    return layout;
}

// Only the size, the orientation and the margins come from the layout. The printer, centring,
// scaling and header settings keep their defaults, so a caller that wants to keep them must copy
// them over.
DatafilePrintInfo DatafilePrintInfo::fromPageLayout(const QPageLayout &layout)
{
    DatafilePrintInfo info;
    // An invalid layout has no usable size, so the default page setup is returned whole.
    if (!layout.isValid())
        return info;
    // The full rectangle already has the orientation applied, which is the form that pageLayout
    // turns back.
    info.paperSize = layout.fullRect(QPageLayout::Point).size();
    info.orientation = layout.orientation();
    info.margins = layout.margins(QPageLayout::Point);
    return info;
}

// Gives nothing if the data is empty, is not a binary property list of the page setup kind, or
// lacks a usable paper size. Other bad entries only fall back to their defaults.
std::optional<DatafilePrintInfo> DatafilePrintInfo::fromData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    const std::optional<plist::Value> root = plist::readBinary(data);
    const plist::DictionaryPtr dictionary = root ? root->toDictionary() : nullptr;
    if (!dictionary || dictionary->value(kArchiveKind).toString() != kPageSetupKind)
        return std::nullopt;

    // Both sides must be above 0 and within the limit. There is no sensible page without them, so
    // this is where the whole setup is given up.
    const std::optional<double> width = lengthIn(*dictionary, kPaperWidth, true);
    const std::optional<double> height = lengthIn(*dictionary, kPaperHeight, true);
    if (!width || !height)
        return std::nullopt;

    // Starts from the defaults, which the lines below use as fallbacks for what they cannot read.
    DatafilePrintInfo info;
    info.paperSize = QSizeF(*width, *height);
    // A missing or unknown orientation is read as portrait.
    info.orientation = dictionary->value(kOrientation).toString() == kLandscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait;
    // A margin we cannot read keeps its default rather than losing the whole page setup.
    info.margins = QMarginsF(lengthIn(*dictionary, kLeftMargin, false).value_or(info.margins.left()),
                             lengthIn(*dictionary, kTopMargin, false).value_or(info.margins.top()),
                             lengthIn(*dictionary, kRightMargin, false).value_or(info.margins.right()),
                             lengthIn(*dictionary, kBottomMargin, false).value_or(info.margins.bottom()));
    info.printerName = dictionary->value(kPrinterName).toString();
    info.horizontallyCentered = boolIn(*dictionary, kHorizontallyCentered, info.horizontallyCentered);
    info.verticallyCentered = boolIn(*dictionary, kVerticallyCentered, info.verticallyCentered);
    // lengthIn is borrowed for its checks on the number, though this is a factor and not a length.
    const std::optional<double> scaling = lengthIn(*dictionary, kScalingFactor, true);
    // The upper bound is tighter than the one for lengths: 1.5 is taken, while 0 or 250 leaves the
    // default in place.
    if (scaling && *scaling <= 100.0)
        info.scalingFactor = *scaling;
    info.headerAndFooter = boolIn(*dictionary, kHeaderAndFooter, info.headerAndFooter);
    return info;
}

// Writes each entry that fromData reads, under the same names, so a field added to one has to be
// added to the other. Values are written as they are; the range checks are made on reading.
QByteArray DatafilePrintInfo::toData() const
{
    auto dictionary = plist::Dictionary::make();
    dictionary->insert(kArchiveKind, kPageSetupKind);
    // Width and height go in as the page is seen, so a landscape page is stored wider than it is
    // high, and the orientation is stored besides.
    dictionary->insert(kPaperWidth, paperSize.width());
    dictionary->insert(kPaperHeight, paperSize.height());
    dictionary->insert(kOrientation, orientation == QPageLayout::Landscape ? kLandscape : kPortrait);
    dictionary->insert(kLeftMargin, margins.left());
    dictionary->insert(kTopMargin, margins.top());
    dictionary->insert(kRightMargin, margins.right());
    dictionary->insert(kBottomMargin, margins.bottom());
    dictionary->insert(kPrinterName, printerName);
    dictionary->insert(kHorizontallyCentered, horizontallyCentered);
    dictionary->insert(kVerticallyCentered, verticallyCentered);
    dictionary->insert(kScalingFactor, scalingFactor);
    dictionary->insert(kHeaderAndFooter, headerAndFooter);
    return plist::writeBinary(dictionary);
}

// Qt compares the size and the margins approximately, so tiny rounding differences do not make two
// setups unequal; the scaling factor is compared exactly. A new field must be added here too, or a
// change to it alone would go unnoticed.
bool operator==(const DatafilePrintInfo &a, const DatafilePrintInfo &b)
{
    return a.paperSize == b.paperSize && a.orientation == b.orientation && a.margins == b.margins
        && a.printerName == b.printerName && a.horizontallyCentered == b.horizontallyCentered
        && a.verticallyCentered == b.verticallyCentered && a.scalingFactor == b.scalingFactor
        && a.headerAndFooter == b.headerAndFooter;
}

#pragma once

// The settings of one datafile: its "Settings" dictionary behind one typed
// getter (with a fixed default) and one setter per key. The keys, their kinds,
// accessor names and defaults are listed once, in DatafileSettingsKeys.h; the
// accessors below are generated from that table:
//
//   Bool       bool x() const;          void setX(bool)
//   Integer    qint64 x() const;        void setX(qint64)            (read as 32-bit)
//   Float      float x() const;         void setX(float)
//   String     QString x() const;       void setX(const std::optional<QString> &)   (nothing removes)
//   Frame      QString x() const;       void setXPreparing(const QString &frame, bool preparing)
//   Array      plist::ArrayPtr x() const (the stored array itself, changed in place by callers; when
//              missing a new empty one that is not stored); void setX(const plist::ArrayPtr &) (stores a copy)
//   Dictionary plist::DictionaryPtr x() const (a copy; null when missing); void setX(const plist::DictionaryPtr &)
//   Criteria   std::shared_ptr<SubsetSortCriteriaData> x() const (new each call; null when the stored
//              criteria are of a newer format); void setX(criteria) (stores a copy; null removes)
//   Color      QColor x() const (white when missing or unreadable); void setX(const std::optional<QColor> &)
//   Data       QByteArray x() const (empty when missing); void setX(const std::optional<QByteArray> &)
//   PrintInfo  std::optional<DatafilePrintInfo> x() const; void setX(const std::optional<DatafilePrintInfo> &)
//
// Object-valued setters given nothing remove the key. Data that cannot be read
// (a colour, page setup or layout archived by another program) is kept as stored
// and written back until its setter replaces it.
//
// The key names themselves are DatafileSettingsKey::<getter> (DatafileSettingsKey::fields == "Fields").

#include "DatafileSettingsKeys.h"
#include "QKKeyedAccessorData.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class SubsetSortCriteriaData;

namespace DatafileSettingsKey {
#define NORVANE_SETTINGS_KEY(kind, getter, setter, key, def) inline const QString getter = QStringLiteral(key);
NORVANE_DATAFILE_SETTINGS(NORVANE_SETTINGS_KEY)
#undef NORVANE_SETTINGS_KEY
}  // namespace DatafileSettingsKey

// The keys of a field definition, one entry of the "Fields" list.
namespace DatafileFieldKey {
inline const QString identifier = QStringLiteral("Identifier");  // string; the key of the value in every record
inline const QString name = QStringLiteral("Name");              // string; need not be unique
inline const QString width = QStringLiteral("Width");            // real; the List view column width
inline const QString show = QStringLiteral("Show");              // bool; missing counts as shown
}  // namespace DatafileFieldKey

// A page setup as the datafile keeps it per view. The paper size is the size of
// the sheet as it lies in that orientation; lengths are in points.
struct DatafilePrintInfo {
    QSizeF paperSize{612.0, 792.0};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{72.0, 72.0, 72.0, 72.0};  // left, top, right, bottom
    QString printerName;
    bool horizontallyCentered = false;
    bool verticallyCentered = false;
    double scalingFactor = 1.0;
    bool headerAndFooter = false;

    QPageLayout pageLayout() const;
    static DatafilePrintInfo fromPageLayout(const QPageLayout &layout);

    // The stored form; nothing when the data is not a page setup we can read.
    static std::optional<DatafilePrintInfo> fromData(const QByteArray &data);
    QByteArray toData() const;

    friend bool operator==(const DatafilePrintInfo &a, const DatafilePrintInfo &b);
};

class DatafileSettingsData : public QKKeyedAccessorData {
public:
    DatafileSettingsData() = default;

    // Settings with an empty dictionary: every getter answers its default.
    static std::shared_ptr<DatafileSettingsData> settings();
    // Settings over a shallow mutable copy of the dictionary; nothing when its
    // "DataFormat" is newer than this application reads.
    static std::shared_ptr<DatafileSettingsData> settingsWithDictionary(const plist::DictionaryPtr &dictionary);

    std::shared_ptr<QKKeyedAccessorData> copy() const override;
    // The same as copy(), typed.
    std::shared_ptr<DatafileSettingsData> copySettings() const;

#define NORVANE_SETTINGS_DECLARE(kind, getter, setter, key, def) NORVANE_SETTINGS_DECLARE_##kind(getter, setter)
#define NORVANE_SETTINGS_DECLARE_Inherited(getter, setter)
#define NORVANE_SETTINGS_DECLARE_Bool(getter, setter) \
    bool getter() const;                              \
    void setter(bool value);
#define NORVANE_SETTINGS_DECLARE_Integer(getter, setter) \
    qint64 getter() const;                               \
    void setter(qint64 value);
#define NORVANE_SETTINGS_DECLARE_FontSize(getter, setter) NORVANE_SETTINGS_DECLARE_Integer(getter, setter)
#define NORVANE_SETTINGS_DECLARE_Float(getter, setter) \
    float getter() const;                              \
    void setter(float value);
#define NORVANE_SETTINGS_DECLARE_String(getter, setter) \
    QString getter() const;                             \
    void setter(const std::optional<QString> &value);
#define NORVANE_SETTINGS_DECLARE_LocalizedString(getter, setter) NORVANE_SETTINGS_DECLARE_String(getter, setter)
#define NORVANE_SETTINGS_DECLARE_FontName(getter, setter) NORVANE_SETTINGS_DECLARE_String(getter, setter)
#define NORVANE_SETTINGS_DECLARE_Frame(getter, setter) \
    QString getter() const;                            \
    void setter(const QString &frame, bool preparing);
#define NORVANE_SETTINGS_DECLARE_Array(getter, setter) \
    plist::ArrayPtr getter() const;                    \
    void setter(const plist::ArrayPtr &value);
#define NORVANE_SETTINGS_DECLARE_Dictionary(getter, setter) \
    plist::DictionaryPtr getter() const;                    \
    void setter(const plist::DictionaryPtr &value);
#define NORVANE_SETTINGS_DECLARE_Criteria(getter, setter)   \
    std::shared_ptr<SubsetSortCriteriaData> getter() const; \
    void setter(const std::shared_ptr<QKKeyedAccessorData> &criteria);
#define NORVANE_SETTINGS_DECLARE_Color(getter, setter) \
    QColor getter() const;                             \
    void setter(const std::optional<QColor> &color);
#define NORVANE_SETTINGS_DECLARE_Data(getter, setter) \
    QByteArray getter() const;                        \
    void setter(const std::optional<QByteArray> &data);
#define NORVANE_SETTINGS_DECLARE_PrintInfo(getter, setter) \
    std::optional<DatafilePrintInfo> getter() const;       \
    void setter(const std::optional<DatafilePrintInfo> &printInfo);

    NORVANE_DATAFILE_SETTINGS(NORVANE_SETTINGS_DECLARE)

#undef NORVANE_SETTINGS_DECLARE
#undef NORVANE_SETTINGS_DECLARE_Inherited
#undef NORVANE_SETTINGS_DECLARE_Bool
#undef NORVANE_SETTINGS_DECLARE_Integer
#undef NORVANE_SETTINGS_DECLARE_FontSize
#undef NORVANE_SETTINGS_DECLARE_Float
#undef NORVANE_SETTINGS_DECLARE_String
#undef NORVANE_SETTINGS_DECLARE_LocalizedString
#undef NORVANE_SETTINGS_DECLARE_FontName
#undef NORVANE_SETTINGS_DECLARE_Frame
#undef NORVANE_SETTINGS_DECLARE_Array
#undef NORVANE_SETTINGS_DECLARE_Dictionary
#undef NORVANE_SETTINGS_DECLARE_Criteria
#undef NORVANE_SETTINGS_DECLARE_Color
#undef NORVANE_SETTINGS_DECLARE_Data
#undef NORVANE_SETTINGS_DECLARE_PrintInfo

    // Appends to the deleted-record list (also an identifier listed already) and stores the list.
    void addDeletedIdentifier(const QString &identifier);

    // The font of the stored name at the stored size; when no installed font has
    // that name, the user's standard font at that size.
    QFont textFont() const;
    QFont fieldsFont() const;
    QFont findBoxFont() const;
    // The user's standard font at a size in points.
    static QFont userFontOfSize(double size);

    // The user default "GeneralNoUpdateForViewChanges", read on every call: view
    // changes (frames, column widths, page setups) then leave the settings unchanged.
    bool noUpdateForViewChanges() const;

    // Something that must survive closing the window changed. Only the frame
    // setters raise it on their own; other changing code sets it explicitly.
    bool datafileSettingsDidChange() const { return m_datafileSettingsDidChange; }
    void setDatafileSettingsDidChange(bool changed) { m_datafileSettingsDidChange = changed; }

private:
    // A colour archive under key; the default when missing or unreadable.
    QColor colorForKeyDefaultValue(const QString &key, const QColor &defaultValue) const;
    // Nothing (or an invalid colour) removes the key.
    void setColorForKey(const std::optional<QColor> &color, const QString &key);

    bool m_datafileSettingsDidChange = false;
};

using DatafileSettingsDataPtr = std::shared_ptr<DatafileSettingsData>;

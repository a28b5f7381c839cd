#pragma once

// A record's address block and the lookup of a field's content by name. The
// block is either a run of lines of the freeform text or built from the fields
// by the settings' address layout. Nothing here needs a window: the document
// resolves a selection index to a record and forwards here. A null record gives
// the empty block.

#include <QString>

#include <memory>
#include <optional>

class DatafileSettingsData;
class RecordData;

// The freeform block when "AddressInText" is on, else the field-based block.
QString addressBlockForRecord(const DatafileSettingsData &settings, const std::shared_ptr<RecordData> &record);

// The block cut from the record's plain freeform text ("TextString") by the
// starting-line / marker and fixed-count / empty-line rules of the settings.
QString freeformAddressBlockForRecord(const DatafileSettingsData &settings, const std::shared_ptr<RecordData> &record);

// Those rules read from the settings once: cutting blocks by them then reads
// nothing but each record's text, so that threads may share them.
struct FreeformAddressRules {
    bool startsAtLineNumber = true;
    qint64 startingLine = 1;
    QString marker;
    bool fixedLineCount = false;
    qint64 lineCount = 0;

    static FreeformAddressRules ofSettings(const DatafileSettingsData &settings);
    QString blockForRecord(const RecordData *record) const;
};

// The block built from the settings' address layout and the record's fields,
// with empty lines and leading ", " cleaned away.
QString fieldBasedAddressBlockForRecord(const DatafileSettingsData &settings, const std::shared_ptr<RecordData> &record);

// The 1-based number of the line that follows the first line containing marker;
// 0 when the marker does not occur or its line is the last line of the text.
qint64 lineFollowingLineWithStringInText(const QString &marker, const QString &text);

// The record's value of the first field definition whose "Name" is exactly
// fieldName; nothing when no definition has that name or the value is missing or empty.
std::optional<QString> contentOfFieldInRecord(const DatafileSettingsData &settings, const QString &fieldName,
                                              const std::shared_ptr<RecordData> &record);

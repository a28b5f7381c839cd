#pragma once

// One record of a datafile: the keyed record plus its field values and its
// freeform text (plain and RTFD). Its stored form has exactly fifteen keys.

#include "QKKeyedRecordData.h"

#include <QByteArray>
#include <QString>

#include <memory>

class RecordData : public QKKeyedRecordData {
public:
    // A new record with empty fields, text and RTFD.
    RecordData();

    static std::shared_ptr<RecordData> record();
    static std::shared_ptr<RecordData> recordWithDictionary(const plist::DictionaryPtr &dictionary);

    // Field identifier -> string. The stored dictionary itself: callers write field
    // values straight into it. A stored "Fields" that is not a dictionary reads as
    // empty and is replaced by a real dictionary here, so writes into it are kept.
    // A field without an entry is empty.
    plist::DictionaryPtr fields() const;
    // The fields dictionary without making one: null while the record has none.
    // Only reads, so threads may share it.
    const plist::Dictionary *existingFields() const { return stored(FieldsSlot).dictionaryIf(); }
    // Where existingFields() is among storedValues(), for a reader that asks for it ahead.
    static constexpr qsizetype fieldsSlot() { return FieldsSlot; }
    // Stores the dictionary itself (nothing stores an empty one).
    void setFields(const plist::DictionaryPtr &fields);

    // The freeform text as plain text. It is held as UTF-8 where it can be held so
    // exactly (half the memory for mostly ASCII text), so textString() decodes it:
    // a loop over many records that only reads takes textStringIn instead, which
    // decodes into a buffer the loop keeps (or answers the held string itself),
    // valid until the buffer's or the record's next change. Both only read, so
    // threads may share them.
    QString textString() const;
    const QString &textStringIn(QString &buffer) const;
    bool isTextStringEmpty() const;
    // The text as held, a copy that shares its characters: for reading it on a
    // thread that may not touch the record (plist::Value::stringIn, toString).
    plist::Value textStringPicture() const { return stored(TextStringSlot); }
    void setTextString(const QString &text);
    // The freeform text as RTFD data.
    QByteArray textRTFD() const;
    void setTextRTFD(const QByteArray &rtfd);

    plist::DictionaryPtr mutableDictionary() const override;
    const StoredKeys &storedKeys() const override;
    QString className() const override;

protected:
    bool loadValueForKey(const QString &key, const plist::Value &value) override;

private:
    // After the base class's values: the fields (null until first asked for) and the texts.
    static constexpr qsizetype FieldsSlot = baseStoredCount;
    static constexpr qsizetype TextStringSlot = baseStoredCount + 1;
    static constexpr qsizetype TextRTFDSlot = baseStoredCount + 2;
};

using RecordDataPtr = std::shared_ptr<RecordData>;

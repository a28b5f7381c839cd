#pragma once

// The Add Field with Content sheet: the new field's name and what goes into it
// in every selected record: a fixed prefix, a sequential number (from a start
// number, optionally padded with zeros to a digit count, optionally with the
// records added that the numbers up to an end number need) and a fixed suffix;
// and whether the field becomes the datafile's auto-add content field.
//
// OK is enabled once the name is given, every field a ticked box asks for is
// filled, and at least one of the number, prefix and suffix boxes is ticked.
// It refuses, with an alert, a digit count or a number of records to add above
// the bounds below: one run stays within memory and time.

#include "QKSheetController.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class DatafileSettingsData;
class EditorWindowController;
class QCheckBox;
class QLineEdit;

class AddFieldWithContentSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("AddFieldWithContentSheet"); }

    static constexpr qint64 maximumDigitCount = 100;
    static constexpr qint64 maximumAddedRecords = 10000;

    using DidEnd = std::function<void(QWidget *sheetWindow, int returnCode, const QVariant &contextInfo)>;

    // The delegate is the window the field goes into: its settings and selected records.
    void beginAddFieldSheetForWindow(QWidget *window, EditorWindowController *delegate, DidEnd didEnd,
                                     const QVariant &contextInfo = QVariant());
    // Every box off and every text empty; the auto-add box only for a datafile without an auto-add field.
    void initializeDialog();
    bool maintainButtons() override;
    bool validate() override;

    // ---- the boxes' actions
    void handleSequentialNumberClick();
    void handleAddRecordsClick();
    void handleLeadingZeroesClick();
    void handleStaticPrefixClick();
    void handleStaticSuffixClick();

    // ---- what the user chose
    QString fieldName() const;
    bool useSequentialNumber() const;
    // The 32-bit numbers read from the start of their texts (an optional sign and digits; 0 otherwise).
    qint32 startingNumber() const;
    bool addRecords() const;
    qint32 endingNumber() const;
    bool padWithZeroes() const;
    qint32 digitCount() const;
    bool useStaticPrefix() const;
    QString staticPrefix() const;
    bool useStaticSuffix() const;
    QString staticSuffix() const;
    bool autoAddContent() const;

    // The number at the start of a text, as the numeric fields read it.
    static qint32 leadingInteger(const QString &text);
    // The records the numbers need beyond the selected count (0 when none).
    static qint64 recordsToAdd(qint64 start, qint64 end, qint64 selected);

    // ---- outlets
    QLineEdit *fieldNameField() const { return m_fieldNameField; }
    QCheckBox *sequentialNumbersCheck() const { return m_sequentialNumbersCheck; }
    QLineEdit *startingNumberField() const { return m_startingNumberField; }
    QCheckBox *addRecordsCheck() const { return m_addRecordsCheck; }
    QLineEdit *endingNumberField() const { return m_endingNumberField; }
    QCheckBox *leadingZeroesCheck() const { return m_leadingZeroesCheck; }
    QLineEdit *digitCountField() const { return m_digitCountField; }
    QCheckBox *staticPrefixCheck() const { return m_staticPrefixCheck; }
    QLineEdit *staticPrefixField() const { return m_staticPrefixField; }
    QCheckBox *staticSuffixCheck() const { return m_staticSuffixCheck; }
    QLineEdit *staticSuffixField() const { return m_staticSuffixField; }
    QCheckBox *autoAddContentCheck() const { return m_autoAddContentCheck; }
    std::shared_ptr<DatafileSettingsData> settings() const { return m_settings; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    std::shared_ptr<DatafileSettingsData> m_settings;
    QPointer<EditorWindowController> m_windowController;

    QLineEdit *m_fieldNameField = nullptr;
    QCheckBox *m_sequentialNumbersCheck = nullptr;
    QLineEdit *m_startingNumberField = nullptr;
    QCheckBox *m_addRecordsCheck = nullptr;
    QLineEdit *m_endingNumberField = nullptr;
    QCheckBox *m_leadingZeroesCheck = nullptr;
    QLineEdit *m_digitCountField = nullptr;
    QCheckBox *m_staticPrefixCheck = nullptr;
    QLineEdit *m_staticPrefixField = nullptr;
    QCheckBox *m_staticSuffixCheck = nullptr;
    QLineEdit *m_staticSuffixField = nullptr;
    QCheckBox *m_autoAddContentCheck = nullptr;
};

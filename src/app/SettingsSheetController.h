#pragma once

// The Settings sheet: the editor of one datafile's settings, begun on the
// datafile's window with its live settings. Nothing is written before OK,
// except Set Password and Remove Password, which take effect at once and are
// undone by Cancel (the password the datafile had when the sheet opened comes
// back). OK stores every control, marks the settings changed (so they are
// written when the window closes, also when the record edits are not saved)
// and refreshes the window. A window that may not save has OK and the
// password controls disabled.
//
// The password is kept in the stored form the phone app reads, and never
// logged or shown anywhere else.
//
// Definitions by concern:
//   SettingsSheetController.cpp         the controls, loading, OK and Cancel, password, fonts, Title and URL fields
//   SettingsSheetControllerAddress.cpp  the address block pane and its field chips

#include "framework/widgets/QKSheetController.h"

#include <QFont>
#include <QPointer>
#include <QTextObjectInterface>

#include <memory>

class ColorWell;
class DatafileSettingsData;
class EditorWindowController;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;

class SettingsSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("SettingsSheet"); }

    // "editDatafileSettings:" for every editor window, and its menu item. Called once at start.
    static void registerWithEditorWindows();

    void beginSheetWithSettings(const std::shared_ptr<DatafileSettingsData> &settings, const QString &path,
                                QWidget *window, EditorWindowController *delegate);

    bool prepare() override;
    void okay() override;
    void cancel() override;
    // Stores every control, refreshes the window and ends with OK.
    void continueOkayFunction();

    // ---- controls that follow each other
    void readOnlyCheckHit();
    void fieldWrappingCheckHit();
    void passwordTextDidChange();
    void setPasswordButtonHit();
    void removePasswordButtonHit();
    void applyFontToAllNew(int which);

    // ---- the address pane
    void addressModeRadioHit(QAbstractButton *sender);
    void addressFreeformStartRadioHit();
    void addressFreeformEndRadioHit(QAbstractButton *sender);
    // Inserts the chip of the field at that row of the field list.
    void addressFieldNamesHit(int row);

    // ---- outlets
    QTabWidget *tabView() const { return m_tabView; }
    QCheckBox *autoOpenCheck() const { return m_autoOpen; }
    QCheckBox *saveChangesCheck() const { return m_saveChanges; }
    QCheckBox *customSortingCheck() const { return m_customSorting; }
    QCheckBox *readOnlyCheck() const { return m_readOnly; }
    QCheckBox *readOnlyWarningCheck() const { return m_readOnlyWarning; }
    QCheckBox *networkSharedCheck() const { return m_networkShared; }
    QCheckBox *hideMarginsDialogCheck() const { return m_hideMargins; }
    QCheckBox *automaticallyEnableLinksCheck() const { return m_enableLinks; }
    QCheckBox *warnWhenTooLargeCheck() const { return m_warnTooLarge; }
    QCheckBox *pasteClipboardCheck() const { return m_pasteClipboard; }
    QCheckBox *fieldWrappingCheck() const { return m_fieldWrapping; }
    QCheckBox *liveFieldWrappingCheck() const { return m_liveWrapping; }
    QRadioButton *preferShowingAllLinesButton() const { return m_preferAllLines; }
    QRadioButton *preferSpeedButton() const { return m_preferSpeed; }
    QRadioButton *openToFirstRecordButton() const { return m_openFirst; }
    QRadioButton *openToLastRecordButton() const { return m_openLast; }
    QRadioButton *openToMostRecentRecordButton() const { return m_openRecent; }
    QRadioButton *addNewRecordButton(int tag) const;  // 0 after the current one, 1 at the beginning, 2 at the end
    QCheckBox *duplicateRecordLocationMatchesCheck() const { return m_duplicateMatches; }
    QCheckBox *dontPrintEmptyFieldsCheck() const { return m_dontPrintEmpty; }
    QCheckBox *printBoldFieldNamesCheck() const { return m_printBold; }
    QCheckBox *printRecordNumbersCheck() const { return m_printNumbers; }
    QLineEdit *textName() const { return m_textName; }
    ColorWell *backgroundColorWell() const { return m_backgroundWell; }
    // 0 the text, 1 the fields, 2 the find box.
    QFontComboBox *fontFamilyBox(int which) const { return m_fontFamily[which]; }
    QSpinBox *fontSizeBox(int which) const { return m_fontSize[which]; }
    QComboBox *titleFieldPopup() const { return m_titlePopup; }
    QComboBox *urlFieldPopup() const { return m_urlPopup; }
    QLineEdit *enterPasswordField() const { return m_enterPassword; }
    QLineEdit *reEnterPasswordField() const { return m_reEnterPassword; }
    QAbstractButton *setPasswordButton() const { return m_setPassword; }
    QAbstractButton *removePasswordButton() const { return m_removePassword; }
    QRadioButton *addressModeFreeformRadio() const { return m_addressFreeform; }
    QRadioButton *addressModeFieldsRadio() const { return m_addressFields; }
    // Tag 1: start at a line number; tag 0: after the marker.
    QRadioButton *addressStartButton(int tag) const { return tag == 1 ? m_addressStartLine : m_addressStartMarker; }
    QLineEdit *addressFreeformStartField() const { return m_addressStartField; }
    QLineEdit *addressSpecialCharacterField() const { return m_addressMarkerField; }
    QRadioButton *addressFreeformEndBlankRadio() const { return m_addressEndBlank; }
    QRadioButton *addressFreeformEndLinesRadio() const { return m_addressEndLines; }
    QLineEdit *addressFreeformEndLinesField() const { return m_addressLinesField; }
    QListWidget *addressFieldNameList() const { return m_addressFieldList; }
    QTextEdit *addressBlockTextView() const { return m_addressTextView; }

    // The layout the address text view shows, as it would be stored.
    QByteArray addressLayoutData() const;

protected:
    void buildContents(QWidget *contentView) override;

private:
    QWidget *buildGeneralTab();
    QWidget *buildProtectionTab();
    QWidget *buildTextTab();
    QWidget *buildPrintingTab();
    QWidget *buildAddressTab();
    QWidget *buildWebTab();
    void addFieldsToPopups();
    void updateFontStat(int which);
    void loadAddressSettings();
    void storeAddressSettings();
    void setAddressLayout(const QByteArray &data);
    static QFont defaultFieldsFont();

    // ---- state (the given names; the fonts chosen are the controls' own)
    std::shared_ptr<DatafileSettingsData> g_settings;
    QString g_path;
    QPointer<EditorWindowController> g_modalDelegate;
    QPointer<QWidget> g_datafileWindow;
    qint64 g_newRecordLocation = 0;
    qint64 g_lineWrappingPref = 0;
    QString g_oldPassword;
    bool g_clickedSetButton = false;
    bool g_clickedRemoveButton = false;
    bool g_passwordSet = false;

    // ---- outlets
    QTabWidget *m_tabView = nullptr;
    QCheckBox *m_autoOpen = nullptr, *m_saveChanges = nullptr, *m_customSorting = nullptr, *m_readOnly = nullptr,
              *m_readOnlyWarning = nullptr, *m_networkShared = nullptr, *m_hideMargins = nullptr,
              *m_enableLinks = nullptr, *m_warnTooLarge = nullptr, *m_pasteClipboard = nullptr,
              *m_fieldWrapping = nullptr, *m_liveWrapping = nullptr, *m_duplicateMatches = nullptr,
              *m_dontPrintEmpty = nullptr, *m_printBold = nullptr, *m_printNumbers = nullptr;
    QRadioButton *m_preferAllLines = nullptr, *m_preferSpeed = nullptr, *m_openFirst = nullptr, *m_openLast = nullptr,
                 *m_openRecent = nullptr, *m_newRecord[3] = {};
    QLineEdit *m_textName = nullptr;
    ColorWell *m_backgroundWell = nullptr;
    QFontComboBox *m_fontFamily[3] = {};
    QSpinBox *m_fontSize[3] = {};
    QComboBox *m_titlePopup = nullptr, *m_urlPopup = nullptr;
    QLineEdit *m_enterPassword = nullptr, *m_reEnterPassword = nullptr;
    QAbstractButton *m_setPassword = nullptr, *m_removePassword = nullptr;
    QRadioButton *m_addressFreeform = nullptr, *m_addressFields = nullptr, *m_addressStartLine = nullptr,
                 *m_addressStartMarker = nullptr, *m_addressEndBlank = nullptr, *m_addressEndLines = nullptr;
    QLineEdit *m_addressStartField = nullptr, *m_addressMarkerField = nullptr, *m_addressLinesField = nullptr;
    QListWidget *m_addressFieldList = nullptr;
    QTextEdit *m_addressTextView = nullptr;
};

// The look of a field chip in the address layout: the field's name in the
// chip font and colour, as one character of the text (an object replacement
// character carrying the name and the field's identifier).
class SettingsTextAttachmentCell : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kObjectType = QTextFormat::UserObject + 1;
    enum Property { NameProperty = QTextFormat::UserProperty + 1, IdentifierProperty };

    // Makes the text view draw chips (once per view).
    static void installOn(QTextEdit *view);
    // The character format of a chip for the field.
    static QTextCharFormat chipFormat(const QString &name, const QString &identifier);
    // The chip font: "DefaultFieldsFontName" at "DefaultFieldsFontSize".
    static QFont chipFont();

    QSizeF intrinsicSize(QTextDocument *document, int positionInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int positionInDocument,
                    const QTextFormat &format) override;

private:
    using QObject::QObject;
};

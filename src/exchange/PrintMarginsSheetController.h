#pragma once

// The sheets that ask for print margins in inches or centimetres:
//   MarginsSheetController       what both share: the margin fields, the unit
//                                buttons (tag 1 inches, 0 centimetres) and the
//                                refusal of margins that leave no room to print
//   PrintMarginsSheetController  before a print run: four margins, the page
//                                header switch, the three Basic view options and
//                                "hide this sheet"
//   ZoomMarginsSheetController   before the zoom to printing width: the left and
//                                right margins
// Margins are held in points; the fields show them in the held unit. A field
// left as it was shown keeps its held value exactly (the text is rounded).

#include "PrintGeometry.h"
#include "QKSheetController.h"

#include <QMarginsF>
#include <QSizeF>
#include <QVariant>

#include <functional>
#include <memory>

class DatafileSettingsData;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class MarginsSheetController : public QKSheetController {
    Q_OBJECT
public:
    // The did-end: the sheet's window, the return code, the context.
    using DidEnd = std::function<void(QWidget *sheetWindow, int returnCode, const QVariant &contextInfo)>;

    bool useInches() const { return m_useInches; }
    void setUseInches(bool useInches) { m_useInches = useInches; }
    std::shared_ptr<DatafileSettingsData> settings() const { return m_settings; }
    void setSettings(const std::shared_ptr<DatafileSettingsData> &settings) { m_settings = settings; }
    // The paper and the printer's unprintable strips the margins must leave room on.
    void setPage(const QSizeF &paper, const QMarginsF &unprintable);

    double pixelsAsUnits(double points) const { return printing::pixelsAsUnits(points, m_useInches); }
    double unitsAsPixels(double units) const { return printing::unitsAsPixels(units, m_useInches); }

    // The action of the unit buttons: the fields read in the unit shown so far,
    // then shown in the one chosen.
    void changeUnits();

    bool maintainButtons() override;
    bool validate() override;
    void okay() override;

    QButtonGroup *unitsMatrix() const { return m_unitsMatrix; }
    QRadioButton *inchesButton() const { return m_inchesButton; }
    QRadioButton *centimetresButton() const { return m_centimetresButton; }
    // Says why OK is refused.
    QLabel *noRoomInfo() const { return m_noRoomInfo; }

protected:
    // The fields of the margins this sheet asks for, and their held values.
    struct MarginField {
        QLineEdit *field = nullptr;
        float *held = nullptr;
        QString shown;
    };
    // Adds the unit buttons; subclasses build their fields first.
    void buildUnits(QWidget *contentView, class QGridLayout *grid, int row);
    QLineEdit *makeMarginField(QWidget *parent, const QString &objectName);
    void setMarginFields(const QList<MarginField> &fields) { m_marginFields = fields; }
    // Shows the held margins in the held unit and selects its button.
    void showMargins();
    // Reads the fields into the held margins (in the unit shown); false when one is no number.
    bool readMargins();
    // The margins as the fields now say, in points (left, top, right, bottom); nothing for an unreadable field.
    virtual std::optional<QMarginsF> enteredMargins() const = 0;
    // Whether the page header takes room at the top.
    virtual bool headerShown() const { return false; }
    std::optional<double> fieldPoints(const MarginField &f) const;
    const QList<MarginField> &marginFields() const { return m_marginFields; }

    void beginMarginsSheet(QWidget *docWindow, QObject *delegate, DidEnd didEnd, const QVariant &contextInfo);

private:
    bool m_useInches = true;
    std::shared_ptr<DatafileSettingsData> m_settings;
    QSizeF m_paper;
    QMarginsF m_unprintable;
    QList<MarginField> m_marginFields;
    QButtonGroup *m_unitsMatrix = nullptr;
    QRadioButton *m_inchesButton = nullptr;
    QRadioButton *m_centimetresButton = nullptr;
    QLabel *m_noRoomInfo = nullptr;
};

class PrintMarginsSheetController : public MarginsSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("PrintMarginsSheet"); }

    // Shows the values (margins in points) and begins on the datafile's window.
    // The Basic view options are disabled in a List view run, and the empty-fields
    // and bold-names boxes also in a datafile without fields. On OK didEnd gets
    // the sheet's window, 0 and the context; Cancel sends nothing.
    void beginSheetWithValues(const printing::PrintValues &values, bool isListView,
                              const std::shared_ptr<DatafileSettingsData> &settings, QWidget *docWindow,
                              QObject *modalDelegate, int printOption, DidEnd didEnd,
                              const QVariant &contextInfo = QVariant());

    bool prepare() override;
    void okay() override;

    // The held values (what OK took).
    printing::PrintValues values() const { return m_values; }
    int printOption() const { return m_printOption; }

    QLineEdit *marginsTopField() const { return m_marginsTopField; }
    QLineEdit *marginsLeftField() const { return m_marginsLeftField; }
    QLineEdit *marginsBottomField() const { return m_marginsBottomField; }
    QLineEdit *marginsRightField() const { return m_marginsRightField; }
    QCheckBox *dontPrintEmptyFieldsCheck() const { return m_dontPrintEmptyFieldsCheck; }
    QCheckBox *printBoldFieldNamesCheck() const { return m_printBoldFieldNamesCheck; }
    QCheckBox *printRecordNumbersCheck() const { return m_printRecordNumbersCheck; }
    QCheckBox *printHeaderCheck() const { return m_printHeaderCheck; }
    QCheckBox *hideThisDialogCheck() const { return m_hideThisDialogCheck; }

protected:
    void buildContents(QWidget *contentView) override;
    std::optional<QMarginsF> enteredMargins() const override;
    bool headerShown() const override;

private:
    printing::PrintValues m_values;
    int m_printOption = 0;

    QLineEdit *m_marginsTopField = nullptr;
    QLineEdit *m_marginsLeftField = nullptr;
    QLineEdit *m_marginsBottomField = nullptr;
    QLineEdit *m_marginsRightField = nullptr;
    QCheckBox *m_dontPrintEmptyFieldsCheck = nullptr;
    QCheckBox *m_printBoldFieldNamesCheck = nullptr;
    QCheckBox *m_printRecordNumbersCheck = nullptr;
    QCheckBox *m_printHeaderCheck = nullptr;
    QCheckBox *m_hideThisDialogCheck = nullptr;
};

class ZoomMarginsSheetController : public MarginsSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ZoomMarginsSheet"); }

    // Shows the margins (points) in the unit and begins on the datafile's window;
    // on OK didEnd gets the sheet's window, 1 and the context.
    void beginSheetWithLeftMargin(float leftMargin, float rightMargin, bool useInches,
                                  const std::shared_ptr<DatafileSettingsData> &settings, QWidget *docWindow,
                                  QObject *modalDelegate, DidEnd didEnd, const QVariant &contextInfo = QVariant());

    bool prepare() override;

    float leftMargin() const { return m_leftMargin; }
    float rightMargin() const { return m_rightMargin; }

    QLineEdit *marginsLeftField() const { return m_marginsLeftField; }
    QLineEdit *marginsRightField() const { return m_marginsRightField; }

protected:
    void buildContents(QWidget *contentView) override;
    std::optional<QMarginsF> enteredMargins() const override;

private:
    float m_leftMargin = 72.0f;
    float m_rightMargin = 72.0f;
    QLineEdit *m_marginsLeftField = nullptr;
    QLineEdit *m_marginsRightField = nullptr;
};

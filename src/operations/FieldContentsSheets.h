#pragma once

// The small sheets of the bulk field commands: each offers the datafile's
// fields in a pop-up (one item per field definition, titled with its name,
// tagged with its position and representing its identifier; "<none>" with tag
// 99999 for a datafile without fields). Fill Empty Fields and Replace Field
// Contents take a text; Transfer Field Contents takes a method (tag 0 copy,
// 1 move) and a placement in the freeform text (tags 0 to 5: at the start
// followed by a space, a line feed or two, or at the end preceded by them).
// OK is always enabled. The did-ends read the choices from the pooled sheet
// after it has closed.

#include "QKSheetController.h"

#include "plist/Value.h"

#include <QVariant>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLineEdit;

class FieldChoiceSheetController : public QKSheetController {
    Q_OBJECT
public:
    // The did-end: the sheet's window, the return code (only OK reaches it), the context.
    using DidEnd = std::function<void(QWidget *sheetWindow, int returnCode, const QVariant &contextInfo)>;

    static constexpr int NoFieldTag = 99999;

    // Fills the pop-up from the field list; the first item is chosen.
    void addFieldsToPopup(const plist::ArrayPtr &fields);
    // The chosen field's identifier ("" for "<none>").
    QString selectedFieldIdentifier() const;

    QComboBox *fieldNamesPopup() const { return m_fieldNamesPopup; }

protected:
    // Builds the prompt and the pop-up; subclasses add their controls after it.
    void buildFieldChoice(QWidget *contentView, const QString &prompt);
    void beginForWindow(QWidget *window, QObject *delegate, DidEnd didEnd, const QVariant &contextInfo);

private:
    QComboBox *m_fieldNamesPopup = nullptr;
};

// A text for the chosen field (Fill Empty Fields, Replace Field Contents).
class FieldTextSheetController : public FieldChoiceSheetController {
    Q_OBJECT
public:
    QString replacementText() const;
    QLineEdit *replacementTextField() const { return m_replacementText; }

protected:
    void buildContents(QWidget *contentView) override;
    void beginWithText(QWidget *window, const plist::ArrayPtr &fields, QObject *delegate, DidEnd didEnd,
                       const QVariant &contextInfo);
    virtual QString promptText() const = 0;

private:
    QLineEdit *m_replacementText = nullptr;
};

class FillEmptyFieldsSheetController : public FieldTextSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("FillEmptyFieldsSheetController"); }
    void beginFillEmptyFieldsForWindow(QWidget *window, const plist::ArrayPtr &fields, QObject *delegate,
                                       DidEnd didEnd, const QVariant &contextInfo = QVariant());

protected:
    QString promptText() const override;
};

class ReplaceFieldContentSheetController : public FieldTextSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ReplaceFieldContentSheetController"); }
    void beginReplaceFieldContentsForWindow(QWidget *window, const plist::ArrayPtr &fields, QObject *delegate,
                                            DidEnd didEnd, const QVariant &contextInfo = QVariant());

protected:
    QString promptText() const override;
};

class TransferFieldContentsSheetController : public FieldChoiceSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("TransferFieldContentsSheetController"); }

    enum TransferMethod { Copy = 0, Move = 1 };
    // At the start: the value, then a space / a line feed / two; at the end: they, then the value.
    enum Placement { StartSpace = 0, StartLine = 1, StartTwoLines = 2, EndSpace = 3, EndLine = 4, EndTwoLines = 5 };

    void beginTransferFieldContentsForWindow(QWidget *window, const plist::ArrayPtr &fields, QObject *delegate,
                                             DidEnd didEnd, const QVariant &contextInfo = QVariant());
    int transferMethod() const;
    int placement() const;

    QButtonGroup *transferMatrix() const { return m_transferMatrix; }
    QButtonGroup *placementMatrix() const { return m_placementMatrix; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    QButtonGroup *m_transferMatrix = nullptr;
    QButtonGroup *m_placementMatrix = nullptr;
};

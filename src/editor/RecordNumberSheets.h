#pragma once

// The small sheets of the record commands: go to a record number, move the
// shown record after a record number, and how a merge combines another
// datafile. Record numbers count from 1; the sheets hand the number minus one
// to the window's session.

#include "QKSheetController.h"

class EditorWindowController;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QIntValidator;

// A number between 1 and a highest number; OK only with a number entered.
class RecordNumberSheetController : public QKSheetController {
    Q_OBJECT
public:
    bool maintainButtons() override;
    // The entered number minus one, as a 32-bit number (-1 for an empty or 0 entry).
    qint32 enteredNumberMinusOne() const;
    QLineEdit *numberField() const { return m_numberField; }
    QLabel *highestNumberLabel() const { return m_highestLabel; }

protected:
    void buildContents(QWidget *contentView) override;
    void prepareNumber(qint64 maximum);

private:
    QLabel *m_highestLabel = nullptr;
    QLineEdit *m_numberField = nullptr;
    QIntValidator *m_validator = nullptr;
};

class GotoRecordSheetController : public RecordNumberSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("GotoRecordSheet"); }
    void beginGotoSheetWithMaximum(qint64 maximum, QWidget *window, EditorWindowController *delegate);
    QLabel *lastGoToRecord() const { return highestNumberLabel(); }
    qint32 recordToGoTo() const { return enteredNumberMinusOne(); }

protected:
    void buildContents(QWidget *contentView) override;
};

class MoveRecordSheetController : public RecordNumberSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("MoveRecordSheet"); }
    void beginMoveAfterSheetWithMaximum(qint64 maximum, QWidget *window, EditorWindowController *delegate);
    QLabel *lastMoveAfterRecord() const { return highestNumberLabel(); }
    qint32 recordToMoveAfter() const { return enteredNumberMinusOne(); }

protected:
    void buildContents(QWidget *contentView) override;
};

// Tags 0 (append the other records, then remove duplicates) and 1 (put them first).
class CombineFilesSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("CombineFilesSheet"); }
    // On OK the delegate's did-end runs; Cancel runs nothing.
    void beginCombineFilesForWindow(QWidget *window, QObject *delegate, std::function<void()> combineFilesDidEnd);
    int combiningMode() const;
    QButtonGroup *combineMatrix() const { return m_combineMatrix; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    QButtonGroup *m_combineMatrix = nullptr;
};

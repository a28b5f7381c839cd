#pragma once

// The editor window's status line: the lock button showing whether the shown
// record is locked, the record number ("#3"), why the window refuses edits
// (when it does), the selection count ("10 of 25 selected"), and the scale of
// the Freeform Text Area.

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QToolButton;

class EditorStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit EditorStatusBar(QWidget *parent = nullptr);

    QAbstractButton *recordNumberButton() const;
    QAbstractButton *selectionButton() const;
    QAbstractButton *recordLockedButton() const;
    QLabel *scaleInfo() const { return m_scaleInfo; }

    void setRecordNumberTitle(const QString &title);
    void setSelectionTitle(const QString &title);
    // "TB_C_recordlocked" or "TB_C_recordunlocked".
    void setLockImage(const QString &imageName);
    QString lockImage() const { return m_lockImage; }
    // Shown beside the record number and as the lock button's tooltip; empty hides it.
    void setEditingRefusedReason(const QString &reason);
    QLabel *editingRefusedInfo() const { return m_editingRefusedInfo; }

private:
    QToolButton *m_lockButton = nullptr;
    QToolButton *m_recordNumberButton = nullptr;
    QToolButton *m_selectionButton = nullptr;
    QLabel *m_scaleInfo = nullptr;
    QLabel *m_editingRefusedInfo = nullptr;
    QString m_lockImage;
};

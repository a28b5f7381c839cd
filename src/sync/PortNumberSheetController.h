#pragma once

// The sheet that asks which phone server to use when several answer: a pop-up
// of their names. theServiceIndex() is the chosen row (-1 when none).

#include "QKSheetController.h"

#include <QStringList>

#include <functional>

class QComboBox;

class PortNumberSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("PortNumberSheet"); }

    // Fills the pop-up with names, in order, and begins the sheet on window; didEnd runs on OK only.
    void beginPortNumberSheetForWindow(QWidget *window, const QStringList &names, QObject *delegate,
                                       std::function<void(PortNumberSheetController *sheet)> didEnd);

    int theServiceIndex() const;
    void setTheServiceIndex(int index) { m_serviceIndex = index; }
    QComboBox *serviceNamesPopup() const { return m_serviceNamesPopup; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    QComboBox *m_serviceNamesPopup = nullptr;
    int m_serviceIndex = -1;  // stored, never read
};

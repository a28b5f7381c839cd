#pragma once

// The Move Text Elements sheet: which kinds to take (telephone numbers, e-mail
// addresses, web links; all off at every opening, OK needs one), one each or
// all, copy or move (both kept from the previous use).

#include "QKSheetController.h"

#include <QVariant>

#include <functional>

class QButtonGroup;
class QCheckBox;

class MoveTextElementsSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("MoveTextElementsSheet"); }

    using DidEnd = std::function<void(QWidget *sheetWindow, int returnCode, const QVariant &contextInfo)>;
    void beginMoveTextElementsForWindow(QWidget *window, QObject *delegate, DidEnd didEnd,
                                        const QVariant &contextInfo = QVariant());

    bool movePhoneNumbers() const;
    bool moveEmailAddresses() const;
    bool moveWebLinks() const;
    bool moveOneEach() const;
    bool copyToFields() const;

    // OK is enabled while a kind is ticked.
    bool maintainButtons() override;

    // ---- outlets
    QCheckBox *phoneNumberCheckbox() const { return m_phone; }
    QCheckBox *emailCheckbox() const { return m_email; }
    QCheckBox *linksCheckbox() const { return m_links; }
    QButtonGroup *oneOrAllMatrix() const { return m_oneOrAll; }
    QButtonGroup *copyOrMoveMatrix() const { return m_copyOrMove; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    QCheckBox *m_phone = nullptr;
    QCheckBox *m_email = nullptr;
    QCheckBox *m_links = nullptr;
    QButtonGroup *m_oneOrAll = nullptr;
    QButtonGroup *m_copyOrMove = nullptr;
};

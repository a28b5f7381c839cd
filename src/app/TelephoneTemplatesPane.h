#pragma once

// The Telephone pane of the Preferences window: the telephone-number
// templates one a row, added (typed as an example number or with "n" for each
// digit), removed and put in order; a field to test a number against them;
// and whether numbers stand between markers, with the marker. Like the other
// panes it writes each change to the user defaults at once: the list as one
// string, a line per template in normalised form; an emptied list is stored
// as an empty string, so that the factory templates do not come back by
// themselves.
//
// The controls are named for tests (objectName): templateList,
// newTemplateField, addTemplateButton, removeTemplateButton,
// moveTemplateUpButton, moveTemplateDownButton, templateMessage,
// testNumberField, testResultText, usePhoneNumberBracketCheck,
// phoneNumberBracketField, telephoneFactorySettingsButton.

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TelephoneTemplatesPane : public QWidget {
    Q_OBJECT
public:
    explicit TelephoneTemplatesPane(QWidget *parent = nullptr);

    // Every control from the user defaults; the test shown again.
    void loadFromDefaults();
    // The rows of the list, in order.
    QStringList templates() const;
    static QStringList preferenceKeys();

    // ---- the controls' actions
    // Adds the template the new-template field stands for, or says why not.
    void addTemplateHit();
    void removeTemplateHit();
    // Moves the selected template by rows (-1 up, 1 down).
    void moveTemplateHit(int rows);
    void bracketHit();
    // The number typed into the test field tested: the answer shown, the template matched selected.
    void testNumberChanged();
    void factorySettingsButtonHit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void storeTemplates();
    // The test's answer for the templates as they are now; with selectTemplate
    // the template matched becomes the list's selected row.
    void showTestResult(bool selectTemplate);
    void enableControls();

    QListWidget *m_templateList = nullptr;
    QLineEdit *m_newTemplateField = nullptr;
    QPushButton *m_addTemplateButton = nullptr;
    QPushButton *m_removeTemplateButton = nullptr;
    QPushButton *m_moveTemplateUpButton = nullptr;
    QPushButton *m_moveTemplateDownButton = nullptr;
    QLabel *m_templateMessage = nullptr;
    QLineEdit *m_testNumberField = nullptr;
    QLabel *m_testResultText = nullptr;
    QCheckBox *m_usePhoneNumberBracketCheck = nullptr;
    QLineEdit *m_phoneNumberBracketField = nullptr;
    QPushButton *m_factorySettingsButton = nullptr;
};

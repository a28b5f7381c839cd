#pragma once

// A sheet of several steps: each step shows its own view; OK moves on to the
// step the current one names (or finishes), Previous goes back one step.

#include "QKInternProtocol.h"
#include "QKSheetController.h"

#include <memory>
#include <vector>

class QStackedWidget;
struct Notification;

inline const QString QKAssistantInternStateChangedNotification = QStringLiteral("QKAssistantInternStateChangedNotification");
inline const QString QKAssistantWantNextInternNotification = QStringLiteral("QKAssistantWantNextInternNotification");

class QKAssistantController : public QKSheetController {
    Q_OBJECT
public:
    QKAssistantController();
    ~QKAssistantController() override;

    static QString nibName() { return QStringLiteral("QKAssistant"); }

    // Makes a step of the class with the settings, shows it and hands it the delegate.
    void addInternWithClass(const QString &className, const plist::DictionaryPtr &settings);
    // Adds a step made elsewhere.
    void addIntern(std::unique_ptr<QKInternProtocol> intern);
    void removeCurrentIntern();
    void removeAllInterns();
    QKInternProtocol *intern() const;
    int internCount() const { return int(m_interns.size()); }
    QString internOperation() const;
    plist::DictionaryPtr internSettings() const;

    bool maintainButtons() override;
    void okay() override;
    void previous();
    // Acts as OK when the notification comes from the current step.
    void nextNotification(const Notification &notification);

    QPushButton *previousButton() const { return m_previousButton; }
    QStackedWidget *internTabView() const { return m_internTabView; }

protected:
    void buildContents(QWidget *contentView) override;
    void setup() override;

private:
    void showCurrentPrompt();

    QPushButton *m_previousButton = nullptr;
    QStackedWidget *m_internTabView = nullptr;
    std::vector<std::unique_ptr<QKInternProtocol>> m_interns;
};

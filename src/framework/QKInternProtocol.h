#pragma once

// One step ("intern") of an assistant, and the registry that makes steps by
// class name (the name a chooser line's "Class" holds).

#include "platform/plist/Value.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

class QKInternProtocol {
public:
    virtual ~QKInternProtocol() = default;
    // The step's title, shown as the sheet's prompt.
    virtual QString name() const = 0;
    // The view shown for the step.
    virtual QWidget *containerView() const = 0;
    // OK on this step finishes the assistant (the OK button then reads "Finish").
    virtual bool willFinish() const = 0;
    // The step's input allows OK.
    virtual bool canProceed() const = 0;
    // The class name of the next step ("" for none).
    virtual QString nextInternClass() const = 0;
    virtual QString operation() const = 0;
    // The settings handed to the next step.
    virtual plist::DictionaryPtr settings() const = 0;
    virtual QObject *delegate() const = 0;
    virtual void setDelegate(QObject *delegate) = 0;
};

class QKInternClassRegistry {
public:
    using Factory = std::function<std::unique_ptr<QKInternProtocol>(const plist::DictionaryPtr &settings)>;

    static void registerClass(const QString &className, Factory factory);
    static void unregisterClass(const QString &className);
    static bool hasClass(const QString &className);
    // A new step of the class made with the settings; null for an unknown class.
    static std::unique_ptr<QKInternProtocol> make(const QString &className, const plist::DictionaryPtr &settings);

private:
    static QHash<QString, Factory> &factories();
};

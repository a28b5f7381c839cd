/*
 * Keeps one table from class names to factories and makes steps from it; a class must be
 * registered before make() can find it.
 */
#include "QKInternProtocol.h"

QHash<QString, QKInternClassRegistry::Factory> &QKInternClassRegistry::factories()
{
    // Built on first use, so static initializers elsewhere can already register.
    static QHash<QString, Factory> all;
    return all;
}

void QKInternClassRegistry::registerClass(const QString &className, Factory factory)
{
    // Refusing empty factories keeps make() from calling an empty std::function, which would
    // throw. Registering a name again replaces its factory.
    if (!className.isEmpty() && factory)
        factories().insert(className, std::move(factory));
}

void QKInternClassRegistry::unregisterClass(const QString &className)
{
    factories().remove(className);
}

bool QKInternClassRegistry::hasClass(const QString &className)
{
    return !className.isEmpty() && factories().contains(className);
}

std::unique_ptr<QKInternProtocol> QKInternClassRegistry::make(const QString &className,
                                                              const plist::DictionaryPtr &settings)
{
    const auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    return (*it)(settings);
}

#pragma once

// The user's defaults. Lookup order: the persistent domain (the user's own
// values, stored as one XML property list), the registration domain (the
// application's factory settings, registered at launch, never stored), the
// global domain (read-only; "AppleInterfaceStyle" = "Dark" under a dark desktop
// palette).
//
// The persistent domain lives in $XDG_CONFIG_HOME/Norvane/Norvane Pro.plist
// (~/.config/Norvane/...), or where NORVANE_DEFAULTS_FILE or setPersistentDomainPath
// says. Changes are written atomically and coalesced: on the next turn of the
// event loop, on synchronize() and when the application ends. A file that
// cannot be read counts as empty; it is kept as "<file>.corrupt" and is not
// replaced until a value is set.
//
// Values handed in and out are copies: changing a returned container does not
// change the defaults (set it again).

#include "plist/Value.h"

#include <QObject>
#include <QString>

class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults &standardUserDefaults();
    // Drops the shared instance (writing what is pending); the next
    // standardUserDefaults() reads the file again. For tests.
    static void resetStandardUserDefaults();

    // An instance on its own file (empty path: the default location).
    explicit UserDefaults(const QString &path = QString(), QObject *parent = nullptr);
    ~UserDefaults() override;

    // The application's folder of the user's settings ($XDG_CONFIG_HOME/Norvane).
    static QString configFolderPath();
    static QString defaultPersistentDomainPath();
    QString persistentDomainPath() const;
    // Writes what is pending to the old file, then reads the new one.
    void setPersistentDomainPath(const QString &path);

    // Adds to the registration domain (later registrations replace earlier ones per key).
    void registerDefaults(const plist::DictionaryPtr &defaults);

    plist::Value objectForKey(const QString &key) const;
    // A string, or a number's text; empty otherwise.
    QString stringForKey(const QString &key) const;
    // A number, or a string's reading ("YES", "true", "1"...); false otherwise.
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    plist::ArrayPtr arrayForKey(const QString &key) const;            // null when not an array
    QStringList stringArrayForKey(const QString &key) const;          // empty unless an array of strings only
    plist::DictionaryPtr dictionaryForKey(const QString &key) const;  // null when not a dictionary
    QByteArray dataForKey(const QString &key) const;
    // URLs are stored as their string.
    QString URLForKey(const QString &key) const;

    // A null value removes the key.
    void setObjectForKey(const plist::Value &value, const QString &key);
    void setBoolForKey(bool value, const QString &key);
    void setIntegerForKey(qint64 value, const QString &key);
    void setFloatForKey(float value, const QString &key);
    void setDoubleForKey(double value, const QString &key);
    void setURLForKey(const QString &url, const QString &key);
    void removeObjectForKey(const QString &key);

    // The factory setting of key (null when none is registered).
    plist::Value valueInRegistrationDomain(const QString &key) const;
    // The user's own value of key (null when the user has none).
    plist::Value valueInPersistentDomain(const QString &key) const;
    plist::Value valueInGlobalDomain(const QString &key) const;
    // Every key of every domain with the value that wins.
    plist::DictionaryPtr dictionaryRepresentation() const;

    // Writes pending changes now. False when the file could not be written (the
    // changes stay pending).
    bool synchronize();

Q_SIGNALS:
    // A value of the persistent domain was set or removed.
    void changed(const QString &key);

private:
    void load();
    void scheduleWrite();
    plist::Value lookup(const QString &key) const;

    QString m_path;
    plist::DictionaryPtr m_persistent;
    plist::DictionaryPtr m_registration;
    bool m_dirty = false;
    bool m_writeScheduled = false;
};

/*
 * Keeps settings in two in-memory dictionaries: one loaded from a property list file and written
 * back to it, one filled through registerDefaults and never saved. The typed getters read through
 * lookup, which tries the saved values, then the registered ones, then the value derived from the
 * desktop. Setters end in setObjectForKey or removeObjectForKey, which change the dictionary, call
 * scheduleWrite and then emit changed. m_dirty says that memory is ahead of the file and
 * m_writeScheduled that a timer is already queued, so many changes in one event loop turn cost one
 * write.
 */
#include "UserDefaults.h"

#include "Log.h"
#include "plist/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>

namespace {

std::unique_ptr<UserDefaults> g_standard;
// Stays true across resetStandardUserDefaults, so a recreated instance does not register the
// routine a second time.
bool g_postRoutineAdded = false;

void flushStandard()
{
    if (g_standard)
        g_standard->synchronize();
}

void destroyStandard()
{
    // After a successful flush the destructor's own synchronize finds nothing dirty; after a
    // failed one it tries the write once more.
    flushStandard();
    g_standard.reset();
}

bool desktopIsDark()
{
    // Style hints and palette need a QGuiApplication; with a plain QCoreApplication, or none, the
    // answer is false.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return true;
    case Qt::ColorScheme::Light:
        return false;
    // A desktop that reports no preference is judged by its palette below.
    default:
        break;
    }
#endif
    // The desktop's palette: dark when its window colour is darker than its text.
    const QPalette p = QGuiApplication::palette();
    // Window lightness 40 under text lightness 230 counts as dark; equal values count as light.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

// Arrays and dictionaries are held through pointers, so they need a deep copy to keep a caller's
// changes out of the stored ones; other kinds are returned as they are.
plist::Value copyOf(const plist::Value &v)
{
    return (v.isArray() || v.isDictionary()) ? v.deepCopy() : v;
}

}  // namespace

UserDefaults &UserDefaults::standardUserDefaults()
{
    if (!g_standard)
        g_standard = std::make_unique<UserDefaults>();
    // The instance may be created before the application object; the routine is then added by the
    // first call made once that object exists.
    if (!g_postRoutineAdded && QCoreApplication::instance()) {
        // Pending changes reach the file when the application object goes away.
        qAddPostRoutine(destroyStandard);
        g_postRoutineAdded = true;
    }
    return *g_standard;
}

void UserDefaults::resetStandardUserDefaults()
{
    destroyStandard();
}

QString UserDefaults::configFolderPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is treated like an unset variable.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Norvane");
}

QString UserDefaults::defaultPersistentDomainPath()
{
    const QString overridden = qEnvironmentVariable("NORVANE_DEFAULTS_FILE");
    if (!overridden.isEmpty())
        return overridden;
    return configFolderPath() + QStringLiteral("/Norvane Pro.plist");
}

UserDefaults::UserDefaults(const QString &path, QObject *parent)
    : QObject(parent),
      m_path(path.isEmpty() ? defaultPersistentDomainPath() : path),
      m_persistent(plist::Dictionary::make()),
      m_registration(plist::Dictionary::make())
{
    load();
}

UserDefaults::~UserDefaults()
{
    // Destruction also cancels the queued timer, whose context is this object, so a pending change
    // has to be written here.
    synchronize();
}

QString UserDefaults::persistentDomainPath() const
{
    return m_path;
}

void UserDefaults::setPersistentDomainPath(const QString &path)
{
    // Must run while m_path still names the old file. A timer left over from the old file is
    // harmless to the new one: it finds m_dirty false and writes nothing. No changed signal is
    // emitted for values that differ between the files.
    synchronize();
    m_path = path.isEmpty() ? defaultPersistentDomainPath() : path;
    m_dirty = false;
    load();
}

void UserDefaults::load()
{
    // Starting from a fresh dictionary means that every early return below leaves the domain empty
    // but never null.
    m_persistent = plist::Dictionary::make();
    QFileInfo info(m_path);
    if (!info.exists())
        return;
    // A zero-length file means no settings: no warning and no kept copy.
    if (info.isFile() && info.size() == 0)
        return;
    QString error;
    const std::optional<plist::Value> root = plist::readFile(m_path, &error);
    if (root && root->isDictionary()) {
        m_persistent = root->toDictionary();
        return;
    }
    // The file parsed, but its root is another kind, such as an array, so the reader gave no
    // reason.
    if (error.isEmpty())
        error = QStringLiteral("the root is not a dictionary");
    // Keep the unreadable file for the user; it is replaced only once a value is set.
    const QString keep = m_path + QStringLiteral(".corrupt");
    // QFile::copy refuses to overwrite, so an earlier kept copy has to go first.
    QFile::remove(keep);
    QFile::copy(m_path, keep);
    Log::warning(QStringLiteral("Unreadable defaults file %1 (%2); kept as %3").arg(m_path, error, keep));
}

void UserDefaults::registerDefaults(const plist::DictionaryPtr &defaults)
{
    if (!defaults)
        return;
    for (const auto &[key, value] : *defaults)
        m_registration->insert(key, copyOf(value));
}

// Returns the stored value without a deep copy, so callers must copy a container before handing it
// out. The first domain that has the key wins whatever the kind: a saved string hides a registered
// array, and arrayForKey then gives null.
plist::Value UserDefaults::lookup(const QString &key) const
{
    if (const plist::Value *v = m_persistent->find_ptr(key))
        return *v;
    if (const plist::Value *v = m_registration->find_ptr(key))
        return *v;
    return valueInGlobalDomain(key);
}

plist::Value UserDefaults::objectForKey(const QString &key) const
{
    return copyOf(lookup(key));
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const plist::Value v = lookup(key);
    switch (v.kind()) {
    case plist::Kind::String:
        return v.toString();
    case plist::Kind::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case plist::Kind::Integer:
        // Integers held as unsigned are printed as such, since the largest do not fit a qint64.
        return v.isUnsignedInteger() ? QString::number(v.toUnsigned()) : QString::number(v.toInteger());
    case plist::Kind::Real:
        // Seventeen significant digits let a double be read back exactly; 0.1 becomes
        // 0.10000000000000001.
        return QString::number(v.toReal(), 'g', 17);
    default:
        return QString();
    }
}

bool UserDefaults::boolForKey(const QString &key) const
{
    return lookup(key).boolReading().value_or(false);
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const plist::Value v = lookup(key);
    // Integers skip the double reading below, which would lose digits above 2^53.
    if (v.isInteger())
        return v.toInteger();
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    const std::optional<double> d = v.doubleReading();
    if (!d || std::isnan(*d))
        return 0;
    // Converting a double outside the qint64 range is undefined, so values are clamped from
    // 9.2e18, a little below the real limit of about 9.223e18. Within the range the fraction is
    // cut off: 2.9 gives 2 and -2.9 gives -2.
    if (*d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (*d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(*d);
}

float UserDefaults::floatForKey(const QString &key) const
{
    return float(doubleForKey(key));
}

double UserDefaults::doubleForKey(const QString &key) const
{
    return lookup(key).doubleReading().value_or(0.0);
}

plist::ArrayPtr UserDefaults::arrayForKey(const QString &key) const
{
    const plist::Value v = lookup(key);
    return v.isArray() ? v.toArray()->deepCopy() : nullptr;
}

QStringList UserDefaults::stringArrayForKey(const QString &key) const
{
    const plist::ArrayPtr a = lookup(key).toArray();
    if (!a)
        return {};
    QStringList r;
    for (const plist::Value &v : *a) {
        if (!v.isString())
            return {};
        r.append(v.toString());
    }
    return r;
}

plist::DictionaryPtr UserDefaults::dictionaryForKey(const QString &key) const
{
    const plist::Value v = lookup(key);
    return v.isDictionary() ? v.toDictionary()->deepCopy() : nullptr;
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    return lookup(key).toData();
}

QString UserDefaults::URLForKey(const QString &key) const
{
    const plist::Value v = lookup(key);
    return v.isString() ? v.toString() : QString();
}

void UserDefaults::setObjectForKey(const plist::Value &value, const QString &key)
{
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    // The dictionary changes before the signal goes out, so a slot that reads the key sees the new
    // value. Setting an equal value still schedules a write and emits changed.
    m_persistent->insert(key, copyOf(value));
    scheduleWrite();
    Q_EMIT changed(key);
}

void UserDefaults::setBoolForKey(bool value, const QString &key) { setObjectForKey(plist::Value(value), key); }
void UserDefaults::setIntegerForKey(qint64 value, const QString &key) { setObjectForKey(plist::Value(value), key); }
void UserDefaults::setFloatForKey(float value, const QString &key) { setObjectForKey(plist::Value(value), key); }
void UserDefaults::setDoubleForKey(double value, const QString &key) { setObjectForKey(plist::Value(value), key); }

void UserDefaults::setURLForKey(const QString &url, const QString &key)
{
    if (url.isEmpty())
        removeObjectForKey(key);
    else
        setObjectForKey(plist::Value(url), key);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    // Removing a key the user never set neither writes nor signals. After a real removal, lookups
    // fall back to the registered value.
    if (!m_persistent->remove(key))
        return;
    scheduleWrite();
    Q_EMIT changed(key);
}

plist::Value UserDefaults::valueInRegistrationDomain(const QString &key) const
{
    return copyOf(m_registration->value(key));
}

plist::Value UserDefaults::valueInPersistentDomain(const QString &key) const
{
    return copyOf(m_persistent->value(key));
}

plist::Value UserDefaults::valueInGlobalDomain(const QString &key) const
{
    if (key == QLatin1String("AppleInterfaceStyle") && desktopIsDark())
        return plist::Value(QStringLiteral("Dark"));
    return plist::Value();
}

plist::DictionaryPtr UserDefaults::dictionaryRepresentation() const
{
    // Domains go in from weakest to strongest, the reverse of lookup, so a later insert replaces
    // an earlier one: registered 1 and saved 2 end as 2.
    auto all = plist::Dictionary::make();
    const plist::Value style = valueInGlobalDomain(QStringLiteral("AppleInterfaceStyle"));
    if (!style.isNull())
        all->insert(QStringLiteral("AppleInterfaceStyle"), style);
    for (const auto &[key, value] : *m_registration)
        all->insert(key, copyOf(value));
    for (const auto &[key, value] : *m_persistent)
        all->insert(key, copyOf(value));
    return all;
}

void UserDefaults::scheduleWrite()
{
    m_dirty = true;
    if (m_writeScheduled)
        return;
    // Without an application there is no event loop to fire a timer, so the write happens at once.
    if (!QCoreApplication::instance()) {
        synchronize();
        return;
    }
    m_writeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the write so that later changes can queue a new timer. A failed write is
        // not retried by itself; it waits for the next change, synchronize call or destruction.
        m_writeScheduled = false;
        synchronize();
    });
}

bool UserDefaults::synchronize()
{
    // Without a change the file is left untouched, which is also what keeps an unreadable file in
    // place.
    if (!m_dirty)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QString error;
    if (!plist::writeXmlFile(m_path, plist::Value(m_persistent), &error)) {
        Log::warning(QStringLiteral("Could not write the defaults file %1: %2").arg(m_path, error));
        return false;
    }
    m_dirty = false;
    return true;
}

/*
 * Holds a record's base properties as values in numbered slots of m_stored, with a table tying
 * each slot to its dictionary key. Construction fills the base slots with defaults, loading then
 * overwrites those whose keys the dictionary holds, and the getters and setters go straight to a
 * slot. For writing, the slots are either copied into a new dictionary or lent out as pointers. A
 * per-thread flag decides whether construction generates an identifier, and the user name is read
 * once for the whole process.
 */
#include "QKKeyedRecordData.h"

#include "QKStringCategories.h"

#include <QHash>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// These are the keys of the stored dictionary, so changing one makes data written earlier load as
// if that property were missing. The table in baseStoredKeys() keeps their addresses.
const QString kRecordIdentifier = QStringLiteral("RecordIdentifier");
const QString kRecordName = QStringLiteral("RecordName");
const QString kNeedsSync = QStringLiteral("NeedsSync");
const QString kIsSum = QStringLiteral("IsSum");
const QString kRecordLocked = QStringLiteral("RecordLocked");
const QString kRecordWasLocked = QStringLiteral("RecordWasLocked");
const QString kRecordCreatedDate = QStringLiteral("RecordCreatedDate");
const QString kRecordModifiedDate = QStringLiteral("RecordModifiedDate");
const QString kRecordViewedDate = QStringLiteral("RecordViewedDate");
const QString kRecordCreatedBy = QStringLiteral("RecordCreatedBy");
const QString kRecordModifiedBy = QStringLiteral("RecordModifiedBy");
const QString kRecordViewedBy = QStringLiteral("RecordViewedBy");

QString readFullUserName()
{
    const uid_t uid = getuid();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry {};
    passwd *result = nullptr;
    // Only a buffer that is too small is tried again. From 16384 bytes it doubles at most six
    // times, to 1048576, and that size gets one last try; after any other error the result stays
    // null.
    while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (result) {
        // The fields of the entry point into the buffer, so they are turned into strings while it
        // is alive. The full name is the part before the first comma: "Ann Lee,Room 4" gives "Ann
        // Lee".
        const QString gecos = QString::fromLocal8Bit(result->pw_gecos ? result->pw_gecos : "");
        const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
        if (!fullName.isEmpty())
            return fullName;
        const QString login = QString::fromLocal8Bit(result->pw_name ? result->pw_name : "");
        if (!login.isEmpty())
            return login;
    }
    // Reached without a user entry, or when its names are empty; the string is null when USER is
    // not set.
    return qEnvironmentVariable("USER");
}

// Positions of the values among the stored ones, in the order of their keys.
enum Slot : qsizetype { IsSum, NeedsSync, CreatedBy, CreatedDate, Identifier, Locked, ModifiedBy, ModifiedDate, Name, ViewedBy, ViewedDate, WasLocked };

// A stored value that has no boolean reading counts as false.
bool flagReading(const plist::Value &flag)
{
    return flag.boolReading().value_or(false);
}

// Belongs to the thread, so a scope that turns it off does not affect records being made
// elsewhere. While it is false, new records start with an empty identifier and whoever makes them
// has to supply one.
thread_local bool t_freshIdentifier = true;

const QString &emptyString()
{
    static const QString empty = QString(QLatin1String(""));
    return empty;
}

}  // namespace

QKKeyedRecordData::QKKeyedRecordData() : QKKeyedRecordData(baseStoredCount) {}

// storedCount must be at least 12, because the body writes slots 0 to 11 through a bare pointer.
// Slots beyond those are not filled here. The creation moment is also kept apart from the slots,
// as the fallback of the date getters.
QKKeyedRecordData::QKKeyedRecordData(qsizetype storedCount)
    : m_creationMoment(plist::Date::now()), m_stored(storedCount)
{
    const QString user = fullUserName();
    plist::Value *v = m_stored.data();
    if (t_freshIdentifier)
        v[Identifier] = QKStringCategories::universallyUniqueIdentifier();
    else
        v[Identifier] = emptyString();
    v[Name] = emptyString();
    v[CreatedDate] = m_creationMoment;
    v[ModifiedDate] = m_creationMoment;
    v[ViewedDate] = m_creationMoment;
    v[CreatedBy] = user;
    v[ModifiedBy] = user;
    v[ViewedBy] = user;
    v[IsSum] = false;
    v[Locked] = false;
    v[WasLocked] = false;
    v[NeedsSync] = false;
}

QKKeyedRecordData::~QKKeyedRecordData() = default;

std::shared_ptr<QKKeyedRecordData> QKKeyedRecordData::record()
{
    return std::make_shared<QKKeyedRecordData>();
}

std::shared_ptr<QKKeyedRecordData> QKKeyedRecordData::recordWithDictionary(const plist::DictionaryPtr &dictionary)
{
    return makeWithDictionary<QKKeyedRecordData>(dictionary);
}

QString QKKeyedRecordData::fullUserName()
{
    // Read on first use and kept until the process ends, so a later change of the account's name
    // is not noticed.
    static const QString name = readFullUserName();
    // Every record holds the name three times over: threads that make records
    // together share their own copies, so as not to fight over one count of references.
    thread_local const QString own = name.isNull() ? QString() : QString(name.constData(), name.size());
    return own;
}

// True only for a string, an empty one included. An identifier of another kind counts as missing,
// as it does in loadValueForKey().
bool QKKeyedRecordData::holdsIdentifier(const plist::Dictionary &dictionary)
{
    // A straight walk: record dictionaries are small, and a lookup would build an index.
    for (const auto &[key, value] : dictionary) {
        if (key == kRecordIdentifier)
            return value.isString();
    }
    return false;
}

QKKeyedRecordData::FreshIdentifierScope::FreshIdentifierScope(bool fresh) : m_previous(t_freshIdentifier)
{
    t_freshIdentifier = fresh;
}

QKKeyedRecordData::FreshIdentifierScope::~FreshIdentifierScope()
{
    // Putting back the previous value, rather than true, lets scopes nest. They have to end in
    // reverse order, on the thread that began them.
    t_freshIdentifier = m_previous;
}

// Lays the dictionary over what the slots already hold: a missing key or a null value leaves the
// slot alone, so a record loaded from a name only keeps its constructed dates and users.
void QKKeyedRecordData::loadDictionary(const plist::Dictionary &dictionary)
{
    for (const auto &[key, value] : dictionary) {
        if (!value.isNull())
            loadValueForKey(key, value);
    }
}

// Returns whether the key belongs to the base table, not whether the value was stored: an
// identifier of the wrong kind is dropped, yet gives true.
bool QKKeyedRecordData::loadValueForKey(const QString &key, const plist::Value &value)
{
    static const QHash<QString, qsizetype> slotOfKey = [] {
        QHash<QString, qsizetype> slots;
        for (const StoredKey &stored : baseStoredKeys())
            slots.insert(*stored.key, stored.slot);
        return slots;
    }();
    // The default is -1 because 0 is a real slot, that of IsSum.
    const qsizetype slot = slotOfKey.value(key, -1);
    if (slot < 0)
        return false;
    // The identifier is what every catalog and window finds the record by: one
    // that is not a string counts as missing, so the record keeps a usable one.
    if (slot == Identifier && !value.isString())
        return true;
    // The value is kept whatever its kind. A number under "RecordName" reads as an empty name, but
    // goes back into the dictionary as the number it was.
    m_stored[slot] = value;
    return true;
}

// Builds a new dictionary at each call, so adding or removing keys in it does not change the
// record. A new base property has to be appended here as well as listed in baseStoredKeys().
plist::DictionaryPtr QKKeyedRecordData::mutableDictionary() const
{
    auto dictionary = plist::Dictionary::make();
    dictionary->reserve(15);
    dictionary->appendUnchecked(kRecordIdentifier, stored(Identifier));
    dictionary->appendUnchecked(kRecordName, stored(Name));
    dictionary->appendUnchecked(kNeedsSync, stored(NeedsSync));
    dictionary->appendUnchecked(kIsSum, stored(IsSum));
    dictionary->appendUnchecked(kRecordLocked, stored(Locked));
    dictionary->appendUnchecked(kRecordWasLocked, stored(WasLocked));
    dictionary->appendUnchecked(kRecordCreatedDate, stored(CreatedDate));
    dictionary->appendUnchecked(kRecordModifiedDate, stored(ModifiedDate));
    dictionary->appendUnchecked(kRecordViewedDate, stored(ViewedDate));
    dictionary->appendUnchecked(kRecordCreatedBy, stored(CreatedBy));
    dictionary->appendUnchecked(kRecordModifiedBy, stored(ModifiedBy));
    dictionary->appendUnchecked(kRecordViewedBy, stored(ViewedBy));
    return dictionary;
}

// Both loadValueForKey() and borrowStoredEntries() work from this table. The third field is the
// value lent out in place of a null one; the base properties have none. Slot numbers follow the
// same sorted order.
const QKKeyedRecordData::StoredKeys &QKKeyedRecordData::baseStoredKeys()
{
    // In the order the writer sorts them into, so that it need not.
    static const StoredKeys keys = {{&kIsSum, IsSum, nullptr},
                                    {&kNeedsSync, NeedsSync, nullptr},
                                    {&kRecordCreatedBy, CreatedBy, nullptr},
                                    {&kRecordCreatedDate, CreatedDate, nullptr},
                                    {&kRecordIdentifier, Identifier, nullptr},
                                    {&kRecordLocked, Locked, nullptr},
                                    {&kRecordModifiedBy, ModifiedBy, nullptr},
                                    {&kRecordModifiedDate, ModifiedDate, nullptr},
                                    {&kRecordName, Name, nullptr},
                                    {&kRecordViewedBy, ViewedBy, nullptr},
                                    {&kRecordViewedDate, ViewedDate, nullptr},
                                    {&kRecordWasLocked, WasLocked, nullptr}};
    return keys;
}

const QKKeyedRecordData::StoredKeys &QKKeyedRecordData::storedKeys() const
{
    return baseStoredKeys();
}

// Appends pointers to the record's own values without copying them, so the record must stay alive
// and unchanged while the entries are in use.
void QKKeyedRecordData::borrowStoredEntries(plist::BorrowedEntries &entries) const
{
    const plist::Value *values = m_stored.constData();
    for (const StoredKey &stored : storedKeys()) {
        const plist::Value *value = values + stored.slot;
        entries.emplace_back(stored.key, value->isNull() && stored.whenNull ? stored.whenNull : value);
    }
}

// The setters do not call this: code that changes a property has to do so itself for the date,
// user and sync flag to follow.
void QKKeyedRecordData::modified()
{
    m_stored[ModifiedDate] = plist::Date::now();
    m_stored[ModifiedBy] = fullUserName();
    m_stored[NeedsSync] = true;
}

// Looking at a record does not mark it for syncing.
void QKKeyedRecordData::viewed()
{
    m_stored[ViewedDate] = plist::Date::now();
    m_stored[ViewedBy] = fullUserName();
}

// Returns the new state and keeps the old one as "was locked". An unlocked record becomes locked
// with "was locked" false and gives true; a second call unlocks it, sets "was locked" and gives
// false.
bool QKKeyedRecordData::toggleRecordLocked()
{
    const bool locked = recordLocked();
    setRecordWasLocked(locked);
    setRecordLocked(!locked);
    return !locked;
}

QString QKKeyedRecordData::identifier() const { return stored(Identifier).toString(); }
void QKKeyedRecordData::setIdentifier(const QString &identifier) { m_stored[Identifier] = identifier; }
QString QKKeyedRecordData::name() const { return stored(Name).toString(emptyString()); }
void QKKeyedRecordData::setName(const QString &name) { m_stored[Name] = name; }
// A stored value that is not a date reads as the moment this object was made. The slot itself is
// not corrected, and the same holds for the other two dates.
plist::Date QKKeyedRecordData::createdDate() const { return stored(CreatedDate).toDate(m_creationMoment); }
void QKKeyedRecordData::setCreatedDate(const plist::Date &date) { m_stored[CreatedDate] = date; }
plist::Date QKKeyedRecordData::modifiedDate() const { return stored(ModifiedDate).toDate(m_creationMoment); }
void QKKeyedRecordData::setModifiedDate(const plist::Date &date) { m_stored[ModifiedDate] = date; }
plist::Date QKKeyedRecordData::viewedDate() const { return stored(ViewedDate).toDate(m_creationMoment); }
void QKKeyedRecordData::setViewedDate(const plist::Date &date) { m_stored[ViewedDate] = date; }
// Anything but a string reads as the current user, while an empty string is returned as it is. The
// other two user getters follow the same rule.
QString QKKeyedRecordData::createdBy() const { return stored(CreatedBy).isString() ? stored(CreatedBy).toString() : fullUserName(); }
void QKKeyedRecordData::setCreatedBy(const QString &user) { m_stored[CreatedBy] = user; }
QString QKKeyedRecordData::modifiedBy() const { return stored(ModifiedBy).isString() ? stored(ModifiedBy).toString() : fullUserName(); }
void QKKeyedRecordData::setModifiedBy(const QString &user) { m_stored[ModifiedBy] = user; }
QString QKKeyedRecordData::viewedBy() const { return stored(ViewedBy).isString() ? stored(ViewedBy).toString() : fullUserName(); }
void QKKeyedRecordData::setViewedBy(const QString &user) { m_stored[ViewedBy] = user; }

bool QKKeyedRecordData::isSum() const { return flagReading(stored(IsSum)); }
void QKKeyedRecordData::setIsSum(bool isSum) { m_stored[IsSum] = isSum; }
bool QKKeyedRecordData::recordLocked() const { return flagReading(stored(Locked)); }
void QKKeyedRecordData::setRecordLocked(bool locked) { m_stored[Locked] = locked; }
bool QKKeyedRecordData::recordWasLocked() const { return flagReading(stored(WasLocked)); }
void QKKeyedRecordData::setRecordWasLocked(bool wasLocked) { m_stored[WasLocked] = wasLocked; }
bool QKKeyedRecordData::needsSync() const { return flagReading(stored(NeedsSync)); }
void QKKeyedRecordData::setNeedsSync(bool needsSync) { m_stored[NeedsSync] = needsSync; }

QString QKKeyedRecordData::searchableString() const
{
    return name();
}

QString QKKeyedRecordData::description() const
{
    // One call with all three arguments fills the places in a single pass, so a "%1" inside a name
    // is not replaced.
    return QStringLiteral("%1 %2: name = %3").arg(className(), identifier(), name());
}

// Orders by the description, thus by class name, then identifier, and by name only after those:
// identifier "A1" named "Zed" comes before "B2" named "Ann". Zero means equal descriptions, though
// dates or flags may differ.
int QKKeyedRecordData::compare(const QKKeyedRecordData &other) const
{
    const int order = QString::compare(description(), other.description());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString QKKeyedRecordData::className() const
{
    return QStringLiteral("QKKeyedRecordData");
}

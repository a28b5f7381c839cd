#include "QKKeyedRecordData.h"

#include "QKStringCategories.h"

#include <QHash>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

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
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry {};
    passwd *result = nullptr;
    while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (result) {
        const QString gecos = QString::fromLocal8Bit(result->pw_gecos ? result->pw_gecos : "");
        const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
        if (!fullName.isEmpty())
            return fullName;
        const QString login = QString::fromLocal8Bit(result->pw_name ? result->pw_name : "");
        if (!login.isEmpty())
            return login;
    }
    return qEnvironmentVariable("USER");
}

bool flagReading(const plist::Value &flag)
{
    return flag.boolReading().value_or(false);
}

thread_local bool t_freshIdentifier = true;

const QString &emptyString()
{
    static const QString empty = QString(QLatin1String(""));
    return empty;
}

}  // namespace

QKKeyedRecordData::QKKeyedRecordData() : m_creationMoment(plist::Date::now())
{
    const QString user = fullUserName();
    if (t_freshIdentifier)
        m_identifier = QKStringCategories::universallyUniqueIdentifier();
    else
        m_identifier = emptyString();
    m_name = emptyString();
    m_createdDate = m_creationMoment;
    m_modifiedDate = m_creationMoment;
    m_viewedDate = m_creationMoment;
    m_createdBy = user;
    m_modifiedBy = user;
    m_viewedBy = user;
    m_isSum = false;
    m_recordLocked = false;
    m_recordWasLocked = false;
    m_needsSync = false;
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
    static const QString name = readFullUserName();
    // Every record holds the name three times over: threads that make records
    // together share their own copies, so as not to fight over one count of references.
    thread_local const QString own = name.isNull() ? QString() : QString(name.constData(), name.size());
    return own;
}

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
    t_freshIdentifier = m_previous;
}

void QKKeyedRecordData::loadDictionary(const plist::Dictionary &dictionary)
{
    for (const auto &[key, value] : dictionary) {
        if (!value.isNull())
            loadValueForKey(key, value);
    }
}

bool QKKeyedRecordData::loadValueForKey(const QString &key, const plist::Value &value)
{
    using Slot = plist::Value QKKeyedRecordData::*;
    static const QHash<QString, Slot> slotOfKey = {
        {kRecordIdentifier, &QKKeyedRecordData::m_identifier},
        {kRecordName, &QKKeyedRecordData::m_name},
        {kNeedsSync, &QKKeyedRecordData::m_needsSync},
        {kIsSum, &QKKeyedRecordData::m_isSum},
        {kRecordLocked, &QKKeyedRecordData::m_recordLocked},
        {kRecordWasLocked, &QKKeyedRecordData::m_recordWasLocked},
        {kRecordCreatedDate, &QKKeyedRecordData::m_createdDate},
        {kRecordModifiedDate, &QKKeyedRecordData::m_modifiedDate},
        {kRecordViewedDate, &QKKeyedRecordData::m_viewedDate},
        {kRecordCreatedBy, &QKKeyedRecordData::m_createdBy},
        {kRecordModifiedBy, &QKKeyedRecordData::m_modifiedBy},
        {kRecordViewedBy, &QKKeyedRecordData::m_viewedBy},
    };
    const Slot slot = slotOfKey.value(key, nullptr);
    if (!slot)
        return false;
    // The identifier is what every catalog and window finds the record by: one
    // that is not a string counts as missing, so the record keeps a usable one.
    if (slot == &QKKeyedRecordData::m_identifier && !value.isString())
        return true;
    this->*slot = value;
    return true;
}

plist::DictionaryPtr QKKeyedRecordData::mutableDictionary() const
{
    auto dictionary = plist::Dictionary::make();
    dictionary->reserve(15);
    dictionary->appendUnchecked(kRecordIdentifier, m_identifier);
    dictionary->appendUnchecked(kRecordName, m_name);
    dictionary->appendUnchecked(kNeedsSync, m_needsSync);
    dictionary->appendUnchecked(kIsSum, m_isSum);
    dictionary->appendUnchecked(kRecordLocked, m_recordLocked);
    dictionary->appendUnchecked(kRecordWasLocked, m_recordWasLocked);
    dictionary->appendUnchecked(kRecordCreatedDate, m_createdDate);
    dictionary->appendUnchecked(kRecordModifiedDate, m_modifiedDate);
    dictionary->appendUnchecked(kRecordViewedDate, m_viewedDate);
    dictionary->appendUnchecked(kRecordCreatedBy, m_createdBy);
    dictionary->appendUnchecked(kRecordModifiedBy, m_modifiedBy);
    dictionary->appendUnchecked(kRecordViewedBy, m_viewedBy);
    return dictionary;
}

void QKKeyedRecordData::borrowStoredEntries(plist::BorrowedEntries &entries) const
{
    // In the order the writer sorts them into, so that it need not.
    entries.insert(entries.end(), {{&kIsSum, &m_isSum},
                                   {&kNeedsSync, &m_needsSync},
                                   {&kRecordCreatedBy, &m_createdBy},
                                   {&kRecordCreatedDate, &m_createdDate},
                                   {&kRecordIdentifier, &m_identifier},
                                   {&kRecordLocked, &m_recordLocked},
                                   {&kRecordModifiedBy, &m_modifiedBy},
                                   {&kRecordModifiedDate, &m_modifiedDate},
                                   {&kRecordName, &m_name},
                                   {&kRecordViewedBy, &m_viewedBy},
                                   {&kRecordViewedDate, &m_viewedDate},
                                   {&kRecordWasLocked, &m_recordWasLocked}});
}

void QKKeyedRecordData::modified()
{
    m_modifiedDate = plist::Date::now();
    m_modifiedBy = fullUserName();
    m_needsSync = true;
}

void QKKeyedRecordData::viewed()
{
    m_viewedDate = plist::Date::now();
    m_viewedBy = fullUserName();
}

bool QKKeyedRecordData::toggleRecordLocked()
{
    const bool locked = recordLocked();
    setRecordWasLocked(locked);
    setRecordLocked(!locked);
    return !locked;
}

QString QKKeyedRecordData::identifier() const { return m_identifier.toString(); }
void QKKeyedRecordData::setIdentifier(const QString &identifier) { m_identifier = identifier; }
QString QKKeyedRecordData::name() const { return m_name.toString(emptyString()); }
void QKKeyedRecordData::setName(const QString &name) { m_name = name; }
plist::Date QKKeyedRecordData::createdDate() const { return m_createdDate.toDate(m_creationMoment); }
void QKKeyedRecordData::setCreatedDate(const plist::Date &date) { m_createdDate = date; }
plist::Date QKKeyedRecordData::modifiedDate() const { return m_modifiedDate.toDate(m_creationMoment); }
void QKKeyedRecordData::setModifiedDate(const plist::Date &date) { m_modifiedDate = date; }
plist::Date QKKeyedRecordData::viewedDate() const { return m_viewedDate.toDate(m_creationMoment); }
void QKKeyedRecordData::setViewedDate(const plist::Date &date) { m_viewedDate = date; }
QString QKKeyedRecordData::createdBy() const { return m_createdBy.isString() ? m_createdBy.toString() : fullUserName(); }
void QKKeyedRecordData::setCreatedBy(const QString &user) { m_createdBy = user; }
QString QKKeyedRecordData::modifiedBy() const { return m_modifiedBy.isString() ? m_modifiedBy.toString() : fullUserName(); }
void QKKeyedRecordData::setModifiedBy(const QString &user) { m_modifiedBy = user; }
QString QKKeyedRecordData::viewedBy() const { return m_viewedBy.isString() ? m_viewedBy.toString() : fullUserName(); }
void QKKeyedRecordData::setViewedBy(const QString &user) { m_viewedBy = user; }

bool QKKeyedRecordData::isSum() const { return flagReading(m_isSum); }
void QKKeyedRecordData::setIsSum(bool isSum) { m_isSum = isSum; }
bool QKKeyedRecordData::recordLocked() const { return flagReading(m_recordLocked); }
void QKKeyedRecordData::setRecordLocked(bool locked) { m_recordLocked = locked; }
bool QKKeyedRecordData::recordWasLocked() const { return flagReading(m_recordWasLocked); }
void QKKeyedRecordData::setRecordWasLocked(bool wasLocked) { m_recordWasLocked = wasLocked; }
bool QKKeyedRecordData::needsSync() const { return flagReading(m_needsSync); }
void QKKeyedRecordData::setNeedsSync(bool needsSync) { m_needsSync = needsSync; }

QString QKKeyedRecordData::searchableString() const
{
    return name();
}

QString QKKeyedRecordData::description() const
{
    return QStringLiteral("%1 %2: name = %3").arg(className(), identifier(), name());
}

int QKKeyedRecordData::compare(const QKKeyedRecordData &other) const
{
    const int order = QString::compare(description(), other.description());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString QKKeyedRecordData::className() const
{
    return QStringLiteral("QKKeyedRecordData");
}

#include "DatafileDocument.h"

#include "BackgroundRelease.h"
#include "CatalogCheck.h"
#include "DatafileAddressBlocks.h"
#include "DatafileCheckedCopy.h"
#include "DatafileInPlace.h"
#include "DatafileRecordsTaking.h"
#include "DatafileRecordSession.h"
#include "DatafileSettingsData.h"
#include "DatafileSnapshot.h"
#include "DatafileTreeReading.h"
#include "DatafileSplice.h"
#include "DatafileWindow.h"
#include "DocumentController.h"
#include "DocumentWindow.h"
#include "FilePanel.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "ParseAhead.h"
#include "QKFilePathStringCategories.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "plist/AtomicFile.h"
#include "plist/PropertyList.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <mutex>
#include <vector>

const QString DatafileDocument::desktopTypeName = QStringLiteral("Norvane Pro Datafile");
const QString DatafileDocument::mobileTypeName = QStringLiteral("Norvane Mobile Datafile");

namespace {

DatafileDocument::WindowControllerFactory &windowControllerFactory()
{
    static DatafileDocument::WindowControllerFactory factory;
    return factory;
}

std::function<void()> &datafilesMenuRebuilder()
{
    static std::function<void()> rebuild;
    return rebuild;
}

bool isDatafileType(const QString &typeName)
{
    return typeName == DatafileDocument::desktopTypeName || typeName == DatafileDocument::mobileTypeName;
}

const QString kSettings = QStringLiteral("Settings");
const QString kRecords = QStringLiteral("Records");
const QString kCatalog = QStringLiteral("Catalog");

// More records shown than this between two writes are written with the whole file.
constexpr size_t maximumViewedRecords = 4096;

}  // namespace

// Set on the worker when a write of the file is through, read on the main thread.
struct DatafileDocument::DiskImage {
    std::mutex mutex;
    std::optional<DiskIdentity> identity;

    void set(const std::optional<DiskIdentity> &known)
    {
        std::lock_guard lock(mutex);
        identity = known;
    }
    std::optional<DiskIdentity> get()
    {
        std::lock_guard lock(mutex);
        return identity;
    }
};

DatafileDocument::DatafileDocument(QObject *parent)
    : Document(parent),
      m_datafileSettings(DatafileSettingsData::settings()),
      m_datafileRecords(DatafileRecordsData::collection())
{
    m_datafileCatalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(plist::Array::make(), m_datafileRecords, nullptr);
    installCatalogFieldList();
    m_datafileSettings->setDatafileSettingsDidChange(false);
}

DatafileDocument::~DatafileDocument()
{
    // The records of a large datafile are let go of on a worker.
    BackgroundRelease::release(std::move(m_datafileCatalog));
    BackgroundRelease::release(std::move(m_datafileRecords));
}

void DatafileDocument::registerDocumentTypes()
{
    auto &controller = DocumentController::sharedDocumentController();
    controller.registerDocumentClass(desktopTypeName, [] { return new DatafileDocument; });
    controller.registerDocumentClass(mobileTypeName, [] { return new DatafileDocument; });
}

void DatafileDocument::setWindowControllerFactory(WindowControllerFactory factory)
{
    windowControllerFactory() = std::move(factory);
}

void DatafileDocument::setDatafilesMenuRebuilder(std::function<void()> rebuild)
{
    datafilesMenuRebuilder() = std::move(rebuild);
}

void DatafileDocument::setDatafileSettings(std::shared_ptr<DatafileSettingsData> settings)
{
    m_datafileSettings = std::move(settings);
    installCatalogFieldList();
}

void DatafileDocument::setDatafileCatalog(std::shared_ptr<SubsetSortedData> catalog)
{
    m_datafileCatalog = std::move(catalog);
    installCatalogFieldList();
}

void DatafileDocument::installCatalogFieldList()
{
    if (!m_datafileCatalog)
        return;
    // The catalog asks for the field list of its own document, never a window's.
    std::weak_ptr<DatafileSettingsData> weakSettings = m_datafileSettings;
    m_datafileCatalog->setFieldListProvider([weakSettings]() -> plist::ArrayPtr {
        if (auto settings = weakSettings.lock())
            return settings->fields();
        return plist::Array::make();
    });
}

DatafileWindow *DatafileDocument::datafileWindow() const
{
    const auto controllers = documentWindows();
    if (controllers.isEmpty())
        return nullptr;
    return dynamic_cast<DatafileWindow *>(controllers.first());
}

DatafileRecordSession *DatafileDocument::datafileSession() const
{
    DatafileWindow *window = datafileWindow();
    return window ? window->recordSession() : nullptr;
}

QString DatafileDocument::defaultDraftName()
{
    if (m_defaultDraftName.isEmpty())
        m_defaultDraftName = Strings::localizedString(QStringLiteral("New Datafile"));
    return m_defaultDraftName;
}

// ---- reading

bool DatafileDocument::readFromURLOfTypeError(const QString &path, const QString &typeName, QString *error)
{
    m_filePath = path;
    m_correctedCatalog = false;
    if (!isDatafileType(typeName))
        return true;
    m_isMobile = typeName == mobileTypeName;

    QString reason;
    plist::ReadNotes notes;
    // A write cut off in the middle is undone before the file is read.
    DatafileInPlace::recover(path);
    const std::optional<DiskIdentity> before = DiskIdentity::ofFile(path);
    // The records are made, and the catalog checked against them, on the
    // reading's worker: a second at a million records.
    struct Built {
        DatafileRecordsDataPtr records;
        bool catalogSound = false;
    };
    auto built = std::make_shared<Built>();
    auto taking = std::make_shared<DatafileRecordsTaking>();
    auto root = DatafileTreeReading::readTree(path, &reason, &notes, error, [built, taking](const plist::Value &tree) {
        const plist::DictionaryPtr treeRoot = tree.toDictionary();
        const plist::DictionaryPtr treeRecords = treeRoot ? treeRoot->dictionary(kRecords) : nullptr;
        if (!treeRecords)
            return;
        built->records = taking->tookRecords()
                             ? taking->records(*treeRecords)
                             : DatafileRecordsData::collectionWithDictionaryForClass<RecordData>(treeRecords);
        plist::ArrayPtr treeCatalog = treeRoot->array(kCatalog);
        if (!treeCatalog)
            treeCatalog = plist::Array::make();
        built->catalogSound =
            CatalogCheck::check(*treeCatalog, built->records->count(), CatalogCheck::lookupIn(*built->records)).isSound();
        if (built->catalogSound)
            CatalogCheck::shareIdentifiers(*treeCatalog, *built->records);
    }, taking);
    if (!root || !root->isDictionary()) {
        Log::system(QStringLiteral("Unable to read %1: %2").arg(path, reason.isEmpty() ? QStringLiteral("not a datafile") : reason));
        return false;
    }
    // Reading never merges records (or fields): keys that only undecodable bytes
    // kept apart would lose one of them, so the file is left as it is.
    if (notes.collidingKeys) {
        Log::system(QStringLiteral("Unable to read %1: two keys differ only in bytes that are not UTF-8").arg(path));
        return false;
    }
    auto rootDictionary = root->toDictionary();
    auto settingsDictionary = rootDictionary->dictionary(kSettings);
    auto recordsDictionary = rootDictionary->dictionary(kRecords);
    if (!settingsDictionary || !recordsDictionary)
        return false;
    // A catalog of the wrong kind counts as none.
    plist::ArrayPtr catalog = rootDictionary->array(kCatalog);
    if (!catalog)
        catalog = plist::Array::make();

    // The format is checked before the repair question: a file this version
    // cannot read is refused without asking about it.
    auto settings = DatafileSettingsData::settingsWithDictionary(settingsDictionary);
    if (!settings)
        return false;

    auto records = built->records;
    if (!records)
        return false;
    // The file's records can be copied into a later write only when the document
    // holds each of them, and the root nothing a write would leave out.
    const bool plain = rootDictionary->size() == (rootDictionary->contains(kCatalog) ? 3 : 2) &&
                       records->count() == recordsDictionary->size();
    if (!built->catalogSound) {
        const QString fileName = QFileInfo(path).fileName();
        // The records taken while the file was read left their places in the tree empty.
        catalog = rebuildCatalogFromRecordsCatalogFileName(
            taking->tookRecords() ? DatafileRecordsTaking::keysOf(*records) : recordsDictionary, catalog, fileName);
    }

    m_datafileSettings = settings;
    m_datafileRecords = records;
    m_datafileCatalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(catalog, m_datafileRecords, m_datafileSettings->criteria());
    installCatalogFieldList();
    m_datafileSettings->setDatafileSettingsDidChange(false);
    m_readReplacedCharacters = notes.replacedCharacters;
    // A file with comments and the like is written whole, never spliced, so the
    // file known is always one without them.
    knowFileAsRead(path, before, plain && !notes.markup);
    // The records hold what they need of the file's tree; the rest goes on a worker.
    settingsDictionary.reset();
    recordsDictionary.reset();
    root.reset();
    BackgroundRelease::release(std::move(rootDictionary));
    Q_UNUSED(error);
    return true;
}

void DatafileDocument::knowFileAsRead(const QString &path, const std::optional<DiskIdentity> &before, bool plain)
{
    m_viewedRecords.clear();
    m_viewedManyRecords = false;
    m_diskImage = std::make_shared<DiskImage>();
    // Only when nothing wrote the file while it was read are the bytes read the file's.
    if (plain && before && DiskIdentity::ofFile(path) == before)
        m_diskImage->set(before);
}

void DatafileDocument::noteRecordViewed(const RecordDataPtr &record)
{
    m_viewedSinceWrite = true;
    if (!record || m_viewedManyRecords)
        return;
    if (m_viewedRecords.size() >= maximumViewedRecords) {
        m_viewedRecords.clear();
        m_viewedManyRecords = true;
        return;
    }
    m_viewedRecords.push_back(record);
}

// ---- windows

void DatafileDocument::makeWindowControllers()
{
    m_isMobile = fileType() == mobileTypeName;
    auto &factory = windowControllerFactory();
    DocumentWindow *controller = factory ? factory(this) : nullptr;
    if (!controller)
        return;
    addWindowController(controller);
    if (auto window = dynamic_cast<DatafileWindow *>(controller)) {
        window->setIsClone(false);
        window->prepare();
    }
    // A read-only datafile keeps its repair in the window: its file is not
    // to be written, and a refused save would only say that it failed.
    const bool saveRepair =
        m_correctedCatalog && !fileURL().isEmpty() && !m_openedReadOnly && !m_datafileSettings->readOnly();
    m_correctedCatalog = false;
    if (saveRepair)
        saveToURL(fileURL(), fileType(), SaveOperation::Save);
    m_datafileSettings->setDatafileSettingsDidChange(false);
}

// ---- writing

plist::DictionaryPtr DatafileDocument::datafileDictionary()
{
    auto root = plist::Dictionary::make();
    root->insert(kSettings, plist::Value(m_datafileSettings->dictionary()));
    root->insert(kRecords, plist::Value(m_datafileRecords->dictionary()));
    root->insert(kCatalog, plist::Value(m_datafileCatalog ? m_datafileCatalog->sortedArray() : plist::Array::make()));
    return root;
}

QList<QByteArray> DatafileDocument::datafileXml() const
{
    return takeSnapshot()->xmlPieces();
}

std::shared_ptr<const DatafileSnapshot> DatafileDocument::takeSnapshot() const
{
    return std::make_shared<const DatafileSnapshot>(m_datafileSettings->dictionary(),
                                                    m_datafileCatalog ? m_datafileCatalog->sortedArray() : nullptr,
                                                    *m_datafileRecords);
}

std::shared_ptr<const DatafileSnapshot> DatafileDocument::snapshotForWrite(const QString &typeName, QString *error)
{
    if ((m_openedReadOnly || m_datafileSettings->readOnly()) && !m_updatingSettingsOnly) {
        if (error)
            *error = Strings::localizedString(QStringLiteral("The datafile is read-only."));
        return nullptr;
    }
    if (!isDatafileType(typeName))
        return nullptr;
    if (isDocumentEdited()) {
        if (auto session = datafileSession())
            session->writeBackShownRecordInPlace();
    }
    // Only the picture is taken here; the text is made and written on the worker.
    return takeSnapshot();
}

WriteQueue::Work DatafileDocument::prepareWriteToURLOfType(const QString &path, const QString &typeName, QString *error)
{
    std::shared_ptr<const DatafileSnapshot> snapshot = snapshotForWrite(typeName, error);
    if (!snapshot)
        return {};
    m_datafileSettings->setDatafileSettingsDidChange(false);
    std::shared_ptr<AtomicFile::Kept> checked;
    std::shared_ptr<DiskImage> image;
    if (path == fileURL()) {
        m_viewedSinceWrite = false;
        m_writtenSettings = m_datafileSettings->dictionary()->deepCopy();
        if (auto offered = std::exchange(m_checkedCopy, nullptr))
            checked = offered->takeFor(path, typeName, *snapshot);
        m_viewedRecords.clear();
        m_viewedManyRecords = false;
        image = m_diskImage = std::make_shared<DiskImage>();
    }
    return [path, snapshot = std::move(snapshot), checked, image](QString *reason) {
        const bool written = (checked && checked->install(reason)) || snapshot->writeXmlFile(path, reason);
        if (written && image)
            image->set(DiskIdentity::ofFile(path));
        return written;
    };
}

void DatafileDocument::offerCheckedCopy(std::shared_ptr<DatafileCheckedCopy> copy)
{
    if (m_checkedCopy)
        m_checkedCopy->withdraw();
    m_checkedCopy = std::move(copy);
    if (isClosed() && m_checkedCopy)
        std::exchange(m_checkedCopy, nullptr)->withdraw();
}

bool DatafileDocument::holdsOnlyWhatWasLastWritten() const
{
    return !isDocumentEdited() && !m_viewedSinceWrite && m_writtenSettings &&
           *m_writtenSettings == *m_datafileSettings->dictionary();
}

void DatafileDocument::writeCopyText(const QString &typeName, CopyTextWork work,
                                     std::function<void(bool, const QString &)> done)
{
    QPointer<DatafileDocument> self = this;
    writeQueue().enqueue(
        [self, typeName, work = std::move(work)]() -> WriteQueue::Plan {
            if (!self)
                return WriteQueue::Plan::refusal();
            QString reason;
            std::shared_ptr<const DatafileSnapshot> snapshot = self->snapshotForWrite(typeName, &reason);
            if (!snapshot)
                return WriteQueue::Plan::refusal(reason);
            return WriteQueue::Plan::write([snapshot = std::move(snapshot), work](QString *error) {
                QList<QByteArray> text = snapshot->xmlPieces();
                if (text.isEmpty()) {
                    *error = Strings::localizedString(QStringLiteral("Its contents are nested too deeply to be written."));
                    return false;
                }
                return work(snapshot, std::move(text), error);
            });
        },
        [done = std::move(done)](const WriteQueue::Result &result) {
            if (done)
                done(result.worked && result.ok, result.error);
        });
}

WriteQueue::Work DatafileDocument::prepareCopyToURLOfType(const QString &path, const QString &typeName, QString *error)
{
    // A copy leaves what is known of the file's own last write as it was.
    const bool settingsChanged = m_datafileSettings->datafileSettingsDidChange();
    const bool viewedSinceWrite = m_viewedSinceWrite;
    plist::DictionaryPtr writtenSettings = m_writtenSettings;
    WriteQueue::Work work = prepareWriteToURLOfType(path, typeName, error);
    m_datafileSettings->setDatafileSettingsDidChange(settingsChanged);
    m_viewedSinceWrite = viewedSinceWrite;
    m_writtenSettings = std::move(writtenSettings);
    return work;
}

void DatafileDocument::didWriteToURLOfType(const QString &, const QString &, bool written)
{
    if (!written) {
        m_viewedSinceWrite = true;
        m_writtenSettings.reset();
    }
    scheduleDatafilesMenuRebuild();
}

bool DatafileDocument::writeToURLOfTypeError(const QString &path, const QString &typeName, QString *error)
{
    WriteQueue::Work work = prepareWriteToURLOfType(path, typeName, error);
    if (!work)
        return false;
    const bool written = work(error);
    didWriteToURLOfType(path, typeName, written);
    return written;
}

void DatafileDocument::scheduleDatafilesMenuRebuild()
{
    // Also after the document has gone: its settings may have been written as it closed.
    Timer::performAfterDelay(0.1, &DocumentController::sharedDocumentController(), [] {
        if (auto &rebuild = datafilesMenuRebuilder())
            rebuild();
    });
}

bool DatafileDocument::mayWrite() const
{
    auto session = datafileSession();
    return !session || (session->canSaveChanges() && !session->nowSyncing());
}

void DatafileDocument::saveDocument(QObject *sender)
{
    if (m_isMobile)
        return;
    if (m_openedReadOnly) {
        saveDocumentAs(sender);
        return;
    }
    if (!isDocumentEdited())
        return;
    if (!mayWrite())
        return;
    auto window = datafileWindow();
    if (window && window->isEditingField()) {
        window->endEditing();
        window->activateFindBox();
    }
    Q_UNUSED(sender);
    QPointer<DatafileDocument> self = this;
    saveDocumentThen([self](bool saved) {
        // Text typed while the file was written keeps the record dirty.
        if (!saved || !self || self->isDocumentEdited())
            return;
        if (auto shown = self->datafileSession())
            shown->setShownRecordDirty(false);
    });
}

void DatafileDocument::forceSave()
{
    auto session = datafileSession();
    if (session && !session->canSaveChanges())
        return;
    Document::saveDocument(nullptr);
}

void DatafileDocument::saveDocumentAs(QObject *sender)
{
    if (m_isMobile)
        return;
    // The Sync ID and the read-only state change only once a new file has been
    // chosen: a cancelled panel leaves the datafile paired with its phone copy.
    runModalSavePanelForSaveOperation(SaveOperation::SaveAs, [](bool) {});
    Q_UNUSED(sender);
}

bool DatafileDocument::prepareSavePanel(SavePanel &panel)
{
    // A datafile that has a file keeps the panel's proposal of that file's name and folder:
    // Save on one opened read-only comes here too, and its name is what the user saves again.
    if (!fileURL().isEmpty())
        return true;
    const QString folder = QKFilePathStringCategories::pathForFileURL(
        UserDefaults::standardUserDefaults().URLForKey(QStringLiteral("DatafilesFolderURL")));
    if (!folder.isEmpty()) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        panel.setDirectory(canonical.isEmpty() ? folder : canonical);
    }
    panel.setNameFieldStringValue(defaultDraftName());
    return true;
}

bool DatafileDocument::saveToURL(const QString &path, const QString &typeName, SaveOperation operation,
                                 std::function<void(bool)> completion)
{
    if (operation == SaveOperation::Save) {
        return Document::saveToURL(path, typeName, operation, [this, completion](bool saved) {
            // The file now holds what the document holds, every character of it.
            if (saved)
                m_readReplacedCharacters = false;
            if (completion)
                completion(saved);
        });
    }
    if (operation != SaveOperation::SaveAs)
        return Document::saveToURL(path, typeName, operation, std::move(completion));

    // Another copy may hold the lock of that file: a datafile opened read-only never replaces it.
    if (m_openedReadOnly && DocumentController::isSameFile(path, fileURL())) {
        presentSaveFailure(displayName(),
                           Strings::localizedString(QStringLiteral("This datafile was opened read-only, so it cannot "
                                                                   "replace its own file. Choose another name or folder.")),
                           [completion] {
                               if (completion)
                                   completion(false);
                           });
        return false;
    }
    const QString syncID = m_datafileSettings->syncID();
    const bool wasReadOnly = m_openedReadOnly;
    if (!syncID.isEmpty())
        m_datafileSettings->setSyncID(QString());
    m_openedReadOnly = false;
    return Document::saveToURL(path, typeName, operation, [this, syncID, wasReadOnly, completion](bool saved) {
        if (!saved) {
            // Nothing was written: the document goes on with its old file as it was.
            if (!syncID.isEmpty())
                m_datafileSettings->setSyncID(syncID);
            m_openedReadOnly = wasReadOnly;
        } else {
            m_readReplacedCharacters = false;
        }
        if (completion)
            completion(saved);
    });
}

// ---- closing and reverting

void DatafileDocument::canClose(std::function<void(bool)> shouldClose)
{
    auto session = datafileSession();
    if (m_openedReadOnly || m_datafileSettings->readOnly() || (session && !session->canSaveChanges())) {
        shouldClose(true);
        return;
    }
    Document::canClose(std::move(shouldClose));
}

bool DatafileDocument::revertToContentsOfURLOfTypeError(const QString &path, const QString &typeName, QString *error)
{
    if (auto session = datafileSession())
        session->goToNextRecord();
    const bool reverted = Document::revertToContentsOfURLOfTypeError(path, typeName, error);
    if (reverted)
        NotificationCenter::defaultCenter().post(QStringLiteral("RevertedDatafileWindow"), this);
    return reverted;
}

bool DatafileDocument::validateMenuItem(ValidatedItem &item)
{
    auto session = datafileSession();
    if (session && session->nowSyncing())
        return false;
    if (item.action() == QLatin1String("revertDocumentToSaved:"))
        return isDocumentEdited();
    return true;
}

void DatafileDocument::updateSettingsOnly()
{
    if (!mayWriteSettings())
        return;
    const QString path = fileURL();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // Nothing on disk to put the settings into.
    } else if (m_readReplacedCharacters) {
        // Writing it back would put substitutes where the file holds bytes that
        // could not be read; only a save the user asks for does that.
        Log::system(QStringLiteral("The settings of %1 are not written: it holds characters that could not be read").arg(path));
        return;
    } else if (isDocumentEdited()) {
        queueSettingsBesideDiskRecords(path);
    } else {
        const QString type = fileType().isEmpty() ? (m_isMobile ? mobileTypeName : desktopTypeName) : fileType();
        QPointer<DatafileDocument> self = this;
        writeQueue().enqueue(
            [self, path, type]() -> WriteQueue::Plan {
                if (!self)
                    return WriteQueue::Plan::refusal();
                if (WriteQueue::Work splice = self->prepareSettingsSplice(path))
                    return WriteQueue::Plan::write(std::move(splice));
                // The read-only refusal of the writer does not apply.
                self->m_updatingSettingsOnly = true;
                QString reason;
                WriteQueue::Work work = self->prepareWriteToURLOfType(path, type, &reason);
                self->m_updatingSettingsOnly = false;
                return WriteQueue::Plan::writeOrRefuse(std::move(work), reason);
            },
            [self, path, type](const WriteQueue::Result &result) {
                if (self && result.worked)
                    self->didWriteToURLOfType(path, type, result.ok);
                if (!result.ok)
                    Log::system(QStringLiteral("Unable to write the settings of %1: %2").arg(path, result.error));
            });
    }
    m_datafileSettings->setDatafileSettingsDidChange(false);
}

WriteQueue::Work DatafileDocument::prepareSettingsSplice(const QString &path)
{
    if (isDocumentEdited() || m_checkedCopy || m_viewedManyRecords || path != fileURL() || !m_diskImage)
        return {};
    const std::optional<DiskIdentity> known = m_diskImage->get();
    if (!known)
        return {};
    // The records shown since the file was written, written afresh with their stamps.
    std::vector<DatafileSplice::Record> shown;
    QSet<QString> keys;
    for (const auto &weak : m_viewedRecords) {
        const RecordDataPtr record = weak.lock();
        const QString key = record ? m_datafileRecords->identifierForRecord(record) : QString();
        if (key.isEmpty())
            return {};
        if (keys.contains(key))
            continue;
        keys.insert(key);
        plist::BorrowedEntries borrowed;
        record->borrowStoredEntries(borrowed);
        std::vector<plist::Dictionary::Entry> entries;
        entries.reserve(borrowed.size());
        for (const auto &[entryKey, value] : borrowed)
            entries.emplace_back(*entryKey, value->deepCopy());
        shown.push_back({key, plist::Dictionary::fromEntries(std::move(entries))});
    }
    // The catalog and settings as a write takes them (no records: those are the file's).
    auto picture = std::make_shared<const DatafileSnapshot>(
        m_datafileSettings->dictionary(), m_datafileCatalog ? m_datafileCatalog->sortedArray() : nullptr,
        DatafileRecordsData());
    std::shared_ptr<const DatafileSplice> splice =
        DatafileSplice::plan(path, *known, picture->catalog(), picture->settings(), std::move(shown),
                             DatafileSplice::Markup::NoneKnown);
    if (!splice)
        return {};
    m_datafileSettings->setDatafileSettingsDidChange(false);
    m_viewedSinceWrite = false;
    m_writtenSettings = m_datafileSettings->dictionary()->deepCopy();
    m_viewedRecords.clear();
    auto image = m_diskImage = std::make_shared<DiskImage>();
    return [path, splice, picture, image](QString *reason) {
        const bool written = splice->write(path, reason);
        if (written)
            image->set(DiskIdentity::ofFile(path));
        return written;
    };
}

// The record edits are discarded: the settings go beside the records and the
// catalog of the file on disk, read when the write's turn comes (after the
// writes before it) on the worker.
void DatafileDocument::queueSettingsBesideDiskRecords(const QString &path)
{
    auto settings = m_datafileSettings->dictionary()->deepCopy();
    QPointer<DatafileDocument> self = this;
    // Set when the file on disk may not be overwritten; the settings then stay marked changed.
    auto keptDisk = std::make_shared<std::atomic<bool>>(false);
    // The file as the document read or last wrote it is copied with the settings
    // put in; any other is read whole.
    const std::optional<DiskIdentity> known = m_diskImage ? m_diskImage->get() : std::nullopt;
    m_diskImage = std::make_shared<DiskImage>();
    writeQueue().enqueue(
        [path, settings, keptDisk, known] {
            return WriteQueue::Plan::write([path, settings, keptDisk, known](QString *error) {
                if (std::unique_ptr<DatafileSplice> splice =
                        known ? DatafileSplice::planSettings(path, *known, nullptr, DatafileSplice::Markup::NoneKnown)
                              : nullptr) {
                    const plist::DictionaryPtr diskSettings = splice->fileSettings();
                    if (diskSettings && diskSettings->value(QStringLiteral("DataFormat")).int32Reading().value_or(1) <= 1) {
                        if (auto deleted = settings->array(QStringLiteral("DeletedRecords"))) {
                            auto kept = plist::Array::make();
                            for (const auto &identifier : *deleted)
                                if (!identifier.isString() || !splice->fileHoldsRecord(identifier.toString()))
                                    kept->append(identifier);
                            settings->insert(QStringLiteral("DeletedRecords"), plist::Value(kept));
                        }
                        splice->setSettings(settings);
                        return splice->write(path, error);
                    }
                }
                plist::ReadNotes notes;
                auto disk = plist::readFile(path, nullptr, &notes);
                auto diskRoot = disk ? disk->toDictionary() : nullptr;
                auto diskRecords = diskRoot ? diskRoot->dictionary(kRecords) : nullptr;
                auto diskSettings = diskRoot ? diskRoot->dictionary(kSettings) : nullptr;
                const bool newerFormat =
                    diskSettings && diskSettings->value(QStringLiteral("DataFormat")).int32Reading().value_or(1) > 1;
                if (!diskRecords || newerFormat || notes.replacedCharacters || notes.collidingKeys) {
                    // An unreadable, newer or no longer faithfully readable file is never overwritten.
                    keptDisk->store(true);
                    return true;
                }
                // A deletion among the discarded edits must not reach the phone as a
                // deleted record that still exists in the file.
                if (auto deleted = settings->array(QStringLiteral("DeletedRecords"))) {
                    auto kept = plist::Array::make();
                    for (const auto &identifier : *deleted)
                        if (!identifier.isString() || !diskRecords->contains(identifier.toString()))
                            kept->append(identifier);
                    settings->insert(QStringLiteral("DeletedRecords"), plist::Value(kept));
                }
                auto root = plist::Dictionary::make();
                root->insert(kSettings, plist::Value(settings));
                root->insert(kRecords, plist::Value(diskRecords));
                if (auto diskCatalog = diskRoot->value(kCatalog); !diskCatalog.isNull())
                    root->insert(kCatalog, diskCatalog);
                return plist::writeXmlFile(path, plist::Value(root), error);
            });
        },
        [self, path, keptDisk](const WriteQueue::Result &result) {
            if (keptDisk->load()) {
                if (self)
                    self->m_datafileSettings->setDatafileSettingsDidChange(true);
                return;
            }
            if (!result.ok)
                Log::system(QStringLiteral("Unable to write the settings of %1: %2").arg(path, result.error));
        });
}

bool DatafileDocument::mayWriteSettings() const
{
    auto session = datafileSession();
    if (session && !session->canSaveChanges())
        return false;
    return m_datafileSettings->datafileSettingsDidChange();
}

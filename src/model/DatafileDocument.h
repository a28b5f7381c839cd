#pragma once

// The document of one open datafile: reads the property list into settings,
// records and catalog, offers to repair a catalog that does not list each
// record once, and writes the three back as one property list.
//
// Writes run off the main thread: what a write takes there is a picture of the
// datafile (DatafileSnapshot, copied by several threads at once); a worker then
// makes its text and writes it atomically as it goes. Everything that follows a write (the Datafiles menu, the record
// marked clean) follows its end.

#include "Alert.h"
#include "DatafileRecordsData.h"
#include "Document.h"
#include "plist/Value.h"

#include <functional>
#include <optional>
#include <memory>
#include <vector>

class DatafileCheckedCopy;
class DatafileSettingsData;
class DatafileSnapshot;
class SubsetSortedData;
class DatafileRecordSession;
class DatafileWindow;
class DocumentWindow;

class DatafileDocument : public Document {
    Q_OBJECT
public:
    static const QString desktopTypeName;  // "Norvane Pro Datafile"
    static const QString mobileTypeName;   // "Norvane Mobile Datafile"

    explicit DatafileDocument(QObject *parent = nullptr);
    ~DatafileDocument() override;

    // Registers the two datafile types with the shared document controller.
    static void registerDocumentTypes();
    // Makes the editor window of a document; the editor registers it.
    using WindowControllerFactory = std::function<DocumentWindow *(DatafileDocument *)>;
    static void setWindowControllerFactory(WindowControllerFactory factory);
    // Asked 0.1 s after every write that was not refused (the Datafiles menu).
    static void setDatafilesMenuRebuilder(std::function<void()> rebuild);
    // What reading a file asks the user (whether to repair its catalog): the
    // model shows nothing, the asker shows the alert and answers the code of
    // the button chosen. Unasked (no asker: a batch, a program without
    // windows), the question counts as declined.
    using QuestionAsker = std::function<int(Alert)>;
    static void setQuestionAsker(QuestionAsker ask);

    // ---- the document machinery
    bool readFromURLOfTypeError(const QString &path, const QString &typeName, QString *error) override;
    // The write at once, on this thread.
    bool writeToURLOfTypeError(const QString &path, const QString &typeName, QString *error) override;
    WriteQueue::Work prepareWriteToURLOfType(const QString &path, const QString &typeName, QString *error) override;
    // A copy keeps the settings marked changed: the datafile's own file does not hold them yet.
    WriteQueue::Work prepareCopyToURLOfType(const QString &path, const QString &typeName, QString *error) override;
    void didWriteToURLOfType(const QString &path, const QString &typeName, bool written) override;
    // The text of a copy, made behind the document's other writes from what it
    // holds when the copy's turn comes (and refused as a copy's write would be):
    // work gets it, and the snapshot it was made from, on a worker thread to
    // write where it likes; done(work's answer, why not) runs on the main
    // thread. The document stays as it was.
    using CopyTextWork = std::function<bool(const std::shared_ptr<const DatafileSnapshot> &snapshot,
                                            QList<QByteArray> text, QString *error)>;
    void writeCopyText(const QString &typeName, CopyTextWork work, std::function<void(bool, const QString &)> done);
    // The next write of the document's own file puts copy's file in place when
    // it holds what that write takes (see DatafileCheckedCopy); any other write
    // of the file, or a newer offer, withdraws it.
    void offerCheckedCopy(std::shared_ptr<DatafileCheckedCopy> copy);
    void makeWindowControllers() override;
    void saveDocument(QObject *sender) override;
    void saveDocumentAs(QObject *sender) override;
    void forceSave();
    bool saveToURL(const QString &path, const QString &typeName, SaveOperation operation,
                   std::function<void(bool)> completion = {}) override;
    void canClose(std::function<void(bool)> shouldClose) override;
    bool revertToContentsOfURLOfTypeError(const QString &path, const QString &typeName, QString *error) override;
    // Without a file: the Datafiles folder and defaultDraftName(); with one: its own name and folder.
    bool prepareSavePanel(SavePanel &panel) override;
    bool shouldRunSavePanelWithAccessoryView() const { return false; }
    bool validateMenuItem(ValidatedItem &item) override;
    void updateSettingsOnly();
    // Showing a record stamps it; only a write of the file stores the stamp.
    void noteRecordViewed(const RecordDataPtr &record = nullptr);
    // True when writing the file now would store again what its last write
    // stored: no edits, no record shown since, the same settings.
    bool holdsOnlyWhatWasLastWritten() const;

    // The catalog array to use when the catalog does not list each record once
    // (the repair question, put to the asker): rebuilt from the records, or, declined, the
    // stored one without the entries that show no record of their own.
    plist::ArrayPtr rebuildCatalogFromRecordsCatalogFileName(const plist::DictionaryPtr &records,
                                                            const plist::ArrayPtr &catalog, const QString &fileName);

    // ---- address blocks and field contents, by selection index of the first window
    QString addressBlockAtIndex(qint64 index) const;
    QString freeformAddressBlockForRecord(const RecordDataPtr &record) const;
    // The same blocks by the settings as they are now, for threads to share.
    std::function<QString(const RecordDataPtr &record)> sharedFreeformAddressBlocks() const;
    QString fieldBasedAddressBlockForRecord(qint64 index) const;
    std::optional<QString> contentOfFieldInRecord(const QString &fieldName, qint64 index) const;

    // ---- state
    bool openedReadOnly() const { return m_openedReadOnly; }
    void setOpenedReadOnly(bool flag) { m_openedReadOnly = flag; }
    bool updatingSettingsOnly() const { return m_updatingSettingsOnly; }
    void setUpdatingSettingsOnly(bool flag) { m_updatingSettingsOnly = flag; }
    bool isMobile() const { return m_isMobile; }
    void setIsMobile(bool flag) { m_isMobile = flag; }
    bool correctedCatalog() const { return m_correctedCatalog; }
    void setCorrectedCatalog(bool flag) { m_correctedCatalog = flag; }
    // The last read put substitutes for bytes of the file it could not decode; the
    // write on close leaves such a file alone until the user saves it.
    bool readReplacedCharacters() const { return m_readReplacedCharacters; }

    std::shared_ptr<DatafileSettingsData> datafileSettings() const { return m_datafileSettings; }
    void setDatafileSettings(std::shared_ptr<DatafileSettingsData> settings);
    DatafileRecordsDataPtr datafileRecords() const { return m_datafileRecords; }
    void setDatafileRecords(DatafileRecordsDataPtr records) { m_datafileRecords = std::move(records); }
    std::shared_ptr<SubsetSortedData> datafileCatalog() const { return m_datafileCatalog; }
    void setDatafileCatalog(std::shared_ptr<SubsetSortedData> catalog);

    // The name the Save panel proposes for a datafile without a file: "New Datafile" unless one was set.
    QString defaultDraftName();
    void setDefaultDraftName(const QString &name) { m_defaultDraftName = name; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

    // The first window controller as the editor window, or nothing.
    DatafileWindow *datafileWindow() const;
    // The records side of the first window (nothing without a window).
    DatafileRecordSession *datafileSession() const;
    // The root dictionary the writer stores.
    plist::DictionaryPtr datafileDictionary();
    // The text the writer stores, in pieces: byte for byte
    // plist::writeXml(datafileDictionary()), without building the records'
    // dictionaries first; they are written by several threads. Nothing when it
    // nests too deeply to be written.
    QList<QByteArray> datafileXml() const;
    // What a write stores, taken now: the worker makes the text from it.
    std::shared_ptr<const DatafileSnapshot> takeSnapshot() const;

private:
    // What a write of typeName takes, or nothing (and why in *error) when it is refused.
    std::shared_ptr<const DatafileSnapshot> snapshotForWrite(const QString &typeName, QString *error);
    bool mayWrite() const;
    bool mayWriteSettings() const;
    void queueSettingsBesideDiskRecords(const QString &path);
    // The settings-only write of an unedited document as a splice of its file
    // (see DatafileSplice); nothing when the file is not known to hold the
    // document's records as they stand.
    WriteQueue::Work prepareSettingsSplice(const QString &path);
    // What is known of the file on disk: filled once a read or write of it is through.
    struct DiskImage;
    void knowFileAsRead(const QString &path, const std::optional<struct DiskIdentity> &before, bool plain);
    void scheduleDatafilesMenuRebuild();
    void installCatalogFieldList();

    bool m_openedReadOnly = false;
    bool m_updatingSettingsOnly = false;
    bool m_isMobile = false;
    bool m_correctedCatalog = false;
    bool m_readReplacedCharacters = false;
    bool m_viewedSinceWrite = true;
    plist::DictionaryPtr m_writtenSettings;
    // The records shown since the file was last read or written (their stamps
    // are all that the file lacks of them); beyond a limit only that there were many.
    std::vector<std::weak_ptr<RecordData>> m_viewedRecords;
    bool m_viewedManyRecords = false;
    std::shared_ptr<DiskImage> m_diskImage;
    std::shared_ptr<DatafileCheckedCopy> m_checkedCopy;
    std::shared_ptr<DatafileSettingsData> m_datafileSettings;
    DatafileRecordsDataPtr m_datafileRecords;
    std::shared_ptr<SubsetSortedData> m_datafileCatalog;
    QString m_defaultDraftName;
    QString m_filePath;
};

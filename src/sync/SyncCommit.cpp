/*
 * Commits a finished merge to two files, the other copy first and the local datafile second, and
 * rolls back when a step fails. SyncCommit::commit notes the sync flags and deletions in a
 * SyncBookkeeping, clears them in the document, then has the current SyncWriter write the other
 * copy, read it back and save the local file. Each step starts in the callback of the one before,
 * so the local file is saved only after the other copy has passed its check. writeCheckedCopy is a
 * separate route that hands out the text while a worker still writes and compares the file.
 */
#include "SyncCommit.h"

#include "Alert.h"
#include "DatafileCheckedCopy.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "SyncMerge.h"
#include "plist/AtomicFile.h"
#include "plist/PropertyList.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cstring>
#include <mutex>

namespace {

// Borrowed, not owned: a writer set here has to stay alive while it is current. Null makes
// current() fall back to its own static writer.
SyncWriter *s_writer = nullptr;
// Guards s_copyWritten, which is set through onCheckedCopyWritten and read on the worker of
// writeCheckedCopy.
std::mutex s_hookMutex;
std::function<void(const QString &)> s_copyWritten;

// Whether the file at path holds exactly the pieces, one after another.
bool fileHolds(const QString &path, const QList<QByteArray> &pieces)
{
    qint64 size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    // 4 << 20 is 4194304 bytes, so a large file is compared in blocks of 4 MiB and never held
    // whole. The buffer is no larger than the file; for size 0 the loop is skipped.
    constexpr qint64 chunk = qint64(4) << 20;
    QByteArray buffer(qsizetype(qMin(size, chunk)), Qt::Uninitialized);
    // The position in the pieces carries over from block to block, since piece ends and block ends
    // need not meet.
    qsizetype piece = 0, inPiece = 0;
    for (qint64 at = 0; at < size;) {
        const qint64 n = file.read(buffer.data(), qMin(size - at, chunk));
        if (n <= 0)
            return false;
        for (qint64 i = 0; i < n;) {
            // A loop, not a single step, so that empty pieces are passed over. With pieces of 3, 0
            // and 2 bytes, the fourth byte moves from piece 0 past piece 1 to piece 2. It cannot
            // run off the list, because bytes are left here only while the pieces, equal in total
            // size, have some left too.
            while (inPiece == pieces.at(piece).size()) {
                ++piece;
                inPiece = 0;
            }
            // Compares up to whichever ends first: with 10 bytes left in the block and 6 in the
            // piece, 6 are compared, then the next piece takes the other 4.
            const qint64 step = qMin(n - i, qint64(pieces.at(piece).size() - inPiece));
            if (std::memcmp(buffer.constData() + i, pieces.at(piece).constData() + inPiece, size_t(step)) != 0)
                return false;
            i += step;
            inPiece += qsizetype(step);
        }
        at += n;
    }
    // One more read has to find the end, which catches a file that grew after its size was taken.
    // A read error gives -1 and fails as well.
    char more;
    return file.read(&more, 1) == 0;
}

QString readBackFailure()
{
    return localizedString(QStringLiteral("The file written could not be read back as this datafile."));
}

bool holdsRoot(const DatafileDocument *document, const std::optional<plist::Value> &root, const QString &reason,
               QString *error)
{
    // Compares the stored file with the document as it is now: the SyncID, the numbers of records,
    // catalog entries and deletions, and the NeedsSync flag of each record. Other record contents
    // are not compared. The document must therefore not change between writing and this check.
    const plist::DictionaryPtr dictionary = root ? root->toDictionary() : nullptr;
    const plist::DictionaryPtr settings = dictionary ? dictionary->dictionary(QStringLiteral("Settings")) : nullptr;
    const plist::DictionaryPtr records = dictionary ? dictionary->dictionary(QStringLiteral("Records")) : nullptr;
    const plist::ArrayPtr catalog = dictionary ? dictionary->array(QStringLiteral("Catalog")) : nullptr;
    const auto expectedSettings = document->datafileSettings();
    // The three pointers are tested first, and the && chain stops there, so a missing section
    // gives a mismatch and not a null access. A missing SyncID reads as an empty string.
    bool same = settings && records && catalog &&
                settings->value(QStringLiteral("SyncID")).toString(QStringLiteral("")) == expectedSettings->syncID() &&
                records->size() == document->datafileRecords()->count() &&
                catalog->size() == document->datafileCatalog()->count();
    if (same) {
        // A file without the list counts as having no deletions.
        const plist::ArrayPtr deleted = settings->array(QStringLiteral("DeletedRecords"));
        same = (deleted ? deleted->size() : 0) == expectedSettings->deletedIdentifiers()->size();
    }
    if (same) {
        // The counts already agree, so finding each identifier of the document also rules out
        // strangers in the file. A missing NeedsSync key reads as false and matches an unflagged
        // record.
        for (const auto &[identifier, record] : *document->datafileRecords()) {
            const plist::DictionaryPtr stored = records->dictionary(identifier);
            if (!stored || stored->value(QStringLiteral("NeedsSync")).boolReading().value_or(false) != record->needsSync()) {
                same = false;
                break;
            }
        }
    }
    // A read error has its own reason; a file that was read but differs gets the general text.
    if (!same && error)
        *error = reason.isEmpty() ? readBackFailure() : reason;
    return same;
}

}  // namespace

// ---- the writer

SyncWriter::~SyncWriter() = default;

// The path function ignores its argument and gives the fixed path. Success is judged by a
// non-empty written path alone; a failure without a reason gets a general one.
void SyncWriter::writeCopy(DatafileDocument *document, const QString &path, const QString &typeName, Done done)
{
    document->writeCopyOfType(
        typeName, [path](QString *) { return path; },
        [done](const QString &written, const QString &error) {
            const bool ok = !written.isEmpty();
            done(ok, ok || !error.isEmpty() ? error : localizedString(QStringLiteral("The file could not be written.")));
        });
}

void SyncWriter::writeCheckedCopy(DatafileDocument *document, const std::shared_ptr<DatafileCheckedCopy> &copy,
                                  TextCheck check, TextReady ready)
{
    // ready runs once, on the main thread: from the worker as soon as the text
    // may go, or once the work ended without it. The worker only passes this on.
    struct Answer {
        TextReady ready;
        bool given = false;
        void give(std::optional<QList<QByteArray>> text, const QString &error)
        {
            // The worker's queued answer and the completion below can both arrive here; the first
            // one wins.
            if (!given) {
                given = true;
                ready(std::move(text), error);
            }
        }
    };
    auto answer = std::make_shared<Answer>();
    answer->ready = std::move(ready);
    document->writeCopyText(
        copy->typeName(),
        [copy, check = std::move(check), answer](const std::shared_ptr<const DatafileSnapshot> &snapshot,
                                                 QList<QByteArray> text, QString *error) {
            // A refusal comes before the text is handed on or a file is made. The error travels
            // through the document's completion to ready, which then gets no text.
            if (const QString refused = check ? check(std::as_const(text)) : QString(); !refused.isEmpty()) {
                *error = refused;
                return false;
            }
            // Posted to the application object, so ready runs on its thread while the worker goes
            // on with the file. The lambda holds its own copy of the list, which shares the bytes.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [answer, text] { answer->give(text, QString()); }, Qt::QueuedConnection);
            // The text is shared with the sending from here on: only read.
            const QList<QByteArray> &sent = text;
            std::unique_ptr<AtomicFile::Kept> file = AtomicFile::keep(copy->path(), sent);
            // Still a success: the text has already been handed on, and the copy is just left
            // without a file.
            if (!file)
                return true;
            // Copied under the lock but called outside it, so a hook may itself call
            // onCheckedCopyWritten without a deadlock. It runs before the comparison, which
            // therefore sees whatever the hook did to the file.
            std::function<void(const QString &)> hook;
            {
                std::lock_guard lock(s_hookMutex);
                hook = s_copyWritten;
            }
            if (hook)
                hook(file->temporaryPath());
            // The copy receives the snapshot and the file together, and only when the bytes on
            // disk match those handed out.
            if (fileHolds(file->temporaryPath(), sent))
                copy->setFile(snapshot, std::move(file));
            return true;
        },
        [answer](bool made, const QString &error) {
            // When the work succeeded there is nothing to do: the answer was queued by the worker.
            if (!made)
                answer->give(std::nullopt,
                             error.isEmpty() ? localizedString(QStringLiteral("The file could not be written.")) : error);
        });
}

void SyncWriter::onCheckedCopyWritten(std::function<void(const QString &)> hook)
{
    std::lock_guard lock(s_hookMutex);
    s_copyWritten = std::move(hook);
}

bool SyncWriter::readBack(DatafileDocument *document, const QString &path, QString *error)
{
    QString reason;
    const auto root = plist::readFile(path, &reason);
    return holdsRoot(document, root, reason, error);
}

void SyncWriter::saveLocal(DatafileDocument *document, Done done)
{
    // Without a URL there is nowhere to save, so this fails with a reason. A save that fails below
    // passes an empty one, and commit then shows just its own text.
    if (document->fileURL().isEmpty()) {
        done(false, localizedString(QStringLiteral("The datafile has no file yet.")));
        return;
    }
    document->saveToURL(document->fileURL(), document->fileType(), Document::SaveOperation::Save,
                        [done](bool saved) { done(saved, QString()); });
}

bool SyncWriter::putBack(const QString &path, const std::optional<QByteArray> &bytes, QString *error)
{
    // An empty array is not the same as none: the first writes an empty file, the second removes
    // the file. A file already absent counts as removed.
    if (bytes)
        return AtomicFile::write(path, *bytes, error);
    if (!QFile::exists(path) || QFile::remove(path))
        return true;
    if (error)
        *error = localizedString(QStringLiteral("The file could not be removed."));
    return false;
}

std::optional<QByteArray> SyncWriter::bytesAt(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

SyncWriter &SyncWriter::current()
{
    static SyncWriter documentWriter;
    return s_writer ? *s_writer : documentWriter;
}

void SyncWriter::setCurrent(SyncWriter *writer)
{
    s_writer = writer;
}

// ---- the bookkeeping

SyncBookkeeping SyncBookkeeping::of(const DatafileDocument *local, const QStringList &deletedBefore)
{
    // Has to be taken before the flags and deletions are cleared. The deletions are a union in
    // order: [a, b] from before and [b, c] in the document give [a, b, c].
    SyncBookkeeping bookkeeping;
    bookkeeping.flagged = SyncMerge::flaggedIdentifiers(local);
    bookkeeping.deleted = deletedBefore;
    for (const plist::Value &value : *local->datafileSettings()->deletedIdentifiers()) {
        const QString identifier = value.toString();
        if (!bookkeeping.deleted.contains(identifier))
            bookkeeping.deleted.append(identifier);
    }
    return bookkeeping;
}

void SyncBookkeeping::putBack(DatafileDocument *local) const
{
    // Flags the noted records again and replaces the whole deletion list, so deletions added since
    // of() was called are dropped.
    SyncMerge::flagAgain(local, flagged);
    local->datafileSettings()->setDeletedIdentifiers(plist::Array::fromStrings(deleted));
}

void SyncBookkeeping::putBackDeletions(DatafileDocument *local, const QStringList &deletedBefore)
{
    // Merges the earlier deletions into the present ones and leaves the sync flags alone.
    local->datafileSettings()->setDeletedIdentifiers(plist::Array::fromStrings(of(local, deletedBefore).deleted));
}

// ---- the commit

QString SyncCommit::typeNameFor(const DatafileDocument *document)
{
    return document->isMobile() ? DatafileDocument::mobileTypeName : DatafileDocument::desktopTypeName;
}

QString SyncCommit::whyNotSavable(EditorWindowController *local)
{
    // An empty result means the datafile can be saved. The tests for a missing window or document
    // come first, because the later ones use both without checking.
    DatafileDocument *document = local ? local->document() : nullptr;
    if (!document)
        return localizedString(QStringLiteral("The datafile is no longer open."));
    if (document->openedReadOnly() || document->datafileSettings()->readOnly())
        return localizedString(QStringLiteral("The datafile is read-only."));
    if (local->session().isClone() || local->session().nowSyncing())
        return localizedString(QStringLiteral("The datafile cannot be saved from this window."));
    // A window whose password check is still to come and finds none will save.
    if (!local->session().canSaveChanges() && !local->session().editsCanBeSaved()) {
        // Reached only when the session can neither save now nor expects to be able to later.
        const QString reason = local->session().savingRefusedReason();
        return reason.isEmpty() ? localizedString(QStringLiteral("The datafile cannot be saved yet.")) : reason;
    }
    return QString();
}

void SyncCommit::closeOtherCopy(DatafileDocument *remote)
{
    // A null or closed document is left alone, so a repeated call does no harm.
    if (!remote || remote->isClosed())
        return;
    for (WindowController *controller : remote->windowControllers()) {
        if (auto *window = qobject_cast<EditorWindowController *>(controller))
            window->remoteSetCanSaveChanges(false);
    }
    // Saving is switched off and the change mark cleared before close(), so the close finds no
    // changes to settle.
    remote->datafileSettings()->setDatafileSettingsDidChange(false);
    remote->close();
}

void SyncCommit::showFailure(EditorWindowController *local, const QString &message, const QString &informative)
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Warning);
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    // The window may be gone or not loaded when a late failure is reported; the alert then runs by
    // itself instead of as a sheet.
    if (QWidget *window = local ? local->windowIfLoaded() : nullptr)
        alert.beginSheetModalForWindow(window, {});
    else
        alert.runModal();
}

void SyncCommit::commit(EditorWindowController *local, const QString &otherPath, const QStringList &deletedBefore,
                        std::function<void(bool committed)> done)
{
    const QString notCompleted = localizedString(QStringLiteral("The synchronization was not completed."));
    DatafileDocument *document = local ? local->document() : nullptr;
    const QString refused = whyNotSavable(local);
    if (!refused.isEmpty()) {
        // The flags are still in the document at this point; what this brings back are the
        // deletions from before, joined with the present ones.
        if (document)
            SyncBookkeeping::of(document, deletedBefore).putBack(document);
        showFailure(local, notCompleted, refused);
        done(false);
        return;
    }

    // What the window shows is what gets written.
    local->updateCurrentRecord();
    // Taken after the current record is updated and before the flags are cleared; later it would
    // find nothing to restore.
    const SyncBookkeeping before = SyncBookkeeping::of(document, deletedBefore);
    // Cleared before writing, so both files are stored without flags or deletions. readBack
    // compares against this cleared state: a merge that began with 3 flagged records and 1
    // deletion expects none of either in the file.
    SyncMerge::resetSyncFlags(local->session());
    document->datafileSettings()->setDeletedIdentifiers(plist::Array::make());
    local->session().setDatafileChanged();

    // The write and the save report through callbacks, and the window or document may be destroyed
    // before those run.
    const QPointer<EditorWindowController> window(local);
    const QPointer<DatafileDocument> doc(document);
    // Read before the write replaces the file, since a rollback needs these bytes.
    const std::optional<QByteArray> earlier = SyncWriter::bytesAt(otherPath);
    const auto fail = [window, doc, before, otherPath, earlier, done](const QString &message, const QString &informative,
                                                                      bool writtenOver) {
        // The document and the file are restored independently: with the document gone, the file
        // is still put back. writtenOver is false when the write itself failed, and the file is
        // then left as it is.
        if (doc) {
            before.putBack(doc);
            if (window)
                window->session().setDatafileChanged();
        }
        QString text = informative;
        QString error;
        if (writtenOver && !SyncWriter::current().putBack(otherPath, earlier, &error))
            text += QStringLiteral("\n\n") +
                    Strings::stringWithFormat(localizedString(QStringLiteral("The sync file could not be put back as it was: %@")),
                                              error);
        showFailure(window, message, text);
        done(false);
    };
    const QString remoteError = localizedString(QStringLiteral("Error Saving Remote Datafile"));
    SyncWriter::current().writeCopy(document, otherPath, typeNameFor(document), [=](bool written, const QString &error) {
        if (!doc || !window) {
            done(false);
            return;
        }
        if (!written) {
            fail(remoteError, Strings::stringWithFormat(localizedString(QStringLiteral("Error: %@")), error), false);
            return;
        }
        QString readError;
        // The local datafile is still unsaved here, so a bad copy costs no more than putting back
        // the old bytes and the bookkeeping.
        if (!SyncWriter::current().readBack(doc, otherPath, &readError)) {
            fail(remoteError, Strings::stringWithFormat(localizedString(QStringLiteral("Error: %@")), readError), true);
            return;
        }
        SyncWriter::current().saveLocal(doc, [=](bool saved, const QString &saveError) {
            if (!saved) {
                QString text = localizedString(
                    QStringLiteral("The datafile could not be saved, so its sync file was put back as it was. "
                                   "Synchronize again once the datafile can be saved."));
                if (!saveError.isEmpty())
                    text += QStringLiteral("\n\n") + saveError;
                // The other file already holds the merged state, so it goes back to its earlier
                // bytes; otherwise the two files would disagree about what has been synchronized.
                fail(notCompleted, text, true);
                return;
            }
            done(true);
        });
    });
}

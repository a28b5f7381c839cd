/*
 * Imports a tree of message files with a worker thread and the main thread. The worker lists,
 * reads and parses the files and posts their contents to receive(), which makes the records and
 * lets the worker go on; updateEditorWindow() is posted last, then sorts, reports and ends. The
 * batch and the window belong to the main thread, m_received is shared under the mutex, and
 * m_skipped is read after the join.
 */
#include "MailFolderImport.h"

#include "EditorWindowController.h"
#include "ImportEmailSheetController.h"
#include "ImportRecordBatch.h"
#include "formats/ImportTextReading.h"

#include "platform/widgets/StopKeys.h"
#include "platform/Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMetaObject>

#include <new>

namespace {

QPointer<MailFolderImport> s_running;

void collect(const QString &folder, int depth, QStringList &files)
{
    // The chosen folder is depth 0, so folders 64 levels below it are still listed and those at 65
    // are not.
    if (depth > MailFolderImport::kMaximumDepth)
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // The suffix is tested first, so a folder named "x.emlx" is listed as a file and not
        // searched. Following links to folders could lead round in circles.
        if (entry.suffix() == QLatin1String("emlx"))
            files.append(entry.filePath());
        else if (entry.isDir() && !entry.isSymLink())
            collect(entry.filePath(), depth + 1, files);
    }
}

}  // namespace

MailFolderImport::MailFolderImport(EditorWindowController *target, const Options &options, QObject *parent)
    : QObject(parent), m_target(target), m_options(options)
{
}

MailFolderImport::~MailFolderImport()
{
    joinWorker();
}

MailFolderImport *MailFolderImport::running()
{
    return s_running && !s_running->m_finished ? s_running.data() : nullptr;
}

QStringList MailFolderImport::buildLionEmailFileArray(const QString &folder)
{
    QStringList files;
    collect(folder, 0, files);
    return files;
}

// For a first line of "12" and two spaces the count is 12 and the line is 4 bytes long, so the
// message ends at 12 + 4 + 1 = 17, or at the end of a shorter text. Stopping once the count passes
// the text's size keeps a long row of digits from overflowing it.
quint64 MailFolderImport::messageSize(const QByteArray &text)
{
    const qsizetype lineEnd = text.indexOf('\n');
    const qsizetype lineLength = lineEnd < 0 ? 0 : lineEnd;
    quint64 count = 0;
    for (qsizetype i = 0; i < lineLength && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
        count = count * 10 + quint64(text.at(i) - '0');
        if (count > quint64(text.size()))
            break;
    }
    return qMin(count + quint64(lineLength) + 1, quint64(text.size()));
}

void MailFolderImport::start()
{
    s_running = this;
    if (m_target)
        m_batch = std::make_unique<ImportRecordBatch>(m_target->session());
    if (!m_batch || !m_batch->isValid()) {
        end();
        return;
    }
    connect(m_target, &WindowController::windowWillClose, this, &MailFolderImport::windowClosing);
    m_stopKeys = std::make_unique<StopKeys>(m_target->window());
    m_stopKeys->setPressedHandler([this] { stop(); });
    m_target->startMailProgressPanel(localizedString(QStringLiteral("Importing...")));
    m_thread = std::thread([this] { convertLionEmailFolder(); });
}

void MailFolderImport::stop()
{
    {
        // The flag is atomic, but without the lock it could change between the worker's test and
        // its sleep, and the wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_taken.notify_all();
}

void MailFolderImport::finishNow()
{
    if (m_finished)
        return;
    joinWorker();
    // The worker's last hand-overs and its end wait as events: they run now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!m_finished)
        updateEditorWindow();
}

// The stop has to come first: the main thread cannot run receive() while it waits here, so a
// worker asleep in waitForMainThread() would not wake. A repeated call finds nothing joinable and
// returns.
void MailFolderImport::joinWorker()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void MailFolderImport::waitForMainThread(quint64 handedOver)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // File 1 passes at once, as 0 + 1 >= 1; file 2 waits until m_received is 1.
    m_taken.wait(lock, [this, handedOver] { return m_stop || m_received + 1 >= handedOver; });
}

void MailFolderImport::convertLionEmailFolder()
{
    const QStringList files = buildLionEmailFileArray(m_options.folder);
    g_fileCount = quint64(files.size());
    quint64 number = 0;
    for (const QString &path : files) {
        if (m_stop)
            break;
        ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
        QString reason;
        try {
            QByteArray text = ImportTextReading::readFileBytes(path, &status, ImportTextReading::kMaximumFileSize, &reason);
            if (status != ImportTextReading::Status::Read) {
                m_skipped.count(status, reason);
                continue;
            }
            const quint64 size = messageSize(text);
            const QString fileName = QFileInfo(path).fileName();
            MailMessageContent content = ImportEmailSheetController::createRecordFromMessage(
                std::move(text), size, m_options.client, fileName, m_options.importTextOnly);
            ++number;
            QMetaObject::invokeMethod(
                this, [this, number, fileName, content = std::move(content)] { receive(number, fileName, content); },
                Qt::QueuedConnection);
        } catch (const std::bad_alloc &) {
            // A file too large to hold is passed over like one that cannot be read.
            continue;
        }
        waitForMainThread(number);
    }
    // Posted after the hand-overs, also after a stop. Events for one receiver run in the order
    // they were posted, so the records are in before the finish runs.
    QMetaObject::invokeMethod(this, [this] { updateEditorWindow(); }, Qt::QueuedConnection);
}

void MailFolderImport::receive(quint64 number, const QString &fileName, const MailMessageContent &content)
{
    if (!m_abandoned && m_target && m_batch && m_batch->isValid()) {
        const QString counts = Strings::localizedFormat(QStringLiteral("Importing %lu Messages - %lu \n"),
                                                        QStringLiteral("Localizable"), quint64(g_fileCount), number);
        m_target->incrementMailProgressPanel(Strings::localizedFormat(QStringLiteral("%@ File Name: %@"),
                                                                      QStringLiteral("Localizable"), counts, fileName),
                                             g_fileCount);
        ImportEmailSheetController::addRecordWithContent(*m_batch, content);
        ++m_addedRecords;
        if (m_addedRecords == 1)
            m_target->session().setDatafileChanged();
    }
    {
        // Reported even when the content was not used, otherwise the worker would go on waiting
        // for it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received = number;
    }
    m_taken.notify_all();
}

void MailFolderImport::updateEditorWindow()
{
    if (m_abandoned)
        return;
    joinWorker();
    m_stopKeys.reset();
    if (m_target && m_batch && m_batch->isValid()) {
        // The quick sort's column is the date the batch sorts on.
        m_target->setSortColumn(1);
        m_batch->finishMail(m_options.merge && m_addedRecords > 0, true);
        m_target->endIndeterminateProgressPanel();
        reportUnreadable();
    }
    end();
}

// A folder that cannot be listed yields no files and so no skipped ones to report; asking about
// the folder first gives the user the reason. The caller has already checked m_target.
void MailFolderImport::reportUnreadable()
{
    QString reason;
    if (!ImportTextReading::canListFolder(m_options.folder, &reason)) {
        ImportSheetController::showNoRecordsAlert(m_target->window(),
                                                  ImportSheetController::unreadableReason(m_options.folder, reason));
        return;
    }
    ImportSheetController::showSkippedFilesAlert(m_target, m_skipped);
}

void MailFolderImport::windowClosing()
{
    if (m_finished)
        return;
    // Set before the join, so that receive() drops the contents still queued and a queued
    // updateEditorWindow() returns at once.
    m_abandoned = true;
    joinWorker();
    m_stopKeys.reset();
    m_batch.reset();
    end();
}

void MailFolderImport::end()
{
    m_finished = true;
    // Another import may have taken this place since; its entry stays.
    if (s_running == this)
        s_running = nullptr;
    Q_EMIT finished();
    // Deletion waits for the event loop because callers up the stack still use the object:
    // finishNow() tests m_finished after this has run.
    deleteLater();
}

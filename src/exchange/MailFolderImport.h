#pragma once

// The import of a folder tree of mail message files (".emlx": a line with the
// message's length in bytes, the message, then data of the mail program that
// is not read).
//
// A worker thread finds the files, reads and parses each one; it touches no
// window and no record: it hands each message's content to the main thread,
// which makes the record in the target datafile and shows the progress. The
// worker stays at most one file ahead of the main thread, so the event loop
// is never held for more than one record at a time and a stop is seen at once.
//
// Escape or Ctrl+period on the window (or stop()) ends the import after the
// file in hand: the records made so far are selected and the datafile sorted
// as at the end. When the window closes, the worker is stopped and waited for
// before anything of the import goes; nothing more is written then.
//
// Message files that cannot be read are passed over and counted; at the end
// the user is told how many and why (and why the chosen folder could not be
// read, when it could not).

#include "formats/ImportTextReading.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class EditorWindowController;
class ImportRecordBatch;
class StopKeys;
class WindowController;
struct MailMessageContent;

class MailFolderImport : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString folder;
        qint32 client = 2;
        bool importTextOnly = false;
        bool merge = false;
    };
    // Folders deeper than this below the chosen one are not searched.
    static constexpr int kMaximumDepth = 64;

    MailFolderImport(EditorWindowController *target, const Options &options, QObject *parent = nullptr);
    // Stops the worker and waits for it.
    ~MailFolderImport() override;

    // The import that runs, if any.
    static MailFolderImport *running();

    // Shows the progress sheet and starts the worker.
    void start();
    // Ends the import after the file in hand.
    void stop();
    // The same at once: the worker is waited for and the records it made, and the
    // finishing steps, are put in before this returns (a quit closes the window next).
    void finishNow();
    bool isFinished() const { return m_finished; }
    quint64 addedRecords() const { return m_addedRecords; }

    // The message files of a folder tree, each folder's entries by name, a
    // folder searched where it is met. Hidden entries
    // are left out and links to folders not followed.
    static QStringList buildLionEmailFileArray(const QString &folder);
    // Where the message of a message file's text ends: the number its first line
    // starts with, plus that line and its line end; never past the text.
    static quint64 messageSize(const QByteArray &text);

Q_SIGNALS:
    // After the finishing steps, or when the window closed.
    void finished();

private:
    // The worker.
    void convertLionEmailFolder();
    // Waits until the main thread has taken every file but the last one handed over.
    void waitForMainThread(quint64 handedOver);
    // The main thread's side.
    void receive(quint64 number, const QString &fileName, const MailMessageContent &content);
    void updateEditorWindow();
    void reportUnreadable();
    void windowClosing();
    void joinWorker();
    void end();

    QPointer<EditorWindowController> m_target;
    Options m_options;
    std::unique_ptr<ImportRecordBatch> m_batch;
    std::unique_ptr<StopKeys> m_stopKeys;
    std::thread m_thread;
    std::atomic_bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_taken;
    quint64 m_received = 0;  // guarded by m_mutex
    std::atomic<quint64> g_fileCount = 0;
    // Written by the worker, read once it has ended.
    ImportTextReading::SkippedFiles m_skipped;
    quint64 m_addedRecords = 0;
    bool m_finished = false;
    bool m_abandoned = false;
};

#pragma once

// Mail import: the messages of a mailbox file, written by one of six mail
// programs, or every message file (".emlx") of a folder tree, one record each
// with the fields "Subject", "Date", "From", "Reply to", "To", "cc",
// "File Name" and "References" and the message's text as freeform text (its
// HTML as styled text, or plain text only when the sheet says so).
//
// The mailbox is read whole (files over 2 GiB are refused) and split at the
// mail program's separator on the main thread, under the window's progress
// sheet, where Escape or Ctrl+period stops it after the messages in hand. A
// folder is read on a worker thread (MailFolderImport) while the main thread
// inserts its records and shows the progress; only one mail import runs at a
// time.
//
// A message's bytes are parsed as a keyword scanner reads them (headers found
// by their keys, the first text part of a multipart message), then decoded as
// RFC 2045 says and read in the message's character set; header values are
// unfolded and their encoded words decoded (see MailText.h). HTML loads
// nothing from disk or the network.
//
// Its definitions are spread over files by concern:
//   ImportEmailSheetController.cpp        the options sheet, the starts and the did-ends
//   ImportEmailSheetControllerParser.cpp  one message into a record's content
//   ImportEmailSheetControllerMailbox.cpp splitting a mailbox and importing its messages

#include "ImportSheetController.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class ImportRecordBatch;
class MailFolderImport;
class QRadioButton;

// What one message gives its record.
struct MailMessageContent {
    // By field position: nothing where the message has no such header.
    std::array<std::optional<QString>, 8> fields;
    // Nothing: the record's text stays empty.
    std::optional<QString> textString;
    QByteArray textRTFD;
};

class ImportEmailSheetController : public ImportSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ImportEmailSheet"); }

    // The mail client codes the menu actions pass.
    enum MailClient : qint32 {
        AppleMail = 2,
        Entourage = 3,
        Eudora = 4,
        Mailsmith = 5,
        Mozilla = 6,
        Netscape = 7,
        PowerMail = 8,
    };
    // The eight fields of a mail datafile, in order.
    static QStringList mailFieldNames();
    // Mailbox files larger than this are refused.
    static constexpr qint64 kMaximumMailboxSize = qint64(2) << 30;

    // ---- the starts and did-ends
    void importEmailFile(qint32 client, QKSharedController *sender);
    void importEmailFileDidEnd();
    void importEmailFolder(qint32 client, QKSharedController *sender);
    void importEmailFolderDidEnd();

    qint32 emailClient() const { return g_emailClient; }
    void setEmailClient(qint32 client) { g_emailClient = client; }
    QString emailFilePath() const { return g_emailFilePath; }
    QString emailFolderName() const { return g_emailFolderName; }
    bool importTextOnly() const;
    QRadioButton *importHTML() const { return m_importHTML; }
    QRadioButton *importText() const { return m_importText; }

    // Whether a mail import is under way (its sheet up or its messages being
    // read): the mail import items wait until it has finished.
    static bool mailImportRunning();
    // A folder import that runs stops after the file in hand; the records made
    // so far are inserted, selected and sorted as at its end, before this
    // returns. For the quit.
    static void stopRunningImport();

    // ---- the mailbox
    // The text that separates two messages of the client's mailboxes (empty for
    // none). A Mozilla mailbox is split where its program writes today, at each
    // line that begins "From - "; one without such a line at a blank line and
    // ">From - ", as the program's older files are.
    static QByteArray mailboxSeparator(qint32 client, QByteArrayView text = QByteArrayView());
    // The line end of the client's header lines: CR for the old Mac programs, else LF.
    static char headerLineEnd(qint32 client);
    struct MessageRange {
        qsizetype location;
        qsizetype length;
    };
    // The messages of a mailbox: after the first "From ", and after each
    // separator, to the next separator or the end. Text before the first
    // "From " is no message.
    static std::vector<MessageRange> splitMailbox(QByteArrayView text, qint32 client);
    // Whether the split found the messages of a mailbox of the client. When it
    // found no separator, the one message must read as one: a header in the
    // client's line ends, and no further "From " line of a mailbox inside it (a
    // mailbox of another program, or another kind of file, is no message).
    static bool isMailboxOf(QByteArrayView text, const std::vector<MessageRange> &messages, qint32 client);
    // The bytes of a message of the mailbox, its lines' ">From " quoting undone.
    static QByteArray mailboxMessage(QByteArrayView text, const MessageRange &range, qint32 client);
    // Reads and splits the file and makes one record per message in target,
    // with the finishing steps; answers the number of records made (-1 when
    // the file could not be read, after the alert).
    qint64 convertEmailFile(qint32 client, const QString &path, EditorWindowController *target);

    // ---- one message
    // The content of the message's record. size is where the message ends in
    // message (clamped to it); client chooses the line end of the header keys;
    // fileName goes into the "File Name" field. Reads nothing but its arguments.
    static MailMessageContent createRecordFromMessage(QByteArray message, quint64 size, qint32 client,
                                                      const QString &fileName, bool importTextOnly);
    // A new record in the batch with the content: stamped modified, values by position.
    static void addRecordWithContent(ImportRecordBatch &batch, const MailMessageContent &content);

protected:
    void buildContents(QWidget *contentView) override;
    void addOptions(QVBoxLayout *layout) override;
    void releaseImportState() override;

private:
    // The sheet, after the start has read its file or folder.
    void beginMailSheet(const std::function<void()> &didEnd);
    // Create new: the new datafile; append and merge: the offered window.
    EditorWindowController *mailTarget(const QString &draftName);

    QString g_emailFilePath;
    QString g_emailFolderName;
    QString g_emailFolderURL;
    qint32 g_emailClient = 0;
    bool g_importTextOnly = false;
    quint64 g_addedRecords = 0;
    QPointer<MailFolderImport> g_importEmailThread;

    QRadioButton *m_importHTML = nullptr;
    QRadioButton *m_importText = nullptr;
};

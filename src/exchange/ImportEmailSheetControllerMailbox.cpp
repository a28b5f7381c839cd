// Splitting a mailbox file and importing its messages, on the main thread
// under the window's progress sheet.
//
// The messages are parsed a group at a time, shared out to a few threads (the
// parse reads only its message), and their records made in file order on the
// main thread. Between groups the progress line is shown and the stop keys are
// read: a stop keeps every record made so far.

#include "ImportEmailSheetController.h"

#include "EditorWindowController.h"
#include "ImportRecordBatch.h"
#include "formats/ImportTextReading.h"
#include "formats/MailText.h"

#include "platform/ParallelPieces.h"
#include "platform/widgets/StopKeys.h"
#include "platform/Strings.h"

#include <QElapsedTimer>

#include <atomic>
#include <new>

namespace {

// A group is parsed before the stop keys are read again: small enough to answer
// them at once, large enough to keep a few threads busy.
constexpr size_t kGroupMessages = 256;
constexpr qsizetype kGroupBytes = qsizetype(16) << 20;
// The progress line is drawn at most this often (it reads the same when drawn).
constexpr qint64 kRedrawIntervalMs = 50;

// A mailbox's "From " line at a line start: a sender without blanks, then a
// date with its time ("From - Thu Dec 24 10:00:00 2026", "From ???@??? Mon Jan 01 10:00:00 2024").
bool holdsFromLine(QByteArrayView text)
{
    static constexpr QByteArrayView kFrom("From ");
    for (qsizetype at = MailText::find(text, kFrom, 1, text.size()); at >= 0;
         at = MailText::find(text, kFrom, at + 1, text.size())) {
        if (text[at - 1] != '\n' && text[at - 1] != '\r')
            continue;
        qsizetype i = at + kFrom.size();
        const qsizetype senderStart = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '\r')
            ++i;
        if (i == senderStart || i >= text.size() || text[i] != ' ')
            continue;
        for (; i + 4 < text.size() && text[i] != '\n' && text[i] != '\r'; ++i) {
            const auto digit = [&text](qsizetype k) { return text[k] >= '0' && text[k] <= '9'; };
            if (digit(i) && digit(i + 1) && text[i + 2] == ':' && digit(i + 3) && digit(i + 4))
                return true;
        }
    }
    return false;
}

}  // namespace

QByteArray ImportEmailSheetController::mailboxSeparator(qint32 client, QByteArrayView text)
{
    switch (client) {
    case Entourage:
        return QByteArrayLiteral("\r\rFrom ???@??? ");
    case Eudora:
    case PowerMail:
        return QByteArrayLiteral("\rFrom ???@??? ");
    case Mailsmith:
        return QByteArrayLiteral("\n\nFrom ???@??? ");
    case Mozilla:
        // Its program quotes a body line that begins "From ", so such a line is always a separator.
        if (text.contains("\nFrom - "))
            return QByteArrayLiteral("\nFrom - ");
        // The mailbox another program of this desktop wrote: its messages begin
        // "From sender date", and it quotes body lines that begin "From " too.
        if (!text.contains("\n\n>From - ") && holdsFromLine(text))
            return QByteArrayLiteral("\nFrom ");
        return QByteArrayLiteral("\n\n>From - ");
    case Netscape:
        return QByteArrayLiteral("\rFrom -");
    default:
        return QByteArray();
    }
}

char ImportEmailSheetController::headerLineEnd(qint32 client)
{
    switch (client) {
    case Entourage:
    case Eudora:
    case Netscape:
    case PowerMail:
        return '\r';
    default:
        return '\n';
    }
}

std::vector<ImportEmailSheetController::MessageRange> ImportEmailSheetController::splitMailbox(QByteArrayView text,
                                                                                                 qint32 client)
{
    std::vector<MessageRange> messages;
    const QByteArray separator = mailboxSeparator(client, text);
    QByteArray searchKey = QByteArrayLiteral("From ");
    qsizetype window = 0;
    for (;;) {
        const qsizetype match = MailText::find(text, searchKey, window, text.size());
        if (match < 0)
            break;
        const qsizetype start = match + searchKey.size();
        const qsizetype next = separator.isEmpty() ? -1 : MailText::find(text, separator, start, text.size());
        const qsizetype end = next < 0 ? text.size() : next;
        messages.push_back({start, end - start});
        if (next < 0)
            break;
        searchKey = separator;
        window = start;
    }
    return messages;
}


bool ImportEmailSheetController::isMailboxOf(QByteArrayView text, const std::vector<MessageRange> &messages,
                                             qint32 client)
{
    if (messages.size() != 1)
        return true;
    const QByteArrayView message = text.sliced(messages[0].location, messages[0].length);
    if (holdsFromLine(message))
        return false;
    const QByteArray unquoted = mailboxMessage(text, messages[0], client);
    const MailMessageContent content =
        createRecordFromMessage(unquoted, quint64(unquoted.size()), client, QString(), true);
    for (int position : {0, 1, 2, 3, 4, 5, 7}) {
        const std::optional<QString> &value = content.fields[size_t(position)];
        if (value && !value->isEmpty())
            return true;
    }
    return false;
}

QByteArray ImportEmailSheetController::mailboxMessage(QByteArrayView text, const MessageRange &range, qint32 client)
{
    return MailText::unquoteFromLines(MailText::slice(text, range.location, range.location + range.length),
                                      headerLineEnd(client));
}

void ImportEmailSheetController::addRecordWithContent(ImportRecordBatch &batch, const MailMessageContent &content)
{
    const RecordDataPtr record = batch.addRecord();
    if (!record)
        return;
    for (size_t i = 0; i < content.fields.size(); ++i) {
        if (content.fields[i])
            batch.setFieldValue(record, qsizetype(i), *content.fields[i]);
    }
    if (!content.textRTFD.isEmpty())
        record->setTextRTFD(content.textRTFD);
    if (content.textString)
        ImportRecordBatch::setTextString(record, *content.textString);
}

qint64 ImportEmailSheetController::convertEmailFile(qint32 client, const QString &path, EditorWindowController *target)
{
    ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
    QString reason;
    QByteArray text = ImportTextReading::readFileBytes(path, &status, kMaximumMailboxSize, &reason);
    if (status != ImportTextReading::Status::Read || text.isEmpty()) {
        showReadFailureAlert(path, status, reason, nullptr, true);
        return -1;
    }

    // A mailbox copied from a system that ends lines with CR LF reads as its program wrote it.
    if (text.contains("\r\n"))
        text.replace("\r\n", QByteArray(1, headerLineEnd(client)));
    std::vector<MessageRange> messages = splitMailbox(text, client);
    // A file the split does not know makes no record that hides its messages: the alert says so.
    if (!isMailboxOf(text, messages, client))
        messages.clear();
    ImportRecordBatch batch(target->session());
    StopKeys stopKeys(target ? target->window() : nullptr);
    const bool textOnly = g_importTextOnly;
    QElapsedTimer sinceRedraw;
    sinceRedraw.start();
    std::vector<MailMessageContent> parsed;
    bool stopped = false;
    try {
        for (size_t first = 0; first < messages.size() && !stopped && batch.isValid();) {
            size_t last = first;
            qsizetype bytes = 0;
            while (last < messages.size() && last - first < kGroupMessages && (bytes < kGroupBytes || last == first))
                bytes += messages[last++].length;
            parsed.assign(last - first, MailMessageContent());
            std::atomic_bool outOfMemory = false;
            parallel::forPieces(last - first, 4, [&](size_t from, size_t to) {
                try {
                    for (size_t i = from; i < to; ++i) {
                        const MessageRange &range = messages[first + i];
                        const QByteArray message = mailboxMessage(text, range, client);
                        parsed[i] = createRecordFromMessage(message, quint64(message.size()), client, QString(), textOnly);
                    }
                } catch (const std::bad_alloc &) {
                    outOfMemory = true;
                }
            });
            if (outOfMemory)
                throw std::bad_alloc();
            for (const MailMessageContent &content : parsed)
                addRecordWithContent(batch, content);
            first = last;
            if (sinceRedraw.elapsed() >= kRedrawIntervalMs || first == messages.size()) {
                target->incrementProgressPanel(Strings::localizedFormat(QStringLiteral("Importing...  %d"),
                                                                        QStringLiteral("Localizable"),
                                                                        qint64(batch.recordCount())));
                sinceRedraw.restart();
            }
            stopped = stopKeys.poll();
        }
    } catch (const std::bad_alloc &) {
        // What was made so far stays; the rest of a file this large cannot be held.
        showTooLargeAlert(nullptr, true);
    }
    parsed.clear();
    if (!batch.isValid())
        return batch.recordCount();
    if (batch.recordCount() == 0 && messages.empty())
        showNoRecordsAlert(nullptr);
    batch.finishMail(mergeIntoCurrentIsOn() && batch.recordCount() > 0, false, target->window());
    return batch.recordCount();
}

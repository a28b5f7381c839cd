// A mailbox and its messages on arbitrary bytes: the first byte picks the mail
// program and the text-only choice, the rest is the mailbox. Its messages lie
// in order inside it, each after a "From " or a separator; only a mailbox that
// the split found no separator in can be of another kind. Each message, its
// quoting undone, is parsed as its import parses it, with a byte count that
// may point anywhere, and its record gets the file name it was given.

#include "FuzzApplication.h"
#include "exchange/ImportEmailSheetController.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

using C = ImportEmailSheetController;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz::ensureGuiApplication();
    const qint32 client = qint32(C::AppleMail + data[0] % 7);
    const bool textOnly = data[0] & 0x80;
    const QByteArray box(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    const std::vector<C::MessageRange> messages = C::splitMailbox(box, client);
    qsizetype end = 0;
    for (const C::MessageRange &range : messages) {
        check(range.location >= end && range.length >= 0 && range.location + range.length <= box.size());
        end = range.location + range.length;
    }
    if (client == C::AppleMail) {
        // A message file: the whole text, its first line's count deciding where the message ends.
        const quint64 count = box.left(box.indexOf('\n')).toULongLong();
        const MailMessageContent content = C::createRecordFromMessage(box, count, client, QStringLiteral("1.emlx"),
                                                                      textOnly);
        check(content.fields[6] == QStringLiteral("1.emlx"));
        return 0;
    }
    check(C::isMailboxOf(box, messages, client) || messages.size() == 1);
    // The first few messages are enough to reach every route of the parse.
    for (size_t i = 0; i < messages.size() && i < 8; ++i) {
        const QByteArray message = C::mailboxMessage(box, messages[i], client);
        check(message.size() <= messages[i].length);
        const MailMessageContent content = C::createRecordFromMessage(message, quint64(message.size()), client,
                                                                      QString(), textOnly);
        check(content.fields[6] == QString());
        check(content.textRTFD.isEmpty() || (!textOnly && content.textString));
    }
    return 0;
}

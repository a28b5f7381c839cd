// One message into the content of its record: the message read by
// MailMessage::parse, its HTML made into styled text here.

#include "ImportEmailSheetController.h"

#include "formats/MailMessage.h"

#include "text/AttributedString.h"
#include "text/Rtfd.h"

namespace {

// In text-only mode the plain string is stored even when it is empty, replacing what the caller
// had put in textString. Otherwise HTML that gives no styled text leaves the content as it was, so
// the message's own plain text remains. When there is styled text, the RTFD and the string are
// both made from it and so agree.
void setFromHtml(MailMessageContent &content, const QString &html, bool textOnly)
{
    const text::AttributedString styled = text::AttributedString::fromHtml(html);
    if (textOnly) {
        content.textString = styled.string();
        return;
    }
    if (styled.isEmpty())
        return;
    content.textRTFD = text::writeRtfd(styled);
    content.textString = styled.string();
}

}  // namespace

MailMessageContent ImportEmailSheetController::createRecordFromMessage(QByteArray m, quint64 size, qint32 client,
                                                                       const QString &fileName, bool importTextOnly)
{
    const MailMessage::Content parsed =
        MailMessage::parse(std::move(m), size, headerLineEnd(client), client == Eudora, fileName, importTextOnly);
    MailMessageContent content;
    content.fields = parsed.fields;
    content.textString = parsed.textString;
    // Must follow the copy of the plain text, which setFromHtml() may leave standing as the
    // fallback.
    if (parsed.html)
        setFromHtml(content, *parsed.html, importTextOnly);
    return content;
}

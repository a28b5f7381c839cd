// The RTF and RTFD readers on arbitrary bytes ("rtfd..." goes to the RTFD reader,
// anything else to the RTF reader). Whatever they accept must write out and read
// back to the same characters, and write out again to the very same bytes.

#include "FuzzApplication.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Rtf.h"
#include "platform/text/Rtfd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The text without its attachments, which RTF cannot hold.
QString withoutAttachments(const text::AttributedString &s)
{
    QString out;
    const QString str = s.string();
    for (const text::AttributeRun &run : s.attributeRuns()) {
        if (!text::attachmentOf(run.format))
            out += QStringView(str).mid(run.range.location, run.range.length);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureGuiApplication();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    text::DocumentAttributes attrs;
    const bool rtfd = bytes.startsWith("rtfd");
    const auto read = rtfd ? text::attributedStringFromRtfd(bytes, &attrs) : text::attributedStringFromRtf(bytes, &attrs);
    if (!read)
        return 0;

    // Read again into the document this thread keeps between texts (the last
    // input's went back into it blank, after an edit): the same as a new one.
    {
        text::ScratchText kept;
        text::DocumentAttributes keptAttrs;
        const bool readInto = rtfd ? text::readRtfd(bytes, kept.document(), &keptAttrs)
                                   : text::readRtf(bytes, kept.document(), &keptAttrs);
        if (!readInto || text::writeRtfd(kept, keptAttrs) != text::writeRtfd(*read, attrs))
            std::abort();
        kept.replaceCharacters({0, std::min<qsizetype>(1, kept.length())}, QStringLiteral("x"));
    }

    const QByteArray rtf = text::writeRtf(*read, attrs);
    const auto fromRtf = text::attributedStringFromRtf(rtf);
    if (!fromRtf || fromRtf->string() != withoutAttachments(*read))
        std::abort();
    if (text::writeRtf(*fromRtf, attrs) != rtf)
        std::abort();

    const QByteArray flat = text::writeRtfd(*read, attrs);
    const auto fromRtfd = text::attributedStringFromRtfd(flat);
    if (!fromRtfd || fromRtfd->string() != read->string() || fromRtfd->links() != read->links())
        std::abort();
    if (text::writeRtfd(*fromRtfd, attrs) != flat)
        std::abort();
    return 0;
}

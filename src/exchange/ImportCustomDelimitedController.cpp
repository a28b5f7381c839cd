/*
 * Turns one chosen file into records by cutting its text at a typed delimiter. The start reads the
 * file before the options sheet opens and keeps the result in one of two members, plain or styled;
 * the did-end obtains a target window and has importPieces make the records from whichever member
 * is filled. The content has to outlast the sheet, so the members are emptied at the next start,
 * not when the start returns.
 */
#include "ImportCustomDelimitedController.h"

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "ImportRecordBatch.h"
#include "formats/DelimitedText.h"
#include "formats/ImportTextReading.h"

#include "platform/ModalPresenter.h"
#include "platform/Strings.h"
#include "text/ControlCharacters.h"
#include "text/Rtf.h"
#include "text/Rtfd.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <new>

namespace {

const QString kDraftName = QStringLiteral("Custom-Delimited");

// The styled text of an RTF file or an RTFD folder; nothing when it is neither.
std::optional<text::AttributedString> readRichText(const QString &path, ImportTextReading::Status *status,
                                                   QString *reason)
{
    // An RTFD is a directory, so there are no file bytes to read. The status becomes Read before
    // the parsing, so an empty result means unusable content, not a failed read.
    if (QFileInfo(path).isDir()) {
        *status = ImportTextReading::Status::Read;
        return text::readRtfdFolder(path);
    }
    const QByteArray bytes = ImportTextReading::readFileBytes(path, status, ImportTextReading::kMaximumFileSize, reason);
    if (*status != ImportTextReading::Status::Read)
        return std::nullopt;
    return text::attributedStringFromRtf(bytes);
}

}  // namespace

void ImportCustomDelimitedController::buildContents(QWidget *contentView)
{
    ImportSheetController::buildContents(contentView);
    setWindowTitle(localizedString(QStringLiteral("Import Custom-delimited File")));
}

void ImportCustomDelimitedController::addOptions(QVBoxLayout *layout)
{
    QWidget *parent = layout->parentWidget();
    layout->addSpacing(8);
    layout->addWidget(new QLabel(localizedString(QStringLiteral("Delimiter between records:")), parent));
    m_delimiterText = new QPlainTextEdit(parent);
    m_delimiterText->setObjectName(QStringLiteral("delimiterText"));
    // Tabs and line breaks are delimiter characters like any other.
    m_delimiterText->setTabChangesFocus(false);
    m_delimiterText->setFixedHeight(m_delimiterText->fontMetrics().lineSpacing() * 4);
    layout->addWidget(m_delimiterText);
}

// Both members must go: importPieces looks at the plain text first, so text left from an earlier
// import would win over newly read rich text.
void ImportCustomDelimitedController::releaseImportState()
{
    m_plainTextFileContent.clear();
    m_rtfFileContent.reset();
}

QString ImportCustomDelimitedController::delimiterText() const
{
    return m_delimiterText ? m_delimiterText->toPlainText() : QString();
}

bool ImportCustomDelimitedController::maintainButtons()
{
    // The base call stands first, so it runs even when the delimiter is empty.
    const bool ok = ImportSheetController::maintainButtons() && !delimiterText().isEmpty();
    if (okayButton())
        okayButton()->setEnabled(ok);
    return ok;
}

bool ImportCustomDelimitedController::validate()
{
    // Nothing to cut at: the whole file would become one record.
    if (delimiterText().isEmpty()) {
        Workspace::beep();
        return false;
    }
    return ImportSheetController::validate();
}

void ImportCustomDelimitedController::importCustomDelimitedFile(QKSharedController *sender)
{
    startImport(sender);
    releaseImportState();

    const QString path =
        runOpenPanel(QStringLiteral("Select a Custom-delimited File to Import"),
                     {QStringLiteral("text"), QStringLiteral("txt"), QStringLiteral("rtfd"), QStringLiteral("rtf")});
    if (path.isEmpty())
        return;
    const QString extension = QFileInfo(path).suffix();
    bool readable = false;
    if (extension == QLatin1String("text") || extension == QLatin1String("txt")) {
        m_plainTextFileContent = readTextOrAlert(path, false);
        // Plain text that comes back empty ends the import here, unlike empty rich text.
        readable = !m_plainTextFileContent.isEmpty();
    } else {
        ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
        QString reason;
        try {
            m_rtfFileContent = readRichText(path, &status, &reason);
        } catch (const std::bad_alloc &) {
            // Running out of memory is reported as a file too large. The assignment did not
            // happen, so the member is still empty from the release above and the failure branch
            // follows.
            status = ImportTextReading::Status::TooLarge;
        }
        readable = m_rtfFileContent.has_value();
        // This has to precede the cutting, since importPieces takes its offsets from the text as
        // it stands afterwards.
        if (readable)
            text::makeStorable(*m_rtfFileContent);
        // An empty rich text is read all the same: it makes no record, and the did-end says so.
        if (!readable)
            showReadFailureAlert(path, status, reason, nullptr);
    }
    if (!readable) {
        releaseImportState();
        return;
    }
    beginOptionsSheet(suitableMainWindow(-1), [this] { importCustomDelimitedFileDidEnd(); });
}

void ImportCustomDelimitedController::importCustomDelimitedFileDidEnd()
{
    const bool createNew = createNewIsOn();
    EditorWindowController *target = importTarget(QStringList(), kDraftName, false, false);
    if (!target)
        return;
    const qint64 made = importPieces(target, delimiterText());
    // Text made of delimiters alone also ends here: ";;;" cut at ";" has only empty pieces.
    if (made == 0) {
        showNoRecordsAlert(nullptr);
        EditorWindowRecordsController::addRecord(target);
        return;
    }
    if (createNew)
        bringNewDatafileToFront(target, true);
}

// Cutting "a||b" at "||" gives the ranges {0, 1} and {3, 1}, hence the records "a" and "b".
qint64 ImportCustomDelimitedController::importPieces(EditorWindowController *target, const QString &delimiter)
{
    ImportRecordBatch batch(target->session());
    if (!m_plainTextFileContent.isEmpty()) {
        for (const DelimitedText::Range &piece : DelimitedText::delimitedPieces(m_plainTextFileContent, delimiter))
            ImportRecordBatch::setTextString(batch.addRecord(),
                                             m_plainTextFileContent.mid(piece.location, piece.length));
    } else if (m_rtfFileContent) {
        const text::AttributedString &styled = *m_rtfFileContent;
        // The delimiter is searched in the plain string, but the same range also cuts the styled
        // text. Both share their offsets, which keeps a record's RTFD and its plain text in step.
        const QString plain = styled.string();
        for (const DelimitedText::Range &piece : DelimitedText::delimitedPieces(plain, delimiter)) {
            const text::TextRange range{piece.location, piece.length};
            const RecordDataPtr record = batch.addRecord();
            record->setTextRTFD(text::writeRtfd(styled, range));
            ImportRecordBatch::setTextString(record, plain.mid(piece.location, piece.length));
        }
    }
    // A batch without records is not finished; the returned 0 leaves the alert to the did-end.
    if (batch.recordCount() > 0)
        batch.finish(mergeIntoCurrentIsOn(), false, target->window());
    return batch.recordCount();
}

#pragma once

// Custom-delimited import: one plain-text or rich-text file cut into pieces at
// a delimiter the user types into the options sheet (any characters, tabs and
// line breaks included); each non-empty piece becomes one record whose
// freeform text it is (styled, for rich text). No field gets a value, so append
// and merge are offered for any datafile window. An empty delimiter is refused.

#include "ImportSheetController.h"

#include "text/AttributedString.h"

#include <QString>

#include <optional>

class QPlainTextEdit;

class ImportCustomDelimitedController : public ImportSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ImportCustomDelimited"); }

    void importCustomDelimitedFile(QKSharedController *sender);
    void importCustomDelimitedFileDidEnd();

    // The delimiter as typed, a copy of the text view's plain text.
    QString delimiterText() const;
    QPlainTextEdit *delimiterTextView() const { return m_delimiterText; }

    bool maintainButtons() override;
    bool validate() override;

    // What the start read: the plain text, or the styled text (at most one of them).
    QString plainTextFileContent() const { return m_plainTextFileContent; }
    bool hasRtfFileContent() const { return m_rtfFileContent.has_value(); }

protected:
    void buildContents(QWidget *contentView) override;
    void addOptions(QVBoxLayout *layout) override;
    void releaseImportState() override;

private:
    // The pieces as records; answers how many were made.
    qint64 importPieces(EditorWindowController *target, const QString &delimiter);

    QString m_plainTextFileContent;
    std::optional<text::AttributedString> m_rtfFileContent;
    QPlainTextEdit *m_delimiterText = nullptr;
};

#pragma once

// What a rich-text view (QTextEdit) or plain view (QPlainTextEdit) needs beside
// its document: temporary colours that are shown but never stored (search hits,
// marks), links drawn as links without storing any look, typing that does not
// extend a link, and attachments drawn. The view owns its helper.
//
// Temporary colours are extra selections: they are not part of the document,
// not in its undo stack, and setting them fires no text change.

#include "TextAttributes.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

class QPlainTextEdit;
class QTextDocument;

namespace text {

struct TemporaryColor {
    TextRange range;
    QColor foreground;  // invalid: unchanged
    QColor background;  // invalid: unchanged
};

class TextViewSupport : public QObject {
    Q_OBJECT
public:
    explicit TextViewSupport(QTextEdit *view);
    explicit TextViewSupport(QPlainTextEdit *view);

    // Temporary colours over ranges of the view's text (positions as the document's).
    void addTemporaryColor(TextRange range, const QColor &foreground, const QColor &background = {});
    void removeTemporaryColors(TextRange range);
    void clearTemporaryColors();
    QList<TemporaryColor> temporaryColors() const;

    // Links shown blue and underlined (on by default), without touching the document,
    // where a shown view shows them.
    void setShowsLinks(bool shows);
    bool showsLinks() const { return m_showsLinks; }
    QColor linkColor() const { return m_linkColor; }

    // Other extra selections the view wants (the current line, say), kept beside ours.
    void setOtherSelections(const QList<QTextEdit::ExtraSelection> &selections);

    // Rebuilds what is shown; runs by itself when the text or its document changes,
    // and when the view shows, scrolls or changes its size.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startLooks();
    void attach(QTextDocument *document);
    void cursorMoved();
    void documentReplaced();
    QTextDocument *document() const;
    QTextCursor textCursor() const;
    void setTextCursorFormat(const QTextCharFormat &format);
    void applySelections();
    QList<QTextEdit::ExtraSelection> linkLooksInSight() const;

    QPointer<QTextEdit> m_textEdit;
    QPointer<QPlainTextEdit> m_plainEdit;
    QPointer<QTextDocument> m_document;
    QList<QTextEdit::ExtraSelection> m_temporary;
    QList<QTextEdit::ExtraSelection> m_other;
    // The link looks are rebuilt on the next turn of the event loop after a change.
    QTimer m_looksDue;
    QColor m_linkColor = QColor(0, 0, 238);
    bool m_showsLinks = true;
};

}  // namespace text

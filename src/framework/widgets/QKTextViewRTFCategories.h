#pragma once

// The styled forms of a text view's text: styled text, RTF and RTFD.
// Header-only: the framework library does not link the text layer, so these
// build into the code that includes them (which links norvane_platform_text).

#include "text/AttributedString.h"
#include "text/Rtf.h"
#include "text/Rtfd.h"

#include <QByteArray>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <optional>

namespace QKTextViewCategories {

inline text::TextRange selectionRangeOf(const QTextEdit *view)
{
    const QTextCursor c = view->textCursor();
    return text::TextRange{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

inline text::AttributedString attributedStringValue(const QTextEdit *view)
{
    return view ? text::AttributedString::fromDocument(view->document()) : text::AttributedString();
}

// The selection (an empty styled text without one).
inline text::AttributedString selectedAttributedStringValue(const QTextEdit *view)
{
    if (!view || !view->textCursor().hasSelection())
        return text::AttributedString();
    return text::AttributedString::fromDocument(view->document(), selectionRangeOf(view));
}

inline text::AttributedString selectedOrAllAttributedStringValue(const QTextEdit *view)
{
    if (view && view->textCursor().hasSelection())
        return selectedAttributedStringValue(view);
    return attributedStringValue(view);
}

inline QByteArray RTFValue(const QTextEdit *view)
{
    return view ? text::writeRtf(text::TextStorage(view->document())) : QByteArray();
}

inline QByteArray RTFDValue(const QTextEdit *view)
{
    return view ? text::writeRtfd(text::TextStorage(view->document())) : QByteArray();
}

inline void appendAttributedStringValue(QTextEdit *view, const text::AttributedString &string)
{
    if (view)
        text::TextStorage(view->document()).append(string);
}

// Replaces the whole text with a copy; nothing changes without a value.
inline void setAttributedStringValue(QTextEdit *view, const std::optional<text::AttributedString> &string)
{
    if (view && string)
        string->copyInto(view->document());
}

// False, with the text unchanged, when the data cannot be read.
inline bool setRTFValue(QTextEdit *view, const QByteArray &rtf)
{
    return view && text::readRtf(rtf, view->document());
}

inline bool setRTFDValue(QTextEdit *view, const QByteArray &rtfd)
{
    return view && text::readRtfd(rtfd, view->document());
}

// The first that is not empty of RTFD data, RTF data and styled text (data that
// cannot be read counts as empty, so the text still shows); otherwise the plain
// string, or "" when that is missing too.
inline void setRTFDValueOrRTFOrAttributedStringOrString(QTextEdit *view, const QByteArray &rtfd, const QByteArray &rtf,
                                                        const std::optional<text::AttributedString> &attributed,
                                                        const QString &string)
{
    if (!view)
        return;
    if (!rtfd.isEmpty() && setRTFDValue(view, rtfd))
        return;
    if (!rtf.isEmpty() && setRTFValue(view, rtf))
        return;
    if (attributed && !attributed->isEmpty()) {
        setAttributedStringValue(view, attributed);
        return;
    }
    view->setPlainText(string.isNull() ? QStringLiteral("") : string);
}

}  // namespace QKTextViewCategories

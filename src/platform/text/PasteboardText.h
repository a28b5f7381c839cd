#pragma once

// Styled text on the clipboard and in drags, in the forms other applications
// read and write.
//
// Written: our own form (flattened RTFD, attachments included), RTF (without
// attachments), HTML (images as "data:" addresses) and plain text, so that a
// word processor takes the styles and a text editor the characters.
//
// Read: the richest form the data holds that reads, in the order own RTFD,
// RTF, HTML, image, plain text; a form whose bytes do not read gives way to the
// next. HTML from outside loads no image or style sheet from disk or the
// network: only what its own "data:" addresses carry.

#include "AttributedString.h"
#include "DocumentAttributes.h"

#include <QString>
#include <QStringList>

class QMimeData;

namespace text {

// The MIME type of our own form: flattened RTFD.
QString rtfdPasteboardType();
// The MIME types RTF comes under, the one we write first.
QStringList rtfPasteboardTypes();

// The text in every form we write, into data (a new QMimeData when null; the
// caller owns it). The plain text leaves attachment characters out.
QMimeData *writeStyledTextToMimeData(const TextStorage &text, const DocumentAttributes &attributes = {},
                                     QMimeData *data = nullptr);
// HTML of the text, whose images are "data:" addresses (other attachments are left out).
QString htmlOfText(const TextStorage &text);
// The characters without attachment characters.
QString plainTextOf(const TextStorage &text);

enum class PasteboardForm { None, Rtfd, Rtf, Html, Image, PlainText };

struct PasteboardReading {
    PasteboardForm form = PasteboardForm::None;
    // The styled text read; for PlainText the characters with no attributes,
    // which the reader gives the attributes of where they go.
    AttributedString text;
    DocumentAttributes attributes;
    bool isEmpty() const { return form == PasteboardForm::None; }
};

// The richest form that reads, or with plainTextOnly the plain text alone.
PasteboardReading readTextFromMimeData(const QMimeData *data, bool plainTextOnly = false);
// Whether readTextFromMimeData would find something.
bool mimeDataHoldsText(const QMimeData *data, bool plainTextOnly = false);

}  // namespace text

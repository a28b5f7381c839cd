#pragma once

// Records printed as the Basic view shows them: a line per field (its name, a
// colon and the value), then the freeform text. BasicPrintView is the styled
// text of a job, paginated onto the printable area.
//
// The record print text of one record, in the datafile's freeform text font:
//   "Record number: N" and an empty line (when record numbers are printed);
//   "Name: value" for each field (empty ones left out when asked);
//   an empty line and "<freeform text label>:" when the record has freeform
//   text and the datafile has fields;
//   the freeform text, with its own styles when it has any.
// Field names (with their colon), "Record number:" and the label may be bold.
// Every paragraph gets five left tab stops, 10 points apart from the widest
// field name plus 15 points.
//
// Pages break between lines: a page holds the lines that fit whole from its
// first one down, and draws those lines only, so nothing of a line of the next
// page is in this page's text (searching or copying the file finds every line once).

#include "PrintOperation.h"
#include "RecordData.h"
#include "plist/Value.h"
#include "text/AttributedString.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextBlock>

#include <memory>
#include <vector>

class BasicPrintView : public PrintView {
public:
    BasicPrintView();

    text::AttributedString &text() { return m_text; }
    const text::AttributedString &text() const { return m_text; }
    // Tab stops in points, applied over the whole text when it is laid out.
    void setTabStops(const QList<double> &points) { m_tabStops = points; }
    QList<double> tabStops() const { return m_tabStops; }

    int paginate(const QSizeF &printable) override;
    void drawPage(QPainter *painter, int page) override;

private:
    struct LaidOutLine {
        QTextBlock block;
        int line = 0;
        QPointF origin;  // of the block's layout, in the text's coordinates
        double top = 0.0;
        double height = 0.0;
    };

    text::AttributedString m_text;
    QList<double> m_tabStops;
    std::unique_ptr<QTextDocument> m_laidOut;
    std::vector<LaidOutLine> m_lines;  // top to bottom
    QList<qsizetype> m_pageFirstLines;  // the first of m_lines on each page
    QList<double> m_pageTops;
};

namespace printing {

// What shapes the record print text.
struct RecordPrintOptions {
    plist::ArrayPtr fields;     // the field definitions in display order
    QString textName;           // the freeform text's label
    QFont textFont;
    bool dontPrintEmptyFields = false;
    bool printBoldFieldNames = false;
    bool printRecordNumbers = false;
};

// The record separator of a continuous run: two line breaks, 50 hyphens, two line breaks.
QString recordSeparator();

// Appends the record print text of the record numbered number (from 1) to text,
// after separator (nothing for none).
void appendRecordPrintText(text::AttributedString &text, const RecordData &record, qint64 number,
                           const RecordPrintOptions &options, const QString &separator = QString());

// The tab stops of the field names: the widest name (laid out in the default
// font of a fresh text) plus 15 points, and four more 10 points apart; none
// for a datafile without fields.
QList<double> fieldNameTabStops(const plist::ArrayPtr &fields);

}  // namespace printing

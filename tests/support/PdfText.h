#pragma once

// A printed PDF file as poppler-utils read it (pdfinfo, pdftotext), an
// independent reader: its page count and title, each page's size, words and
// their boxes (points from the page's top-left corner), and its text line by
// line in the order it was drawn. A file the tools cannot read fails the
// running test, naming it.
//
// Header-only: only the tests that print use it.

#include "TestSupport.h"

#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <source_location>

namespace pdftext {

struct Word {
    QString text;
    QRectF box;
};

struct Page {
    QSizeF size;
    QList<Word> words;

    // The words in reading order (top to bottom, then left to right), space-joined.
    QString text() const
    {
        QList<Word> sorted = words;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Word &a, const Word &b) {
            if (qAbs(a.box.top() - b.box.top()) > 2.0)
                return a.box.top() < b.box.top();
            return a.box.left() < b.box.left();
        });
        QStringList texts;
        for (const Word &w : std::as_const(sorted))
            texts.append(w.text);
        return texts.join(QLatin1Char(' '));
    }
    // The box around every word (empty for a page without words).
    QRectF inkBox() const
    {
        QRectF box;
        for (const Word &w : words)
            box = box.isNull() ? w.box : box.united(w.box);
        return box;
    }
    QList<Word> wordsMatching(const QString &text) const
    {
        QList<Word> found;
        for (const Word &w : words)
            if (w.text == text)
                found.append(w);
        return found;
    }
};

inline QByteArray run(const QString &tool, const QStringList &arguments, std::source_location where)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        testsupport::fail(QStringLiteral("%1 %2 failed: %3")
                              .arg(tool, arguments.join(QLatin1Char(' ')),
                                   QString::fromUtf8(process.readAllStandardError())),
                          where);
        return {};
    }
    return process.readAllStandardOutput();
}

// "Pages", "Title", ... as pdfinfo prints them.
inline QString info(const QString &path, const QString &key, std::source_location where = std::source_location::current())
{
    const QString out = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}, where));
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

inline int pageCount(const QString &path, std::source_location where = std::source_location::current())
{
    return info(path, QStringLiteral("Pages"), where).toInt();
}

inline QString unescaped(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// The text as pdftotext -raw gives it: in the order it was drawn, a line of
// the file for each line drawn, pages one after another (empty lines left out).
inline QStringList rawLines(const QString &path, std::source_location where = std::source_location::current())
{
    const QString out =
        QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}, where));
    QStringList lines;
    for (const QString &line : out.split(QRegularExpression(QStringLiteral("[\\n\\f]"))))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    return lines;
}

inline QList<Page> pages(const QString &path, std::source_location where = std::source_location::current())
{
    const QString out = QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, where));
    static const QRegularExpression pageTag(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordTag(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*)</word>"));
    QList<Page> result;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch m = pageTag.match(line); m.hasMatch()) {
            result.append(Page{QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (const QRegularExpressionMatch w = wordTag.match(line); w.hasMatch() && !result.isEmpty()) {
            const QPointF topLeft(w.captured(1).toDouble(), w.captured(2).toDouble());
            const QPointF bottomRight(w.captured(3).toDouble(), w.captured(4).toDouble());
            result.last().words.append(Word{unescaped(w.captured(5)), QRectF(topLeft, bottomRight)});
        }
    }
    return result;
}

}  // namespace pdftext

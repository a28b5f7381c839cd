#pragma once

// What an RTF document says about itself rather than about its text: paper
// size, margins, the window it was edited in, default tab interval, title and
// author. Commands that read a record's text and write it back keep these as
// they came.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>

#include <optional>

namespace text {

class DocumentAttributes {
public:
    // The RTF document-format control words kept, each with its parameter as written.
    static bool isDocumentControl(const QByteArray &word);
    // The \info entries kept ("title", "subject", "author", "keywords", "doccomm", "company", "copyright", ...).
    static bool isInfoEntry(const QByteArray &name);

    bool isEmpty() const { return m_controls.isEmpty() && m_info.isEmpty(); }

    std::optional<int> control(const QByteArray &word) const;
    void setControl(const QByteArray &word, int value);
    void removeControl(const QByteArray &word);
    const QList<QPair<QByteArray, int>> &controls() const { return m_controls; }

    QString info(const QByteArray &name) const;
    void setInfo(const QByteArray &name, const QString &value);
    const QList<QPair<QByteArray, QString>> &infoEntries() const { return m_info; }

    // Typed views, in points.
    std::optional<QSizeF> paperSize() const;
    void setPaperSize(const QSizeF &points);
    std::optional<qreal> margin(Qt::Edge edge) const;
    void setMargin(Qt::Edge edge, qreal points);
    std::optional<QSizeF> viewSize() const;
    std::optional<qreal> defaultTabInterval() const;

    friend bool operator==(const DocumentAttributes &a, const DocumentAttributes &b)
    {
        return a.m_controls == b.m_controls && a.m_info == b.m_info;
    }

private:
    QList<QPair<QByteArray, int>> m_controls;
    QList<QPair<QByteArray, QString>> m_info;
};

}  // namespace text

/*
 * Keeps an RTF document's settings as two lists of pairs, numbers by control word and texts by
 * info name, and reads and writes lengths in points on top of the numbers. Names are matched
 * exactly, case included. The setters replace a value in place or append a new pair, so a name
 * occurs once. The typed methods go through control() and setControl() and convert at 20 units to
 * the point.
 */
#include "DocumentAttributes.h"

#include <cmath>

namespace text {

namespace {

const char *const kDocumentControls[] = {
    "paperw", "paperh", "margl", "margr", "margt", "margb", "landscape", "vieww", "viewh", "viewkind",
    "viewscale", "viewzk", "deftab", "hyphauto", "hyphfactor", "hyphcaps", "hyphconsec", "hyphhotz",
    "readonlydoc", "horzdoc", "vertdoc", "facingp", "gutter",
};

const char *const kInfoEntries[] = {
    "title", "subject", "author", "manager", "company", "operator", "category", "keywords", "comment",
    "doccomm", "hlinkbase", "copyright",
};

const char *edgeWord(Qt::Edge edge)
{
    switch (edge) {
    case Qt::LeftEdge:
        return "margl";
    case Qt::RightEdge:
        return "margr";
    case Qt::TopEdge:
        return "margt";
    case Qt::BottomEdge:
        return "margb";
    }
    // Reached only with a value outside the four edges, which is then treated as the left one.
    return "margl";
}

}  // namespace

bool DocumentAttributes::isDocumentControl(const QByteArray &word)
{
    for (const char *w : kDocumentControls) {
        if (word == w)
            return true;
    }
    return false;
}

bool DocumentAttributes::isInfoEntry(const QByteArray &name)
{
    for (const char *w : kInfoEntries) {
        if (name == w)
            return true;
    }
    return false;
}

std::optional<int> DocumentAttributes::control(const QByteArray &word) const
{
    for (const auto &c : m_controls) {
        if (c.first == word)
            return c.second;
    }
    return std::nullopt;
}

void DocumentAttributes::setControl(const QByteArray &word, int value)
{
    for (auto &c : m_controls) {
        if (c.first == word) {
            c.second = value;
            return;
        }
    }
    // New words go to the end, and operator== compares the lists in order: the same controls first
    // set in a different order make two objects unequal.
    m_controls.append({word, value});
}

void DocumentAttributes::removeControl(const QByteArray &word)
{
    m_controls.removeIf([&](const QPair<QByteArray, int> &c) { return c.first == word; });
}

QString DocumentAttributes::info(const QByteArray &name) const
{
    for (const auto &i : m_info) {
        if (i.first == name)
            return i.second;
    }
    // A missing entry and one set to an empty text both read as empty here; infoEntries() tells
    // them apart.
    return {};
}

void DocumentAttributes::setInfo(const QByteArray &name, const QString &value)
{
    for (auto &i : m_info) {
        if (i.first == name) {
            i.second = value;
            return;
        }
    }
    m_info.append({name, value});
}

std::optional<QSizeF> DocumentAttributes::paperSize() const
{
    const auto w = control("paperw"), h = control("paperh");
    // One dimension alone gives no size. With both, 12240 by 15840 becomes 612 by 792 points.
    if (!w || !h)
        return std::nullopt;
    return QSizeF(*w / 20.0, *h / 20.0);
}

void DocumentAttributes::setPaperSize(const QSizeF &points)
{
    // Rounded, not cut off: 595.28 points is 11905.6 units and is stored as 11906, which reads
    // back as 595.3.
    setControl("paperw", int(std::lround(points.width() * 20.0)));
    setControl("paperh", int(std::lround(points.height() * 20.0)));
}

std::optional<qreal> DocumentAttributes::margin(Qt::Edge edge) const
{
    const auto v = control(edgeWord(edge));
    // This tests whether the word is there, not its value: a margin of 0 is returned as 0 points.
    if (!v)
        return std::nullopt;
    return *v / 20.0;
}

void DocumentAttributes::setMargin(Qt::Edge edge, qreal points)
{
    setControl(edgeWord(edge), int(std::lround(points * 20.0)));
}

std::optional<QSizeF> DocumentAttributes::viewSize() const
{
    const auto w = control("vieww"), h = control("viewh");
    if (!w || !h)
        return std::nullopt;
    return QSizeF(*w / 20.0, *h / 20.0);
}

std::optional<qreal> DocumentAttributes::defaultTabInterval() const
{
    const auto v = control("deftab");
    if (!v)
        return std::nullopt;
    return *v / 20.0;
}

}  // namespace text

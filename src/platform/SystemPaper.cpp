/*
 * Finds a default paper by trying sources in turn: a name in the environment, a name in a
 * configuration file, then the C library's locale data. Names from the first two go through
 * fromName, where an unknown or empty name counts as no answer, so the next source gets its turn.
 * Nothing is cached, so each call reads the sources anew.
 */
#include "SystemPaper.h"

#include <QFile>
#include <QSizeF>

#include <clocale>

// After a C library header, which says whether this is the GNU one.
#ifdef __GLIBC__
#include <langinfo.h>
#endif

namespace SystemPaper {

namespace {

// More than any such file holds before its name.
constexpr qint64 kMostRead = 4096;

std::optional<QPageSize> fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromName(nameInConfig(file.read(kMostRead)));
}

std::optional<QPageSize> fromLocale()
{
#ifdef __GLIBC__
    // The C library answers the locale's paper in millimetres, a number where a string would be.
    union Answer {
        char *string;
        unsigned int word;
    };
    Answer width{nl_langinfo(_NL_PAPER_WIDTH)};
    Answer height{nl_langinfo(_NL_PAPER_HEIGHT)};
    const unsigned int w = width.word;
    const unsigned int h = height.word;
    // Zero or absurdly large answers are refused. The locale gives whole millimetres, so the fuzzy
    // match is needed: 216 by 279 still becomes Letter, which is really 215.9 by 279.4.
    if (w > 0 && h > 0 && w < 10000 && h < 10000) {
        const QPageSize paper(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        if (paper.isValid())
            return paper;
    }
#endif
    return std::nullopt;
}

}  // namespace

std::optional<QPageSize> configured()
{
    if (std::optional<QPageSize> paper = fromName(qEnvironmentVariable("PAPERSIZE")))
        return paper;
    const QString file = qEnvironmentVariable("PAPERCONF");
    // A file named by PAPERCONF replaces the default one: if it can't be read, the locale comes
    // next, not /etc/papersize.
    if (std::optional<QPageSize> paper = fromFile(file.isEmpty() ? QStringLiteral("/etc/papersize") : file))
        return paper;
    return fromLocale();
}

std::optional<QPageSize> fromName(QStringView name)
{
    static const struct {
        const char *name;
        QPageSize::PageSizeId id;
    } kPapers[] = {
        {"a3", QPageSize::A3},         {"a4", QPageSize::A4},
        {"a5", QPageSize::A5},         {"b4", QPageSize::B4},
        {"b5", QPageSize::B5},         {"letter", QPageSize::Letter},
        {"legal", QPageSize::Legal},   {"executive", QPageSize::Executive},
        {"tabloid", QPageSize::Tabloid}, {"ledger", QPageSize::Ledger},
    };
    const QStringView trimmed = name.trimmed();
    for (const auto &paper : kPapers) {
        // The whole name must match, in either case: " A4 " is found, "a4paper" is not.
        if (trimmed.compare(QLatin1StringView(paper.name), Qt::CaseInsensitive) == 0)
            return QPageSize(paper.id);
    }
    return std::nullopt;
}

QString nameInConfig(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        const QString trimmed = QString::fromUtf8(line).trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            return trimmed;
    }
    return QString();
}

}  // namespace SystemPaper

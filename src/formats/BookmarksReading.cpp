/*
 * Reads browser bookmarks into a flat list of entries, each with a URL, a title and a category
 * made from its folders. The two property list readers walk the tree recursively and share one
 * path string, to which a parent adds a folder's title before the call and from which the call
 * takes it off at its end. The HTML reader instead scans once from front to back and keeps a stack
 * of how many characters each open folder added. Input that breaks off or nests too deep ends the
 * reading there without an error, and the entries found so far are still returned.
 */
#include "BookmarksReading.h"

#include "HtmlEntities.h"

#include <QStringList>

namespace BookmarksReading {

namespace {

// These marks replace slashes and spaces inside Safari titles, so that a "/" in the path can only
// be the end of a title.
const QString kSlashMark = QStringLiteral("!#$&*+");
const QString kSpaceMark = QStringLiteral("+*&$#!");

// The path of folder titles, each ended by "/"; removing the last one on an empty path does nothing.
void removeLastTitle(QString &path)
{
    if (path.isEmpty())
        return;
    // The search starts before the closing slash: "A/B/" becomes "A/", and "A/" becomes empty.
    const qsizetype previous = path.lastIndexOf(QLatin1Char('/'), path.size() - 2);
    path.truncate(previous < 0 ? 0 : previous + 1);
}

// Nested folders of a hostile file must not run the stack out.
constexpr int kMaximumDepth = 256;

void walkSafari(const plist::DictionaryPtr &node, QString &path, std::vector<Entry> &entries, int depth)
{
    if (!node || depth > kMaximumDepth)
        return;
    if (const plist::ArrayPtr children = node->value(QStringLiteral("Children")).toArray()) {
        for (const plist::Value &item : children->items()) {
            const plist::DictionaryPtr child = item.toDictionary();
            if (child && child->contains(QStringLiteral("Title"))) {
                QString title = child->value(QStringLiteral("Title")).toString();
                title.replace(QLatin1Char('/'), kSlashMark);
                title.replace(QLatin1Char(' '), kSpaceMark);
                path += title + QLatin1Char('/');
            }
            // A child that is not a dictionary arrives as null and returns at once; nothing was
            // added to the path for it.
            walkSafari(child, path, entries, depth + 1);
        }
        // Takes off the title that the parent's loop added before this call, so the next sibling
        // starts from the parent's path.
        removeLastTitle(path);
        return;
    }
    if (const plist::DictionaryPtr uri = node->value(QStringLiteral("URIDictionary")).toDictionary()) {
        Entry entry;
        entry.url = node->value(QStringLiteral("URLString")).toString();
        entry.title = uri->value(QStringLiteral("title")).toString();
        // The separators are widened before the marks are turned back, or a slash in a title would
        // be widened too. A folder "A/B" inside "Web" gives "Web / A/B / ", and cutting the last
        // three characters leaves "Web / A/B". An empty path leaves the category unset.
        QString category = path;
        category.replace(QLatin1Char('/'), QStringLiteral(" / "));
        category.replace(kSlashMark, QStringLiteral("/"));
        category.replace(kSpaceMark, QStringLiteral(" "));
        if (category.size() >= 3)
            entry.category = category.left(category.size() - 3);
        entries.push_back(std::move(entry));
        return;
    }
    // Neither folder nor bookmark: its title must still come off the path, or it would show up in
    // the categories of its siblings.
    removeLastTitle(path);
}

void walkCamino(const plist::DictionaryPtr &node, QString &path, std::vector<Entry> &entries, int depth)
{
    if (!node || depth > kMaximumDepth)
        return;
    if (const plist::ArrayPtr children = node->value(QStringLiteral("Children")).toArray()) {
        for (const plist::Value &item : children->items()) {
            const plist::DictionaryPtr child = item.toDictionary();
            // Here a bookmark has a "Title" as well, so only a node that also has "Children" may
            // add to the path.
            if (child && child->contains(QStringLiteral("Children")) && child->contains(QStringLiteral("Title")))
                path += child->value(QStringLiteral("Title")).toString() + QLatin1Char('/');
            walkCamino(child, path, entries, depth + 1);
        }
        removeLastTitle(path);
        return;
    }
    // A node without a list of children becomes an entry even if it has no URL.
    Entry entry;
    entry.url = node->value(QStringLiteral("URL")).toString();
    entry.title = node->value(QStringLiteral("Title")).toString();
    QString category = path;
    // The slash after the last title turns into a space too: "Web/News/" gives "Web News ".
    category.replace(QLatin1Char('/'), QLatin1Char(' '));
    entry.category = category;
    entries.push_back(std::move(entry));
}

}  // namespace

std::vector<Entry> safariBookmarks(const plist::DictionaryPtr &root)
{
    std::vector<Entry> entries;
    QString path;
    walkSafari(root, path, entries, 0);
    return entries;
}

std::vector<Entry> caminoDemeterBookmarks(const plist::DictionaryPtr &root)
{
    std::vector<Entry> entries;
    QString path;
    walkCamino(root, path, entries, 0);
    return entries;
}

std::vector<Entry> htmlBookmarks(QStringView text, bool lowerCase)
{
    std::vector<Entry> entries;
    const qsizetype n = text.size();
    // Every search stops at the last character: reaching it ends the scan.
    const qsizetype last = n - 1;
    // Stopping before the last character means that a hit always has a character after it, so
    // reading the one behind a "<" stays in range.
    const auto find = [&](QChar c, qsizetype from) -> qsizetype {
        for (qsizetype i = std::max<qsizetype>(from, 0); i < last; ++i)
            if (text[i] == c)
                return i;
        return -1;
    };
    // Tags are matched in one case for the whole text, as the caller chose; the other case is not
    // recognized.
    const auto letters = [lowerCase](const char *upper) {
        QString s = QString::fromLatin1(upper);
        return lowerCase ? s.toLower() : s;
    };
    const QString dt = letters("DT>"), closeList = letters("/DL>"), openList = letters("DL>");
    const QChar a = letters("A").at(0), h = letters("H").at(0);
    const auto at = [&](qsizetype q, const QString &s) { return q >= 0 && q + s.size() <= n && text.sliced(q, s.size()) == s; };

    bool inFolder = false;
    // Entry 0 stays 0; entry k the characters folder k added to the path. Grows as folders open.
    std::vector<qsizetype> stack{0};
    // The index the next folder will use. The first folder goes to entry 1, and closing a list
    // takes back entry depth - 1.
    qsizetype depth = 1;
    QString path;
    qsizetype pos = 0;
    while (pos < last) {
        const qsizetype lt = find(QLatin1Char('<'), pos);
        if (lt < 0)
            break;
        const qsizetype q = lt + 1;
        if (at(q, dt)) {
            const qsizetype tag = find(QLatin1Char('<'), q + dt.size());
            if (tag < 0 || tag + 1 >= n)
                break;
            const QChar kind = text[tag + 1];
            if (kind == a) {
                // The first quoted value after the tag is taken as the URL, whatever its attribute
                // is called.
                const qsizetype quote = find(QLatin1Char('"'), tag + 1);
                const qsizetype endQuote = quote < 0 ? -1 : find(QLatin1Char('"'), quote + 1);
                const qsizetype gt = quote < 0 ? -1 : find(QLatin1Char('>'), quote + 1);
                const qsizetype end = gt < 0 ? -1 : find(QLatin1Char('<'), gt + 1);
                // A bookmark that is cut off ends the whole scan and adds no entry.
                if (endQuote < 0 || end < 0)
                    break;
                Entry entry;
                entry.url = HtmlEntities::decoded(text.sliced(quote + 1, endQuote - quote - 1));
                entry.title = HtmlEntities::decoded(text.sliced(gt + 1, end - gt - 1));
                if (!path.isEmpty())
                    entry.category = path;
                entries.push_back(std::move(entry));
                pos = end + 1;
            } else if (kind == h) {
                qsizetype from = tag + 1;
                if (lowerCase) {
                    // In the lower case form the name follows a second tag inside the heading: in
                    // "<h3><x>News</x>" the search moves on to "<x>" and finds "News".
                    from = find(QLatin1Char('<'), tag + 1);
                    if (from < 0)
                        break;
                }
                const qsizetype gt = find(QLatin1Char('>'), from);
                const qsizetype end = gt < 0 ? -1 : find(QLatin1Char('<'), gt + 1);
                if (end < 0)
                    break;
                const QString name = HtmlEntities::decoded(text.sliced(gt + 1, end - gt - 1));
                // An unnamed folder adds nothing, so the end of its list takes nothing away.
                if (!name.isEmpty()) {
                    path += name;
                    path += QLatin1Char(' ');
                }
                if (qsizetype(stack.size()) <= depth)
                    stack.resize(size_t(depth) + 1, 0);
                // The extra 1 is the space added after the name: "News" adds 5 characters. The
                // decoded name is measured, because that is what went into the path.
                stack[size_t(depth)] = name.isEmpty() ? 0 : name.size() + 1;
                ++depth;
                inFolder = true;
                pos = end + 1;
            } else {
                pos = tag + 2;
            }
            continue;
        }
        // Until a heading has opened a folder, list tags are passed over, so the outermost opening
        // list changes nothing.
        if (!inFolder) {
            pos = q;
            continue;
        }
        if (at(q, closeList)) {
            if (depth > 0) {
                const qsizetype remove = stack[size_t(depth - 1)];
                // After one folder "News", its closing tag removes 5 characters and brings depth
                // from 2 to 1. The closing tag of the outermost list then removes entry 0, which
                // is nothing, and ends the folder state.
                path.chop(std::min(remove, path.size()));
                --depth;
                inFolder = depth > 0;
            } else {
                inFolder = false;
            }
            pos = q + closeList.size() + 1;
        } else if (at(q, openList)) {
            // Nothing to count here: the folder was already entered at its heading.
            pos = q + openList.size() + 1;
        } else {
            pos = q;
        }
    }
    return entries;
}

}  // namespace BookmarksReading

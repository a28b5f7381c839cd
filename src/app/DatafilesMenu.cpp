/*
 * Turns a folder on disk into menu items and submenus, with a parallel plist list of the same
 * tree. scanDirectoryIntoMenuAndArray starts a rebuild and the recursive scan does the work, one
 * folder per call. The count scan returns tells its caller whether a submenu is worth keeping. Key
 * equivalents already given out are shared by the whole rebuild, while the chain of ancestors is
 * passed down by value. hotKeyEquivalentForPath reads a key from the hot key list and fits the
 * lookup that the builder takes.
 */
#include "DatafilesMenu.h"

#include "DatafilesFolder.h"

#include "framework/QKFilePathStringCategories.h"
#include "framework/widgets/QKMenuCategories.h"
#include "platform/DocumentController.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace {

const QString kNv3 = QStringLiteral("nv3");
const QString kNvm = QStringLiteral("nvm");

QString deletingPathExtension(const QString &name)
{
    // For "Lead.nv3" the extension is 3 long, so 8 - 3 - 1 = 4 characters stay: "Lead". Without an
    // extension there is no dot to take off.
    const QString extension = DocumentController::pathExtension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

QStringList sortedNames(const QString &folderPath)
{
    // Hidden entries are listed as well, so scan itself has to drop the folders it does not want.
    QStringList names = QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                   QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Names that differ only in case fall back to the exact comparison, so their order is the
        // same on each rebuild.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// Everything below the fixed items goes; submenus go with their items.
void removeRebuiltItems(QMenu *menu)
{
    // actions() returns a list of its own, so removing from the menu while looping does not shift
    // the indexes.
    const auto actions = menu->actions();
    for (qsizetype i = DatafilesMenuBuilder::fixedItemCount; i < actions.size(); ++i) {
        QAction *a = actions.at(i);
        menu->removeAction(a);
        // A submenu owns its menu action, so deleting the submenu is enough. Items with another
        // parent are only taken out, not deleted. Deletion waits for the event loop, so an action
        // that is just being triggered outlives the rebuild.
        if (QMenu *sub = a->menu<QMenu *>(); sub && sub->parent() == menu)
            sub->deleteLater();
        else if (a->parent() == menu)
            a->deleteLater();
    }
}

}  // namespace

DatafilesMenuBuilder::DatafilesMenuBuilder(QObject *target, KeyEquivalentLookup keyEquivalentForPath)
    : m_target(target), m_keyEquivalentForPath(std::move(keyEquivalentForPath))
{
}

std::optional<QString> DatafilesMenuBuilder::targetOfAlias(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return std::nullopt;
    // Follows a chain of links to its end. The result is empty when the target does not exist, and
    // the link then counts as an ordinary entry.
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt;
    return target;
}

bool DatafilesMenuBuilder::isPackage(const QString &path)
{
    static const QSet<QString> packages{QStringLiteral("app"),    QStringLiteral("bundle"), QStringLiteral("framework"),
                                        QStringLiteral("plugin"), QStringLiteral("rtfd"),   QStringLiteral("pkg"),
                                        QStringLiteral("mpkg")};
    // Case does not matter here, unlike for datafile extensions: "Tool.APP" is a package, but
    // "Lead.NV3" is not a datafile.
    return packages.contains(DocumentController::pathExtension(path).toLower());
}

int DatafilesMenuBuilder::scanDirectoryIntoMenuAndArray(const QString &folderPath, QMenu *menu,
                                                        const plist::ArrayPtr &entries)
{
    // Each rebuild hands out the keys afresh; left over from the last one, they would deny the
    // datafiles their own keys.
    m_usedKeyEquivalents.clear();
    QStringList ancestors;
    if (const QString canonical = QFileInfo(folderPath).canonicalFilePath(); !canonical.isEmpty())
        ancestors.append(canonical);
    return scan(folderPath, menu, entries, ancestors);
}

int DatafilesMenuBuilder::scan(const QString &folderPath, QMenu *menu, const plist::ArrayPtr &entries,
                               const QStringList &ancestors)
{
    QString listedPath = folderPath;
    QStringList names = sortedNames(folderPath);
    // An empty listing may mean that the path is itself a link, so its target gets a second try.
    if (names.isEmpty()) {
        if (auto target = targetOfAlias(folderPath)) {
            listedPath = *target;
            names = sortedNames(listedPath);
        }
    }
    // Needed at the top level only: a submenu arrives here new and empty.
    removeRebuiltItems(menu);

    int count = 0;
    for (const QString &name : std::as_const(names)) {
        const QString fullPath = listedPath + QLatin1Char('/') + name;
        const auto alias = targetOfAlias(fullPath);
        // From here on the target decides the kind, the extension and the path, while the name
        // stays that of the link. A link "Bass" to "Lead.nv3" shows as "Bass" and opens
        // "Lead.nv3".
        const QString resolved = alias.value_or(fullPath);
        const QString entryName = deletingPathExtension(name);
        const QFileInfo info(resolved);

        if (!info.isDir()) {
            const QString extension = DocumentController::pathExtension(resolved);
            if (extension != kNv3 && extension != kNvm)
                continue;
            QString title = entryName;
            // Keeps "Lead.nv3" and "Lead.nvm" apart in one folder: they show as "Lead" and
            // "Lead.nvm".
            if (extension == kNvm)
                title += QStringLiteral(".nvm");
            // The scan goes depth first in name order, so a datafile inside folder "A" gets a
            // shared key before a file "B" next to that folder.
            QString key = m_keyEquivalentForPath ? m_keyEquivalentForPath(resolved) : QString();
            if (!key.isEmpty()) {
                if (m_usedKeyEquivalents.contains(key))
                    key.clear();
                else
                    m_usedKeyEquivalents.insert(key);
            }
            QKMenuCategories::addItemWithTitle(menu, title, m_target.data(), openAction, key, QIcon(), resolved);
            auto entry = plist::Dictionary::make();
            entry->insert(QStringLiteral("Name"), plist::Value(entryName));
            entry->insert(QStringLiteral("Path"), plist::Value(resolved));
            entries->append(plist::Value(entry));
            ++count;
            continue;
        }

        if (isPackage(resolved) || entryName.startsWith(QLatin1Char('.')))
            continue;
        const QString canonical = info.canonicalFilePath();
        // The top folder has 1 ancestor, itself, and each level adds one. A folder with 32 is
        // still listed but its subfolders are not entered, so the scan reaches 31 levels below the
        // top.
        if (ancestors.size() >= maximumDepth || ancestors.contains(canonical))
            continue;

        auto *submenu = new QMenu(entryName, menu);
        menu->addMenu(submenu);
        auto items = plist::Array::make();
        // A count of 0 means that no datafile was found below, so the dropped submenu has used up
        // no key equivalent.
        if (scan(resolved, submenu, items, ancestors + QStringList{canonical}) == 0) {
            menu->removeAction(submenu->menuAction());
            delete submenu;
            continue;
        }
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Name"), plist::Value(entryName));
        entry->insert(QStringLiteral("Items"), plist::Value(items));
        entry->insert(QStringLiteral("IsGroup"), plist::Value("YES"));
        entries->append(plist::Value(entry));
        ++count;
    }
    return count;
}

namespace DatafilesMenu {

QString hotKeyEquivalentForPath(const plist::ArrayPtr &hotKeySettings, const QString &path)
{
    if (!hotKeySettings)
        return QString();
    for (const plist::Value &item : std::as_const(*hotKeySettings)) {
        const plist::DictionaryPtr entry = item.toDictionary();
        if (!entry)
            continue;
        const QString key = entry->string(QStringLiteral("KeyEquivalent"));
        // Older lists hold some paths as file URLs, escapes and all.
        const QString entryPath = QKFilePathStringCategories::pathForFileURL(entry->string(QStringLiteral("Path")));
        if (entryPath.isEmpty())
            continue;
        // Only the stored path is cleaned and resolved; path is compared as given, so callers pass
        // one with its links resolved. The first matching entry decides, even when its key is
        // empty.
        if (DatafilesFolder::resolvingSymlinks(QDir::cleanPath(entryPath)) == path)
            return key;
    }
    return QString();
}

}  // namespace DatafilesMenu

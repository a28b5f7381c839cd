#pragma once

// The Datafiles menu: the datafiles and sub-folders of the Datafiles folder as
// menu items and submenus, built again from the disk on every rebuild.
//
// A datafile is an entry that is not a folder whose extension is exactly "nv3"
// or "nvm". A symbolic link stands for the platform's alias: it shows under its
// own name and stands for its target. Hidden folders, packages and folders
// without any datafile in their tree do not show. A folder is never entered
// again below itself (a link back to one of its own ancestors is a loop and
// does not show), and the descent stops at a depth limit; any other link to a
// folder shows, however often the folder is listed. A key equivalent goes to
// the first datafile that asks for it, so the key always opens one.

#include "platform/plist/Value.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMenu;

class DatafilesMenuBuilder {
public:
    // The first items of the Datafiles menu itself come from the menu
    // definition and survive every rebuild.
    static constexpr int fixedItemCount = 3;
    static constexpr int maximumDepth = 32;
    static inline const QString openAction = QStringLiteral("openFromDatafileMenu:");

    using KeyEquivalentLookup = std::function<QString(const QString &path)>;

    // Items send openAction to target with the datafile's path as represented object.
    DatafilesMenuBuilder(QObject *target, KeyEquivalentLookup keyEquivalentForPath);

    // Fills menu (below its fixed items) and entries from the folder; returns
    // the number of datafiles and non-empty folders added at this level.
    int scanDirectoryIntoMenuAndArray(const QString &folderPath, QMenu *menu, const plist::ArrayPtr &entries);

    // The target of a symbolic link, when it resolves; nothing for other files.
    static std::optional<QString> targetOfAlias(const QString &path);
    // Folders the file manager shows as one document; they are never entered.
    static bool isPackage(const QString &path);

private:
    // ancestors: the real paths of the folders the scan went through to reach folderPath, itself included.
    int scan(const QString &folderPath, QMenu *menu, const plist::ArrayPtr &entries, const QStringList &ancestors);

    QPointer<QObject> m_target;
    KeyEquivalentLookup m_keyEquivalentForPath;
    QSet<QString> m_usedKeyEquivalents;
};

namespace DatafilesMenu {

// The key equivalent the hot key entries give the datafile at path ("" when none).
QString hotKeyEquivalentForPath(const plist::ArrayPtr &hotKeySettings, const QString &path);

}  // namespace DatafilesMenu

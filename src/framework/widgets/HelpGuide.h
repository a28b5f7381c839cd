#pragma once

// The user guide: HTML pages installed with the application, one a window or
// sheet (share/doc/norvane-pro/help/, found beside the program's folder), and
// the one table that says which page and topic each help item opens.
//
// A help button or item is known by its identity: a sheet's or window's nib
// name ("SelectRecordsSheet"), a window's pane ("PreferencesController.generalPane")
// or a guide page of its own ("TransitionGuide"). An identity the table does
// not name opens the start page.
//
// The pages are files on disk rather than Qt resources because the desktop's
// browser, which shows them, cannot read the program's resources.

#include <QList>
#include <QString>

#include <utility>

class QAbstractButton;

namespace HelpGuide {

// The page and topic of identity ("EditSort.html#fieldbased"); the start page
// ("index.html") for an identity the table does not name.
QString pageFor(const QString &identity);
// The table itself: every identity with its page, in the table's order.
const QList<std::pair<QString, QString>> &table();

// The guide's folder beside applicationDir (the folder of the program): the
// installed layout (bin/../share/doc/norvane-pro/help), the build folder's
// copy (share/doc/norvane-pro/help beside the program), then the desktop's data
// folders (XDG_DATA_DIRS). Empty when none holds the start page.
QString findFolder(const QString &applicationDir);
// findFolder() for this program (or the folder tests set).
QString folder();
// For tests: look beside dir instead of the program's folder (empty: the program's folder again).
void setApplicationDirForTesting(const QString &dir);

// The address of page ("EditSort.html#fieldbased"): the guide address the user
// set in the defaults ("UserGuideURL") followed by page, else the file URL of
// the installed page with its topic. Empty when there is neither.
QString urlForPage(const QString &page);
// The guide's base address: "UserGuideURL", else the installed folder's file URL
// (with a final "/"); empty when there is neither.
QString baseURL();

// Opens the page of identity in the desktop's browser. When the guide is not
// installed, or the desktop cannot open it, an alert says so.
void open(const QString &identity);
void openPage(const QString &page);

// F1 clicks button, a window's help button (in windows without the main menu,
// whose Help item has F1).
void setHelpKey(QAbstractButton *button);

}  // namespace HelpGuide

#pragma once

// The link commands of the editor window: every recognised telephone number
// of the selected records made a "tel://" link, with a progress sheet and a
// total; links to files and folders; links removed.
//
// The telephone links are worked out off the main thread from a copy of what
// they need (the selected records' field values and styled text, and the
// templates), and the main thread then stores the results in one step: no
// worker ever touches a record, the catalog or the window.
//
// Definitions by concern:
//   EditorWindowLinksController.cpp        the actions, their validation, the menu items
//   EditorWindowLinksControllerTelephone.cpp  telephone links over records
//   EditorWindowLinksControllerFiles.cpp   links to files and folders, removing links, the text focused
//   EditorWindowLinksControllerGrab.cpp    the web address grab (the browser asked through BrowserQuery)

#include "EditorWindowRecordsController.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

class EditorWindowController;
class QMimeData;

class EditorWindowLinksController {
public:
    // ---- the commands' registration
    static QList<EditorWindowAction> actions(EditorWindowController *windowController);
    static void installActions(EditorWindowController *windowController, const EditorWindowActionAdder &add);
    static QList<MenuItemSpec> menuItems();
    static bool validateAction(EditorWindowController *windowController, const QString &action);

    // ---- telephone links
    // What the workers get of one record: its identifier, the value of each
    // field of the field list (null: none) and its styled text.
    struct TelephoneRecord {
        QString identifier;
        QStringList fieldValues;
        QByteArray rtfd;
    };
    // What they hand back: the new value of each linked field (by position in
    // the field list), the new styled text when a link went into it, the
    // number of links made, and whether a number made no address.
    struct TelephoneLinks {
        QString identifier;
        QList<std::pair<qsizetype, QString>> fields;
        std::optional<QByteArray> rtfd;
        qint64 count = 0;
        bool badAddress = false;
    };
    // A field whose whole value matches a template becomes "tel://" and the
    // value; each matching number of the text gets a link to "tel://" and the
    // number, its spaces written "%20". Reads only its arguments: any thread.
    static TelephoneLinks linkTelephoneNumbers(const TelephoneRecord &record, const QStringList &formats);
    // Whether the address has only characters an address may hold.
    static bool isValidAddress(const QString &address);
    // The command: the progress sheet, the work on a worker thread, then the
    // results stored, the first selected record shown and the total told.
    static void createLinksForAllTelephoneNumbers(EditorWindowController *windowController);
    // "1 Link Added" or "%lld Links Added".
    static void showTelLinkTotal(EditorWindowController *windowController, qint64 count);

    // ---- file links
    // Asks for one file or folder: in the freeform text, the selected text
    // becomes a link to it, or its name is inserted as one; in the field being
    // edited, its "file://" address is inserted.
    static void insertFileLink(EditorWindowController *windowController);
    // Link text of the freeform text shown as links.
    static void activateLinks(EditorWindowController *windowController);
    // The links of the freeform text's selection removed, the characters kept.
    static void removeLink(EditorWindowController *windowController);
    // Every link of the field being edited removed.
    static void deactivateFieldLink(EditorWindowController *windowController);
    // The freeform text focused at its end, after two line feeds when append.
    static void activateFTA(EditorWindowController *windowController, bool append);

    // ---- web address grab
    // How a grab command pastes and tells that no browser or page answered.
    struct GrabPlan {
        bool paste = true;
        bool plainText = false;
        bool modalAlerts = false;  // application-modal, else sheets on the window
    };
    // Asks the browser, then makes the new record from its page; data is what
    // is pasted (null: the clipboard when the answer comes). done gets whether
    // a record was made without a failed paste.
    static void grabURL(EditorWindowController *windowController, const GrabPlan &plan,
                        const QMimeData *data = nullptr, std::function<void(bool)> done = {});
    // The toolbar item: Alt turns the datafile's paste setting round, Shift pastes plain text.
    static void grabURLWithToggle(EditorWindowController *windowController, Qt::KeyboardModifiers modifiers);
};

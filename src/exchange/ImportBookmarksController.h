#pragma once

// Bookmarks import: a browser's bookmark file into records of the fields
// "Category", "Title" and "URL" (see BookmarksReading). The source tag of the
// menu item picks the reader: 4 bookmark HTML in lower-case tags, 5 and 6/7
// the two kinds of property list (binary or XML), any other bookmark HTML in
// upper-case tags. Append and merge are offered for a datafile of three fields.

#include "ImportSheetController.h"
#include "formats/BookmarksReading.h"

#include "plist/Value.h"

class ImportBookmarksController : public ImportSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ImportBookmarksSheet"); }

    enum Source : qint64 { HtmlUpperCase = 0, HtmlLowerCase = 4, SafariPropertyList = 5, CaminoPropertyList = 6,
                           DemeterPropertyList = 7 };
    static bool isPropertyList(qint64 tag) { return tag >= SafariPropertyList && tag <= DemeterPropertyList; }

    void importBookmarksFile(QKSharedController *sender, qint64 tag);

protected:
    void buildContents(QWidget *contentView) override;
    void releaseImportState() override;

private:
    void importBookmarksFileDidEnd();
    // Adds the entries as records of the target and finishes; false when there were none.
    bool addEntries(EditorWindowController *target, const std::vector<BookmarksReading::Entry> &entries);

    QString _bookmarksFileContent;
    plist::DictionaryPtr _bookmarksDictionary;
    qint64 _client = 0;
};

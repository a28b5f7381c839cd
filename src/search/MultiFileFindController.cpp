/*
 * Searches one text through many datafiles, stopping at a hit and going on from there at the next
 * call. findNext picks the list, the open documents or entries read from the Datafiles folder, and
 * hands it to findNextInOpenDatafiles or findNextInEntries. Both walk it from _currentDocIndex,
 * search one datafile at a time with searchDatafile and finish in showHit when the text is found.
 * The index and _goToFirstRecord outlive the call as the place to resume, so a change of text or
 * scope has to reset both. The constructor reads the folder's tree, and findNext reads it again
 * only after a failed read.
 */
#include "MultiFileFindController.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileRecordsData.h"
#include "DocumentController.h"
#include "EditorSearchController.h"
#include "EditorWindowController.h"
#include "HelpGuide.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "QKFilePathStringCategories.h"
#include "QKPopUpButtonCategories.h"
#include "Strings.h"
#include "UserDefaults.h"
#include "WindowTracker.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Serves as object name, as the key the window frame is saved under and as the name the help
// button opens, so a change here touches all three.
const QString kFrameName = QStringLiteral("MultiFileFindController");
const QString kStopKey = QStringLiteral("StopSearchAtEndOfDatafile");

// Gives one spelling for one file, so that paths can be compared as strings. canonicalFilePath
// resolves symbolic links but is empty for a file that does not exist; then the absolute path,
// cleaned of "." and "..", stands in.
QString fullPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Whether any record of the datafile could hold the text, in a field or its
// text: one that cannot is passed over without making its window.
bool mayHoldText(Document *document, const FindTextMatcher &matcher, bool wholeWord)
{
    // Without records to look through nothing can be ruled out, so the answer is true and the real
    // search decides.
    auto *datafile = qobject_cast<DatafileDocument *>(document);
    const std::shared_ptr<DatafileRecordsData> records = datafile ? datafile->datafileRecords() : nullptr;
    if (!records)
        return true;
    QString buffer;
    for (const auto &[identifier, record] : *records) {
        if (!record)
            continue;
        // True is only a maybe, since every record is looked at here, whereas the search itself
        // goes by the records selected in the window. False is final. Field values that are not
        // strings are passed over.
        if (const plist::Dictionary *fields = record->existingFields()) {
            for (const auto &[key, value] : *fields)
                if (const QString *text = value.stringIf(); text && matcher.firstOccurrence(*text, 0, wholeWord).isFound())
                    return true;
        }
        if (matcher.firstOccurrence(record->textStringIn(buffer), 0, wholeWord).isFound())
            return true;
    }
    return false;
}

QString completed()
{
    return localizedString(QStringLiteral("<<Search Completed>>"));
}

// Why the Datafiles folder (as stored, and as a local path) cannot be read, or nothing.
QString unreadableBecause(const QString &stored, const QString &path)
{
    // The order matters: each test assumes the ones before it passed. A missing folder is also
    // unreadable to QFileInfo, so testing permission earlier would give the wrong reason.
    if (stored.isEmpty())
        return localizedString(QStringLiteral("No Datafiles folder has been chosen."));
    if (path.isEmpty())
        return localizedString(QStringLiteral("It is not a folder on this computer."));
    const QFileInfo info(path);
    if (!info.exists())
        return localizedString(QStringLiteral("The folder does not exist."));
    if (!info.isDir())
        return localizedString(QStringLiteral("It is not a folder."));
    // A directory needs the execute permission as well as the read one: reading lists the names,
    // executing lets the files inside be reached.
    if (!info.isReadable() || !info.isExecutable())
        return localizedString(QStringLiteral("You do not have permission to read it."));
    return QString();
}

}  // namespace

MultiFileFindController::MultiFileFindController(const QString &datafilesFolder)
    : m_datafilesFolder(datafilesFolder)
{
    setObjectName(kFrameName);
    setWindowFrameAutosaveName(kFrameName);
    readDatafilesFolder();
    // The notification can arrive before the window is loaded, when the button is still null. With
    // every datafile closed there is none left to bring forward.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("AllDatafilesClosed"), nullptr,
                                                    [this](const Notification &) {
                                                        if (m_bringDatafileForwardButton)
                                                            m_bringDatafileForwardButton->setEnabled(false);
                                                    });
}

MultiFileFindController::~MultiFileFindController()
{
    // The checkbox exists only once the window was loaded. If the panel was never used, the stored
    // setting is left as it is.
    if (m_stopAtEndOfEachDatafile)
        UserDefaults::standardUserDefaults().setBoolForKey(m_stopAtEndOfEachDatafile->isChecked(), kStopKey);
}

void MultiFileFindController::openMultiFileFindDialog()
{
    window();
    showWindow();
}

// ---- the Datafiles folder's tree

void MultiFileFindController::readDatafilesFolder()
{
    // Both lists are emptied first because scanDirectory only appends; a second read would
    // otherwise list each datafile twice. When the folder cannot be read they stay empty and
    // m_unreadableBecause holds the reason.
    _datafileArray.clear();
    _allDatafiles.clear();
    const QString path = QKFilePathStringCategories::pathForFileURL(m_datafilesFolder);
    m_unreadableBecause = unreadableBecause(m_datafilesFolder, path);
    if (m_unreadableBecause.isEmpty())
        scanDirectory(path, _datafileArray);
}

void MultiFileFindController::showUnreadableFolder()
{
    const QString path = QKFilePathStringCategories::pathForFileURL(m_datafilesFolder);
    // When the stored value gives no local path, the alert shows it as stored; when that is empty
    // too, the reason stands alone.
    const QString folder = path.isEmpty() ? m_datafilesFolder : path;
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("The Datafiles folder could not be read.")));
    alert.setInformativeText(folder.isEmpty() ? m_unreadableBecause
                                              : folder + QStringLiteral("\n\n") + m_unreadableBecause);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(window(), [](int) {});
}

// Fills two structures in one walk: the list passed in gets this level's folders and datafiles as
// a tree, while _allDatafiles collects the datafiles of all levels in a flat list. With a.nv3 and
// a folder Work holding plan.nv3, the tree is [a, Work [plan]] and the flat list [a, plan]. A
// folder without datafiles is still listed.
void MultiFileFindController::scanDirectory(const QString &path, QList<Entry> &into)
{
    QDir dir(path);
    // NoDotAndDotDot is essential: with "." or ".." among the entries the recursion would not end.
    QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares names by the rules of the locale without regard to case, so "alpha" comes before
    // "Beta". This order is also the order of the search.
    std::sort(infos.begin(), infos.end(), [&collator](const QFileInfo &a, const QFileInfo &b) {
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });
    for (const QFileInfo &info : std::as_const(infos)) {
        if (info.isDir()) {
            // Folders of a datafile's own (RTFD packages and the like) hold no datafiles to list.
            if (!info.suffix().isEmpty() && !info.fileName().startsWith(QLatin1Char('.')))
                continue;
            Entry folder;
            folder.name = info.fileName();
            folder.isGroup = true;
            // The items are filled before the append, because the list stores a copy of the entry;
            // anything added to the local one afterwards would be lost.
            scanDirectory(info.filePath(), folder.items);
            into.append(folder);
            continue;
        }
        const QString suffix = info.suffix().toLower();
        if (suffix != QLatin1String("nv3") && suffix != QLatin1String("nvm"))
            continue;
        Entry datafile;
        datafile.name = info.completeBaseName();
        datafile.path = info.filePath();
        into.append(datafile);
        _allDatafiles.append(datafile);
    }
}

// ---- the window

void MultiFileFindController::loadWindow()
{
    auto *w = new QWidget(nullptr, Qt::Tool);
    w->setObjectName(QStringLiteral("MultiFileFindWindow"));
    w->setWindowTitle(localizedString(QStringLiteral("Multi-File Find")));
    auto *layout = new QVBoxLayout(w);
    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(localizedString(QStringLiteral("Find:")), w));
    m_findWhat = new QLineEdit(w);
    m_findWhat->setObjectName(QStringLiteral("findWhat"));
    find->addWidget(m_findWhat, 1);
    layout->addLayout(find);
    auto *options = new QHBoxLayout;
    m_caseSensitive = new QCheckBox(localizedString(QStringLiteral("Case sensitive")), w);
    m_caseSensitive->setObjectName(QStringLiteral("caseSensitive"));
    m_wholeWord = new QCheckBox(localizedString(QStringLiteral("Whole words")), w);
    m_wholeWord->setObjectName(QStringLiteral("wholeWord"));
    m_stopAtEndOfEachDatafile = new QCheckBox(localizedString(QStringLiteral("Stop at the end of each datafile")), w);
    m_stopAtEndOfEachDatafile->setObjectName(QStringLiteral("stopAtEndOfEachDatafile"));
    options->addWidget(m_caseSensitive);
    options->addWidget(m_wholeWord);
    options->addWidget(m_stopAtEndOfEachDatafile);
    options->addStretch(1);
    layout->addLayout(options);
    auto *scope = new QGridLayout;
    auto *group = new QButtonGroup(w);
    const auto radio = [w, group](const char *title, const char *name) {
        auto *r = new QRadioButton(localizedString(QString::fromLatin1(title)), w);
        r->setObjectName(QString::fromLatin1(name));
        group->addButton(r);
        return r;
    };
    m_searchOpenDatafiles = radio("Search the open datafiles", "searchOpenDatafiles");
    m_searchDatafilesInMenu = radio("Search every datafile in the Datafiles folder", "searchDatafilesInMenu");
    m_searchDatafilesInFolder = radio("Search the datafiles in the folder:", "searchDatafilesInFolder");
    m_folderToSearchIn = new QComboBox(w);
    m_folderToSearchIn->setObjectName(QStringLiteral("folderToSearchIn"));
    scope->addWidget(m_searchOpenDatafiles, 0, 0, 1, 2);
    scope->addWidget(m_searchDatafilesInMenu, 1, 0, 1, 2);
    scope->addWidget(m_searchDatafilesInFolder, 2, 0);
    scope->addWidget(m_folderToSearchIn, 2, 1);
    layout->addLayout(scope);
    m_findWhere = new QLabel(w);
    m_findWhere->setObjectName(QStringLiteral("findWhere"));
    layout->addWidget(m_findWhere);
    auto *buttons = new QHBoxLayout;
    m_helpButton = new QPushButton(QStringLiteral("?"), w);
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_helpButton->setAutoDefault(false);
    m_bringDatafileForwardButton = new QPushButton(localizedString(QStringLiteral("Bring Datafile Forward")), w);
    m_bringDatafileForwardButton->setObjectName(QStringLiteral("bringDatafileForwardButton"));
    m_bringDatafileForwardButton->setAutoDefault(false);
    m_findNextButton = new QPushButton(localizedString(QStringLiteral("Find Next")), w);
    m_findNextButton->setObjectName(QStringLiteral("findNextButton"));
    m_findNextButton->setDefault(true);
    buttons->addWidget(m_helpButton);
    buttons->addStretch(1);
    buttons->addWidget(m_bringDatafileForwardButton);
    buttons->addWidget(m_findNextButton);
    layout->addLayout(buttons);
    connect(m_findNextButton, &QPushButton::clicked, this, [this] { findNext(); });
    // Return typed in the text field needs its own connection: a default button answers Return for
    // other widgets only in a QDialog, and w is a plain QWidget.
    connect(m_findWhat, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(m_bringDatafileForwardButton, &QPushButton::clicked, this, [this] { bringDatafileForward(); });
    connect(m_helpButton, &QPushButton::clicked, this, [] { HelpGuide::open(kFrameName); });
    HelpGuide::setHelpKey(m_helpButton);
    // clicked comes from the user and not from setChecked, so choosing the initial radio button in
    // windowDidLoad does not run these handlers.
    connect(m_searchDatafilesInFolder, &QRadioButton::clicked, this, [this] { clickedInFolderRadio(); });
    connect(m_searchOpenDatafiles, &QRadioButton::clicked, this, [this] { clickedInOtherRadio(); });
    connect(m_searchDatafilesInMenu, &QRadioButton::clicked, this, [this] { clickedInOtherRadio(); });
    w->resize(480, 240);
    setWindow(w);
}

// Needs the outlets set by loadWindow. The pop-up is still empty here; it is filled when one of
// the scope buttons is clicked.
void MultiFileFindController::windowDidLoad()
{
    m_searchOpenDatafiles->setChecked(true);
    m_stopAtEndOfEachDatafile->setChecked(UserDefaults::standardUserDefaults().boolForKey(kStopKey));
    m_folderToSearchIn->setEnabled(false);
    m_bringDatafileForwardButton->setEnabled(false);
}

void MultiFileFindController::addFoldersToPopup()
{
    m_folderToSearchIn->clear();
    if (_datafileArray.isEmpty()) {
        // An empty folder has no folder to offer; one that could not be read
        // stays on offer, so that a search of it says why.
        m_searchDatafilesInFolder->setEnabled(!m_unreadableBecause.isEmpty());
        m_folderToSearchIn->setEnabled(false);
        return;
    }
    for (qsizetype i = 0; i < _datafileArray.size(); ++i)
        if (_datafileArray.at(i).isGroup)
            QKPopUpButtonCategories::addItemWithTitle(m_folderToSearchIn, _datafileArray.at(i).name, int(i));
}

void MultiFileFindController::clickedInFolderRadio()
{
    // Enabled before the pop-up is filled, because addFoldersToPopup disables it again when there
    // is no folder to offer. The other order would leave an empty pop-up enabled.
    m_folderToSearchIn->setEnabled(true);
    addFoldersToPopup();
    _currentDocIndex = 0;
    _currentDocument = nullptr;
    _goToFirstRecord = true;
}

void MultiFileFindController::clickedInOtherRadio()
{
    m_folderToSearchIn->setEnabled(false);
    addFoldersToPopup();
    // An index into the previous list means nothing in the new one, so a change of scope starts
    // again at the first record of the first datafile.
    _currentDocIndex = 0;
    _currentDocument = nullptr;
    _goToFirstRecord = true;
}

bool MultiFileFindController::caseSensitiveIsOn() const
{
    return m_caseSensitive && m_caseSensitive->isChecked();
}

bool MultiFileFindController::wholeWordIsOn() const
{
    return m_wholeWord && m_wholeWord->isChecked();
}

// ---- Find Next

void MultiFileFindController::findNext()
{
    // Asking for the window loads it if needed; until then the outlets used below are null.
    window();
    const QString text = m_findWhat->text();
    // The search lets events run between datafiles, so this method could be entered again before
    // it has finished; m_searching turns such a call away.
    if (text.isEmpty() || m_searching)
        return;
    const bool inFolder = m_searchDatafilesInFolder->isChecked();
    // Only the two scopes that depend on the folder try it again; a search of the open datafiles
    // goes ahead even when the folder is unreadable.
    if ((inFolder || m_searchDatafilesInMenu->isChecked()) && !m_unreadableBecause.isEmpty()) {
        readDatafilesFolder();
        if (!m_unreadableBecause.isEmpty()) {
            showUnreadableFolder();
            return;
        }
        if (inFolder)
            addFoldersToPopup();
    }
    // Only a different text starts the search over. Changing just the case or whole word option
    // goes on from the last hit with the new option.
    if (text != _findWhatText) {
        _findWhatText = text;
        _currentDocIndex = 0;
        _goToFirstRecord = true;
    }
    m_findNextButton->setEnabled(false);
    // showHit enables this button again, so it stays disabled after a search that shows no
    // datafile.
    m_bringDatafileForwardButton->setEnabled(false);
    // Drawn at once, because the search holds up the event loop that would otherwise redraw the
    // disabled buttons.
    window()->repaint();
    // Between datafiles the keys that stop the search are read; nothing else
    // reaches the application meanwhile.
    m_searching = true;
    m_stopPressed = false;
    qApp->installEventFilter(this);
    if (m_searchDatafilesInFolder->isChecked()) {
        // A tag that is no index of the array gives an empty list, for which findNextInEntries
        // returns without searching.
        const int folder = QKPopUpButtonCategories::selectedTag(m_folderToSearchIn);
        findNextInEntries(folder >= 0 && folder < _datafileArray.size() ? _datafileArray.at(folder).items
                                                                        : QList<Entry>());
    } else if (m_searchDatafilesInMenu->isChecked()) {
        findNextInEntries(_allDatafiles);
    } else {
        findNextInOpenDatafiles();
    }
    qApp->removeEventFilter(this);
    m_searching = false;
    m_findNextButton->setEnabled(true);
    m_findWhat->selectAll();
    window()->repaint();
}

// Installed on the application, this sees the events of every object while a search runs. Key and
// mouse input is swallowed by returning true, so that no click or shortcut changes or closes a
// datafile in mid-search. Other events, painting among them, pass through.
bool MultiFileFindController::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_searching)
        return WindowController::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape ||
            (key->key() == Qt::Key_Period && key->modifiers().testFlag(Qt::ControlModifier)))
            m_stopPressed = true;
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return WindowController::eventFilter(watched, event);
    }
}

// Lets the queued events through, so that waiting key presses reach eventFilter, which sets the
// flag. Without this a key would be seen only after the search had ended. The flag stays set until
// the next findNext clears it.
bool MultiFileFindController::stopRequested()
{
    QCoreApplication::processEvents();
    return m_stopPressed;
}

void MultiFileFindController::showCurrentDatafileName(const QString &text)
{
    m_findWhere->setText(text);
    m_findWhere->show();
    // repaint draws immediately, whereas update would wait for an event loop that is busy with the
    // search.
    window()->repaint();
}

// Gives null for no document, for one without window controllers and for one whose first
// controller is not an editor window. The callers take null to mean that the datafile cannot be
// searched.
EditorWindowController *MultiFileFindController::windowOf(Document *document)
{
    const QList<WindowController *> controllers = document ? document->windowControllers() : QList<WindowController *>();
    return controllers.isEmpty() ? nullptr : qobject_cast<EditorWindowController *>(controllers.first());
}

bool MultiFileFindController::searchDatafile(EditorWindowController *window, bool fromTheStart)
{
    EditorSearchController *search = EditorSearchController::of(window);
    if (!search)
        return false;
    // Starting over needs the first record shown and the field of the last hit forgotten, or the
    // search would set out from where an earlier one stopped. Otherwise the session is left alone,
    // and its shown record and hit field are the place to go on from.
    if (fromTheStart) {
        window->session().goToFirstRecord();
        if (window->session().indexOfShownRecord() != 0)
            window->session().showRecordAtIndex(0);
        window->session().setLastHitField(DatafileSession::NoHitField);
    }
    return search->forwardSearchForString(_findWhatText, window, caseSensitiveIsOn(), wholeWordIsOn(), false,
                                          EditorSearchController::AllFieldsScope, false, false, true);
}

void MultiFileFindController::showHit(Document *document)
{
    DocumentController &documents = DocumentController::sharedDocumentController();
    // A datafile opened for the search is an open datafile now.
    if (!documents.documents().contains(document))
        documents.addDocument(document);
    document->showWindows();
    if (EditorWindowController *w = windowOf(document))
        WindowTracker::shared().makeKeyAndOrderFront(w->window());
    // The panel is ordered front after the datafile's window, so it ends up on top with the
    // keyboard and Find Next can be pressed again.
    WindowTracker::shared().makeKeyAndOrderFront(window());
    m_bringDatafileForwardButton->setEnabled(true);
}

Document *MultiFileFindController::openDocumentAt(const QString &path, const FindTextMatcher &matcher, bool wholeWord)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString type = suffix == QLatin1String("nvm") ? DatafileDocument::mobileTypeName
                                                        : DatafileDocument::desktopTypeName;
    QString error;
    Document *document =
        DocumentController::sharedDocumentController().makeDocumentWithContentsOfURLOfTypeError(path, type, &error);
    if (!document) {
        Log::system(QStringLiteral("Multi-File Find could not read %1: %2").arg(path, error));
        // Stop on the window of a long read stops the whole search.
        if (Document::isReadStopped(error))
            m_stopPressed = true;
        return nullptr;
    }
    if (!mayHoldText(document, matcher, wholeWord)) {
        // Deleted directly, as no window controllers have been made for it yet. Once they exist, a
        // document is closed first and deleted later from the event loop.
        delete document;
        return nullptr;
    }
    document->makeWindowControllers();
    if (!windowOf(document)) {
        Log::system(QStringLiteral("Multi-File Find could not search %1").arg(path));
        document->close();
        document->deleteLater();
        return nullptr;
    }
    return document;
}

void MultiFileFindController::closeOpenedForSearch(Document *document)
{
    if (!document)
        return;
    // A datafile the search left edited stays, as an open datafile.
    if (document->isDocumentEdited()) {
        showHit(document);
        return;
    }
    document->close();
    document->deleteLater();
}

void MultiFileFindController::findNextInOpenDatafiles()
{
    const QList<Document *> open = DocumentController::sharedDocumentController().documents();
    if (open.isEmpty())
        return;
    // Datafiles may have been closed since the last call, so the index is checked against the
    // present list. With an index of 3 and two datafiles left, the search goes back to the first.
    if (_currentDocIndex >= open.size())
        _currentDocIndex = 0;
    QString end;
    while (true) {
        Document *document = open.at(_currentDocIndex);
        _currentDocument = document;
        EditorWindowController *w = windowOf(document);
        if (w) {
            showCurrentDatafileName(displayedTitle(w->window()));
            const bool fromTheStart = _goToFirstRecord;
            // Cleared before the search so that a hit leaves it false and the next call resumes in
            // this datafile. With three datafiles and a hit in the second, the index stays 1; once
            // that one has no more hits, the flag turns true and the third is searched from its
            // first record.
            _goToFirstRecord = false;
            if (searchDatafile(w, fromTheStart)) {
                showHit(document);
                return;
            }
        }
        _goToFirstRecord = true;
        if (++_currentDocIndex >= open.size()) {
            end = completed();
            break;
        }
        // Asked only when another datafile follows, so a key pressed during the last one still
        // ends in the completed message.
        if (stopRequested()) {
            end = localizedString(QStringLiteral("<<Exited>>"));
            break;
        }
    }
    showCurrentDatafileName(end);
    _currentDocIndex = 0;
    _goToFirstRecord = true;
}

void MultiFileFindController::findNextInEntries(const QList<Entry> &entries)
{
    // Cleared before the check for an empty list, so that an old completed message does not stand
    // for a search that had nothing to look through.
    if (m_searchDatafilesInMenu->isChecked() || m_findWhere->text() == completed())
        m_findWhere->clear();
    if (entries.isEmpty())
        return;
    if (_currentDocIndex >= entries.size())
        _currentDocIndex = 0;
    while (true) {
        const Entry &entry = entries.at(_currentDocIndex);
        // Folders have no path and are passed over, so a search of one chosen folder covers the
        // datafiles directly in it and not those of its subfolders.
        if (!entry.path.isEmpty()) {
            showCurrentDatafileName(QFileInfo(entry.path).fileName());
            const QString path = fullPath(entry.path);
            Document *document = nullptr;
            // A datafile already open is searched in its own window rather than read a second
            // time. Documents without a file have no path to compare.
            for (Document *open : DocumentController::sharedDocumentController().documents())
                if (!open->fileURL().isEmpty() && fullPath(open->fileURL()) == path)
                    document = open;
            // Remembers who opened the document: only one opened by this search may be closed
            // below, never one the user had open. If opening failed, document is null, and both
            // windowOf and closeOpenedForSearch accept that.
            const bool openedHere = !document;
            if (openedHere)
                document = openDocumentAt(entry.path, FindTextMatcher(_findWhatText, caseSensitiveIsOn()),
                                          wholeWordIsOn());
            if (EditorWindowController *w = windowOf(document)) {
                _currentDocument = document;
                showCurrentDatafileName(displayedTitle(w->window()));
                const bool fromTheStart = _goToFirstRecord;
                _goToFirstRecord = false;
                if (searchDatafile(w, fromTheStart)) {
                    showHit(document);
                    showCurrentDatafileName(displayedTitle(w->window()));
                    return;
                }
            }
            if (openedHere)
                closeOpenedForSearch(document);
            _goToFirstRecord = true;
        }
        if (++_currentDocIndex >= entries.size() || stopRequested())
            break;
    }
    showCurrentDatafileName(completed());
    // Whether the list is used up or the user stopped, the next Find Next starts at the first
    // datafile again.
    _currentDocIndex = 0;
    _goToFirstRecord = true;
}

void MultiFileFindController::bringDatafileForward()
{
    // The pointer clears itself when the document is deleted, and windowOf turns null into no
    // window, so a click then does nothing.
    if (EditorWindowController *w = windowOf(_currentDocument.data()))
        WindowTracker::shared().makeKeyAndOrderFront(w->window());
}

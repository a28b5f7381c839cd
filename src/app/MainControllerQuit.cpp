// Quitting and closing every datafile.
//
// The platform asks its documents' save questions before the application may
// end; here the questions must be answered before the point of no return, or
// the process would end under them. So terminating closes every document
// first, one after another, and only when all of them have closed does the
// application end. A cancelled save question abandons the quit with nothing
// lost: the documents closed so far had nothing unsaved, and a later quit
// starts afresh.

#include "MainController.h"

#include "DocumentClosing.h"

#include "model/DatafileDocument.h"
#include "platform/BackgroundRelease.h"
#include "platform/Alert.h"
#include "platform/DocumentController.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/Timer.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowController.h"
#include "platform/WriteQueue.h"

#include <QApplication>

void MainController::quit(QObject *)
{
    finishQuittingStuff();
    terminate();
}

void MainController::finishQuittingStuff()
{
    QKSharedController::finishQuittingStuff();
    saveCurrentSession();
}

void MainController::terminate()
{
    if (m_terminating)
        return;
    if (!applicationShouldTerminate())
        return;
    // The import's window closes once the import has put in what it has.
    stopRunningImports();
    m_terminating = true;
    // The closed datafiles' records are left for the system to take back at exit.
    BackgroundRelease::keepUntilExit(true);
    QPointer<MainController> self(this);
    applicationWillTerminate([self](bool allClosed) {
        if (!self)
            return;
        if (!allClosed) {
            BackgroundRelease::keepUntilExit(false);
            self->m_terminating = false;
            self->setLastDatafileClosing(false);
            self->updateMenuHost();
            return;
        }
        UserDefaults::standardUserDefaults().synchronize();
        // The writes the closing windows left (their settings) reach the disk first.
        WriteQueue::whenAllFinished(self, [self] { self->endApplication(); });
    });
}

void MainController::endApplication()
{
    // Every question has been answered; nothing may call the end off now. The
    // toolkit's own quit would first close every window and give up at the
    // first that stays open, as the menu window and a modeless sheet do.
    QCoreApplication::exit(0);
}

bool MainController::applicationShouldTerminate()
{
    if (UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("SharedConfirmQuit")) != 0 && fullyStarted())
        return confirmQuit();
    return true;
}

bool MainController::confirmQuit()
{
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("Are you sure you want to quit?")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Quit")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    if (alert.runModal() == Alert::FirstButtonReturn) {
        finishQuittingStuff();
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setObjectForKey(plist::Value(plist::Date::now()), QStringLiteral("SharedQuitDate"));
        defaults.synchronize();
        return true;
    }
    setLastDatafileClosing(false);
    return false;
}

QList<DatafileDocument *> MainController::datafileDocuments() const
{
    QList<DatafileDocument *> result;
    for (Document *document : DocumentController::sharedDocumentController().documents()) {
        if (auto *datafile = qobject_cast<DatafileDocument *>(document))
            result.append(datafile);
    }
    return result;
}

bool MainController::hasUnsavedChanges(DatafileDocument *document)
{
    // Text typed into the shown record counts as an edit of the document, so
    // the edited state covers the window's dirty record too.
    return document->isDocumentEdited();
}

void MainController::closeAllReadOnlyDatafiles()
{
    for (DatafileDocument *document : datafileDocuments()) {
        if (!document->openedReadOnly())
            continue;
        const auto controllers = document->windowControllers();
        if (!controllers.isEmpty())
            controllers.first()->performClose();
    }
}

void MainController::closeAllOpenDatafiles(QObject *)
{
    closeAllReadOnlyDatafiles();
    for (DatafileDocument *document : datafileDocuments()) {
        if (!document->isClosed() && !hasUnsavedChanges(document))
            document->close();
    }
    for (Document *document : DocumentController::sharedDocumentController().documents()) {
        const auto controllers = document->windowControllers();
        if (!document->isClosed() && !controllers.isEmpty())
            controllers.first()->performClose();
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("AllDatafilesClosed"));
}

void MainController::applicationWillTerminate(std::function<void(bool)> done)
{
    QList<Document *> readOnly;
    for (DatafileDocument *document : datafileDocuments()) {
        if (document->openedReadOnly())
            readOnly.append(document);
    }
    QPointer<MainController> self(this);
    DocumentClosing::closeInTurn(readOnly, this, [self, done](bool allClosed) {
        if (!self)
            return;
        if (!allClosed) {
            done(false);
            return;
        }
        for (DatafileDocument *document : self->datafileDocuments()) {
            if (!document->isClosed() && !hasUnsavedChanges(document))
                document->close();
        }
        DocumentClosing::closeInTurn(DocumentController::sharedDocumentController().documents(), self,
                                     [done](bool everyClosed) {
                                         if (everyClosed)
                                             NotificationCenter::defaultCenter().post(QStringLiteral("AllDatafilesClosed"));
                                         done(everyClosed);
                                     });
    });
}

bool MainController::applicationShouldTerminateAfterLastWindowClosed() const
{
    return UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralQuitAfterLastFile")) &&
           !QApplication::activeModalWidget() && m_lastDatafileClosing;
}

void MainController::lastDocumentClosed()
{
    if (m_terminating)
        return;
    // Asked once the closing window has gone, as the platform does.
    Timer::performAfterDelay(0, this, [this] {
        if (!m_terminating && applicationShouldTerminateAfterLastWindowClosed())
            terminate();
    });
}

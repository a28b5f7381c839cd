// The uploads to the phone: a new WiFi sync file, the merged datafile at the
// end of a synchronisation, and the phone's own copy put back. What goes up is
// always the text of the datafile as it is in memory, so the phone never gets a
// file from before a merge (nor one of a mobile datafile that its save does not
// write). It goes as soon as it is made; beside the sending the same text is
// written beside the datafile and checked, and the save once the phone took it
// puts that file in place when the datafile still holds just what was sent.

#include "EditorWindowSyncController.h"

#include "Alert.h"
#include "DatafileCheckedCopy.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "HttpExchange.h"
#include "PhoneServiceFinder.h"
#include "QKStringCategories.h"
#include "Strings.h"
#include "SyncCommit.h"
#include "SyncMerge.h"
#include "SyncSession.h"
#include "formats/PhoneProtocol.h"

#include <QFileInfo>

namespace {

// The phone's reply to an upload is not read.
constexpr qint64 kMaxUploadReplyBytes = 1024 * 1024;

QString uploadName(const DatafileDocument *document)
{
    return QFileInfo(document->fileURL()).fileName();
}

QString connectionFailed()
{
    return localizedString(QStringLiteral("Connection Failed"));
}

void endCopy(const std::shared_ptr<DatafileCheckedCopy> &copy)
{
    copy->withdraw();
}

}  // namespace

QString EditorWindowSyncController::megabytesText(qint64 bytes)
{
    // Tenths in whole numbers: cut, never rounded up.
    const qint64 tenths = bytes * 10 / 1048576;
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
}

// ---- a new WiFi sync file

void EditorWindowSyncController::createWiFiSyncFile()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    if (!document)
        return;
    const QString refused = SyncCommit::whyNotSavable(window);
    if (!refused.isEmpty()) {
        showWiFiAlert(localizedString(QStringLiteral("The sync file could not be made.")), refused);
        return;
    }
    // 1. and 2.
    const qint64 size = QFileInfo(document->fileURL()).size();
    if (size > maxWiFiSyncFileBytes && !reportWiFiFileTooLarge(megabytesText(size)))
        return;
    createWiFiSyncFile2();
}

bool EditorWindowSyncController::reportWiFiFileTooLarge(const QString &sizeText)
{
    // 3.
    Alert alert;
    alert.setMessageText(Strings::stringWithFormat(localizedString(QStringLiteral("This Norvane Mobile datafile is %@ MB.")),
                                                   sizeText));
    alert.setInformativeText(Strings::stringWithFormat(
        localizedString(QStringLiteral(
            "Datafiles larger than %@ may be sluggish or unstable on the iPhone. If this turns out to be the case, you "
            "can remove data from the datafile, or use Split Datafile... (under the File menu) to split it into two or "
            "more smaller datafiles.")),
        QStringLiteral("400 MB")));
    alert.addButtonWithTitle(QStringLiteral("Continue"));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    return alert.runModal() == Alert::FirstButtonReturn;
}

void EditorWindowSyncController::createWiFiSyncFile2()
{
    // 4. The Sync ID is given when the phone takes the datafile, not before:
    // without a phone the datafile stays as it was.
    finder()->setIPhonePath(QString());
    finder()->setWiFiOperation(2);
    beginWiFiConnection();
}

void EditorWindowSyncController::performPost()
{
    finder()->shutDownNetServices();
    if (!m_window || !m_window->document())
        return;
    if (finder()->iPhonePath().isEmpty()) {
        m_window->endIndeterminateProgressPanel();
        showWiFiAlert(localizedString(QStringLiteral("No Norvane Mobile Server Detected")),
                      QStringLiteral("Make sure the WiFi Server page is open in Norvane Mobile."));
        return;
    }
    if (m_session)
        uploadMerged();
    else
        uploadNewSyncFile();
}

void EditorWindowSyncController::uploadNewSyncFile()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    if (!document)
        return;
    const auto settings = document->datafileSettings();
    const bool madeSyncID = settings->syncID().isEmpty();
    const SyncBookkeeping before = SyncBookkeeping::of(document);
    if (madeSyncID) {
        window->updateCurrentRecord();
        settings->setSyncID(QKStringCategories::universallyUniqueIdentifier());
        SyncMerge::resetSyncFlags(window->session());
    }
    // What the window's close would write goes into what is sent, so the save after it writes the same.
    window->noteMostRecentRecord();
    const QPointer<EditorWindowController> guard(window);
    const QPointer<DatafileDocument> doc(document);
    const auto undo = [this, guard, doc, before, madeSyncID](const QString &message, const QString &reason) {
        if (doc && madeSyncID) {
            doc->datafileSettings()->setSyncID(QStringLiteral(""));
            before.putBack(doc);
        }
        if (guard)
            guard->endIndeterminateProgressPanel();
        if (!message.isEmpty())
            showWiFiAlert(message, reason);
    };
    const QString notMade = localizedString(QStringLiteral("The sync file could not be made."));
    offerCancel();
    sendCopy(notMade, {}, [=, this](bool sent, const QString &message, const QString &reason, const CopyPtr &copy) {
        if (!doc || !guard) {
            endCopy(copy);
            return;
        }
        if (!sent) {
            undo(message, reason);
            return;
        }
        guard->session().setDatafileChanged();
        doc->offerCheckedCopy(copy);
        SyncWriter::current().saveLocal(doc, [=, this](bool saved, const QString &saveError) {
            endCopy(copy);
            if (!guard)
                return;
            guard->endIndeterminateProgressPanel();
            if (!saved) {
                showWiFiAlert(localizedString(QStringLiteral("The datafile could not be saved.")),
                              saveError.isEmpty() ? localizedString(QStringLiteral(
                                                        "The phone has the new sync file; save the datafile to "
                                                        "keep its Sync ID."))
                                                  : saveError);
                return;
            }
            guard->setOriginalDatafileURL(QUrl::fromLocalFile(doc->fileURL()));
            toggleOriginalDatafile2(firstEditorOf(doc));
        });
    });
}

// ---- the end of a synchronisation

void EditorWindowSyncController::uploadMerged()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    const std::shared_ptr<SyncSession> session = m_session;
    if (!document || !session)
        return;
    const QString notCompleted = localizedString(QStringLiteral("The synchronization was not completed."));
    const QString refused = SyncCommit::whyNotSavable(window);
    if (!refused.isEmpty()) {
        SyncBookkeeping::of(document, session->deletedBefore).putBack(document);
        window->endIndeterminateProgressPanel();
        endSession();
        SyncCommit::showFailure(window, notCompleted, refused);
        return;
    }
    // What the window shows is what goes up; the flags are cleared only in what is sent.
    window->updateCurrentRecord();
    const SyncBookkeeping before = SyncBookkeeping::of(document, session->deletedBefore);
    SyncMerge::resetSyncFlags(window->session());
    document->datafileSettings()->setDeletedIdentifiers(plist::Array::make());
    // The window closes and opens again once this is saved: what its close
    // would write goes into what is sent, so the save after it writes the same.
    window->noteMostRecentRecord();
    window->session().setDatafileChanged();
    window->startIndeterminateProgressPanel(localizedString(QStringLiteral("Uploading...")));
    window->incrementProgressPanel(localizedString(QStringLiteral("Uploading...")));
    offerCancel();

    const QPointer<EditorWindowController> guard(window);
    const QPointer<DatafileDocument> doc(document);
    // The phone kept its copy: the merged datafile is saved with its flags and
    // deletions, so the next synchronisation sends them again.
    const auto fail = [this, guard, doc](const QString &message, const QString &reason) {
        if (!doc || !guard)
            return;
        guard->session().setDatafileChanged();
        SyncWriter::current().saveLocal(doc, [this, guard, message, reason](bool saved, const QString &) {
            if (!guard)
                return;
            // The phone may have stored the upload before it failed.
            if (!saved)
                saveBeforeClosing();
            guard->endIndeterminateProgressPanel();
            endSession();
            if (!message.isEmpty())
                SyncCommit::showFailure(guard, message, reason);
        });
    };
    // Until the phone has the copy, the datafile keeps what is still to send.
    const auto keepWhatIsToSend = [doc, before] {
        if (doc)
            before.putBack(doc);
    };
    sendCopy(notCompleted, keepWhatIsToSend,
             [=, this](bool sent, const QString &message, const QString &reason, const CopyPtr &copy) {
        if (!doc || !guard) {
            endCopy(copy);
            return;
        }
        if (!sent) {
            fail(message, reason);
            return;
        }
        SyncMerge::resetSyncFlags(guard->session());
        doc->datafileSettings()->setDeletedIdentifiers(plist::Array::make());
        guard->session().setDatafileChanged();
        doc->offerCheckedCopy(copy);
        SyncWriter::current().saveLocal(doc, [=, this](bool saved, const QString &saveError) {
            endCopy(copy);
            if (!guard)
                return;
            guard->endIndeterminateProgressPanel();
            endSession();
            if (!saved) {
                // The phone has everything; what is flagged here goes again next time.
                if (doc) {
                    before.putBack(doc);
                    guard->session().setDatafileChanged();
                }
                saveBeforeClosing();
                QString text = localizedString(QStringLiteral(
                    "The phone has the synchronized datafile, but this datafile could not be saved. Save it, "
                    "then synchronize again."));
                if (!saveError.isEmpty())
                    text += QStringLiteral("\n\n") + saveError;
                SyncCommit::showFailure(guard, notCompleted, text);
                return;
            }
            toggleOriginalDatafile(QStringLiteral("Line 1369"));
        });
    });
}

// ---- the phone's own copy back

void EditorWindowSyncController::cancelWiFiSync(const QByteArray &phoneCopy)
{
    // Nothing here changed: whatever the outcome, only a trace.
    finder()->shutDownNetServices();
    if (!m_window || !m_window->document() || finder()->iPhonePath().isEmpty())
        return;
    if (!phone::fitsMultipartFile(phoneCopy) || !phone::fitsMultipartName(uploadName(m_window->document())))
        return;
    post(phone::multipartBody(uploadName(m_window->document()), phoneCopy), {}, [](bool ok, const QString &) {
        updateMinorStatus(ok ? QStringLiteral("POST succeeded") : QStringLiteral("POST failed"));
    });
}

// ---- the pieces

void EditorWindowSyncController::uploadCopy(const CopyPtr &copy, std::function<void(Text, const QString &)> done)
{
    DatafileDocument *document = m_window ? m_window->document() : nullptr;
    if (!document) {
        done(std::nullopt, localizedString(QStringLiteral("The datafile is no longer open.")));
        return;
    }
    if (!phone::fitsMultipartName(uploadName(document))) {
        done(std::nullopt, localizedString(QStringLiteral("The datafile's name holds a quotation mark or a line "
                                                          "break, which the phone cannot take. Rename the datafile, "
                                                          "then try again.")));
        return;
    }
    const QString holdsBoundary = Strings::stringWithFormat(
        localizedString(QStringLiteral("A record holds the text “%@”, which ends an upload to the phone. Nothing "
                                       "was sent. Change that record, then try again.")),
        QStringLiteral("--") + QString::fromLatin1(phone::boundary));
    const QPointer<DatafileDocument> doc(document);
    SyncWriter::current().writeCheckedCopy(
        document, copy,
        [holdsBoundary](const QList<QByteArray> &text) {
            return phone::fitsMultipartFile(text) ? QString() : holdsBoundary;
        },
        [doc, done](Text text, const QString &error) {
            if (!doc) {
                done(std::nullopt, localizedString(QStringLiteral("The datafile is no longer open.")));
                return;
            }
            done(std::move(text), error);
        });
}

void EditorWindowSyncController::sendCopy(const QString &notSent, std::function<void()> copied,
                                          std::function<void(bool, const QString &, const QString &, const CopyPtr &)> done)
{
    DatafileDocument *document = m_window ? m_window->document() : nullptr;
    const auto copy = std::make_shared<DatafileCheckedCopy>(document ? document->fileURL() : QString(),
                                                            document ? SyncCommit::typeNameFor(document) : QString());
    // Whatever does not end in the datafile's save lets go of the copy's file.
    const auto notDone = [copy, done](const QString &message, const QString &reason) {
        endCopy(copy);
        done(false, message, reason, copy);
    };
    const QString name = document ? uploadName(document) : QString();
    uploadCopy(copy, [self = QPointer<EditorWindowSyncController>(this), notSent, copied, done, notDone, copy,
                      name](Text text, const QString &error) {
        if (!self) {
            copy->withdraw();
            return;
        }
        if (copied)
            copied();
        if (!text) {
            notDone(notSent, error);
            return;
        }
        if (self->m_cancelled) {
            notDone(QString(), QString());
            return;
        }
        text->append(phone::multipartTail());
        self->post(phone::multipartHead(name), std::move(*text), [done, notDone, copy](bool ok, const QString &failure) {
            updateMinorStatus(ok ? QStringLiteral("POST succeeded") : QStringLiteral("POST failed"));
            if (ok)
                done(true, QString(), QString(), copy);
            else
                notDone(failure.isEmpty() ? QString() : connectionFailed(), failure);
        });
    });
}

void EditorWindowSyncController::post(const QByteArray &body, QList<QByteArray> pieces,
                                      std::function<void(bool, const QString &)> done)
{
    DatafileDocument *document = m_window ? m_window->document() : nullptr;
    if (!document || isTalkingToPhone()) {
        done(false, localizedString(QStringLiteral("The datafile is no longer open.")));
        return;
    }
    HttpRequestSpec spec;
    spec.method = "POST";
    spec.url = finder()->wifiDocumentURL();
    spec.headers = {{"Content-Type", phone::multipartContentType()}};
    spec.body = body;
    spec.bodyPieces = std::move(pieces);
    spec.maxReplyBytes = kMaxUploadReplyBytes;
    spec.timeouts = HttpExchange::defaultTimeouts();
    m_exchange = HttpExchange::start(spec, this, [this, done](const HttpResult &result) {
        m_exchange = nullptr;
        // What follows is the datafile's own save: it goes on.
        stopOfferingCancel();
        if (result.cancelled) {
            done(false, QString());
            return;
        }
        if (!result.arrived) {
            done(false, phone::uploadFailureText(result.description, result.reason, result.errorCode));
            return;
        }
        // A phone that answers an error (or sends the upload elsewhere) did not store it.
        if (result.status >= 300) {
            done(false, phone::uploadFailureText(
                            Strings::stringWithFormat(localizedString(QStringLiteral("The phone answered with the status %@.")),
                                                      QString::number(result.status)),
                            localizedString(QStringLiteral("The phone did not store the datafile.")), result.status));
            return;
        }
        done(true, QString());
    });
}

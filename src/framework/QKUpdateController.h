#pragma once

// The software-update defaults and the reading of the update server's version
// file.
//
// The version file is a small property list; only "CurrentVersion" is read.
// It is fetched without blocking the window: over HTTPS with the certificate
// checked (plain HTTP only to this machine's loopback address), no redirects,
// an overall deadline and a size cap. Whatever goes wrong, the answer is
// nothing and a sentence saying why.

#include "platform/plist/Value.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class QKUpdateController : public QObject {
    Q_OBJECT
public:
    static QKUpdateController &sharedUpdateController();

    // Stores "SoftwareUpdateDefaultLevel" 0 when it is missing or 0, and registers
    // "SoftwareUpdateMode" 1, "SoftwareUpdateFrequency" 1, "SoftwareUpdateStatus" 0,
    // "SoftwareUpdateLevel" = that level and the two addresses below.
    void setupDefaultPrefs();

    // The version file's address: the user default "UpdateVersionFileURL"
    // (registered with the maker's; an empty one counts as not set).
    static QString versionFileURL();
    // The product page "See Updates" opens: "ProductPageURL", likewise.
    static QString productPageURL();
    // Whether the version file may be fetched from url: https, or http to a loopback address.
    static bool isAllowedURL(const QString &url);

    // Reads the version file; done gets its top-level dictionary, or nothing and
    // the reason, a sentence for the user. done always runs later, on the main
    // thread. A read already under way is not started again (false).
    bool fetchVersionFile(std::function<void(plist::DictionaryPtr versionFile, QString reason)> done);
    bool isFetching() const { return m_busy; }

    // "CurrentVersion" when it is a short plain version text (letters, digits,
    // ".", "-"; at most 32 characters), else nothing.
    static std::optional<QString> currentVersionOf(const plist::DictionaryPtr &versionFile);

    static constexpr qint64 maximumVersionFileSize = 64 * 1024;
    // How long a read may take from its start to its end, in milliseconds (15 s
    // unless changed). A server that keeps sending, however slowly, is cut off
    // then too, so a later check is never refused for long.
    int timeout() const { return m_timeoutMs; }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

private:
    QKUpdateController();
    void finish(plist::DictionaryPtr result, const QString &reason);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    bool m_timedOut = false;
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_busy = false;
    int m_timeoutMs = 15000;
    std::function<void(plist::DictionaryPtr, QString)> m_done;
};

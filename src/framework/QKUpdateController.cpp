/*
 * Registers the update defaults and downloads the version file, one read at a time.
 * fetchVersionFile() checks the address, then starts the request and a deadline timer; the
 * handlers collect the body and note in flags why a read was cut short. An aborted or completed
 * reply ends in the finished handler, which picks a result or a reason and passes it to finish().
 * finish() resets the shared state and calls the caller's function. setupDefaultPrefs() has to run
 * before the addresses are read, since it supplies their fallback values.
 */
#include "QKUpdateController.h"

#include "QKUserDefaultsCategories.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/plist/PropertyList.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {

const QString kVersionFileKey = QStringLiteral("UpdateVersionFileURL");
const QString kProductPageKey = QStringLiteral("ProductPageURL");

}  // namespace

QKUpdateController &QKUpdateController::sharedUpdateController()
{
    // Created on first use and not destroyed at exit, so no destructor runs while other statics
    // are being torn down.
    static QKUpdateController *controller = new QKUpdateController;
    return *controller;
}

QKUpdateController::QKUpdateController() = default;

void QKUpdateController::setupDefaultPrefs()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("SoftwareUpdateDefaultLevel");
    qint64 level = defaults.integerForKey(key);
    // A stored level other than 0, say 2, is kept and becomes the registered "SoftwareUpdateLevel"
    // below.
    if (defaults.objectForKey(key).isNull() || level == 0) {
        defaults.setIntegerForKey(0, key);
        level = 0;
    }
    auto prefs = plist::Dictionary::make();
    prefs->insert(QStringLiteral("SoftwareUpdateMode"), plist::Value(1));
    prefs->insert(QStringLiteral("SoftwareUpdateFrequency"), plist::Value(1));
    prefs->insert(QStringLiteral("SoftwareUpdateStatus"), plist::Value(0));
    prefs->insert(QStringLiteral("SoftwareUpdateLevel"), plist::Value(level));
    // Registered, not stored: a user's own address still takes precedence, and removing it brings
    // this one back.
    prefs->insert(kVersionFileKey, plist::Value("https://www.norvane.example/updates/NorvaneProVersion.plist"));
    prefs->insert(kProductPageKey, plist::Value("https://www.norvane.example/norvanepro/"));
    defaults.registerDefaults(prefs);
}

QString QKUpdateController::versionFileURL()
{
    return QKUserDefaultsCategories::stringOrFactorySettingForKey(UserDefaults::standardUserDefaults(),
                                                                  kVersionFileKey);
}

QString QKUpdateController::productPageURL()
{
    return QKUserDefaultsCategories::stringOrFactorySettingForKey(UserDefaults::standardUserDefaults(),
                                                                  kProductPageKey);
}

bool QKUpdateController::isAllowedURL(const QString &url)
{
    // Strict parsing rejects a malformed address instead of repairing it. The host test also turns
    // away addresses that name no server.
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain HTTP never leaves this machine (a test server, a local mirror).
    if (scheme == QLatin1String("http")) {
        const QHostAddress address(u.host());
        return !address.isNull() && address.isLoopback();
    }
    return false;
}

bool QKUpdateController::fetchVersionFile(std::function<void(plist::DictionaryPtr, QString)> done)
{
    // When this returns false, the new done is dropped without being called; the read under way
    // keeps its own.
    if (m_busy)
        return false;
    m_busy = true;
    m_done = std::move(done);
    m_body.clear();
    m_tooLarge = false;
    m_timedOut = false;
    const QString url = versionFileURL();
    if (!isAllowedURL(url)) {
        Log::trace(QStringLiteral("Update check: refused address %1").arg(url));
        const QString reason =
            QStringLiteral("The update check may only use an https address (or http to this computer), not %1.").arg(url);
        // Queued so that done runs after this method has returned, as it does for a network
        // answer. Until then m_busy stays set and a second call is refused.
        QMetaObject::invokeMethod(this, [this, reason] { finish(nullptr, reason); }, Qt::QueuedConnection);
        return true;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(url)};
    // A redirect could lead away from the address that isAllowedURL() has just checked. Left
    // alone, a 3xx answer reaches the finished handler as a status outside 200 to 299.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    // The timer is made once and serves later reads too, so its handler goes through m_reply and
    // not through a captured reply.
    if (!m_deadline) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] {
            if (!m_reply)
                return;
            // The flag has to be set before abort(), because aborting brings on the finished
            // signal, whose handler reads it.
            m_timedOut = true;
            m_reply->abort();
        });
    }
    // Arriving data does not restart the timer. A changed timeout takes effect with the next read.
    m_deadline->start(m_timeoutMs);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Refuses early when the server announces its size. An answer without that header is
        // caught while reading.
        if (length.isValid() && length.toLongLong() > maximumVersionFileSize) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_tooLarge)
            return;
        // Reads at most one byte beyond the cap, which is enough to tell a full file from one too
        // large. With 65,000 bytes held, up to 537 more are read; a total of 65,537 exceeds
        // 65,536.
        m_body += reply->read(maximumVersionFileSize + 1 - m_body.size());
        if (m_body.size() > maximumVersionFileSize) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Picks up bytes still waiting in the reply, under the same cap. After an abort or an
        // error the body is not used, so nothing more is read.
        if (!m_tooLarge && reply->error() == QNetworkReply::NoError) {
            m_body += reply->read(maximumVersionFileSize + 1 - m_body.size());
            m_tooLarge = m_body.size() > maximumVersionFileSize;
        }
        m_deadline->stop();
        plist::DictionaryPtr result;
        QString reason;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The order of these tests matters. Our own aborts also leave an error on the reply, so
        // the two flags come first; an HTTP failure such as 404 sets an error as well, so the
        // status comes before the general network message.
        if (m_timedOut) {
            Log::trace(QStringLiteral("Update check: no complete answer within %1 ms").arg(m_timeoutMs));
            reason = QStringLiteral("The update server did not answer within %1 seconds.").arg(m_timeoutMs / 1000.0);
        } else if (m_tooLarge) {
            Log::trace(QStringLiteral("Update check: the version file is too large"));
            reason = QStringLiteral("The update server's answer is too large for a version file.");
        } else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            // Redirects are not followed: the address says where the file is.
            Log::trace(QStringLiteral("Update check: %1").arg(reply->errorString()));
            reason = QStringLiteral("The update server has no version file at %1 (it answered %2 %3).")
                         .arg(reply->url().toString(), status.toString(),
                              reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        } else if (reply->error() != QNetworkReply::NoError) {
            Log::trace(QStringLiteral("Update check: %1").arg(reply->errorString()));
            reason = QStringLiteral("The update server could not be reached: %1.").arg(reply->errorString());
        } else if (auto value = plist::read(m_body); value && value->toDictionary()) {
            result = value->toDictionary();
        } else {
            reason = QStringLiteral("The update server's answer is not a version file.");
        }
        // Cleared before finish(), since done may start another read and its m_reply must not be
        // wiped afterwards.
        m_reply = nullptr;
        finish(result, reason);
    });
    return true;
}

void QKUpdateController::finish(plist::DictionaryPtr result, const QString &reason)
{
    // The function is moved out and the state reset before the call, so done may itself call
    // fetchVersionFile(). A moved-from std::function has no specified content, hence the explicit
    // null.
    auto done = std::move(m_done);
    m_done = nullptr;
    m_busy = false;
    m_body.clear();
    if (done)
        done(std::move(result), reason);
}

std::optional<QString> QKUpdateController::currentVersionOf(const plist::DictionaryPtr &versionFile)
{
    if (!versionFile)
        return std::nullopt;
    const plist::Value v = versionFile->value(QStringLiteral("CurrentVersion"));
    if (!v.isString())
        return std::nullopt;
    const QString version = v.toString();
    // Anchored, so the whole text has to match: "5.3.1b2" passes, while "5.3 beta" fails on its
    // space and an empty text on the minimum of one character.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9.\\-]{1,32}")));
    if (!plain.match(version).hasMatch())
        return std::nullopt;
    return version;
}

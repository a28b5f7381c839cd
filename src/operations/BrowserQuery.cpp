#include "BrowserQuery.h"

#include "HttpExchange.h"
#include "UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>
#include <QTimer>
#include <QUrl>

const QString BrowserQuery::kPortKey = QStringLiteral("WebGrabDebuggingPort");

namespace {

// The tabs the port lists carry no browser name of their own.
const QString kBrowserName = QStringLiteral("Chromium");

std::unique_ptr<BrowserQuery> &slot()
{
    static std::unique_ptr<BrowserQuery> query;
    return query;
}

}  // namespace

BrowserQuery &BrowserQuery::current()
{
    if (!slot())
        slot() = std::make_unique<DebuggingPortBrowserQuery>();
    return *slot();
}

void BrowserQuery::setCurrent(std::unique_ptr<BrowserQuery> query)
{
    slot() = std::move(query);
}

BrowserPage BrowserQuery::pageFromList(const QByteArray &json)
{
    BrowserPage page;
    page.browserName = kBrowserName;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return page;  // something answered, but not as a browser does
    page.outcome = BrowserPage::Outcome::NoPage;
    const QJsonArray tabs = document.array();
    for (const QJsonValue &tab : tabs) {
        const QJsonObject entry = tab.toObject();
        if (entry.value(QStringLiteral("type")).toString() != QStringLiteral("page"))
            continue;
        const QString address = entry.value(QStringLiteral("url")).toString();
        if (address.isEmpty())
            continue;
        page.outcome = BrowserPage::Outcome::Page;
        page.address = address;
        page.title = entry.value(QStringLiteral("title")).toString();
        break;
    }
    return page;
}

int DebuggingPortBrowserQuery::port()
{
    const plist::Value value = UserDefaults::standardUserDefaults().objectForKey(BrowserQuery::kPortKey);
    if (value.isNull())
        return kDefaultPort;
    const qint64 port = value.isInteger() ? value.toInteger() : value.toString().trimmed().toLongLong();
    return port > 0 && port <= 65535 ? int(port) : 0;
}

void DebuggingPortBrowserQuery::askFrontPage(QObject *context, std::function<void(const BrowserPage &)> done)
{
    const int p = port();
    if (p == 0) {
        // Off: answered on the event loop all the same, as a browser would.
        QTimer::singleShot(0, context, [done] { done(BrowserPage{}); });
        return;
    }
    HttpRequestSpec spec;
    spec.url = QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(p));
    spec.maxReplyBytes = kMaxListBytes;
    spec.timeouts = HttpTimeouts{kTimeoutMs, kTimeoutMs, kTimeoutMs};
    HttpExchange::start(spec, context, [done](const HttpResult &result) {
        if (!result.arrived) {
            done(BrowserPage{});
            return;
        }
        if (result.status == 401 || result.status == 403) {
            BrowserPage refused;
            refused.outcome = BrowserPage::Outcome::NotPermitted;
            refused.browserName = kBrowserName;
            done(refused);
            return;
        }
        if (result.status != 200) {
            done(BrowserPage{});
            return;
        }
        done(pageFromList(result.body));
    });
}

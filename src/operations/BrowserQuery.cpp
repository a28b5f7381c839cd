/*
 * Asks a browser on the loopback address what page it shows, through two chained requests: the
 * version reply must yield a usable name before the tab list is requested at all. Parsing is kept
 * apart from the network: two static functions turn reply bytes into a name or a page, and the
 * callbacks add the port, the name and the meaning of the HTTP status. Every answer starts as "no
 * browser" and is raised only by evidence. One replaceable query object, held in a function-local
 * static, serves all callers of current().
 */
#include "BrowserQuery.h"

#include "HttpExchange.h"
#include "UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTimer>
#include <QUrl>

const QString BrowserQuery::kPortKey = QStringLiteral("WebGrabDebuggingPort");

namespace {

// Returns the pointer itself by reference, so current() and setCurrent() fill the same place; as a
// local static it exists from the first call on.
std::unique_ptr<BrowserQuery> &slot()
{
    static std::unique_ptr<BrowserQuery> query;
    return query;
}

// Product tokens of the browsers people know by another name. Browsers built on
// the same engine mostly call themselves "Chrome" and say who they are only in
// their user agent, if at all.
struct KnownBrowser {
    const char *token;
    const char *name;
};
// Tokens are compared whole and case-sensitively, never by prefix, which is why "Edg" and "Edge"
// both need an entry.
constexpr KnownBrowser kKnownBrowsers[] = {
    {"Chromium", "Chromium"},    {"HeadlessChrome", "Chrome"}, {"Edg", "Microsoft Edge"},
    {"Edge", "Microsoft Edge"}, {"OPR", "Opera"},             {"Opera", "Opera"},
    {"Vivaldi", "Vivaldi"},      {"Brave", "Brave"},           {"YaBrowser", "Yandex"},
};
// Tokens that tell nothing beyond the engine: the user agent may tell more.
const QStringList kEngineTokens{QStringLiteral("Chrome"), QStringLiteral("HeadlessChrome")};
constexpr qsizetype kMaxTokenLength = 40;

// The product before its version ("Chrome/120.0" gives "Chrome"), when it is
// a plain name fit to show; otherwise empty.
QString productToken(const QString &product)
{
    // Without a slash the whole text is the token. One longer than the limit is refused, not cut
    // short.
    const QString token = product.section(QLatin1Char('/'), 0, 0).trimmed();
    if (token.size() > kMaxTokenLength)
        return QString();
    for (const QChar c : token)
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            return QString();
    return token;
}

const KnownBrowser *knownBrowser(const QString &token)
{
    for (const KnownBrowser &known : kKnownBrowsers)
        if (token == QLatin1String(known.token))
            return &known;
    return nullptr;
}

// A known browser among the products of a user agent ("... Chrome/120.0 Safari/537.36 Edg/120.0").
const KnownBrowser *knownBrowserInUserAgent(const QString &userAgent)
{
    // Words without a slash, such as "(KHTML," or "like", are no products. In the example above,
    // "Chrome" is passed over as an engine token, "Safari" is not in the table, and "Edg" gives
    // Microsoft Edge.
    const QStringList words = userAgent.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (!word.contains(QLatin1Char('/')))
            continue;
        const QString token = productToken(word);
        if (kEngineTokens.contains(token))
            continue;
        if (const KnownBrowser *known = knownBrowser(token))
            return known;
    }
    return nullptr;
}

BrowserPage noBrowser(int port)
{
    BrowserPage page;
    page.port = port;
    return page;
}

HttpRequestSpec request(int port, const char *path, qint64 maxBytes)
{
    HttpRequestSpec spec;
    spec.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + QLatin1String(path));
    spec.maxReplyBytes = maxBytes;
    spec.timeouts = HttpTimeouts{BrowserQuery::kTimeoutMs, BrowserQuery::kTimeoutMs, BrowserQuery::kTimeoutMs};
    return spec;
}

}  // namespace

BrowserQuery &BrowserQuery::current()
{
    // Made on demand, so after setCurrent(nullptr) the next call builds the debugging port's query
    // again.
    if (!slot())
        slot() = std::make_unique<DebuggingPortBrowserQuery>();
    return *slot();
}

void BrowserQuery::setCurrent(std::unique_ptr<BrowserQuery> query)
{
    // Destroys the previous query, so a reference taken earlier from current() must not be used
    // after this.
    slot() = std::move(query);
}

BrowserPage BrowserQuery::pageFromList(const QByteArray &json)
{
    BrowserPage page;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return page;  // something answered, but not as a browser does
    // Any JSON array counts as a browser's answer, so an empty one stays at NoPage instead of
    // NoBrowser.
    page.outcome = BrowserPage::Outcome::NoPage;
    const QJsonArray tabs = document.array();
    for (const QJsonValue &tab : tabs) {
        // An entry that is no object becomes an empty one here and fails the type test below.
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

QString BrowserQuery::browserNameFromVersion(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QString();
    const QJsonObject version = document.object();
    const QString token = productToken(version.value(QStringLiteral("Browser")).toString());
    if (token.isEmpty())
        return QString();
    const KnownBrowser *known = nullptr;
    if (kEngineTokens.contains(token))
        known = knownBrowserInUserAgent(version.value(QStringLiteral("User-Agent")).toString());
    // Reached with an engine token when the user agent told nothing more: "HeadlessChrome" then
    // becomes "Chrome" through the table, while plain "Chrome" has no entry and is returned as it
    // is.
    if (!known)
        known = knownBrowser(token);
    return known ? QString::fromLatin1(known->name) : token;
}

int DebuggingPortBrowserQuery::port()
{
    const plist::Value value = UserDefaults::standardUserDefaults().objectForKey(BrowserQuery::kPortKey);
    // Text that is no number converts to 0 and so ends at the default, as does 70000; " 9333 " is
    // trimmed and gives 9333.
    const qint64 port = value.isInteger() ? value.toInteger() : value.isString() ? value.toString().trimmed().toLongLong() : 0;
    return port > 0 && port <= 65535 ? int(port) : kDefaultPort;
}

void DebuggingPortBrowserQuery::askFrontPage(QObject *context, std::function<void(const BrowserPage &)> done)
{
    // Read once, so both requests and the reported port agree even if the stored default changes
    // in between.
    const int p = port();
    // The name first: every later answer, a refusal included, is told in the browser's own name.
    HttpExchange::start(request(p, "/json/version", kMaxVersionBytes), context, [context, done, p](const HttpResult &version) {
        const QString name =
            version.arrived && version.status == 200 ? browserNameFromVersion(version.body) : QString();
        if (name.isEmpty()) {
            done(noBrowser(p));
            return;
        }
        HttpExchange::start(request(p, "/json/list", kMaxListBytes), context, [done, p, name](const HttpResult &list) {
            // Stays the answer when the list does not arrive or comes with a status not handled
            // below, such as 500.
            BrowserPage page = noBrowser(p);
            if (list.arrived && (list.status == 401 || list.status == 403))
                page.outcome = BrowserPage::Outcome::NotPermitted;
            else if (list.arrived && list.status == 200)
                page = pageFromList(list.body);
            // pageFromList knows no port and leaves it at 0, so it is set again here.
            page.port = p;
            if (page.outcome != BrowserPage::Outcome::NoBrowser)
                page.browserName = name;
            done(page);
        });
    });
}

// Which webhook addresses are taken, and how one is shown without its token.
#include "notify/WebhookUrl.h"
#include "notify/HttpsPost.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(WebhookUrl, TakesHttpsAndLoopbackHttpOnlyAndNeverShowsTheToken)
{
    struct Case {
        QString text;
        QString shown; // empty: refused
        QString target;
    };
    const Case cases[] = {
        {u"https://discord.com/api/webhooks/123/t0k3n"_s, u"https://discord.com/api/webhooks/123/\u2026"_s,
         u"/api/webhooks/123/t0k3n"_s},
        {u" https://chat.example.org:8443/hooks/t0k3n?wait=true "_s, u"https://chat.example.org:8443/hooks/\u2026"_s,
         u"/hooks/t0k3n?wait=true"_s},
        {u"https://example.org"_s, u"https://example.org/"_s, u"/"_s},
        {u"http://127.0.0.7:8080/hook/t0k3n"_s, u"http://127.0.0.7:8080/hook/\u2026"_s, u"/hook/t0k3n"_s},
        {u"http://localhost/t0k3n"_s, u"http://localhost/\u2026"_s, u"/t0k3n"_s},
        {u"http://chat.example.org/hook/t0k3n"_s, {}, {}},  // the token in the clear over a network
        {u"https://user:t0k3n@example.org/hook"_s, {}, {}}, // no log-in in the address
        {u"ftp://example.org/t0k3n"_s, {}, {}},
        {u"discord.com/api/webhooks/123/t0k3n"_s, {}, {}},
    };
    for (const Case &c : cases) {
        QString error;
        const std::optional<WebhookUrl> url = parseWebhookUrl(c.text, &error);
        EXPECT_EQ(url.has_value(), !c.shown.isEmpty()) << c.text.toStdString();
        EXPECT_FALSE(error.contains(u"t0k3n"_s)) << error.toStdString();
        if (!url)
            continue;
        EXPECT_EQ(url->shown(), c.shown);
        EXPECT_EQ(url->target, c.target);
    }
}

TEST(WebhookUrl, RetryAfterInSecondsOrAsADate)
{
    const qint64 now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    EXPECT_EQ(parseRetryAfter("3", now), 3.0);
    EXPECT_EQ(parseRetryAfter("0.25", now), 0.25);
    EXPECT_EQ(parseRetryAfter("Wed, 01 May 2024 12:00:30 GMT", now), 30.0);
    EXPECT_EQ(parseRetryAfter("Wed, 01 May 2024 11:00:00 GMT", now), 0.0);
    EXPECT_EQ(parseRetryAfter("soon", now), std::nullopt);
    EXPECT_EQ(parseRetryAfter("-1", now), std::nullopt);
}

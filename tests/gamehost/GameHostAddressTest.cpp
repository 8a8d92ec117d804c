#include "gamehost/GameHostAddress.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(GameHostAddress, ReadsTheThreeFormsAndRefusesTheRest)
{
    struct Case {
        QString url;
        QString error; // part of the message; empty: the URL is read
        GameHostAddress::Kind kind = GameHostAddress::Kind::Ftp;
        QString user, host;
        int port = 0;
        QString folder;
    };
    using K = GameHostAddress::Kind;
    const Case cases[] = {
        {u"ftp://dflw@game.example.org/dflw"_s, {}, K::Ftp, u"dflw"_s, u"game.example.org"_s, 21, u"dflw"_s},
        {u"ftp://dflw@10.0.0.5:2121//srv/dflw/"_s, {}, K::Ftp, u"dflw"_s, u"10.0.0.5"_s, 2121, u"/srv/dflw"_s},
        {u"ftps://op@host/"_s, {}, K::Ftps, u"op"_s, u"host"_s, 21, {}},
        {u"sftp://op@host:2222/srv/dflw"_s, {}, K::Sftp, u"op"_s, u"host"_s, 2222, u"/srv/dflw"_s},
        {u"sftp://op@host"_s, {}, K::Sftp, u"op"_s, u"host"_s, 22, u"/"_s},
        {u"ftp://op:s3cret@host/"_s, u"holds a password"_s, K::Ftp, {}, {}, 0, {}},
        {u"sftp://op:@host/"_s, u"holds a password"_s, K::Ftp, {}, {}, 0, {}},
        {u"ftp://host/"_s, u"names no user"_s, K::Ftp, {}, {}, 0, {}},
        {u"http://op@host/"_s, u"must start with"_s, K::Ftp, {}, {}, 0, {}},
        {u"ftp://op@host:99999/"_s, u"port"_s, K::Ftp, {}, {}, 0, {}},
        {u"ftp://op@host/a?b"_s, u"'?' or '#'"_s, K::Ftp, {}, {}, 0, {}},
    };
    for (const Case &c : cases) {
        const QString message = errorMessageOf([&] { parseGameHostUrl(c.url); });
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(message.contains(c.error)) << c.url.toStdString() << ": " << message.toStdString();
            EXPECT_FALSE(message.contains(u"s3cret"_s));
            continue;
        }
        ASSERT_TRUE(message.isEmpty()) << c.url.toStdString() << ": " << message.toStdString();
        const GameHostAddress a = parseGameHostUrl(c.url);
        EXPECT_EQ(a.kind, c.kind) << c.url.toStdString();
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.folder, c.folder) << c.url.toStdString();
        EXPECT_EQ(parseGameHostUrl(a.text()), a) << a.text().toStdString();
    }
}

// Where the database is: the file of the program folder, or a PostgreSQL
// server named by a URL in Rankhold.ini or on the command line. A URL that
// holds a password is refused without repeating it.
#include "scores/DatabaseLocation.h"
#include "common/ProgramFolder.h"
#include "common/RankholdError.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DatabaseLocation, UrlGivesHostPortUserDatabaseAndTheSecurityOptions)
{
    struct Case {
        QString url;
        QString host;
        int port;
        QString user;
        QString database;
        QString options;
    };
    const QList<Case> cases = {
        {u"postgresql://rank@db.example.org/ladder"_s, u"db.example.org"_s, 5432, u"rank"_s, u"ladder"_s, {}},
        {u"postgres://127.0.0.1:6543/ladder"_s, u"127.0.0.1"_s, 6543, {}, u"ladder"_s, {}},
        {u"POSTGRESQL://r%40nk@[::1]:5433/l%20adder?sslmode=require"_s, u"::1"_s, 5433, u"r@nk"_s, u"l adder"_s,
         u"sslmode=require"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const DatabaseLocation l = parseDatabaseUrl(c.url);
        EXPECT_TRUE(l.isServer());
        EXPECT_EQ(l.url, c.url);
        EXPECT_EQ(l.host, c.host);
        EXPECT_EQ(l.port, c.port);
        EXPECT_EQ(l.user, c.user);
        EXPECT_EQ(l.databaseName, c.database);
        EXPECT_EQ(l.options, c.options);
    }
}

TEST(DatabaseLocation, UnusableUrlsSayWhyAndPasswordsAreNeverRepeated)
{
    struct Case {
        QString url;
        QString says;
    };
    const QList<Case> cases = {
        {u"postgresql://rank:s3cret@db/ladder"_s, u"PGPASSWORD"_s},
        {u"postgresql://rank:@db/ladder"_s, u"PGPASSWORD"_s},
        {u"postgresql://rank@db/ladder?password=s3cret"_s, u"~/.pgpass"_s},
        {u"postgresql://rank@db/ladder?PassWord=s3cret"_s, u"~/.pgpass"_s},
        {u"mysql://rank@db/ladder"_s, u"it does not begin with postgresql://"_s},
        {u"/srv/Rankhold.mdb"_s, u"it does not begin with postgresql://"_s},
        {u"postgresql:///ladder"_s, u"it names no host"_s},
        {u"postgresql://rank@db"_s, u"it names no database"_s},
        {u"postgresql://rank@db/a/b"_s, u"it names no database"_s},
        {u"postgresql://rank@db:0/ladder"_s, u"the port is not one from 1 to 65535"_s},
        {u"postgresql://rank@db/ladder#x"_s, u"it has a part after #"_s},
        {u"postgresql://rank@db/ladder?host=/tmp"_s, u"the option 'host' is not one of sslmode"_s},
        {u"postgresql://rank@db/ladder?sslmode=require%20host=evil"_s, u"holds a blank"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        try {
            parseDatabaseUrl(c.url);
            ADD_FAILURE() << "accepted";
        } catch (const RankholdError &e) {
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(u"s3cret"_s)) << e.message().toStdString();
        }
    }
}

TEST(DatabaseLocation, CommandLineWinsOverRankholdIniWhichWinsOverTheFile)
{
    QTemporaryDir dir;
    const ProgramFolder folder(dir.path());
    DatabaseLocation l = databaseLocationOf(folder);
    EXPECT_FALSE(l.isServer());
    EXPECT_EQ(l.file, folder.databaseFile());

    writeFile(folder.settingsFile(), "[Database]\r\nurl=postgresql://rank@ini/ladder\r\n");
    EXPECT_EQ(databaseLocationOf(folder).host, u"ini"_s);
    EXPECT_EQ(databaseLocationOf(folder, u"postgresql://rank@cli/ladder"_s).host, u"cli"_s);

    writeFile(folder.settingsFile(), "[Database]\r\nurl=postgresql://rank:s3cret@ini/ladder\r\n");
    EXPECT_THROW(databaseLocationOf(folder), RankholdError);
}

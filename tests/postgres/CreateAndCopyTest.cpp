// rankhold-cli create-database and copy-database against a real server: the
// tables are made once, in a database that can hold every name; a password
// comes from libpq's own places only; a copy is all rows or none.
#include "../scores/GeneratedScores.h"
#include "PostgresFixture.h"

#include "common/Rounding.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

TEST_F(PostgresTest, CreateDatabaseMakesTheTablesOnceInADatabaseThatHoldsEveryName)
{
    const QString folder = path(u"program"_s);
    // From [Database] url= of Rankhold.ini, as the window reads it.
    writeFile(folder + u"/Rankhold.ini"_s, rankingsIni(url));
    Result r = runCli(folder, {u"create-database"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(folder + u"/Rankhold.mdb"_s));
    EXPECT_EQ(select(u"SELECT obj_description('player'::regclass)"_s), QStringList{u"Rankhold schema version 2"_s});
    // Names and keys in byte order whatever the database's own collation.
    EXPECT_EQ(select(u"SELECT table_name || '.' || column_name FROM information_schema.columns "
                     "WHERE table_schema = 'public' AND collation_name = 'C' ORDER BY 1"_s)
                  .join(u' '),
              u"player.id player.player player_names.countsas player_names.player player_totals.player"_s);

    // A database of the version before the names gets their tables when a program opens it.
    ASSERT_TRUE(server().execute(database(), u"DROP TABLE player_names, player_names_log; COMMENT ON TABLE player "
                                             "IS 'Rankhold schema version 1'"_s));
    ASSERT_EQ(runCli(folder, {u"players"_s, u"list"_s}).exitCode, 0);
    EXPECT_EQ(select(u"SELECT obj_description('player'::regclass) || ' ' || to_regclass('player_names_log')"_s),
              QStringList{u"Rankhold schema version 2 player_names_log"_s});

    r = runCli(folder, {u"create-database"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"has a table player already; it is left untouched"_s)) << r.err.toStdString();

    // "Filesize" is the size of the whole database on the server.
    r = runCli(folder, {u"info"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const qint64 size = select(u"SELECT pg_database_size(current_database())"_s).value(0).toLongLong();
    EXPECT_EQ(r.out, (QStringList{u"Number of records: 0"_s, u"Number of players: 0"_s,
                                  u"Filesize: %1 KB"_s.arg(roundHalfEven(double(size) / 1024.0))}));

    // A database that cannot store every name is refused before anything is made.
    const QString latin1 = server().createDatabase(u"LATIN1"_s);
    r = runCli(folder, {u"--database"_s, latin1, u"create-database"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"has the encoding LATIN1; Rankhold needs UTF8"_s)) << r.err.toStdString();
    EXPECT_EQ(server().select(latin1.section(u'/', -1), u"SELECT to_regclass('player') IS NULL"_s),
              QStringList{u"true"_s});

    // Nothing listens there: libpq's message, and which database it was.
    const QString nowhere = PostgresServer::url(1, database());
    r = runCli(folder, {u"--database"_s, nowhere, u"info"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"Connection refused"_s) && r.err.contains(nowhere)) << r.err.toStdString();
}

TEST_F(PostgresTest, PasswordComesFromPgpasswordOrThePasswordFileNeverFromTheUrl)
{
    ASSERT_TRUE(server().execute(u"postgres"_s, u"CREATE ROLE passworded LOGIN PASSWORD 'pw-4711'"_s));
    ASSERT_TRUE(server().execute(u"postgres"_s, u"CREATE DATABASE owned OWNER passworded"_s));
    const QString owned = u"postgresql://passworded@127.0.0.1:%1/owned"_s.arg(server().port());
    const QString folder = path(u"program"_s);

    // In the URL it is refused, on the command line and in Rankhold.ini, and never repeated.
    const QString withPassword = u"postgresql://passworded:pw-4711@127.0.0.1:%1/owned"_s.arg(server().port());
    Result r = runCli(folder, {u"--database"_s, withPassword, u"create-database"_s});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(u"PGPASSWORD"_s) && !r.err.contains(u"pw-4711"_s)) << r.err.toStdString();
    writeFile(folder + u"/Rankhold.ini"_s, rankingsIni(withPassword));
    r = runCli(folder, {u"create-database"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"PGPASSWORD"_s) && !r.err.contains(u"pw-4711"_s)) << r.err.toStdString();

    // Without one the server's refusal says where a password goes.
    writeFile(folder + u"/Rankhold.ini"_s, rankingsIni(owned));
    r = runCli(folder, {u"create-database"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"PGPASSWORD"_s) && r.err.contains(u"~/.pgpass"_s)) << r.err.toStdString();

    r = runCli(folder, {u"create-database"_s}, {u"PGPASSWORD=pw-4711"_s});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString passFile = path(u"pgpass"_s);
    writeFile(passFile, u"127.0.0.1:%1:owned:passworded:pw-4711\n"_s.arg(server().port()).toUtf8());
    QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner);
    r = runCli(folder, {u"info"_s}, {u"PGPASSFILE="_s + passFile});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.value(0), u"Number of records: 0"_s);
}

TEST_F(PostgresTest, CopyDatabaseCopiesEveryRowOnceInOneTransaction)
{
    // A file of the import's rows, and rows another program wrote: no player,
    // no kills, odd ratios.
    const QString sqlite = path(u"sqlite"_s);
    writeFile(sqlite + u"/Rankhold.ini"_s, rankingsIni());
    ASSERT_EQ(runCli(sqlite, {u"create-database"_s}).exitCode, 0);
    writeFile(path(u"game/scores.txt"_s), generated::file(300, 8));
    ASSERT_EQ(runCli(sqlite, {u"--game-folder"_s, path(u"game"_s), u"import"_s}).exitCode, 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"outside"_s);
        db.setDatabaseName(sqlite + u"/Rankhold.mdb"_s);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(
            u"INSERT INTO player (Id, Player, Kills, Deaths, Ratio, Flags) VALUES ('x1', NULL, 3, 1, 0.1, 2), "
            "('x2', NULL, NULL, 2, 1e-7, NULL), ('x3', 'Soldier 1', NULL, NULL, 12345678901234.5, 7), "
            "('x4', 'Lone Wolf', 1, 1, 1.0, NULL)"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"outside"_s);

    // Who is who on the portal goes along, and its log.
    ASSERT_EQ(runCli(sqlite, {u"players"_s, u"merge"_s, u"Lone Wolf"_s, u"--into"_s, u"Soldier 2"_s}).exitCode, 0);
    ASSERT_EQ(runCli(sqlite, {u"players"_s, u"hide"_s, u"Soldier 4"_s}).exitCode, 0);

    const QString pg = path(u"pg"_s);
    writeFile(pg + u"/Rankhold.ini"_s, rankingsIni(url));
    Result r = runCli(sqlite, {u"copy-database"_s, u"--to"_s, url});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.value(0), u"Copied 2404 rows from %1/Rankhold.mdb to %2"_s.arg(sqlite, url));

    Installation fromFile(path(u"twin-sqlite"_s));
    Installation fromServer(path(u"twin-pg"_s), url);
    QFile::remove(fromFile.state.programFolder.databaseFile());
    ASSERT_TRUE(QFile::copy(sqlite + u"/Rankhold.mdb"_s, fromFile.state.programFolder.databaseFile()));
    EXPECT_EQ(fromServer.rows(), fromFile.rows());
    EXPECT_EQ(select(u"SELECT rtrim(Player) || '|' || COALESCE(rtrim(CountsAs), '') || '|' || Hidden FROM "
                     "player_names ORDER BY 1"_s),
              (QStringList{u"Lone Wolf|Soldier 2|0"_s, u"Soldier 4||1"_s}));
    EXPECT_EQ(select(u"SELECT Change FROM player_names_log ORDER BY Seq"_s),
              (QStringList{u"merge \"Lone Wolf\" into \"Soldier 2\""_s, u"hide \"Soldier 4\""_s}));
    fromFile.exportPages();
    fromServer.exportPages();
    for (const ProgramFolder::Page page : ProgramFolder::kPages) {
        const QString name = ProgramFolder::pageName(page);
        EXPECT_EQ(fromServer.page(name), fromFile.page(name)) << name.toStdString();
    }

    // Into a database with rows: refused, and they stay as they were.
    r = runCli(sqlite, {u"copy-database"_s, u"--to"_s, url});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"holds 2404 rows already"_s)) << r.err.toStdString();
    EXPECT_EQ(select(u"SELECT COUNT(*) FROM player"_s), QStringList{u"2404"_s});

    // A row the server refuses (PostgreSQL's text holds no NUL) fails the
    // whole copy: not even the tables it made stay.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"outside"_s);
        db.setDatabaseName(sqlite + u"/Rankhold.mdb"_s);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(u"INSERT INTO player (Id, Player) VALUES ('zz', ?)"_s));
        q.addBindValue(QString(u"nul\0inside"_s));
        ASSERT_TRUE(q.exec());
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"outside"_s);
    const QString fresh = server().createDatabase();
    r = runCli(sqlite, {u"copy-database"_s, u"--to"_s, fresh});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"nothing was copied"_s)) << r.err.toStdString();
    EXPECT_EQ(server().select(fresh.section(u'/', -1), u"SELECT to_regclass('player') IS NULL"_s),
              QStringList{u"true"_s});
}

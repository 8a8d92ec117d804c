// A score file of 100 MB on a game host (a local pyftpdlib server, the
// read-only account): after one more map, what a round fetches and how long
// it takes, beside curl fetching the whole file in the same run, as ratios.
#include "MeasuredProcess.h"
#include "common/CommandHost.h"
#include "common/ProgramFolder.h"
#include "gamehost/FtpHostFolder.h"
#include "gamehost/GameHostRound.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

class QuietHost : public CommandHost
{
public:
    void setConnectionText(const QString &) override {}
    void setActivityText(const QString &) override {}
    void repaintStatus() override {}
    void setProgress(int) override {}
    void showDatabaseFigures(const DatabaseFigures &) override {}
    bool askWarning(const QString &) override { return true; }
    void showMessage(const QString &) override {}
    void processEvents() override { QCoreApplication::processEvents(); }
};

QByteArray block(int number)
{
    QByteArray b = "Game Stats for Game: Canyon Run\r\nDate:   03/15/02, " + QByteArray::number(number) +
                   "\r\n  Game type: Deathmatch\r\n  No. Name                 Score     Kills Deaths\r\n";
    for (int p = 0; p < 8; ++p)
        b += "   " + QByteArray::number(p + 1) + ". " + QByteArray("Player" + QByteArray::number(p)).leftJustified(21) +
             "10   7   2\r\n";
    return b + "\r\n";
}

// tests/support/ftp_server.py above the build folder, with a one-line greeting.
QString serverScript()
{
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        const QString candidate = dir.filePath(u"tests/support/ftp_server.py"_s);
        if (QFile::exists(candidate))
            return candidate;
    } while (dir.cdUp());
    return QStringLiteral(RANKHOLD_BENCH_DIR) + u"/../tests/support/ftp_server.py"_s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir served;
    const QString root = served.path();
    QProcess server;
    server.start(u"/usr/bin/python3"_s, {serverScript(), u"--root"_s, root, u"--user"_s, u"op"_s, u"--password"_s,
                                         u"bench"_s, u"--reader"_s, u"reader"_s, u"bench"_s, u"--plain-banner"_s});
    int port = 0;
    while (port == 0 && server.waitForReadyRead(10000)) {
        const QByteArray line = server.readLine().trimmed();
        if (line.startsWith("PORT "))
            port = line.mid(5).toInt();
    }
    if (port == 0) {
        std::fprintf(stderr, "pyftpdlib did not start\n");
        return 1;
    }
    const QString hostFile = root + u"/scores.txt"_s;
    {
        QFile file(hostFile);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int n = 0; file.size() < qint64(100) << 20; ++n)
            file.write(block(n));
    }
    const qint64 history = QFileInfo(hostFile).size();

    QTemporaryDir program;
    const ProgramFolder folder(program.path());
    GameHostAddress address;
    address.user = u"reader"_s;
    address.host = u"127.0.0.1"_s;
    address.port = port;
    HostLogIn logIn;
    logIn.password = u"bench"_s;
    QuietHost host;
    // What the archive does between rounds: the local file leaves.
    const auto archive = [&] { QFile::remove(folder.gameHostFolder() + u"/scores.txt"_s); };

    {
        FtpHostFolder ftp(address, logIn, host);
        GameHostRound first(ftp, folder, address, true);
        first.fetch();
        first.close();
        archive();
    }
    std::vector<double> seconds;
    qint64 fetched = 0;
    int transfers = 0;
    for (int map = 0; map < 5; ++map) {
        QFile file(hostFile);
        file.open(QIODevice::Append);
        file.write(block(1000000 + map));
        file.close();
        QElapsedTimer clock;
        clock.start();
        FtpHostFolder ftp(address, logIn, host);
        GameHostRound round(ftp, folder, address, true);
        const GameHostRoundOutcome outcome = round.fetch();
        round.close();
        seconds.push_back(clock.nsecsElapsed() / 1e9);
        fetched = outcome.bytesFetched;
        transfers = outcome.transfers;
        if (!outcome.reached)
            std::printf("round failed: %s\n", qPrintable(outcome.problem));
        archive();
    }
    std::vector<double> idle;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        FtpHostFolder ftp(address, logIn, host);
        GameHostRound round(ftp, folder, address, true);
        round.fetch();
        round.close();
        idle.push_back(clock.nsecsElapsed() / 1e9);
    }

    std::vector<double> curlSeconds;
    const QString url = u"ftp://reader:bench@127.0.0.1:%1/scores.txt"_s.arg(port);
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess curl;
        curl.start(u"curl"_s, {u"-s"_s, u"-o"_s, u"/dev/null"_s, url});
        curl.waitForFinished(300000);
        curlSeconds.push_back(clock.nsecsElapsed() / 1e9);
        if (curl.exitCode() != 0) {
            std::printf("curl failed (%d)\n", curl.exitCode());
            return 1;
        }
    }
    const qint64 whole = QFileInfo(hostFile).size();
    std::printf("game host, score file of %.1f MB, one more map (%lld bytes) a round:\n", history / 1048576.0,
                qlonglong(block(0).size()));
    std::printf("  round after a map:   %lld bytes fetched, %d transfer, %.3f s (median of 5)\n", qlonglong(fetched),
                transfers, bench::median(seconds));
    std::printf("  round with nothing:  0 transfers, %.3f s (median of 5)\n", bench::median(idle));
    std::printf("  curl, whole file:    %lld bytes, %.3f s (median of 3)\n", qlonglong(whole),
                bench::median(curlSeconds));
    std::printf("  ratio bytes %.6f, time %.3f\n", double(fetched) / double(whole),
                bench::median(seconds) / bench::median(curlSeconds));
    server.terminate();
    server.waitForFinished(3000);
    return 0;
}

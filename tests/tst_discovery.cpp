// Games on this network, on real daemons: this test runs in host b of a
// namespace lab (scripts/lab.sh), each host with its own system bus and
// avahi-daemon; the games it finds listen in host a. The joining window is
// in this process and is driven through its controls.
#include "app/computer_play.h"
#include "app/network_games.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/peer_process.h"
#include "support/recorders.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QCheckBox>
#include <QListWidget>
#include <QProcess>
#include <QtTest>

#include <cctype>
#include <optional>

namespace {

constexpr int kAppearMs = 3000; // the bound on appearing, turning busy and going

QString labScript()
{
    return qEnvironmentVariable("LAB_SCRIPT");
}

bool lab(const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(labScript(), arguments);
    const bool done = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = p.readAllStandardOutput();
    return done;
}

QString hostAddress(const char *host)
{
    QByteArray out;
    lab({QStringLiteral("addr"), QString::fromLatin1(host)}, &out);
    return QString::fromLatin1(out.trimmed());
}

// One of the host's two addresses: a game seen over IPv6 first is listed so
// until its IPv4 sighting resolves.
bool isAddressOf(const QString &address, const char *host)
{
    QByteArray v6;
    lab({QStringLiteral("addr"), QString::fromLatin1(host), QStringLiteral("6")}, &v6);
    return address == hostAddress(host) || address == QString::fromLatin1(v6.trimmed());
}

QStringList inHost(const char *host)
{
    return {labScript(), QStringLiteral("exec"), QString::fromLatin1(host)};
}

QListWidget *gamesList(GameWindow &copy)
{
    return control<QListWidget>(copy, "GamesList");
}

// The game of that name the window lists, once it does within ms.
// A window on screen, so that keys and focus go where a player's would.
std::unique_ptr<GameWindow> shownCopy()
{
    auto copy = makeCopy();
    copy->show();
    copy->activateWindow();
    if (!QTest::qWaitForWindowActive(copy.get()))
        qWarning("the window did not become active");
    return copy;
}

std::optional<discovery::FoundGame> waitForGame(GameWindow &copy, const QString &name, int ms,
                                                const std::function<bool(const discovery::FoundGame &)> &holds = {})
{
    std::optional<discovery::FoundGame> found;
    const discovery::Browser &games = copy.findChild<NetworkGames *>()->browser();
    waitUntil([&] {
        for (const discovery::FoundGame &g : games.games())
            if (g.name == name && (!holds || holds(g)))
                found = g;
        return found.has_value();
    }, ms);
    return found;
}

bool listed(GameWindow &copy, const QString &name)
{
    for (const discovery::FoundGame &g : copy.findChild<NetworkGames *>()->browser().games())
        if (g.name == name)
            return true;
    return false;
}

// Chooses the named game from the keyboard: Down in "Host:", the row, Enter.
bool chooseByKeyboard(GameWindow &copy, const QString &name)
{
    auto *host = control<QLineEdit>(copy, "HostField");
    host->setFocus();
    QTest::keyClick(host, Qt::Key_Down);
    QListWidget *list = gamesList(copy);
    if (!list->isVisibleTo(&copy) || QApplication::focusWidget() != list)
        return false;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toString() == name) {
            list->setCurrentRow(row);
            QTest::keyClick(list, Qt::Key_Return);
            return !list->isVisibleTo(&copy);
        }
    return false;
}

// avahi-browse in a host (this one by default), not our code: its resolved
// lines for the type.
QList<QByteArray> avahiBrowse(const char *host = nullptr)
{
    QProcess p;
    const QStringList browse{QStringLiteral("avahi-browse"), QStringLiteral("-rpt"), QStringLiteral("_tumblegrid._tcp")};
    if (host)
        p.start(labScript(), QStringList{QStringLiteral("exec"), QString::fromLatin1(host)} + browse);
    else
        p.start(browse[0], browse.mid(1));
    p.waitForFinished(10000);
    QList<QByteArray> resolved;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("=;"))
            resolved.append(line);
    return resolved;
}

// avahi-browse -p writes a name's special bytes as a backslash and three digits.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(uchar(field[i + 1]))) {
            out.append(char(field.mid(i + 1, 3).toInt()));
            i += 3;
        } else if (field[i] == '\\' && i + 1 < field.size()) {
            out.append(field[++i]); // "\." and "\\\\"
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

bool browseSees(const QString &name, quint16 port, const QByteArray &txt, const char *host = nullptr)
{
    // A line: =;IFACE;PROTO;NAME;TYPE;DOMAIN;HOST;ADDRESS;PORT;TXT
    for (const QByteArray &line : avahiBrowse(host)) {
        const QList<QByteArray> f = line.split(';');
        if (f.size() >= 10 && unescaped(f[3]) == name.toUtf8() && f[8].toUInt() == port && f[9].contains(txt))
            return true;
    }
    return false;
}

// Plays the connecting copy's moves (the lowest free column) until the game ends.
bool playToTheEnd(GameWindow &copy, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        const RulesState &s = copy.core().rules();
        if (s.phase == TurnPhase::GameOver)
            return true;
        if (!s.sessionLive()) {
            qWarning("the session ended before the game");
            return false;
        }
        if (s.phase == TurnPhase::OwnMove) {
            for (int c = 1; c <= 8; ++c)
                if (s.cell(c, 1) == Cell::Empty && columnButton(copy, c)->isVisibleTo(&copy)) {
                    columnButton(copy, c)->click();
                    break;
                }
        }
        // The peer's move, or the end.
        const int moves = s.moveCount;
        waitUntil([&] {
            const RulesState &now = copy.core().rules();
            return (now.phase == TurnPhase::OwnMove && now.moveCount > moves) || now.phase == TurnPhase::GameOver
                   || !now.sessionLive();
        }, 5000);
    }
    const RulesState &s = copy.core().rules();
    qWarning("the game did not end: phase %d, link %d, %d moves", int(s.phase), int(s.link), s.moveCount);
    return false;
}

} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT
    MessageBoxRecorder m_boxes; // the joining window's boxes are recorded, not shown
    SoundRecorder m_sounds;

private slots:
    void initTestCase()
    {
        QVERIFY2(!labScript().isEmpty(), "runs inside scripts/lab.sh");
        QVERIFY(lab({QStringLiteral("avahi"), QStringLiteral("start"), QStringLiteral("a")}));
        QVERIFY(lab({QStringLiteral("avahi"), QStringLiteral("start"), QStringLiteral("b")}));
    }

    void aListeningCopyIsListedJoinedByChoiceAndGoesWhenItCloses_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::newRow("a plain nickname") << QStringLiteral("Bob");
        QTest::newRow("a nickname with spaces, dots and accents") << QStringLiteral("Zoë's game. 2");
    }
    void aListeningCopyIsListedJoinedByChoiceAndGoesWhenItCloses()
    {
        QFETCH(QString, nickname);
        auto copy = shownCopy();
        PeerProcess listener(inHost("a"), nickname);
        const quint16 port = listener.waitListening();
        QVERIFY(port != 0);
        QElapsedTimer clock;
        clock.start();
        const auto game = waitForGame(*copy, nickname, kAppearMs);
        QVERIFY2(game, "the listening copy is not listed within 3 s");
        qInfo("appeared after %lld ms", clock.elapsed());
        QCOMPARE(game->port, port);
        QVERIFY2(isAddressOf(game->address, "a"), qPrintable(game->address));
        QCOMPARE(game->host, QStringLiteral("a.local"));
        QCOMPARE(game->value("protocol"), QByteArray("TUMBLEGRID18"));
        QCOMPARE(game->value("bombless"), QByteArray("0"));
        QCOMPARE(game->value("busy"), QByteArray("0"));
        QVERIFY(browseSees(nickname, port, "\"busy=0\""));

        // Chosen from the list, it is joined on its own port, as a typed address would be.
        const QString ownPort = copy->core().port();
        QVERIFY(chooseByKeyboard(*copy, nickname));
        QVERIFY(isAddressOf(control<QLineEdit>(*copy, "HostField")->text(), "a"));
        QCOMPARE(copy->core().port(), ownPort); // the copy's own port is kept
        QVERIFY(listener.waitForLine("verified", 5000));
        clock.restart();
        QVERIFY2(waitForGame(*copy, nickname, kAppearMs, [](const auto &g) { return g.value("busy") == "1"; }),
                 "busy does not turn to 1 within 3 s");
        qInfo("busy after %lld ms", clock.elapsed());
        QVERIFY(browseSees(nickname, port, "\"busy=1\""));

        // The copy in a answers in the same column: four across on the bottom row win.
        const bool ended = playToTheEnd(*copy, 20000);
        if (!ended)
            qWarning() << "the listening copy said" << listener.output();
        QVERIFY(ended);
        QVERIFY(copy->core().rules().player2Points > 0);

        QVERIFY(listener.closeWindow(5000));
        clock.restart();
        QVERIFY2(waitUntil([&] { return !listed(*copy, nickname); }, kAppearMs), "the entry stays after the copy closed");
        qInfo("gone after %lld ms", clock.elapsed());
        QVERIFY(!browseSees(nickname, port, ""));
    }

    // This window publishes through this host's daemon; host a's avahi-browse looks.
    void aListeningWindowPublishesWhatItIsAndWithdrawsWhenItStopsListening()
    {
        auto copy = shownCopy();
        control<QLineEdit>(*copy, "NicknameField")->setText(QStringLiteral("Dora"));
        control<QCheckBox>(*copy, "BomblessBox")->setChecked(true);
        const quint16 port = becomeListener(*copy);
        QVERIFY(port != 0);
        const auto seenInA = [&](const QString &name, const QByteArray &txt) {
            return waitUntil([&] { return browseSees(name, port, txt, "a"); }, 6000);
        };
        QVERIFY(seenInA(QStringLiteral("Dora"), "\"bombless=1\" \"busy=0\""));
        // A new nickname is the game's new name.
        control<QLineEdit>(*copy, "NicknameField")->setText(QStringLiteral("Dora B"));
        QVERIFY(seenInA(QStringLiteral("Dora B"), "\"protocol=TUMBLEGRID18\""));
        QVERIFY(waitUntil([&] { return !browseSees(QStringLiteral("Dora"), port, "", "a"); }, 6000));
        // Unticked, it is gone.
        control<QCheckBox>(*copy, "ServerModeBox")->setChecked(false);
        QVERIFY(waitUntil([&] { return !browseSees(QStringLiteral("Dora B"), port, "", "a"); }, 6000));
    }

    void twoCopiesOfOneNameAreTwoGames_data()
    {
        QTest::addColumn<QString>("secondHost");
        QTest::newRow("the second on the same host") << QStringLiteral("a");
        QTest::newRow("the second on another host") << QStringLiteral("b");
    }
    void twoCopiesOfOneNameAreTwoGames()
    {
        QFETCH(QString, secondHost);
        auto copy = shownCopy();
        PeerProcess first(inHost("a"), QStringLiteral("Ann"));
        const quint16 firstPort = first.waitListening();
        QVERIFY(firstPort != 0);
        QVERIFY(waitForGame(*copy, QStringLiteral("Ann"), kAppearMs));
        PeerProcess second(inHost(secondHost.toLatin1().constData()), QStringLiteral("Ann"));
        const quint16 port = second.waitListening();
        // Which of the two keeps the name is the daemons' to settle; once
        // settled, each is listed under a name of its own, at its own host.
        const auto games = copy->findChild<NetworkGames *>();
        QStringList seen;
        const QByteArray secondName = secondHost.toLatin1();
        QVERIFY2(waitUntil([&] {
            QMap<QString, quint16> ports;
            bool placed = true;
            seen.clear();
            for (const discovery::FoundGame &g : games->browser().games()) {
                if (!g.name.startsWith(QLatin1String("Ann")))
                    continue;
                ports.insert(g.name, g.port);
                seen << g.name + QLatin1Char(' ') + g.address + QLatin1Char(':') + QString::number(g.port);
                placed = placed && isAddressOf(g.address, g.port == port ? secondName.constData() : "a");
            }
            return placed && ports.keys() == QStringList({QStringLiteral("Ann"), QStringLiteral("Ann #2")})
                   && QSet<quint16>(ports.begin(), ports.end()) == QSet<quint16>({firstPort, port});
        }, 6000), qPrintable(QStringLiteral("listed: ") + seen.join(QStringLiteral(", "))));
        // Both go, so that the next row starts with neither on the network.
        QVERIFY(second.closeWindow(5000));
        QVERIFY(first.closeWindow(5000));
        QVERIFY(waitUntil([&] { return !listed(*copy, QStringLiteral("Ann")) && !listed(*copy, QStringLiteral("Ann #2")); },
                          kAppearMs));
    }

    void theComputerIsListedWithItsPlacesAndCanBePlayed()
    {
        auto copy = shownCopy();
        QProcess computer;
        computer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        computer.start(labScript(), {QStringLiteral("exec"), QStringLiteral("a"), QStringLiteral(TUMBLEGRID_BOT_PROGRAM),
                                     QStringLiteral("--listen"), QStringLiteral("--port"), QStringLiteral("0"),
                                     QStringLiteral("--level"), QStringLiteral("1"), QStringLiteral("--players"),
                                     QStringLiteral("2")});
        const QString name = QStringLiteral("Computer, level 1");
        QElapsedTimer clock;
        clock.start();
        const auto game = waitForGame(*copy, name, 5000);
        QVERIFY2(game, "the computer is not listed");
        qInfo("the computer appeared %lld ms after its start", clock.elapsed());
        QCOMPARE(game->value("places"), QByteArray("2"));
        QCOMPARE(game->value("busy"), QByteArray("0"));
        QVERIFY(browseSees(name, game->port, "\"places=2\""));
        QVERIFY(chooseByKeyboard(*copy, name));
        QVERIFY(waitUntil([&] { return copy->core().rules().link == SessionLink::Connected; }, 5000));
        QVERIFY(waitForGame(*copy, name, kAppearMs, [](const auto &g) { return g.value("places") == "1"; }));
        QVERIFY(playToTheEnd(*copy, 60000));
        computer.terminate();
        QVERIFY(computer.waitForFinished(5000));
        QVERIFY(waitUntil([&] { return !listed(*copy, name); }, kAppearMs));
    }

    // A game with the computer on this machine is nobody else's to join,
    // whichever of the two listens.
    void aGameWithTheComputerHereIsNotPublished_data()
    {
        QTest::addColumn<bool>("computerFirst");
        QTest::newRow("the window listens for the computer") << true;
        QTest::newRow("the computer listens for the window") << false;
    }
    void aGameWithTheComputerHereIsNotPublished()
    {
        QFETCH(bool, computerFirst);
        const QString botDirectory = QFileInfo(QStringLiteral(TUMBLEGRID_BOT_PROGRAM)).absolutePath();
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", (botDirectory + QLatin1Char(':')).toLocal8Bit() + path);
        auto copy = shownCopy();
        copy->findChild<ComputerPlay *>()->play(
            1, computerFirst ? ComputerOpponent::FirstMove::Computer : ComputerOpponent::FirstMove::Player);
        qputenv("PATH", path);
        QVERIFY(waitUntil([&] {
            const RulesState &s = copy->core().rules();
            return computerFirst ? s.listening && s.peerVerified : s.link == SessionLink::Connected;
        }, 10000));
        // What host a sees of this host: nothing of the game's type.
        const QString here = hostAddress("b");
        for (const QByteArray &line : avahiBrowse("a"))
            QVERIFY2(!line.contains(here.toLatin1()), line.constData());
    }

    // Last: it stops this host's daemon.
    void withoutADaemonTheCopyPlaysByAddressAndSaysWhyOnce()
    {
        QVERIFY(lab({QStringLiteral("avahi"), QStringLiteral("stop"), QStringLiteral("b")}));
        auto copy = shownCopy();
        auto *log = control<TextBox>(*copy, "StatusLogView");
        const QString line = QStringLiteral("Games on this network can't be listed or published");
        QVERIFY(waitUntil([&] { return log->toPlainText().contains(line); }, 3000));
        PeerProcess listener(inHost("a"), QStringLiteral("Typed"));
        const quint16 port = listener.waitListening();
        QVERIFY(port != 0);
        copy->core().setPort(QString::number(port));
        connectTo(*copy, port, hostAddress("a"));
        QVERIFY(listener.waitForLine("verified", 5000));
        QVERIFY(!control<QAction>(*copy, "GamesListAction")->isVisible());
        QCOMPARE(log->toPlainText().count(line), 1);
    }
};

int main(int argc, char **argv)
{
    const int copyExit = runPeerCopyIfAsked(argc, argv);
    if (copyExit >= 0)
        return copyExit;
    QApplication app(argc, argv);
    TestDiscovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_discovery.moc"

// A real copy of the game in a process of its own, played like a person
// plays it: seeded random legal moves, now and then a bomb or a chat line,
// and Play Again after each game. The tests of real network paths run one in
// each network namespace and judge the two from what they report, one line
// each on stdout:
//
//   listening PORT | connected | verified   the session's steps
//   answered                             this copy answered the version query
//   your-move                            the turn has come to this copy
//   moved N                              this copy's N-th move or bomb of the game
//   chat-out TEXT | chat-in LINE         a chat line sent, one shown
//   game N ROWS                          game N is over; its board, top row first
//   box TITLE: TEXT | conversion TEXT    every box and conversion failure
//   refused | discs-differ               a peer's move refused; drawn discs off the board
//   ended                                the session is over
//   done                                 --games games played; the copy has left
//
// Usage: path_player (--listen [--port N] | --connect HOST --port N) [--seed N]
//        [--games N] [--moves N] [--rematch] [--no-chat] [--no-bombs]
// --games 0: a joiner that answers the version query and leaves once the
// listener's three-second check is over, or after 20 s if no query comes.
// --moves N stops after N moves of the first game; "move" on stdin makes one
// more, "quit" closes the window as a player would.
#include "app/game_window.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "seams/sound.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/views.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

struct Options {
    bool listen = false;
    QString host;
    QString port = QStringLiteral("0"); // a listener takes any free port
    unsigned seed = 1;
    int games = 1;
    int moves = -1; // of the first game; -1 for no limit
    bool rematch = false;
    bool chat = true;
    bool bombs = true;
};

class Player : public QObject {
public:
    explicit Player(const Options &options) : m_options(options), m_random(options.seed)
    {
        m_window = std::make_unique<GameWindow>();
        GameCore &core = m_window->core();
        core.setPort(options.port);
        m_think.setSingleShot(true);
        connect(&m_think, &QTimer::timeout, this, [this] { act(); });
        connect(&core, &GameCore::turnChanged, this, [this] { turnChanged(); });
        connect(&core, &GameCore::playAgainChanged, this, [this] { turnChanged(); });
        connect(&core, &GameCore::peerVerified, this, [] { say(QStringLiteral("verified")); });
        connect(&core, &GameCore::versionQueryAnswered, this, [this] {
            say(QStringLiteral("answered"));
            m_answered = true;
            if (m_options.games == 0)
                QTimer::singleShot(GameCore::kHandshakeCheckMs + 1000, this, [this] { leave(); });
            turnChanged();
        });
        connect(&core, &GameCore::peerRefused, this, [] { say(QStringLiteral("refused")); });
        connect(&core, &GameCore::chatLine, this, [](const QString &line) { say(QStringLiteral("chat-in ") + line); });
        connect(&core, &GameCore::gameStarted, this, [this] { m_ownMoves = 0; });
        connect(&core, &GameCore::statusLine, this, [](const QString &line) { say(QStringLiteral("log ") + line); });
        connect(&core, &GameCore::connectionControlsChanged, this, [this] { sessionChanged(); });
    }

    void start()
    {
        if (m_options.games == 0)
            QTimer::singleShot(20000, this, [this] {
                if (m_window)
                    leave();
            });
        if (m_options.listen) {
            control<QCheckBox>(*m_window, "ServerModeBox")->setChecked(true);
            say(QStringLiteral("listening %1").arg(listeningPort(*m_window)));
        } else {
            control<QLineEdit>(*m_window, "HostField")->setText(m_options.host);
            control<GlyphButton>(*m_window, "ConnectButton")->click();
        }
    }

    void command(const QByteArray &line)
    {
        if (line == "move")
            act();
        else if (line == "quit")
            leave();
    }

private:
    const RulesState &rules() const { return m_window->core().rules(); }
    const ViewState &view() const { return m_window->core().view(); }

    void sessionChanged()
    {
        const bool live = rules().sessionLive();
        if (live && !m_live && rules().link == SessionLink::Connected)
            say(QStringLiteral("connected"));
        if (!live && m_live) {
            m_think.stop();
            say(QStringLiteral("ended"));
            if (m_options.listen && m_games > 0)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        m_live = live;
    }

    bool ownTurn() const
    {
        // The connecting copy opens once it has answered the version query.
        return rules().sessionLive() && rules().phase == TurnPhase::OwnMove && !view().playAgainShown
               && (m_options.listen ? rules().peerVerified : m_answered);
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    void turnChanged()
    {
        if (!m_window)
            return;
        if (view().playAgainShown && !m_over) {
            m_over = true;
            ++m_games;
            say(QStringLiteral("game %1 %2").arg(m_games).arg(boardRows(*m_window).join(QLatin1Char('/'))));
            if (!discsShowTheBoard(*m_window))
                say(QStringLiteral("discs-differ"));
            if (m_games >= m_options.games && !m_options.listen) {
                QTimer::singleShot(between(200, 600), this, [this] { leave(); });
                return;
            }
            if (m_options.rematch)
                QTimer::singleShot(between(800, 1500), this, [this] {
                    if (m_window && view().playAgainShown)
                        control<GlyphButton>(*m_window, "PlayAgainButton")->click();
                });
            return;
        }
        if (!view().playAgainShown)
            m_over = false;
        if (ownTurn() != m_ownTurnSaid) {
            m_ownTurnSaid = !m_ownTurnSaid;
            if (m_ownTurnSaid)
                say(QStringLiteral("your-move"));
        }
        const bool firstGameDone = m_games == 0 && m_options.moves >= 0 && m_ownMoves >= m_options.moves;
        if (ownTurn() && !m_think.isActive() && !firstGameDone)
            m_think.start(between(50, 250));
    }

    void act()
    {
        if (!m_window || !ownTurn())
            return;
        GameWindow &f = *m_window;
        QList<int> open;
        for (int c = 1; c <= 8; ++c)
            if (rules().cell(c, 1) == Cell::Empty)
                open << c;
        if (open.isEmpty())
            return;
        const int bomb = firstBombDisc();
        if (m_options.bombs && bomb != 0 && between(1, 100) <= 8) {
            QTest::mousePress(control<ShapeWidget>(f, qPrintable(QStringLiteral("BombDisc%1").arg(bomb))), Qt::LeftButton);
            control<GlyphButton>(f, "BombOkButton")->click();
            columnButton(f, between(1, 8))->click();
        } else {
            columnButton(f, open[between(0, int(open.size()) - 1)])->click();
        }
        say(QStringLiteral("moved %1").arg(++m_ownMoves));
        if (m_options.chat && between(1, 100) <= 15) {
            const QString text = QStringLiteral("line %1 of %2").arg(++m_chats).arg(m_options.seed);
            auto *const line = control<TextBox>(f, "ChatLine");
            line->insertPlainText(text);
            QTest::keyClick(line, Qt::Key_Return);
            say(QStringLiteral("chat-out ") + text);
        }
    }

    int firstBombDisc() const
    {
        if (rules().ownBombsLeft <= 0)
            return 0;
        for (int disc = 1; disc <= 3; ++disc)
            if (rules().bombDiscInHand[disc - 1])
                return disc;
        return 0;
    }

    void leave()
    {
        say(QStringLiteral("done"));
        m_think.stop();
        m_window.reset(); // says "QUIT" as a player's close does
        QTimer::singleShot(500, qApp, &QCoreApplication::quit);
    }

    Options m_options;
    std::mt19937 m_random;
    std::unique_ptr<GameWindow> m_window;
    QTimer m_think;
    bool m_answered = false;
    bool m_live = false;
    bool m_over = false;
    bool m_ownTurnSaid = false;
    int m_games = 0;
    int m_ownMoves = 0;
    int m_chats = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Options options;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--listen")) {
            options.listen = true;
        } else if (a == QLatin1String("--connect")) {
            options.host = next, ++i;
        } else if (a == QLatin1String("--port")) {
            options.port = next, ++i;
        } else if (a == QLatin1String("--seed")) {
            options.seed = next.toUInt(), ++i;
        } else if (a == QLatin1String("--games")) {
            options.games = next.toInt(), ++i;
        } else if (a == QLatin1String("--moves")) {
            options.moves = next.toInt(), ++i;
        } else if (a == QLatin1String("--rematch")) {
            options.rematch = true;
        } else if (a == QLatin1String("--no-chat")) {
            options.chat = false;
        } else if (a == QLatin1String("--no-bombs")) {
            options.bombs = false;
        } else {
            std::fprintf(stderr, "path_player: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (!options.listen && (options.host.isEmpty() || options.port == QLatin1String("0"))) {
        std::fprintf(stderr, "path_player: --listen or --connect HOST --port N\n");
        return 2;
    }
    // Boxes and conversion failures are reported, never waited on.
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &r) { say(QStringLiteral("box ") + r.title + QStringLiteral(": ") + r.text); });
    seams::setConversionErrorHandler([](const QString &message) { say(QStringLiteral("conversion ") + message); });
    seams::setSoundHandler([](const QString &) {});
    Player player(options);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray typed;
    QObject::connect(&input, &QSocketNotifier::activated, &player, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false); // stdin closed: nothing more to read
            return;
        }
        typed.append(buffer, n);
        qsizetype end;
        while ((end = typed.indexOf('\n')) >= 0) {
            player.command(typed.left(end));
            typed.remove(0, end + 1);
        }
    });
    player.start();
    return QApplication::exec();
}

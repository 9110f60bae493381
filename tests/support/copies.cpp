/*
 * Drives game windows through their own controls, so that a test can play one copy against another
 * in a single process. TwoCopies::start makes both windows, has one listen, and hands the port the
 * system picked to the other. From then on playMoves clicks column buttons on the two in turn.
 */
#include "support/copies.h"

#include "sockets/socket_component.h"
#include "support/controls_of.h"
#include "support/socket_fixture.h"
#include "support/views.h"
#include "support/positions.h"

#include <QTest>

std::unique_ptr<GameWindow> makeCopy()
{
    // Port 0: whatever a test makes the copy listen on, the system picks a
    // free port, so nothing in the suite needs the game's own.
    auto copy = std::make_unique<GameWindow>();
    copy->core().setPort(QStringLiteral("0"));
    return copy;
}

quint16 becomeListener(GameWindow &copy)
{
    // Set before the box is ticked, because ticking it starts the listening.
    copy.core().setPort(QStringLiteral("0"));
    control<QCheckBox>(copy, "ServerModeBox")->setChecked(true);
    return listeningPort(copy);
}

quint16 listeningPort(const GameWindow &copy)
{
    const int socket = control<sockets::SocketComponent>(copy, "Network")->listeningSocket();
    // 0 means no listening socket, which start() takes as failure.
    return socket > 0 ? sockettest::boundPort(socket) : 0;
}

void connectTo(GameWindow &copy, quint16 port, const QString &host)
{
    copy.core().setPort(QString::number(port));
    control<QLineEdit>(copy, "HostField")->setText(host);
    control<GlyphButton>(copy, "ConnectButton")->click();
}

bool TwoCopies::start(int ms)
{
    listener = makeCopy();
    connector = makeCopy();
    port = becomeListener(*listener);
    if (port == 0)
        return false;
    connectTo(*connector, port);
    return waitUntil([this] { return listener->core().rules().peerVerified; }, ms);
}

TwoCopies::~TwoCopies()
{
    // The connector says goodbye first, as a player closing it would.
    connector.reset();
    // Runs the event loop briefly while the listener still exists, so it can notice the connector
    // leaving.
    QTest::qWait(1);
    listener.reset();
}

bool pressShown(GameWindow &copy, QAbstractButton *button)
{
    if (!shown(copy, button))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool playMoves(GameWindow &connector, GameWindow &listener, const QString &columns)
{
    // The connector takes even indices: "445" is connector 4, listener 4, connector 5.
    for (int i = 0; i < columns.size(); ++i) {
        GameWindow &mover = i % 2 == 0 ? connector : listener;
        GameWindow &other = i % 2 == 0 ? listener : connector;
        // Read before the click; the wait below then holds the next move back until this one has
        // reached the other copy.
        const int before = other.core().rules().moveCount;
        if (!pressShown(mover, columnButton(mover, columns[i].digitValue())))
            return false;
        if (!waitUntil([&] { return other.core().rules().moveCount == before + 1; }))
            return false;
    }
    return true;
}

void fillAllButTheTopOfColumn4(GameWindow &copy)
{
    const QString top = QStringLiteral("222.1212");
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            if (c == 4 && r == 1)
                continue;
            // Below the top row, parity decides: column 1, row 2 sums to 3, giving '1'.
            const char cell = r == 1 ? top.at(c - 1).toLatin1() : (c + r) % 2 ? '1' : '2';
            placeCell(copy.core(), c, r, cell);
        }
}

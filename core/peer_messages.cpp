// What the core does with each message from the peer, by kind, as the
// receive dispatcher (core/receive_dispatcher.h) hands them over.
#include "core/game_core.h"

#include "game/points_line.h"
#include "game/rules.h"
#include "game/winning_line.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "seams/message_box.h"

#include <utility>

void GameCore::answerVersionQuery()
{
    m_connection->send(wire::handshakeAnswer());
    if (m_rules.asksBombless)
        m_connection->send(wire::bomblessRequest());
    emit versionQueryAnswered();
}

void GameCore::peerUsedPointsCheat()
{
    addWrapping(m_rules.peerPoints(), 10000);
    setPoints(pointsLineShort(m_rules.player1Points, m_rules.player2Points));
}

void GameCore::peerAskedBombless()
{
    // A bombless copy asks once, as the session begins: its ask may cross this
    // copy's first move, never the peer's own. Any other changes nothing.
    if (!m_rules.peerMayAskBombless)
        return unreadableMessage();
    m_rules.peerMayAskBombless = false;
    m_rules.bomblessGame = true;
    emit bombsChanged();
    log(QStringLiteral("Bombless game asked for, acknowledged."));
}

void GameCore::peerAnsweredHandshake()
{
    m_rules.peerVerified = true;
    if (m_rules.asksBombless)
        m_connection->send(wire::bomblessRequest());
    emit peerVerified();
    m_dispatcher.replayHeld();
}

void GameCore::peerDrew()
{
    // The mover says so once; after the draw another changes nothing.
    if (m_rules.result == GameOutcome::Drawn)
        return unreadableMessage();
    endInDraw(QStringLiteral("Cats Game!"));
}

void GameCore::peerLeft()
{
    m_rules.peerQuit = true;
    emit peerQuit();
    log(QStringLiteral("The opponent has left the game."));
    playAgain(); // ends the session, and peerCount with it
}

void GameCore::peerAnnouncedWin(const QString &message)
{
    // The peer announces a win only on a move it received, so only this
    // copy's player can be the winner it names. Any other "Win:" line is no
    // result: it is unreadable data, boxed as such.
    const char winner = wire::winnerOf(message);
    RulesState &s = m_rules;
    if (winner != s.ownPlayer() || s.winner() == winner)
        return unreadableMessage(); // not a result, or this game's result once more
    // The result of a game this copy has not won on its board (none begun,
    // one lost, four nowhere) is refused as a move out of turn is.
    if (s.winner() != 0 || winningCells(s.board, winner).empty())
        return refusePeer();
    s.received = message.mid(4);
    log(s.received);
    addWrapping(winner == '2' ? s.player2Wins : s.player1Wins, 1);
    addWrapping(s.gamesPlayed, 1);
    creditWin(winner);
    setTurn(TurnPhase::GameOver);
    emit winningLineFound(winner); // this is the winner's copy
}

void GameCore::peerChatted(const QString &message)
{
    m_rules.received = message.mid(4);
    notePeerNickname(m_rules.received);
    emit chatLine(m_rules.received);
}

void GameCore::dataArrived(int)
{
    m_dispatcher.chunkArrived(m_connection->received());
    afterPeerData();
}

void GameCore::messageCame(const QString &message)
{
    m_rules.received = message;
    ++m_rules.messagesHandled;
}

void GameCore::handlePeerMessage(wire::Message kind, const QString &message)
{
    switch (kind) {
    case wire::Message::VersionQuery:
        return answerVersionQuery();
    case wire::Message::Points:
        return peerUsedPointsCheat();
    case wire::Message::Bombless:
        return peerAskedBombless();
    case wire::Message::HandshakeAnswer:
        return peerAnsweredHandshake();
    case wire::Message::Bomb:
        return peerBomb(message);
    case wire::Message::Draw:
        return peerDrew();
    case wire::Message::Quit:
        return peerLeft();
    case wire::Message::Win:
        return peerAnnouncedWin(message);
    case wire::Message::Rematch:
        return peerAskedRematch();
    case wire::Message::Chat:
        return peerChatted(message);
    case wire::Message::Move:
        return peerMove(message);
    }
}

void GameCore::unconvertible(const QString &text)
{
    // A number that is none ends the handling of its own message only, with the conversion box.
    const QString boxText = notAnIntegerText(text);
    peerFault([this, boxText] { conversionBox(boxText); });
}

void GameCore::unreadableMessage()
{
    peerFault([this] { box(QStringLiteral("error"), QStringLiteral("error")); });
}

void GameCore::peerFlooded()
{
    log(QStringLiteral("The opponent sent more messages than any copy of the game does."));
    refusePeer();
}

void GameCore::peerFault(std::function<void()> showBox)
{
    m_dispatcher.peerFault(std::move(showBox));
}

void GameCore::peerBomb(const QString &message)
{
    RulesState &s = m_rules;
    // Read and checked before anything changes. The digit is read from the
    // sixth character of the message, wherever "Bomb:" stood.
    const QString columnText = rules::bombColumn(message);
    const std::optional<int> parsed = parseInteger(columnText);
    if (!parsed)
        return unconvertible(columnText);
    const int column = *parsed;
    if (column < 1 || column > 8)
        return unreadableMessage();
    // A bomb takes the peer's turn, as a disc does; out of turn it is refused
    // like an illegal move. How many the peer fires is its own affair.
    if (s.phase != TurnPhase::PeerMove)
        return refusePeer();
    s.peerMayAskBombless = false;
    s.rematchAsked = false;
    for (int row = 1; row <= 8; ++row)
        s.cell(column, row) = Cell::Empty;
    s.peerBombsLeft = rules::bombsLeftAfterArming(s.peerBombsLeft);
    addWrapping(s.peerPoints(), -5000);
    setPoints(pointsLineBomb(s.player1Points, s.player2Points));
    playSound(QStringLiteral("missile.wav"), true);
    setTurn(TurnPhase::OwnMove);
    log(QStringLiteral("Column: ") + columnText + QStringLiteral(" was just nuked!"));
    paintColumn(column, DiscColour::White);
    emit peerBombed(column);
}

void GameCore::refusePeer()
{
    m_connection->send(wire::refusalLine());
    m_connection->close();
    log(QStringLiteral("The player who we connected to was found to be a hacker, discarded."));
    emit peerRefused();
    // The session ends with the connection, and the board with it; without
    // one, the board alone.
    if (m_rules.sessionLive())
        endSession(QString());
    else
        resetGame(Reset::Board);
}

void GameCore::peerMove(const QString &message)
{
    RulesState &s = m_rules;
    s.received = message;
    s.received.chop(1); // the CR
    // Read and checked before anything changes: only a legal move on the
    // peer's turn hands this copy the next one.
    const rules::MoveFields fields = rules::moveFields(message);
    const std::optional<int> column = parseInteger(fields.column);
    if (!column)
        return unconvertible(fields.column);
    const std::optional<int> row = parseInteger(fields.row);
    if (!row)
        return unconvertible(fields.row);
    const int c = *column;
    const int r = *row;
    if (c < 1 || c > 8 || r < 1 || r > 8)
        return unreadableMessage();
    // A move out of turn gets the answer of a move into a taken cell.
    if (s.phase != TurnPhase::PeerMove || rules::peerMoveVerdict(s.board, c, r) != rules::Verdict::Legal)
        return refusePeer();
    // The peer plays this game: an ask or a rematch line of its own can no longer cross.
    s.peerMayAskBombless = false;
    s.rematchAsked = false;
    setTurn(TurnPhase::OwnMove);
    addWrapping(s.moveCount, 1);
    playSound(QStringLiteral("drop.wav"), false);
    const char peer = s.peerPlayer();
    s.cell(c, r) = cellOf(peer);
    m_view.painted(c, r) = ViewState::discOf(peer);
    emit discsChanged();
    emit peerDiscLanded(c, r);
    endGameIfPeerWon(c, r);
}

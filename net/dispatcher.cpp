// The receive dispatcher: one chunk per data notification, cut into messages
// (a message split over receives joined first), and one handling for each
// message in the order they came, as long as the session they came in lasts.
#include "app/game_window.h"
#include "game/points_line.h"
#include "game/rules.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "sockets/Sockets.h"

#include <utility>
#include <vector>

void GameWindow::AnswerVersionQuery()
{
    Network->SetText(wire::handshakeAnswer());
    if (BomblessBox->isChecked())
        Network->SetText(wire::bomblessRequest());
}

void GameWindow::PeerUsedPointsCheat()
{
    addWrapping(State.peerPoints(), 10000);
    PointsLine->setText(pointsLineShort(State.Player1Points, State.Player2Points));
}

void GameWindow::PeerAskedBombless()
{
    BombsGroup->hide();
    StatusLog(QStringLiteral("Bombless game asked for, acknowledged."));
}

void GameWindow::PeerAnsweredHandshake()
{
    State.PeerVerified = 'Y';
    if (BomblessBox->isChecked())
        Network->SetText(wire::bomblessRequest());
}

void GameWindow::PeerDrew()
{
    StatusLog(QStringLiteral("Cats Game!"));
    PlayAgainButton->show();
    SetTurn(TurnPhase::GameOver); // as after a win: nobody moves until the rematch
}

void GameWindow::PeerLeft()
{
    State.PeerQuit = QStringLiteral("Y");
    StatusLog(QStringLiteral("The opponent has left the game."));
    PlayAgain(PlayAgainButton); // ends the session, and PeerCount with it
}

void GameWindow::PeerAnnouncedWin(const QString &chunk)
{
    // The peer announces a win only on a move it received, so only this
    // copy's player can be the winner it names. Any other "Win:" line is no
    // result: it is unreadable data, boxed as such.
    const char winner = wire::winnerOf(chunk);
    if (winner != State.ownPlayer()) {
        PeerFault([] { seams::showMessage(QStringLiteral("error"), QStringLiteral("error")); });
        return;
    }
    GameState &s = State;
    s.Received = chunk.mid(4);
    StatusLog(s.Received);
    addWrapping(winner == '2' ? s.Player2Wins : s.Player1Wins, 1);
    addWrapping(s.GamesPlayed, 1);
    CreditWin(winner);
    SetTurn(TurnPhase::GameOver);
    MarkWinningLine(winner); // this is the winner's copy
}

void GameWindow::PeerChatted(const QString &chunk)
{
    State.Received = chunk.mid(4);
    ChatLog->addLine(State.Received);
}

void GameWindow::PeerDataAvailable(QObject *, int)
{
    DispatchMessages(m_joiner.take(Network->GetText()));
}

void GameWindow::PeerPieceTimedOut(const QString &piece)
{
    // The rest never came: the piece is a message of its own.
    seams::guardHandler([&] { DispatchMessages({piece}); });
    seams::guardHandler([&] { AfterPeerData(); });
}

void GameWindow::DispatchChunk(const QString &chunk)
{
    DispatchMessages(wire::splitChunk(chunk));
}

void GameWindow::DispatchMessages(const QStringList &messages)
{
    // A box a message causes waits until the whole chunk is handled: the box
    // runs its own event loop, and later chunks must not overtake this one.
    std::vector<std::function<void()>> faults;
    std::vector<std::function<void()>> *const outer = std::exchange(m_faults, &faults);
    // The messages are their connection's: once it is closed or its session
    // over (a box may have let the next peer in meanwhile), the rest goes.
    const quint64 session = m_sessionSerial;
    const int connection = Network->ConnectedSocket();
    for (const QString &message : messages) {
        if (m_sessionSerial != session || Network->ConnectedSocket() != connection)
            break;
        // A failed conversion ends the handling of its own message only.
        try {
            DispatchMessage(message);
        } catch (const EConvertError &error) {
            const QString text = error.message();
            PeerFault([text] { seams::showConversionError(text); });
        }
    }
    m_faults = outer;
    for (const auto &showBox : faults)
        ReportPeerFault(showBox);
}

void GameWindow::DispatchMessage(const QString &message)
{
    State.Received = message;
    switch (wire::classify(message)) {
    case wire::Message::VersionQuery:
        return AnswerVersionQuery();
    case wire::Message::Points:
        return PeerUsedPointsCheat();
    case wire::Message::Bombless:
        return PeerAskedBombless();
    case wire::Message::HandshakeAnswer:
        return PeerAnsweredHandshake();
    case wire::Message::Bomb:
        return PeerBomb(message);
    case wire::Message::Draw:
        return PeerDrew();
    case wire::Message::Quit:
        return PeerLeft();
    case wire::Message::Win:
        return PeerAnnouncedWin(message);
    case wire::Message::Rematch:
        return RematchOnReceipt();
    case wire::Message::Chat:
        return PeerChatted(message);
    case wire::Message::Move:
        return PeerMove(message);
    }
}

void GameWindow::PeerFault(std::function<void()> showBox)
{
    if (m_faults)
        m_faults->push_back(std::move(showBox));
    else
        ReportPeerFault(showBox);
}

void GameWindow::ReportPeerFault(const std::function<void()> &showBox)
{
    m_peerBoxes.report(showBox, [this](qint64 ignored) {
        StatusLog(QStringLiteral("Unreadable messages from the opponent ignored: ") + QString::number(ignored));
    });
}

void GameWindow::PeerBomb(const QString &chunk)
{
    // The digit is read from the sixth character of the message, wherever "Bomb:" stood.
    State.ColumnText = rules::bombColumn(chunk);
    State.NukedColumn = StrToInt(State.ColumnText);
    // A bomb takes the peer's turn, as a disc does; out of turn it is refused
    // like an illegal move. How many the peer fires is its own affair.
    if (State.Phase != TurnPhase::PeerMove)
        return RefusePeer();
    const bool onBoard = State.NukedColumn >= 1 && State.NukedColumn <= 8;
    if (onBoard)
        for (int row = 1; row <= 8; ++row)
            State.cell(State.NukedColumn, row) = ' ';
    addWrapping(State.peerPoints(), -5000);
    PointsLine->setText(pointsLineBomb(State.Player1Points, State.Player2Points));
    PlaySoundFile(QStringLiteral("missile.wav"), true);
    SetTurn(TurnPhase::OwnMove);
    StatusLog(QStringLiteral("Column: ") + State.ColumnText + QStringLiteral(" was just nuked!"));
    if (onBoard)
        for (int row = 1; row <= 8; ++row)
            Disc(State.NukedColumn, row)->setBrushColor(clWhite);
}

void GameWindow::RefusePeer()
{
    Network->SetText(wire::refusalLine());
    Network->Disconnect();
    ResetBoard(BoardResetButton);
    StatusLog(QStringLiteral("The player who we connected to was found to be a hacker, discarded."));
}

void GameWindow::PeerMove(const QString &chunk)
{
    GameState &s = State;
    // Only a move on the peer's turn hands this copy the next one; anything
    // else read as a move leaves the turn (and a finished game) as it is.
    const bool peersTurn = s.Phase == TurnPhase::PeerMove;
    if (peersTurn)
        SetTurn(TurnPhase::OwnMove);
    s.Received = chunk;
    s.Received.chop(1); // the CR
    const rules::MoveFields fields = rules::moveFields(chunk);
    s.ColumnText = fields.column;
    s.RowText = fields.row;
    addWrapping(s.MoveCount, 1);
    s.MoveColumn = StrToInt(s.ColumnText);
    s.MoveRow = StrToInt(s.RowText);
    PlaySoundFile(QStringLiteral("drop.wav"), false);
    const bool columnOnBoard = s.MoveColumn >= 1 && s.MoveColumn <= 8;
    if (!columnOnBoard) {
        PeerFault([] { seams::showMessage(QStringLiteral("error"), QStringLiteral("error")); });
        return;
    }
    if (s.MoveRow < 1 || s.MoveRow > 8)
        return;

    const int c = s.MoveColumn;
    const int r = s.MoveRow;
    const bool listening = s.ServerMode == QLatin1String("Y");
    // A move out of turn gets the answer of a move into a taken cell.
    if (!peersTurn || rules::peerMoveVerdict(s.Board, c, r) != rules::Verdict::Legal) {
        RefusePeer();
        s.MoveRejected = QStringLiteral("Y");
    } else {
        s.cell(c, r) = listening ? '2' : '1';
    }
    if (s.MoveRejected == QLatin1String("Y")) {
        s.MoveRejected = QStringLiteral("N");
        return;
    }
    Disc(c, r)->setBrushColor(listening ? clRed : clBlack);
    MarkLastReceived(c, r);
    WinTest();
    s.MoveRejected = QStringLiteral("N");
}

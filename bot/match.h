#pragma once
// One game as the computer's copy sees it: the game's own Board, kept by the
// rules library's decisions exactly as a copy keeps it, the bombs of both
// sides and whose turn it is. The wire texts for its own moves come from
// here too, so that the session only carries messages back and forth.
#include "bot/engine/position.h"

#include <QString>
#include <QStringList>

namespace bot {

enum class Result { None, ComputerWon, PeerWon, Draw };

class Match {
public:
    // listening: this copy is player 1 and moves second.
    void reset(bool listening, bool bombless);

    // What a received move line did.
    enum class PeerMove {
        Unreadable, // a digit that is no number: a copy gives up on it too
        OffBoard,   // column or row outside 1 to 8: nothing changes
        Illegal,    // an occupied cell or a disc above an empty one
        Applied,
    };
    struct PeerMoveOutcome {
        PeerMove kind = PeerMove::Unreadable;
        QString winLine; // not empty when the move completed four: send it
    };
    PeerMoveOutcome peerMove(const QString &message);
    // A received "Bomb:" message clears its column, whatever the sender's count.
    void peerBomb(const QString &message);
    void peerAnnouncedWin(const QString &message);
    void peerAnnouncedDraw();

    // Plays the engine's move (drop or bomb) on this side; returns the
    // messages to send, in order. The move must be legal().
    QStringList ownMove(int move);
    bool legal(int move) const;
    // Any move this side may make now; kNoMove when none is left.
    int anyLegalMove() const;

    tg::Position position() const; // this side to move
    void setBombless();            // the peer asked for a game without bombs

    bool listening() const { return m_listening; }
    bool myTurn() const { return m_myTurn; }
    bool over() const { return m_result != Result::None; }
    Result result() const { return m_result; }
    int drops() const { return m_drops; }
    int bombsFired() const { return m_bombsFired; }         // by the computer
    int peerBombsFired() const { return m_peerBombsFired; } // by the opponent
    int ownBombs() const { return m_bombless ? 0 : m_ownBombs; }
    char cell(int column, int row) const { return m_board[column - 1][row - 1]; }
    const char (&board() const)[8][8] { return m_board; }

private:
    bool topRowFull() const;
    void end(Result result);

    char m_board[8][8] = {};
    bool m_listening = true;
    bool m_bombless = false;
    bool m_myTurn = false;
    int m_ownBombs = tg::kBombsPerGame;
    int m_peerBombs = tg::kBombsPerGame;
    int m_drops = 0;
    int m_bombsFired = 0;
    int m_peerBombsFired = 0;
    Result m_result = Result::None;
};

} // namespace bot

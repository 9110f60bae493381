/*
 * Keeps one game in step with the peer. Received lines change the board, bomb counts and turn
 * through the peer methods, and the engine's choice goes through legal() and then ownMove(), which
 * also builds the texts to send. Both directions look for four in a row and then for a full top
 * row, and record the outcome through end(). reset() must run before each game, and position()
 * hands the same board to the engine.
 */
#include "bot/match.h"

#include "game/rules.h"
#include "game/win_test.h"
#include "net/wire.h"

namespace bot {

namespace {
// A digit text as a number; -1 for anything that is not one decimal digit
// (the move and bomb fields are single characters).
int digit(const QString &text)
{
    // isDigit() also accepts digits of other scripts, which lie above '9'; the last test keeps the
    // subtraction below within 0 to 9.
    if (text.size() != 1 || !text.at(0).isDigit() || text.at(0).unicode() > '9')
        return -1;
    return text.at(0).unicode() - '0';
}
} // namespace

void Match::reset(bool listening, bool bombless)
{
    // The member initializer leaves zero bytes, so this puts in the spaces that a bombed column
    // gets as well.
    for (auto &column : m_board)
        for (char &cell : column)
            cell = ' ';
    m_listening = listening;
    m_bombless = bombless;
    m_myTurn = !listening; // player 2 moves first
    m_ownBombs = m_peerBombs = tg::kBombsPerGame;
    m_drops = 0;
    m_bombsFired = 0;
    m_peerBombsFired = 0;
    m_result = Result::None;
}

void Match::setBombless()
{
    m_bombless = true;
}

bool Match::topRowFull() const
{
    // Index 0 is row 1, the top: discs stack from row 8 up, so no free cell here means a full
    // board.
    for (const auto &column : m_board)
        if (rules::isFree(column[0]))
            return false;
    return true;
}

void Match::end(Result result)
{
    // The first result stands, so a later announcement from the peer can't turn a win into a draw.
    if (m_result == Result::None)
        m_result = result;
}

Match::PeerMoveOutcome Match::peerMove(const QString &message)
{
    PeerMoveOutcome outcome;
    const rules::MoveFields fields = rules::moveFields(message);
    const int column = digit(fields.column);
    const int row = digit(fields.row);
    if (column < 0 || row < 0)
        return outcome;
    // A copy hands the turn over as soon as it reads a move line.
    m_myTurn = true;
    // Only 0 and 9 get here as bad digits. They must go before the board is indexed with column -
    // 1, and the peer's turn is spent all the same.
    if (column < 1 || column > 8 || row < 1 || row > 8) {
        outcome.kind = PeerMove::OffBoard;
        return outcome;
    }
    if (rules::peerMoveVerdict(m_board, column, row) != rules::Verdict::Legal) {
        outcome.kind = PeerMove::Illegal;
        return outcome;
    }
    const char peer = m_listening ? '2' : '1';
    m_board[column - 1][row - 1] = peer;
    ++m_drops;
    outcome.kind = PeerMove::Applied;
    // The win is tested before the full top row, so a last disc that completes four wins instead
    // of drawing.
    const WinResult win = findWin(m_board, column, row);
    if (win) {
        outcome.winLine = wire::winLine(win.player);
        end(Result::PeerWon);
    } else if (topRowFull()) {
        end(Result::Draw); // the mover says "CATS" itself
    }
    return outcome;
}

void Match::peerBomb(const QString &message)
{
    const int column = digit(rules::bombColumn(message));
    if (column < 0)
        return; // a copy's conversion fails before anything changes
    // Column 0 or 9 clears nothing, yet still costs a bomb and passes the turn.
    if (column >= 1 && column <= 8)
        for (char &cell : m_board[column - 1])
            cell = ' ';
    if (m_peerBombs > 0)
        --m_peerBombs;
    ++m_peerBombsFired;
    m_myTurn = true;
}

void Match::peerAnnouncedWin(const QString &message)
{
    const QChar own(m_listening ? '1' : '2');
    end(message.mid(4).contains(own) ? Result::ComputerWon : Result::PeerWon);
}

void Match::peerAnnouncedDraw()
{
    end(Result::Draw);
}

bool Match::legal(int move) const
{
    // Drops and bombs share the numbers 0 to 15. A bomb needs only a bomb left, even for an empty
    // column; a drop needs a landing row, where 0 means none.
    if (move < 0 || move > 15)
        return false;
    const int column = tg::moveColumn0(move) + 1;
    if (tg::isBomb(move))
        return ownBombs() > 0;
    return rules::landingRow(m_board, column) != 0;
}

int Match::anyLegalMove() const
{
    for (int move = 0; move < 16; ++move)
        if (legal(move))
            return move;
    return tg::kNoMove;
}

QStringList Match::ownMove(int move)
{
    QStringList out;
    const int column = tg::moveColumn0(move) + 1;
    m_myTurn = false;
    if (tg::isBomb(move)) {
        for (char &cell : m_board[column - 1])
            cell = ' ';
        // No floor at zero here, unlike in peerBomb(): legal() has to have been asked first.
        --m_ownBombs;
        ++m_bombsFired;
        out << wire::bombLine(column);
        // Emptying a column can neither make four nor fill the top row, so no result is tested.
        return out;
    }
    const int row = rules::landingRow(m_board, column);
    const char own = m_listening ? '1' : '2';
    m_board[column - 1][row - 1] = own;
    ++m_drops;
    out << wire::moveLine(QString::number(column), QString::number(row), QString(QLatin1Char(own)));
    const bool won = bool(findWin(m_board, column, row));
    if (topRowFull()) {
        out << wire::drawLine();
        end(won ? Result::ComputerWon : Result::Draw);
    } else if (won) {
        end(Result::ComputerWon); // the peer's copy finds it and says so
    }
    return out;
}

tg::Position Match::position() const
{
    tg::Position p;
    p.disc[0] = p.disc[1] = 0;
    // Rows count down from the top here and up from the bottom in the engine: row 8 becomes height
    // 0, row 1 height 7.
    for (int c = 0; c < 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            const char x = m_board[c][r - 1];
            if (x == '1' || x == '2')
                p.disc[x - '1'] |= tg::cellBit(c, 8 - r);
        }
    const int own = m_listening ? 0 : 1;
    p.side = std::uint8_t(own);
    p.bombs[own] = std::uint8_t(ownBombs());
    // ownBombs() already allows for a bombless game; the peer's count has to be zeroed here.
    p.bombs[own ^ 1] = std::uint8_t(m_bombless ? 0 : m_peerBombs);
    return p;
}

} // namespace bot

#pragma once
// Who this copy plays: nobody, a person, or the computer this window started
// (at which level), session by session; and where a game stands for the
// player's record: under way once a disc has gone in, until a result.
#include <QObject>

class GameWindow;

class OpponentWatch : public QObject {
    Q_OBJECT
public:
    explicit OpponentWatch(GameWindow &window);

    bool inSession() const { return m_live; }
    // The computer's level while this session is against it, else 0.
    int computerLevel() const { return m_live ? m_sessionLevel : 0; }
    bool againstComputer() const { return computerLevel() != 0; }

signals:
    void opponentChanged();
    // One game's end for the record: the player's own result.
    void gameWon();
    void gameLost();
    void gameDrawn();
    void gameLeft(); // ended before a result: either side left, or the window closed
    // (During each of the four, computerLevel() is still the game's opponent.)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sessionMayHaveChanged();
    void noteProgress();
    void finish(void (OpponentWatch::*result)());

    GameWindow &m_window;
    bool m_live = false;
    int m_pendingLevel = 0; // chosen, and its session not yet begun
    int m_sessionLevel = 0;
    bool m_underWay = false;
    int m_movesSeen = 0; // the core's move count when last looked at
};

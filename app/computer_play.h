#pragma once
// Playing the computer from the window: the "Computer..." button and its
// dialog, and the game that follows. The computer listens and this copy joins
// when the player moves first; this copy listens on a free port and the
// computer joins when the computer moves first.
#include "app/computer_opponent.h"

#include <QObject>

class GameWindow;
class QPushButton;

class ComputerPlay : public QObject {
    Q_OBJECT
public:
    explicit ComputerPlay(GameWindow &window);

    // Asks the player for the level and the first move, then plays. During
    // a game with a person it asks first whether to leave that game.
    void offer();
    // Ends whatever game this copy is in and starts one against the computer.
    void play(int level, ComputerOpponent::FirstMove firstMove);
    // The start-up game (--computer): the player moves first and this copy
    // joins the computer once OK is pressed on the options panel.
    void playOnStart(int level);

    // The level last chosen, offered the next time.
    int level() const { return m_level; }
    void setLevel(int level);
    ComputerOpponent &opponent() { return m_opponent; }
    // This copy listens for the computer it started (on a free port of its own).
    bool listensForComputer() const { return m_listensForComputer; }

signals:
    // A game against the computer at this level is on its way: the next
    // session is with it.
    void computerChosen(int level);

private:
    void begin(int level, ComputerOpponent::FirstMove firstMove, bool waitForOk);
    void computerListens(quint16 port);
    void joinComputer();
    bool listenForComputer(quint16 *port);
    void chooseGame();

    GameWindow &m_window;
    QPushButton *m_button;
    ComputerOpponent m_opponent;
    int m_level = 4;
    ComputerOpponent::FirstMove m_firstMove = ComputerOpponent::FirstMove::Player;
    quint16 m_computerPort = 0; // where the computer listens, once it does
    bool m_joinOnOk = false;    // the options panel is still open: join when it closes
    bool m_listensForComputer = false;
};

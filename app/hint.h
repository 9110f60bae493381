#pragma once
// A hint against the computer: the Hint button (Alt+H, or Ctrl+H) asks the
// computer's engine, in this process and off the event loop, for the move it
// would make for the player after a short search, and marks it on the board
// until the player moves. Only against the computer; nothing goes on the wire.
#include <QObject>

#include <memory>
#include <thread>

class GameWindow;
class OpponentWatch;
class QPushButton;
class QShortcut;
namespace tg {
class Searcher;
}

class HintGiver : public QObject {
    Q_OBJECT
public:
    static constexpr int kThinkMs = 300;

    HintGiver(GameWindow &window, OpponentWatch &watch);
    ~HintGiver() override; // stops and waits for a search under way

    // A hint can be asked for: against the computer, on the player's move.
    bool offered() const;
    bool thinking() const { return m_thinking; }
    // The column (1 to 8) marked now and whether the hint is a bomb; 0: none.
    int hintColumn() const { return m_column; }
    bool hintIsBomb() const { return m_bomb; }

    void ask();

private:
    void show(quint64 serial, int move);
    void clear();
    void follow();
    void stopSearch();

    GameWindow &m_window;
    OpponentWatch &m_watch;
    QPushButton *m_button;
    QShortcut *m_key;
    std::unique_ptr<tg::Searcher> m_searcher;
    std::thread m_search;
    quint64 m_serial = 0; // goes up whenever the position the hint was for changes
    bool m_thinking = false;
    int m_column = 0;
    bool m_bomb = false;
};

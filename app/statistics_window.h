#pragma once
// The statistics window, opened by Stats beside the lines it writes into the
// status log: the same statistics block, and beside it the player's record
// as a table (rows: against people, the computer's levels; columns: won,
// drawn, lost, left).
#include <QDialog>

class GameWindow;
class PlayerRecord;
class QPlainTextEdit;
class QTableWidget;

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    StatisticsWindow(GameWindow &window, const PlayerRecord &record);

    // Shows the window with what holds now, over the game window.
    void showNow();

private:
    void fill();

    GameWindow &m_window;
    const PlayerRecord &m_record;
    QPlainTextEdit *m_block;
    QTableWidget *m_table;
};

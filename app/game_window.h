#pragma once
// The game's one window: a view of its game core (core/game_core.h). It
// builds the controls, shows what the core says and hands the player's
// clicks and keys to the core. Every control is a member under its own name
// (also its objectName).
#include "app/colors.h"
#include "app/controls.h"
#include "app/shape.h"
#include "core/game_core.h"
#include "edge/socket_connection.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

namespace sockets {
class SocketComponent;
} // namespace sockets
struct StartOptions;
namespace controls {
struct WindowRows;
}

class GameWindow : public QWidget {
    Q_OBJECT
public:
    explicit GameWindow(QWidget *parent = nullptr);
    ~GameWindow() override;

    // Everything the copy decides.
    GameCore &core() { return *m_core; }
    const GameCore &core() const { return *m_core; }

    // The controls by board position (app/game_view.cpp).
    ShapeWidget *Disc(int column, int row) const;
    GlyphButton *ColumnButton(int column) const;

private:
    // The parts of the window built beside it, which reach its controls.
    friend class ComputerPlay;
    friend class NetworkGames;
    friend class HintGiver;
    friend class RememberedSettings;
    friend void applyStartOptions(GameWindow &window, const StartOptions &options);
    friend void installHelpAndKeys(GameWindow &window);
    friend struct controls::WindowRows;

    // A host to connect to once the player has pressed OK on the options
    // panel, from the command line.
    QString ConnectOnStart;

    // Points line and chat label
    TextBox *PointsLine = nullptr;
    QLabel *ChatLabel = nullptr;
    // Column buttons, columns 1 to 8
    GlyphButton *ColumnButton1 = nullptr, *ColumnButton2 = nullptr, *ColumnButton3 = nullptr, *ColumnButton4 = nullptr;
    GlyphButton *ColumnButton5 = nullptr, *ColumnButton6 = nullptr, *ColumnButton7 = nullptr, *ColumnButton8 = nullptr;
    // The player legend, the bomb discs and the options panel's figures (the
    // board discs are reached by their cell: Disc(column, row))
    ShapeWidget *Player2LegendDisc = nullptr, *Player1LegendDisc = nullptr, *BombDisc1 = nullptr, *BombDisc2 = nullptr;
    ShapeWidget *BombDisc3 = nullptr, *LogoDisc1 = nullptr, *LogoDisc2 = nullptr, *LogoDisc3 = nullptr;
    ShapeWidget *LogoDisc4 = nullptr, *LogoLine = nullptr;
    // Move machinery (never visible)
    GlyphButton *MoveButton = nullptr;
    QLineEdit *MoveColumnField = nullptr;
    QPushButton *BoardResetButton = nullptr;
    // Play Again
    GlyphButton *PlayAgainButton = nullptr;
    // Connect and chat
    GlyphButton *ConnectButton = nullptr;
    TextBox *ChatLog = nullptr;
    TextBox *ChatLine = nullptr;
    sockets::SocketComponent *Network = nullptr;
    // Bombs group
    QGroupBox *BombsGroup = nullptr;
    QLabel *BombsLabel = nullptr;
    GlyphButton *BombOkButton = nullptr, *BombCancelButton = nullptr;
    // Player legend
    QLabel *Player2LegendLabel = nullptr, *Player1LegendLabel = nullptr;
    // Status group
    QGroupBox *StatusGroup = nullptr;
    QLabel *HostLabel = nullptr, *PlayerNumberLabel = nullptr;
    TextBox *StatusLogView = nullptr;
    QCheckBox *ServerModeBox = nullptr;
    QLineEdit *HostField = nullptr;
    GlyphButton *StatsButton = nullptr;
    QCheckBox *SoundBox = nullptr;
    // Options panel
    CaptionPanel *OptionsPanel = nullptr;
    QLabel *NicknameLabel = nullptr, *LogoLetterT = nullptr, *LogoLetterG = nullptr, *LogoLetterX = nullptr;
    QLineEdit *NicknameField = nullptr;
    GlyphButton *OptionsOkButton = nullptr;
    QCheckBox *BomblessBox = nullptr;
    CaptionPanel *OptionsTitle = nullptr;
    // The options panel's blinking logo
    QTimer *LogoBlinkTimer = nullptr;
    // Whose turn it is, in words (app/whose_turn.cpp): in the status group
    // during a session, over the board before one.
    QLabel *TurnLabel = nullptr;
    QLabel *NextStepLabel = nullptr;

    void BuildControls();   // app/game_window_build.cpp
    void AddPlayAids();     // app/play_aids.cpp: turn words, board clicks, names for readers
    void SetTabOrder();     // app/play_aids.cpp
    void SetUpOptionsPanelKeys(); // app/options_panel.cpp: the focus starts there, Enter presses OK
    void AddPlayerTools();  // the hint, the player's record and statistics window, the looks
    void ConnectHandlers(); // app/game_window_lifecycle.cpp: the controls to the core
    void ConnectCoreSignals(); // app/game_view.cpp: the core's signals to the controls
    void BlinkLogo();
    // The options panel's OK: the panel goes, and a copy started with
    // --connect joins its host (app/options_panel.cpp).
    void CloseOptions();
    // The chat input keeps within the room the core leaves it; text beyond
    // it is taken back as it is typed (app/game_view.cpp).
    void KeepChatWithinOneReceive();
    // What a player sees of the game's course (app/marks.cpp, app/whose_turn.cpp):
    // the discs of the winning line, the opponent's last disc, whose turn it is.
    void MarkWinningLine(char player);
    void MarkLastReceived(int column, int row);
    void ShowWhoseTurn();
    QString OpponentName() const; // who won when this player did not
    // The play strip above the board (the column buttons, or Play Again) and
    // the bomb discs: live only in a game, with the keyboard's focus kept
    // off the bombs when the column buttons go (app/play_strip.cpp).
    void ShowPlayStrip();
    void ShowPlayerNumber();

    GameCore *m_core = nullptr;
    QString m_caption;        // the window's own title, without a result
    int m_focusColumn = 0;    // the column button the focus left as the buttons went; 0: none
    std::unique_ptr<edge::SocketConnection> m_connection;
    std::array<ShapeWidget *, 64> m_discs{}; // the board discs, column by column, row 1 (top) first
    int m_logoPhase = 0;
};

// The program's one window, set once at start-up.
extern GameWindow *mainWindow;

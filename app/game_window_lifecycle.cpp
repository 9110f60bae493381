// Start and end of the window, and the wiring of every control to its handler.
#include "app/game_window.h"
#include "seams/convert.h"
#include "sockets/Sockets.h"

using seams::guardHandler;

void GameWindow::ConnectHandlers()
{
    // Each handler runs inside guardHandler: a failed conversion ends it with
    // the standard box and the program goes on.
    const auto onClick = [this](QAbstractButton *button, void (GameWindow::*handler)(QObject *)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, handler] { guardHandler([&] { (this->*handler)(button); }); });
    };
    onClick(ColumnButton1, &GameWindow::Column1Pressed);
    onClick(ColumnButton2, &GameWindow::Column2Pressed);
    onClick(ColumnButton3, &GameWindow::Column3Pressed);
    onClick(ColumnButton4, &GameWindow::Column4Pressed);
    onClick(ColumnButton5, &GameWindow::Column5Pressed);
    onClick(ColumnButton6, &GameWindow::Column6Pressed);
    onClick(ColumnButton7, &GameWindow::Column7Pressed);
    onClick(ColumnButton8, &GameWindow::Column8Pressed);
    onClick(MoveButton, &GameWindow::MakeMove);
    onClick(BoardResetButton, &GameWindow::ResetBoard);
    onClick(PlayAgainButton, &GameWindow::PlayAgain);
    onClick(ConnectButton, &GameWindow::ConnectPressed);
    onClick(BombOkButton, &GameWindow::ArmBomb);
    onClick(BombCancelButton, &GameWindow::CancelBomb);
    onClick(StatsButton, &GameWindow::ShowStats);
    onClick(OptionsOkButton, &GameWindow::CloseOptions);

    // A check box's click event follows every change of its state.
    const auto onToggle = [this](QCheckBox *box, void (GameWindow::*handler)(QObject *)) {
        connect(box, &QCheckBox::toggled, this, [this, box, handler] { guardHandler([&] { (this->*handler)(box); }); });
    };
    onToggle(ServerModeBox, &GameWindow::ServerModeToggled);
    onToggle(SoundBox, &GameWindow::SoundToggled);
    onToggle(BomblessBox, &GameWindow::BomblessToggled);

    const auto onKeyPress = [this](TMemo *memo, void (GameWindow::*handler)(QObject *, char16_t &)) {
        memo->onKeyPress = [this, handler](QObject *sender, char16_t &key) {
            guardHandler([&] { (this->*handler)(sender, key); });
        };
    };
    // The player's chat line: told once per session when some of it could not go out.
    ChatLine->onKeyPress = [this](QObject *sender, char16_t &key) {
        const bool sends = key == 13 && !ChatLine->text().isEmpty();
        guardHandler([&] { ChatLineKey(sender, key); });
        if (sends)
            guardHandler([&] { NoteUnsentCharacters(); });
    };
    onKeyPress(PointsLine, &GameWindow::PointsLineKey);

    BombDisc1->onMouseDown = [this] { guardHandler([&] { BombDisc1Pressed(BombDisc1); }); };
    BombDisc2->onMouseDown = [this] { guardHandler([&] { BombDisc2Pressed(BombDisc2); }); };
    BombDisc3->onMouseDown = [this] { guardHandler([&] { BombDisc3Pressed(BombDisc3); }); };

    connect(HandshakeTimer, &QTimer::timeout, this, [this] { guardHandler([&] { HandshakeTimedOut(HandshakeTimer); }); });
    connect(LogoBlinkTimer, &QTimer::timeout, this, [this] { guardHandler([&] { BlinkLogo(LogoBlinkTimer); }); });

    Network->OnDataAvailable = [this](QObject *sender, int socket) {
        guardHandler([&] { PeerDataAvailable(sender, socket); });
        guardHandler([&] { AfterPeerData(); });
    };
    Network->OnSessionClosed = [this](QObject *sender, int socket) {
        guardHandler([&] { ConnectionClosed(sender, socket); });
    };
    Network->OnSessionAvailable = [this](QObject *sender, int socket) {
        guardHandler([&] { JoinerWaiting(sender, socket); });
    };
    Network->OnSessionConnected = [this](QObject *sender, int socket) {
        guardHandler([&] { ConnectedToHost(sender, socket); });
    };
    Network->OnErrorOccurred = [this](QObject *sender, int socket, int error, const QString &msg) {
        guardHandler([&] { ConnectionError(sender, socket, error, msg); });
    };
}

GameWindow::~GameWindow()
{
    ShutDown(this);
    // The socket's handlers point back into this window, which is going away.
    Network->OnDataAvailable = nullptr;
    Network->OnSessionClosed = nullptr;
    Network->OnSessionAvailable = nullptr;
    Network->OnSessionConnected = nullptr;
    // The error handler stays assigned but does nothing: the component closes
    // its sockets after this, and a failure there must neither reach this
    // half-destroyed window nor, with no handler at all, show the component's
    // box and end the program.
    Network->OnErrorOccurred = [](QObject *, int, int, const QString &) {};
    if (mainWindow == this)
        mainWindow = nullptr;
}

void GameWindow::StartUp(QObject *)
{
    State.PlayerNumber = QStringLiteral("2");
    State.emptyBoard();
    State.ServerMode = QStringLiteral("N");
    State.SoundOn = QStringLiteral("Y");
}

void GameWindow::ShutDown(QObject *)
{
    // Whatever the parting line meets (a reset, no connection) is no news any
    // more: no box may outlive the window or hold the program open.
    m_closing = true;
    HandshakeTimer->stop();
    // Only the connecting copy says goodbye; the listener leaves without a word.
    if (State.ServerMode != QLatin1String("Y"))
        guardHandler([&] { Network->SetText(QStringLiteral("QUIT\r")); });
}

// Start and end of the window, and the wiring of every control to the core.
#include "app/game_window.h"

#include "edge/socket_connection.h"
#include "seams/convert.h"
#include "sockets/socket_component.h"

using seams::guardHandler;

void GameWindow::ConnectHandlers()
{
    GameCore &core = *m_core;
    m_connection = std::make_unique<edge::SocketConnection>(*Network, core);

    // Each handler runs inside guardHandler: a failed conversion ends it with
    // the standard box and the program goes on.
    const auto onClick = [this](QAbstractButton *button, std::function<void()> action) {
        connect(button, &QAbstractButton::clicked, this, [action] { guardHandler(action); });
    };
    for (int c = 1; c <= 8; ++c)
        onClick(ColumnButton(c), [&core, c] { core.pressColumn(c); });
    onClick(PlayAgainButton, [&core] { core.playAgain(); });
    onClick(ConnectButton, [this, &core] { core.connectTo(HostField->text()); });
    onClick(BombOkButton, [&core] { core.armBomb(); });
    onClick(BombCancelButton, [&core] { core.cancelBomb(); });
    onClick(StatsButton, [&core] { core.showStats(); });
    onClick(OptionsOkButton, [this] { CloseOptions(); });

    // A check box's click event follows every change of its state.
    const auto onToggle = [this](QCheckBox *box, std::function<void(bool)> action) {
        connect(box, &QCheckBox::toggled, this, [action](bool on) { guardHandler([&] { action(on); }); });
    };
    onToggle(ServerModeBox, [&core](bool on) { core.setListening(on); });
    onToggle(SoundBox, [&core](bool on) { core.setSoundOn(on); });
    onToggle(BomblessBox, [&core](bool on) { core.setBombless(on); });

    ChatLine->onKeyPress = [this, &core](QObject *, char16_t &key) {
        if (key == 13)
            guardHandler([&] { core.sendChat(ChatLine->text()); });
    };
    PointsLine->onKeyPress = [this, &core](QObject *, char16_t &key) {
        if (key == 13)
            guardHandler([&] { core.enterPointsLine(PointsLine->text()); });
    };
    // The nickname first: the chat input's room depends on it.
    core.setNickname(NicknameField->text());
    connect(NicknameField, &QLineEdit::textChanged, this, [&core](const QString &text) { core.setNickname(text); });
    connect(ChatLine, &QPlainTextEdit::textChanged, this, &GameWindow::KeepChatWithinOneReceive);
    connect(NicknameField, &QLineEdit::textChanged, this, &GameWindow::KeepChatWithinOneReceive);

    ShapeWidget *const bombs[3] = {BombDisc1, BombDisc2, BombDisc3};
    for (int b = 1; b <= 3; ++b)
        bombs[b - 1]->onMouseDown = [&core, b] { guardHandler([&] { core.chooseBomb(b); }); };

    connect(LogoBlinkTimer, &QTimer::timeout, this, [this] { guardHandler([this] { BlinkLogo(); }); });
}

GameWindow::~GameWindow()
{
    m_core->shutDown();
    // The socket's events point into the core, which goes with this window.
    m_connection.reset();
    if (mainWindow == this)
        mainWindow = nullptr;
}

/*
 * Publishes this copy's open game on the local network and lists the games found there, so that
 * one can be joined without typing its address. Changes in the core, the bombless box, the
 * nickname and Zeroconf all lead to updatePublication, which works out afresh whether to publish
 * or withdraw. Results from the browser go to showGames, which refills m_games and the list
 * together; a chosen row leads through chooseItem to choose, which fills in the host and presses
 * Connect. Zeroconf starts only once the event loop runs, and the field's arrow stays hidden until
 * it reports running.
 */
#include "app/network_games.h"

#include "app/computer_play.h"
#include "app/game_window.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "sockets/socket_component.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon arrowIcon()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QPointF down[3] = {{1.5, 3.5}, {10.5, 3.5}, {6, 9}};
    painter.drawPolygon(down, 3);
    return QIcon(pixmap);
}

QByteArray flag(bool on)
{
    return on ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

} // namespace

NetworkGames::NetworkGames(GameWindow &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("NetworkGames"));
    m_list = new QListWidget(&window);
    m_list->setObjectName(QStringLiteral("GamesList"));
    m_list->setAccessibleName(QStringLiteral("Games on this network"));
    m_list->setAccessibleDescription(
        QStringLiteral("Games waiting on this network; Enter joins the chosen one, Escape goes back to Host"));
    // Above "Host:", right-aligned with it, over the board's corner while open.
    m_list->setGeometry(272, 256, 353, 109);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->hide();
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemActivated, this, &NetworkGames::chooseItem);
    connect(m_list, &QListWidget::itemClicked, this, &NetworkGames::chooseItem);

    m_open = window.HostField->addAction(arrowIcon(), QLineEdit::TrailingPosition);
    m_open->setObjectName(QStringLiteral("GamesListAction"));
    m_open->setToolTip(QStringLiteral("Games on this network (Down)"));
    m_open->setVisible(false);
    connect(m_open, &QAction::triggered, this, [this] { m_list->isVisible() ? closeList() : openList(); });
    window.HostField->installEventFilter(this);

    GameCore &core = window.core();
    for (auto signal : {&GameCore::connectionControlsChanged, &GameCore::turnChanged, &GameCore::gameStarted})
        connect(&core, signal, this, &NetworkGames::updatePublication);
    // The list belongs to the host field and must not stay open over the board once that field is
    // hidden.
    connect(&core, &GameCore::connectionControlsChanged, this, [this] {
        if (!m_window.HostField->isVisibleTo(&m_window))
            closeList();
    });
    connect(window.BomblessBox, &QCheckBox::toggled, this, &NetworkGames::updatePublication);
    m_renamed.setSingleShot(true);
    // Each keystroke restarts the timer, so a name typed with 200 ms between letters is published
    // once, 500 ms after the last one. The OK button below doesn't wait for it.
    m_renamed.setInterval(500);
    connect(&m_renamed, &QTimer::timeout, this, &NetworkGames::updatePublication);
    connect(window.NicknameField, &QLineEdit::textChanged, &m_renamed, qOverload<>(&QTimer::start));
    connect(window.OptionsOkButton, &QAbstractButton::clicked, this, &NetworkGames::updatePublication);

    connect(&m_browser, &discovery::Browser::gamesChanged, this, &NetworkGames::showGames);
    connect(&m_zeroconf, &discovery::Zeroconf::running, this, [this] {
        m_open->setVisible(true);
        updatePublication();
    });
    connect(&m_zeroconf, &discovery::Zeroconf::unavailable, this, [this](const QString &why) {
        m_open->setVisible(false);
        closeList();
        m_window.StatusLogView->addLine(QStringLiteral("Games on this network can't be listed or published: ") + why +
                                      QStringLiteral("."));
    });
    connect(&m_publisher, &discovery::Publisher::failed, this, [this](const QString &why) {
        m_window.StatusLogView->addLine(QStringLiteral("This game can't be published on the network: ") + why +
                                      QStringLiteral("."));
    });
    // Once the window is built and the command line applied.
    QTimer::singleShot(0, this, [this] { m_zeroconf.start(); });
}

NetworkGames::~NetworkGames() = default;

// Safe to call at any change, as it reads the whole state each time. A ComputerPlay must be a
// child of the window by the time a game listens, because the lookup's result is used directly.
void NetworkGames::updatePublication()
{
    const RulesState &s = m_window.core().rules();
    const quint16 port = m_window.Network->listeningPort();
    // A listener for the computer on this machine is no game for others.
    const bool open = s.listening && port != 0 && !m_window.findChild<ComputerPlay *>()->listensForComputer();
    if (!open) {
        if (m_publisher.wanted())
            m_publisher.withdraw();
        return;
    }
    QString name = m_window.NicknameField->text().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Tumblegrid");
    // A game with a session under way stays published as long as it listens, only marked busy. The
    // keys and the "1" or "0" values are the ones describe reads back.
    m_publisher.publish({name, port,
                         {{"protocol", wire::kHandshakeAnswer.toLatin1()},
                          {"bombless", flag(s.asksBombless)},
                          {"busy", flag(s.link != SessionLink::None)}}});
}

// Builds one row's text: name Ann, host den, port 4000, bombless "0" and busy "1" give "Ann —
// den:4000, with bombs, playing". Any value but "1" counts as with bombs, or as waiting. Free
// places appear only if the game announces them, and a differing protocol is noted but the row can
// still be chosen.
QString NetworkGames::describe(const discovery::FoundGame &game)
{
    const bool bombless = game.value("bombless") == "1";
    const bool busy = game.value("busy") == "1";
    QString words = game.name + QStringLiteral(" \u2014 ") + game.host + QLatin1Char(':') + QString::number(game.port);
    words += bombless ? QStringLiteral(", bombless") : QStringLiteral(", with bombs");
    if (game.txt.contains("places"))
        words += QStringLiteral(", ") + QString::fromLatin1(game.value("places")) + QStringLiteral(" free");
    words += busy ? QStringLiteral(", playing") : QStringLiteral(", waiting");
    if (game.value("protocol") != wire::kHandshakeAnswer.toLatin1())
        words += QStringLiteral(" (another version)");
    return words;
}

void NetworkGames::showGames()
{
    // Taken before clear() deletes the items. The name is remembered rather than the row, since a
    // game's row can change between two results.
    const QString current = m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole).toString() : QString();
    m_games = m_browser.games();
    m_list->clear();
    for (int i = 0; i < m_games.size(); ++i) {
        auto *item = new QListWidgetItem(describe(m_games[i]), m_list);
        item->setData(Qt::UserRole, m_games[i].name);
        // An index into m_games, valid because the list is rebuilt whenever m_games is replaced.
        item->setData(Qt::UserRole + 1, i);
        item->setToolTip(m_games[i].name + QStringLiteral(" at ") + m_games[i].address);
        if (m_games[i].name == current)
            m_list->setCurrentItem(item);
    }
    const int found = int(m_games.size());
    m_window.HostField->setPlaceholderText(found == 0 ? QString()
                                         : found == 1 ? QStringLiteral("1 game found")
                                                      : QString::number(found) + QStringLiteral(" games found"));
    m_open->setToolTip(QStringLiteral("Games on this network: %1 (Down)").arg(found));
}

void NetworkGames::openList()
{
    if (!m_window.HostField->isVisibleTo(&m_window))
        return;
    m_list->show();
    m_list->raise();
    // Keeps a selection that showGames carried over; otherwise the first row is chosen, so that
    // Enter has a game to join.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_list->setFocus(Qt::OtherFocusReason);
}

void NetworkGames::closeList()
{
    // Read before hide(), which takes the focus away from the list. If the focus was elsewhere, it
    // is left there.
    const bool hadFocus = m_list->hasFocus();
    m_list->hide();
    if (hadFocus && m_window.HostField->isVisibleTo(&m_window))
        m_window.HostField->setFocus(Qt::OtherFocusReason);
}

void NetworkGames::chooseItem(QListWidgetItem *item)
{
    // Enter in an empty list arrives here with no current item.
    if (!item)
        return;
    const int index = item->data(Qt::UserRole + 1).toInt();
    if (index >= 0 && index < m_games.size())
        choose(m_games[index]);
}

void NetworkGames::choose(const discovery::FoundGame &game)
{
    closeList();
    GameCore &core = m_window.core();
    if (!m_window.ConnectButton->isVisibleTo(&m_window))
        return; // a session or the listening role holds the copy
    m_window.HostField->setText(game.address);
    // The game's own port for this connection; the copy's stays as set.
    const QString ownPort = core.port();
    // click() runs the button's slots before it returns, so the connection has to take its port
    // during that call. With an own port of 4000 and a game on 5000, the core holds 5000 just for
    // the click and 4000 again afterwards.
    core.setPort(QString::number(game.port));
    m_window.ConnectButton->click();
    core.setPort(ownPort);
}

// Watches both the host field and the list. Returning true consumes the key; everything else goes
// on to the widget as usual.
bool NetworkGames::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == m_window.HostField && key == Qt::Key_Down && m_open->isVisible()) {
        openList();
        return true;
    }
    if (watched == m_list && key == Qt::Key_Escape) {
        closeList();
        return true;
    }
    // Consumed here so that the list doesn't also activate the item itself and choose it a second
    // time.
    if (watched == m_list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        chooseItem(m_list->currentItem());
        return true;
    }
    return false;
}

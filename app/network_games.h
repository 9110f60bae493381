#pragma once
// Games on this network, in the window: a listening copy publishes itself
// under the player's nickname (with the protocol, bombless and busy in its
// TXT records), and the connect side lists the games found. Down in "Host:"
// (or the arrow inside it) opens the list; choosing a game fills the host
// and connects on the game's published port, as Connect does for a typed
// address. The core decides nothing here: this only reads its state.
#include "discovery/browser.h"
#include "discovery/publisher.h"
#include "discovery/zeroconf.h"

#include <QObject>
#include <QTimer>

class GameWindow;
class QAction;
class QListWidget;
class QListWidgetItem;

class NetworkGames : public QObject {
    Q_OBJECT
public:
    explicit NetworkGames(GameWindow &window);
    ~NetworkGames() override;

    const discovery::Browser &browser() const { return m_browser; }
    // The list of games found, shown above "Host:" when asked for.
    QListWidget *list() const { return m_list; }
    void openList();
    void closeList();
    // Fills "Host:" with the game's address and connects on its port.
    void choose(const discovery::FoundGame &game);

    // One row's words: the name, where, and what kind of game it is.
    static QString describe(const discovery::FoundGame &game);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updatePublication();
    void showGames();
    void chooseItem(QListWidgetItem *item);

    GameWindow &m_window;
    discovery::Zeroconf m_zeroconf;
    discovery::Publisher m_publisher{m_zeroconf};
    discovery::Browser m_browser{m_zeroconf};
    QListWidget *m_list = nullptr;
    QAction *m_open = nullptr;   // the arrow inside "Host:"
    QTimer m_renamed;            // the nickname settles before the name is published anew
    QList<discovery::FoundGame> m_games;
};

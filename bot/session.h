#pragma once
// The computer on the network: it listens and serves joiners one after
// another, or connects to one listening copy, with a conversation for each
// connection. Socket events come from the TSockets component.
#include "bot/settings.h"

#include <QObject>

class TSockets;

namespace bot {

class Conversation;

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(const Settings &settings, QObject *parent = nullptr);
    ~Session() override;

    // Listens or starts connecting; false when listening failed at once.
    bool start();
    // The port it listens on (useful when 0 asked for any free one).
    quint16 listeningPort() const;
    // Says goodbye as a connecting copy does, then closes.
    void leave();

    int gamesFinished() const { return m_games; }
    int peersServed() const { return m_peers; }
    Conversation *conversation() const { return m_conversation; }

signals:
    // The session is over: the connecting side lost its connection, or the
    // listening side could not listen. 0 for a normal end.
    void finished(int exitCode);

private:
    void sessionAvailable();
    void acceptPeer();
    void connected();
    void startConversation(bool listening);
    void dataAvailable();
    void peerGone(const QString &reason);
    void error(int socket, int code, const QString &message);
    void report(const QString &line) const;   // stdout, unless quiet
    void complain(const QString &line) const; // stderr, always
    QString peerAddress() const;

    Settings m_settings;
    TSockets *m_sockets;
    Conversation *m_conversation = nullptr;
    bool m_starting = false;
    bool m_startFailed = false;
    bool m_joinerWaiting = false;
    bool m_ended = false;
    int m_games = 0;
    int m_peers = 0;
};

} // namespace bot

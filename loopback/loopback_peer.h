#pragma once
// The other end of a copy's connections, as many as it makes: plain
// non-blocking POSIX sockets on 127.0.0.1, outside the socket service the
// copy uses, so nothing the peer does runs through the code under test.
// Every call returns at once (the fuzz targets drive it without waiting).
#include <QByteArray>
#include <QtGlobal>

#include <vector>

class LoopbackPeer {
public:
    LoopbackPeer() = default;
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;
    ~LoopbackPeer(); // resets every connection it still holds

    // An ephemeral listening socket for a connecting copy to reach.
    bool listen();
    quint16 port() const { return m_port; }
    // A port bound but not listening, held until the peer goes: a connect
    // to it is refused.
    quint16 holdClosedPort();

    // Opens a connection to a listening copy; it becomes the current one.
    // Waits at most a few milliseconds for the handshake to finish.
    void connectTo(quint16 port);
    // Takes every connection the copy has made; the newest becomes current.
    void acceptPending();

    // One send of these bytes on the current connection; what the kernel
    // does not take at once is dropped, as a peer that gives up would.
    void send(const QByteArray &bytes);
    // Reads and forgets whatever the copy has sent on every connection.
    void drain();
    // Ends the current connection with a FIN, or with a reset.
    void closeCurrent();
    void resetCurrent();
    void resetAll();

    bool hasConnection() const { return !m_connections.empty(); }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_connections; // the back one is current
    std::vector<int> m_halfClosed;  // closed for sending, kept until resetAll()
    int m_closed = -1;
};

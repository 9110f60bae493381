#pragma once
// A scripted raw peer for tests: it listens for or connects to a copy of the
// game over loopback, sends exactly the bytes a test gives it and records
// every byte the copy sends, so tests can check the wire byte for byte.
#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class ScriptedPeer : public QObject {
    Q_OBJECT
public:
    ScriptedPeer();
    ~ScriptedPeer() override;

    // Listen on 127.0.0.1:port (0: an ephemeral one) for the copy to connect
    // (the copy plays player 2).
    bool listen(quint16 port);
    quint16 port() const { return m_server ? m_server->serverPort() : 0; }
    // Connect to a listening copy (the copy plays player 1).
    bool connectTo(quint16 port);

    // Waits (running the event loop) until a connection exists.
    bool waitConnected(int ms = 5000);
    // Waits until the bytes received so far contain `bytes` / reach `count`.
    bool waitFor(const QByteArray &bytes, int ms = 5000);
    bool waitForCount(int count, int ms = 5000);
    // Waits until the copy has closed or reset the connection.
    bool waitDisconnected(int ms = 5000);
    // Whether the connection ended in a reset rather than a clean close.
    bool wasReset() const;

    // One write of exactly these bytes, flushed at once.
    void send(const QByteArray &bytes);
    void close();
    void abort(); // a reset, as the game's own abort does

    QByteArray received;
    bool connected() const;
    QTcpSocket *socket() const { return m_socket; }

private:
    void adopt(QTcpSocket *socket);
    void holdProbe();
    void releaseProbe();
    bool probeSeesReset() const;
    std::unique_ptr<QTcpServer> m_server;
    QTcpSocket *m_socket = nullptr;
    int m_probe = -1; // a second descriptor on the socket, see peer.cpp
    bool m_disconnected = false;
    bool m_reset = false;
};

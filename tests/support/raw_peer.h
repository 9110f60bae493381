#pragma once
// A raw POSIX loopback client, for the cases no Qt socket can play: a peer
// that never reads, one that comes and goes by the hundred, one that checks
// what the kernel holds. The free functions are the blocking building
// blocks; RawPeer is a non-blocking client read without an event loop.
#include <QByteArray>
#include <QtGlobal>

namespace sockettest {

// A blocking loopback client connected to port; -1 on failure.
int rawConnect(quint16 port);
// Reads whatever arrives within timeoutMs (polls, no sleeping).
QByteArray rawRead(int fd, int timeoutMs = 5000);
bool rawSend(int fd, const QByteArray &bytes);
void rawClose(int fd);

// A loopback listener whose accept queue is full, so that a further
// connect stays pending until the listener goes. port() is 0 if it failed.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    int m_fillers[3] = {-1, -1, -1};
    quint16 m_port = 0;
};

class RawPeer {
public:
    // Connects to 127.0.0.1:port, then reads without blocking.
    explicit RawPeer(quint16 port);
    ~RawPeer();
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    bool connected() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // One send of exactly these bytes; a reset peer never raises SIGPIPE.
    void send(const QByteArray &bytes);
    // Takes in what has arrived; true once the copy has closed or reset.
    bool poll();
    // Wait (running the event loop) for these bytes, or for the end.
    bool waitFor(const QByteArray &bytes, int ms = 5000);
    bool waitClosed(int ms = 5000);

    QByteArray received;

private:
    int m_fd = -1;
    bool m_closed = false;
};

} // namespace sockettest

#pragma once
// A peer in a process of its own, for faults one process cannot stage on
// itself: a peer killed or stopped mid-game. The test binary starts itself
// again with "--copy" and a role ("listen", or "connect PORT"); the child
// runs a copy and reports on stdout, one line per step it has completed.
// A listening child says "listening PORT" only after its bind has succeeded.
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <optional>

namespace peerprocess {

// What the child was asked to be, read from the command line; nothing when
// the binary runs as the test itself.
struct Role {
    bool listen = true;
    quint16 port = 0; // where a connecting child connects
};
std::optional<Role> roleFrom(int argc, char **argv);

// In the child: one report line, flushed at once so the parent sees it now.
void say(const QByteArray &line);
// In the child: the listening report, once the port is bound.
void sayListening(quint16 port);

} // namespace peerprocess

// In the parent: the child, killed when the object goes.
class PeerProcess {
public:
    // A listening child, or one that connects to connectTo.
    explicit PeerProcess(quint16 connectTo = 0);
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Waits until the child has reported this exact line.
    bool waitForLine(const QByteArray &line, int ms = 15000);
    // The port a listening child reported, 0 if it did not within the bound.
    quint16 waitListening(int ms = 15000);
    qint64 pid() const { return m_process.processId(); }
    void stop();  // SIGSTOP: the child holds its socket but answers nothing
    void kill();  // SIGKILL: the kernel closes its socket

private:
    QList<QByteArray> lines(); // the complete lines so far
    QProcess m_process;
    QByteArray m_output;
};

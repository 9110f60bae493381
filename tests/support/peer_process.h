#pragma once
// A real copy of the game in a process of its own, started from the test
// binary itself: `TEST --copy listen` or `TEST --copy connect PORT`. It
// answers every received move in the same column and reports on stdout what
// it did: "listening PORT" once its bind has succeeded, "connected",
// "verified", "moved", "ended" when its session is over, and
// "box TITLE: TEXT" for every box it shows; a box stays open until the end.
// SIGTERM closes its window as a player's close does.
#include <QByteArray>
#include <QProcess>
#include <QStringList>

// In main(), before anything else: runs the copy and returns its exit code
// when the arguments ask for one, -1 otherwise.
int runPeerCopyIfAsked(int argc, char **argv);

class PeerProcess {
public:
    // A listening copy, or one that connects to port.
    explicit PeerProcess(quint16 connectTo = 0);
    // A listening copy under the given nickname, started through `launcher`
    // (a command and its arguments that run the rest, such as a lab host's).
    PeerProcess(const QStringList &launcher, const QString &nickname);
    ~PeerProcess();
    bool waitForLine(const QByteArray &line, int ms = 15000);
    // The port a listening copy reported, 0 if it did not within the bound.
    quint16 waitListening(int ms = 15000);
    // Every line it has written so far.
    QList<QByteArray> output();
    qint64 pid() const { return m_process.processId(); }
    void stop();  // SIGSTOP: it reads nothing more
    void kill();  // SIGKILL
    // SIGTERM, then waits for it to end: true if it exited normally within ms.
    bool closeWindow(int ms);

private:
    QProcess m_process;
    QByteArray m_output;
};

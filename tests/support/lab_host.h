#pragma once
// Programs in the hosts of the namespace lab (scripts/lab.sh), for the tests
// of real network paths. A test program started outside a lab starts itself
// again inside one of its own (as root, as CI runs), so ctest runs it as any
// other; without root it says why and skips.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

namespace lab {

// In main(), before anything else: inside a lab, or without root, -1 (the test
// runs, or skips); otherwise runs this program again in a new lab with these
// hosts and returns what it returned.
int runInLab(int argc, char **argv, const QStringList &hosts);
// Why the tests can't run here; empty inside a lab.
QString missing();

// Runs lab.sh with args and waits for it: true when it succeeded, with its
// standard output, trimmed, in output.
bool script(const QStringList &args, QString *output = nullptr, int ms = 30000);
QString address(const QString &host);

// One program in one host, its output read line by line, each line with the
// time it was read on the test's clock.
class Program {
public:
    Program(const QString &host, const QString &program, const QStringList &args);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // The time (on clock()) of the first line from index `from` on that
    // starts with prefix, waiting for it up to ms; -1 when none came.
    qint64 waitFor(const QByteArray &prefix, int ms = 15000, qsizetype from = 0);
    qsizetype lineCount();
    QList<std::pair<qint64, QByteArray>> lines();
    // Lines that start with prefix, without it.
    QList<QByteArray> linesStartingWith(const QByteArray &prefix);
    // Its last lines, for a failure's message.
    QString tail(int count = 15);
    void write(const QByteArray &line);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits for the program to end by itself; kills it past ms.
    bool waitEnded(int ms);
    static qint64 clock();

private:
    void read();
    QProcess m_process;
    QByteArray m_partial;
    QList<std::pair<qint64, QByteArray>> m_lines;
};

// The port a listener in the lab took, once it says so: path_player's
// "listening PORT" or the computer's "listening on port PORT at level L";
// empty when it said neither within ms.
QString portOf(Program &listener, int ms = 15000);

} // namespace lab

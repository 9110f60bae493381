#pragma once
// The computer opponent as a process of its own: the installed
// tumblegrid-bot, started in the role that fits who moves first, watched
// until it is ready and stopped when it is no longer wanted. No window here.
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class ComputerOpponent : public QObject {
    Q_OBJECT
public:
    // Player 2, the connecting copy, moves first.
    enum class FirstMove { Player, Computer };

    static constexpr int kWeakest = 1;
    static constexpr int kStrongest = 6;
    static const char *const kProgramName; // "tumblegrid-bot"

    explicit ComputerOpponent(QObject *parent = nullptr);
    ~ComputerOpponent() override; // stops the computer

    // The program beside this program's own executable, else the one on
    // PATH; empty when there is none.
    static QString findProgram(const QString &besideDirectory);

    // The computer listens on a free port of its own choosing; listening()
    // follows with that port once it says so.
    void listen(const QString &program, int level);
    // The computer joins a copy listening on port of this machine.
    void join(const QString &program, int level, quint16 port);
    // Ends the computer and waits for it; it says nothing more.
    void stop();

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    QStringList arguments() const { return m_process.arguments(); }

signals:
    void listening(quint16 port);
    // The computer could not start, or ended on its own before or during a game.
    void failed(const QString &why);

private:
    void start(const QString &program, const QStringList &arguments, bool listens);
    void readOutput();
    void ended(int exitCode, QProcess::ExitStatus status);
    QString lastComplaint() const;

    QProcess m_process;
    bool m_listens = false;
    bool m_ready = false;     // it has said it listens, or has joined
    bool m_stopping = false;  // stop() asked for the end
    QByteArray m_output;      // stdout not yet read up to a line end
    QByteArray m_errors;      // the last of what it wrote to stderr
};

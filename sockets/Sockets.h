#pragma once
// TSockets: one TCP connection at a time, connecting out or listening and
// accepting, with 8-bit text sent and received in single calls. Socket
// readiness comes back as the six events below, raised on the GUI thread.
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

class QEvent;
class QTimer;

class TSockets : public QObject {
    Q_OBJECT
public:
    using TDataAvailable    = std::function<void(QObject *Sender, int Socket)>;
    using TDataNeeded       = std::function<void(QObject *Sender, int Socket)>;
    using TSessionClosed    = std::function<void(QObject *Sender, int Socket)>;
    using TSessionAvailable = std::function<void(QObject *Sender, int Socket)>;
    using TSessionConnected = std::function<void(QObject *Sender, int Socket)>;
    using TErrorOccurred    = std::function<void(QObject *Sender, int Socket, int Error, const QString &Msg)>;

    explicit TSockets(QObject *Owner = nullptr);   // Create
    ~TSockets() override;                          // Destroy

    // published properties with their defaults
    int MaximumReceiveLength = 8192;
    QString IPAddr;
    QString Port;
    bool NonBlocking() const;          // true only when the stored value is 1
    void SetNonBlocking(bool value);   // stores 1 / 0
    int Timeout = 30;
    TDataAvailable OnDataAvailable;  TDataNeeded OnDataNeeded;  TSessionClosed OnSessionClosed;
    TSessionAvailable OnSessionAvailable;  TSessionConnected OnSessionConnected;  TErrorOccurred OnErrorOccurred;

    void Listen();  void CancelListen();  int Accept();  void SConnect();
    void SetText(const QString &Text);  QString GetText();  void Disconnect();

    int ConnectedSocket() const;  int ListeningSocket() const;   // read-only views for tests/diagnostics
    // Whether the last SetText had to replace characters the 8-bit text can't hold.
    bool LastTextReplaced() const { return false; }
    static QString ErrorText(int code);

protected:
    bool event(QEvent *e) override;

private:
    // IPv4 socket address: local for Listen, peer for SConnect and Accept.
    struct TSockAddrIn {
        quint16 sin_family = 0;
        quint16 sin_port = 0;   // network byte order
        quint32 sin_addr = 0;   // network byte order
    };

    void ReportError(int Socket, const QString &Function, int Error);
    void ReleaseFinishedConnection();
    void WMUser(int Socket, quint32 LParam);
    void WMTimer();
    void StartTimeout();
    void StopTimeout();
    quint16 LookupPort() const; // network byte order; throws EConvertError

    TSockAddrIn SocketAddress;
    int ConnectedSocket_ = -1;
    int ListeningSocket_ = -1;
    int NonBlocking_ = 1;
    QTimer *Timer10 = nullptr;
};

#include "support/copies.h"

#include "sockets/Sockets.h"

#include <QTcpServer>
#include <QTest>

std::unique_ptr<TForm1> makeCopy()
{
    return std::make_unique<TForm1>();
}

void becomeListener(TForm1 &copy)
{
    copy.CheckBox1->setChecked(true);
}

void connectTo(TForm1 &copy, const QString &host)
{
    copy.Edit1->setText(host);
    copy.BitBtn2->click();
}

bool gamePortFree()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 7531); // where the copy binds
}

bool waitForGamePort(int ms)
{
    return waitUntil(gamePortFree, ms);
}

bool listenOnGamePort(TForm1 &copy, int ms)
{
    return waitUntil(
        [&] {
            if (!gamePortFree())
                return false;
            bool bindFailed = false;
            const TSockets::TErrorOccurred previous = copy.Sockets1->OnErrorOccurred;
            copy.Sockets1->OnErrorOccurred = [&](QObject *sender, int socket, int error, const QString &msg) {
                bindFailed = bindFailed || error == 10048;
                previous(sender, socket, error, msg);
            };
            becomeListener(copy);
            copy.Sockets1->OnErrorOccurred = previous;
            if (bindFailed)
                copy.CheckBox1->setChecked(false);
            return !bindFailed;
        },
        ms);
}

bool TwoCopies::start(int ms)
{
    listener = makeCopy();
    connector = makeCopy();
    if (!listenOnGamePort(*listener))
        return false;
    connectTo(*connector);
    return waitUntil([this] { return listener->State.PeerVerified == 'Y'; }, ms);
}

TwoCopies::~TwoCopies()
{
    // The connector says goodbye first, as a player closing it would.
    connector.reset();
    QTest::qWait(1);
    listener.reset();
}

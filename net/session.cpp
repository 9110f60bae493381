// Session set-up: which copy listens and which connects, one peer at a time,
// and the listener's three-second check that the peer is a copy of this game.
#include "app/form1.h"
#include "net/wire.h"
#include "seams/message_box.h"
#include "sockets/Sockets.h"

namespace {
void setChatVisible(TForm1 &f, bool visible)
{
    f.Memo3->setVisible(visible);
    f.Label2->setVisible(visible);
    f.Memo4->setVisible(visible);
}
} // namespace

void TForm1::CheckBox1Click(QObject *)
{
    if (CheckBox1->isChecked()) {
        State.ServerMode = QStringLiteral("Y");
        Sockets1->Port = GamePort;
        Sockets1->Listen();
        BitBtn2->hide();
        SetColumnButtonsVisible(false);
        Edit1->hide();
        State.PlayerNumber = QStringLiteral("1");
        Label3->setText(QStringLiteral("You are player number: 1"));
        Label1->hide();
        State.emptyBoard(); // the discs keep their colours
    } else {
        if (State.ServerMode == QLatin1String("Y"))
            Sockets1->CancelListen(); // an accepted connection stays open
        State.ServerMode = QStringLiteral("N");
        State.emptyBoard();
        Label3->setText(QStringLiteral("You are player number: 2"));
        State.PlayerNumber = QStringLiteral("2");
        Edit1->show();
        SetColumnButtonsVisible(true);
        Label1->show();
        BitBtn2->show();
    }
}

void TForm1::BitBtn2Click(QObject *)
{
    if (Edit1->text().isEmpty()) {
        seams::showMessage(QStringLiteral("You need an ip fool"), QStringLiteral("Error"));
        return;
    }
    Sockets1->IPAddr = Edit1->text();
    Sockets1->Port = GamePort;
    Sockets1->SConnect();
    StatusLog(QStringLiteral("Attempting to connect to") + Edit1->text());
}

void TForm1::Sockets1SessionAvailable(QObject *, int)
{
    if (State.PeerCount != 0) {
        // Left queued: the listening socket announces nothing more until an accept.
        StatusLog(QStringLiteral("Incoming connection Discarded, too many players."));
        return;
    }
    Sockets1->Accept();
    State.PeerVerified = '\0'; // this peer must answer for itself
    StatusLog(QStringLiteral("Session Accepted, online."));
    Sockets1->SetText(wire::versionQuery());
    Timer1->start(); // counts from this acceptance
    addWrapping(State.PeerCount, 1);
    setChatVisible(*this, true);
}

void TForm1::Sockets1SessionConnected(QObject *, int)
{
    StatusLog(QStringLiteral("Online with host."));
    StatusLog(QStringLiteral("Its your move."));
    CheckBox1->hide();
    setChatVisible(*this, true);
    Edit1->hide();
    BitBtn2->hide();
    Label1->hide();
}

void TForm1::Timer1Timer(QObject *)
{
    if (State.PeerVerified != 'Y') {
        addWrapping(State.PeerCount, -1);
        StatusLog(QStringLiteral("Incoming player discarded: hacking"));
        Sockets1->SetText(wire::partingLine());
        Sockets1->Disconnect();
    }
    Timer1->stop();
}

void TForm1::Sockets1SessionClosed(QObject *, int)
{
    StatusLog(QStringLiteral("The server has disconnected you."));
    setChatVisible(*this, false);
    Edit1->show();
    Label1->show();
    BitBtn2->show();
}

void TForm1::Sockets1ErrorOccurred(QObject *, int, int, const QString &Msg)
{
    // Only a refused and a reset connection concern the player.
    if (Msg.contains(QLatin1String("Connection refused")))
        seams::showMessage(QStringLiteral("Connection refused."), QStringLiteral("Error in connection:"));
    if (Msg.contains(QLatin1String("Connection reset by peer")))
        seams::showMessage(QStringLiteral("Connection reset by peer."), QStringLiteral("Error in connection:"));
}

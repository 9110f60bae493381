// Start and end of the window, and the wiring of every control to its handler.
#include "app/form1.h"
#include "seams/convert.h"
#include "sockets/Sockets.h"

using seams::guardHandler;

void TForm1::ConnectHandlers()
{
    // Each handler runs inside guardHandler: a failed conversion ends it with
    // the standard box and the program goes on.
    const auto onClick = [this](QAbstractButton *button, void (TForm1::*handler)(QObject *)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, handler] { guardHandler([&] { (this->*handler)(button); }); });
    };
    onClick(BitBtn5, &TForm1::BitBtn5Click);
    onClick(BitBtn6, &TForm1::BitBtn6Click);
    onClick(BitBtn7, &TForm1::BitBtn7Click);
    onClick(BitBtn8, &TForm1::BitBtn8Click);
    onClick(BitBtn9, &TForm1::BitBtn9Click);
    onClick(BitBtn10, &TForm1::BitBtn10Click);
    onClick(BitBtn11, &TForm1::BitBtn11Click);
    onClick(BitBtn12, &TForm1::BitBtn12Click);
    onClick(BitBtn1, &TForm1::BitBtn1Click);
    onClick(Button1, &TForm1::Button1Click);
    onClick(BitBtn3, &TForm1::BitBtn3Click);
    onClick(BitBtn2, &TForm1::BitBtn2Click);
    onClick(BitBtn13, &TForm1::BitBtn13Click);
    onClick(BitBtn14, &TForm1::BitBtn14Click);
    onClick(BitBtn4, &TForm1::BitBtn4Click);
    onClick(BitBtn15, &TForm1::BitBtn15Click);

    // A check box's click event follows every change of its state.
    const auto onToggle = [this](QCheckBox *box, void (TForm1::*handler)(QObject *)) {
        connect(box, &QCheckBox::toggled, this, [this, box, handler] { guardHandler([&] { (this->*handler)(box); }); });
    };
    onToggle(CheckBox1, &TForm1::CheckBox1Click);
    onToggle(CheckBox2, &TForm1::CheckBox2Click);
    onToggle(CheckBox3, &TForm1::CheckBox3Click);

    const auto onKeyPress = [this](TMemo *memo, void (TForm1::*handler)(QObject *, char16_t &)) {
        memo->onKeyPress = [this, handler](QObject *sender, char16_t &key) {
            guardHandler([&] { (this->*handler)(sender, key); });
        };
    };
    // The player's chat line: told once per session when some of it could not go out.
    Memo4->onKeyPress = [this](QObject *sender, char16_t &key) {
        const bool sends = key == 13 && !Memo4->text().isEmpty();
        guardHandler([&] { Memo4KeyPress(sender, key); });
        if (sends)
            guardHandler([&] { NoteUnsentCharacters(); });
    };
    onKeyPress(Memo5, &TForm1::Memo5KeyPress);

    Shape67->onMouseDown = [this] { guardHandler([&] { Shape67MouseDown(Shape67); }); };
    Shape68->onMouseDown = [this] { guardHandler([&] { Shape68MouseDown(Shape68); }); };
    Shape69->onMouseDown = [this] { guardHandler([&] { Shape69MouseDown(Shape69); }); };

    connect(Timer1, &QTimer::timeout, this, [this] { guardHandler([&] { Timer1Timer(Timer1); }); });
    connect(Timer2, &QTimer::timeout, this, [this] { guardHandler([&] { Timer2Timer(Timer2); }); });

    Sockets1->OnDataAvailable = [this](QObject *sender, int socket) {
        guardHandler([&] { Sockets1DataAvailable(sender, socket); });
        guardHandler([&] { AfterPeerData(); });
    };
    Sockets1->OnSessionClosed = [this](QObject *sender, int socket) {
        guardHandler([&] { Sockets1SessionClosed(sender, socket); });
    };
    Sockets1->OnSessionAvailable = [this](QObject *sender, int socket) {
        guardHandler([&] { Sockets1SessionAvailable(sender, socket); });
    };
    Sockets1->OnSessionConnected = [this](QObject *sender, int socket) {
        guardHandler([&] { Sockets1SessionConnected(sender, socket); });
    };
    Sockets1->OnErrorOccurred = [this](QObject *sender, int socket, int error, const QString &msg) {
        guardHandler([&] { Sockets1ErrorOccurred(sender, socket, error, msg); });
    };
}

TForm1::~TForm1()
{
    FormDestroy(this);
    // The socket's handlers point back into this window, which is going away.
    Sockets1->OnDataAvailable = nullptr;
    Sockets1->OnSessionClosed = nullptr;
    Sockets1->OnSessionAvailable = nullptr;
    Sockets1->OnSessionConnected = nullptr;
    // The error handler stays assigned but does nothing: the component closes
    // its sockets after this, and a failure there must neither reach this
    // half-destroyed window nor, with no handler at all, show the component's
    // box and end the program.
    Sockets1->OnErrorOccurred = [](QObject *, int, int, const QString &) {};
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate(QObject *)
{
    State.PlayerNumber = QStringLiteral("2");
    State.emptyBoard();
    State.ServerMode = QStringLiteral("N");
    State.SoundOn = QStringLiteral("Y");
}

void TForm1::FormDestroy(QObject *)
{
    // Whatever the parting line meets (a reset, no connection) is no news any
    // more: no box may outlive the window or hold the program open.
    m_closing = true;
    Timer1->stop();
    // Only the connecting copy says goodbye; the listener leaves without a word.
    if (State.ServerMode != QLatin1String("Y"))
        guardHandler([&] { Sockets1->SetText(QStringLiteral("QUIT\r")); });
}

// Chat: Enter in the chat input sends the line under the current nickname.
#include "app/form1.h"
#include "net/wire.h"
#include "sockets/Sockets.h"

void TForm1::Memo4KeyPress(QObject *, char16_t &Key)
{
    if (Key != 13)
        return;
    const QString text = Memo4->text();
    if (text.isEmpty()) {
        StatusLog(QStringLiteral("Ummmm, send text too when you chat."));
        return;
    }
    Memo3->addLine(QStringLiteral("(Me)> ") + text);
    Sockets1->SetText(wire::chatLine(Edit3->text(), text));
    Memo4->clear();
}

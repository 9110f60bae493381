#include "support/copies.h"

#include <QDeadlineTimer>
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

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    return true;
}

bool TwoCopies::start(int ms)
{
    listener = makeCopy();
    connector = makeCopy();
    becomeListener(*listener);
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

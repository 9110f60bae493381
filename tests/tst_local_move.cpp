// A disc dropped on this copy: what the column buttons and the Move routine
// do on the window, and the bytes a scripted peer sees on port 7531.
#include "app/colors.h"
#include "net/wire.h"
#include "sockets/Sockets.h"
#include "support/copies.h"
#include "support/peer.h"
#include "support/recorders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtTest>

namespace {

// A copy of the game with the scripted peer across the wire. The copy goes
// first on destruction, so the connector's goodbye reaches a live peer.
struct Table {
    SeamRecorders rec;
    ScriptedPeer peer;
    std::unique_ptr<TForm1> copy;
};

// Other test programs on this machine may hold the game port for a while.
bool gamePortFree()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 7531);
}

// Ticks "Server Mode" once the port is free, and again if another program
// took it in between (the bind then fails with 10048).
bool listenOnGamePort(TForm1 &copy)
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
        30000);
}

// Player 2 connects to the peer; player 1 listens and the peer answers its check.
bool seat(Table &t, int player)
{
    t.copy = makeCopy();
    if (player == 2) {
        if (!waitUntil([&] { return t.peer.listen(7531); }, 30000))
            return false;
        connectTo(*t.copy);
        if (!t.peer.waitConnected()
            || !waitUntil([&] { return t.copy->Memo2->text().contains("Online with host."); }))
            return false;
    } else {
        if (!listenOnGamePort(*t.copy) || !t.peer.connectTo(7531) || !t.peer.waitFor("VER\r"))
            return false;
        t.peer.send(wire::handshakeAnswer().toLatin1());
        if (!waitUntil([&] { return t.copy->State.PeerVerified == 'Y'; }))
            return false;
        t.copy->SetColumnButtonsVisible(true); // as if player 2 had just moved
    }
    t.copy->show();
    if (!QTest::qWaitForWindowExposed(t.copy.get()))
        return false;
    t.peer.received.clear();
    t.rec.boxes.clear();
    return true;
}

// A player can press only what is on screen.
bool press(QAbstractButton *button)
{
    if (!button->isVisible())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Fills cells of the board and their discs together, as moves would have.
void place(TForm1 &copy, int column, int row, char player)
{
    copy.State.cell(column, row) = player;
    copy.Disc(column, row)->setBrushColor(player == '1' ? clBlack : clRed);
}

QString boardText(const TForm1 &copy)
{
    QString text;
    for (int r = 1; r <= 8; ++r) {
        for (int c = 1; c <= 8; ++c)
            text += QLatin1Char(copy.State.cell(c, r));
        text += QLatin1Char('\n');
    }
    return text;
}

QList<TColor> discColours(const TForm1 &copy)
{
    QList<TColor> colours;
    for (int n = 1; n <= 64; ++n)
        colours << copy.ShapeByNumber(n)->brushColor();
    return colours;
}

bool columnButtonsShown(const TForm1 &copy, bool shown)
{
    for (int c = 1; c <= 8; ++c)
        if (copy.ColumnButton(c)->isVisible() != shown)
            return false;
    return true;
}

// What the drop sound saw when it started: the bytes already at the peer
// and the state of the window at that moment.
struct AtSound {
    QByteArray peerHad;
    TColor disc = -1;
    char cell = 0;
    int moveCount = -1;
};

} // namespace

class LocalMoveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(withSound.isValid() && withoutSound.isValid());
        QFile drop(withSound.filePath("drop.wav"));
        QVERIFY(drop.open(QIODevice::WriteOnly));
        drop.write("RIFF");
        previousDir = QDir::currentPath();
    }

    void init() { QVERIFY(QDir::setCurrent(withSound.path())); }
    void cleanup() { seams::setSoundHandler({}); }
    void cleanupTestCase() { QDir::setCurrent(previousDir); }

    void player2sFirstMoveSendsTheLineBeforeTheSoundAndPaintsTheDiscAfterIt()
    {
        Table t;
        QVERIFY(seat(t, 2));
        const QByteArray line("3:8,2[redraw|Show\r");
        QCOMPARE(line.size(), 18);
        AtSound at;
        QStringList played;
        seams::setSoundHandler([&](const QString &file) {
            played << file;
            // The line must be on its way already: wait for it here, inside the sound.
            while (t.peer.received.size() < line.size() && t.peer.socket()->waitForReadyRead(2000)) {
            }
            at = {t.peer.received, t.copy->Shape3->brushColor(), t.copy->State.cell(3, 8), t.copy->State.MoveCount};
        });

        QVERIFY(press(t.copy->BitBtn7));

        QCOMPARE(played, QStringList{"drop.wav"});
        QCOMPARE(at.peerHad, line);
        QCOMPARE(at.cell, '2');
        QCOMPARE(at.disc, clWhite);
        QCOMPARE(at.moveCount, 0);

        QCOMPARE(t.copy->State.cell(3, 8), '2');
        QCOMPARE(t.copy->Shape3->brushColor(), clRed);
        QCOMPARE(t.copy->State.MoveCount, 1);
        QCOMPARE(t.copy->State.DropRowText, QString("8"));
        QCOMPARE(t.copy->Edit2->text(), QString());
        QVERIFY(columnButtonsShown(*t.copy, false));
        QVERIFY(t.copy->BitBtn3->isHidden());
        QCOMPARE(t.rec.boxes.shown(), QStringList());
        QCOMPARE(t.peer.received, line);
    }

    void aDiscLandsOnTopOfAFullerColumnInTheMoversColour_data()
    {
        QTest::addColumn<int>("player");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<TColor>("colour");
        QTest::newRow("player 1 paints Shape64 black") << 1 << QByteArray("8:1,1[redraw|Show\r") << clBlack;
        QTest::newRow("player 2 paints Shape64 red") << 2 << QByteArray("8:1,2[redraw|Show\r") << clRed;
    }

    void aDiscLandsOnTopOfAFullerColumnInTheMoversColour()
    {
        QFETCH(int, player);
        QFETCH(QByteArray, line);
        QFETCH(TColor, colour);
        Table t;
        QVERIFY(seat(t, player));
        for (int row = 8; row >= 2; --row)
            place(*t.copy, 8, row, row % 2 ? '1' : '2');

        QVERIFY(press(t.copy->BitBtn12));

        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, line, 5000);
        QCOMPARE(t.copy->State.cell(8, 1), player == 1 ? '1' : '2');
        QCOMPARE(t.copy->Shape64->brushColor(), colour);
        QCOMPARE(t.copy->State.MoveCount, 1);
        QVERIFY(columnButtonsShown(*t.copy, false));
        QVERIFY(t.copy->BitBtn3->isHidden()); // the other top discs are still white
    }

    void aColumnWhoseTopDiscIsColouredIsRefused_data()
    {
        QTest::addColumn<TColor>("top");
        QTest::newRow("black top disc") << clBlack;
        QTest::newRow("red top disc") << clRed;
    }

    void aColumnWhoseTopDiscIsColouredIsRefused()
    {
        QFETCH(TColor, top);
        Table t;
        QVERIFY(seat(t, 2));
        // Only the colour says full: the Board's column is empty.
        t.copy->Shape57->setBrushColor(top);
        const QString board = boardText(*t.copy);
        const QList<TColor> discs = discColours(*t.copy);

        QVERIFY(press(t.copy->BitBtn7));

        QCOMPARE(t.rec.boxes.shown(), QStringList{"Movement Error: Ummmm, the row is full"});
        QCOMPARE(boardText(*t.copy), board);
        QCOMPARE(discColours(*t.copy), discs);
        QCOMPARE(t.copy->Edit2->text(), QString());
        QCOMPARE(t.copy->State.MoveCount, 0);
        QVERIFY(columnButtonsShown(*t.copy, true));
        QCOMPARE(t.rec.sounds.played, QStringList());
        // The turn stayed: the next press moves, and its line is the first thing sent.
        QVERIFY(press(t.copy->BitBtn8));
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("4:8,2[redraw|Show\r"), 5000);
    }

    void theMoveThatFillsTheTopRowSendsCatsAsASecondSend()
    {
        Table t;
        QVERIFY(seat(t, 2));
        for (int c = 1; c <= 8; ++c)
            for (int r = 1; r <= 8; ++r)
                if (c != 5 || r != 1)
                    place(*t.copy, c, r, (c + r) % 2 ? '1' : '2');
        const QByteArray line("5:1,2[redraw|Show\r");
        QByteArray atSound;
        seams::setSoundHandler([&](const QString &) {
            while (t.peer.received.size() < line.size() && t.peer.socket()->waitForReadyRead(2000)) {
            }
            atSound = t.peer.received;
        });

        QVERIFY(press(t.copy->BitBtn9));

        QCOMPARE(atSound, line); // the draw line follows only after the sound
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, line + "CATS\r", 5000);
        QCOMPARE(t.copy->Memo2->toPlainText().split('\n').last(), QString("Cats game!"));
        QVERIFY(t.copy->BitBtn3->isVisible());
        QVERIFY(columnButtonsShown(*t.copy, false));
        QCOMPARE(t.copy->Shape59->brushColor(), clRed);
        QCOMPARE(t.copy->State.MoveCount, 1);
    }

    void theMoveRoutineRefusesABadColumnTextAndChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("conversions");
        const QStringList none;
        const QStringList range{"dumbass error: must be between 1 and 8, like duh"};
        QTest::newRow("empty") << "" << QStringList{"dumbass error: its called brains, and you dont got em"} << none;
        QTest::newRow("not a number") << "x" << none << QStringList{"'x' is not a valid integer value"};
        QTest::newRow("digit and letter") << "3a" << none << QStringList{"'3a' is not a valid integer value"};
        QTest::newRow("a blank") << " " << none << QStringList{"' ' is not a valid integer value"};
        QTest::newRow("zero") << "0" << range << none;
        QTest::newRow("nine") << "9" << range << none;
        QTest::newRow("minus one") << "-1" << range << none;
    }

    void theMoveRoutineRefusesABadColumnTextAndChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, conversions);
        Table t;
        QVERIFY(seat(t, 2));
        const QString board = boardText(*t.copy);
        t.copy->Edit2->setText(text);

        t.copy->BitBtn1->click(); // hidden: only the program itself runs it

        QCOMPARE(t.rec.boxes.shown(), boxes);
        QCOMPARE(t.rec.conversions.messages, conversions);
        QCOMPARE(t.copy->Edit2->text(), text);
        QCOMPARE(boardText(*t.copy), board);
        QCOMPARE(t.copy->State.MoveCount, 0);
        QVERIFY(columnButtonsShown(*t.copy, true));
        QCOMPARE(t.rec.sounds.played, QStringList());
        QVERIFY(press(t.copy->BitBtn5));
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("1:8,2[redraw|Show\r"), 5000);
    }

    void aBoardFullColumnBehindAWhiteTopDiscWritesAndSendsNothing()
    {
        Table t;
        QVERIFY(seat(t, 2));
        // The Board says full, the discs still show white.
        for (int r = 1; r <= 8; ++r)
            t.copy->State.cell(3, r) = r % 2 ? '1' : '2';
        const QString board = boardText(*t.copy);
        const QList<TColor> discs = discColours(*t.copy);

        QVERIFY(press(t.copy->BitBtn7));

        // Column 2 stays empty too: the scan never reads past row 1 into it.
        QCOMPARE(boardText(*t.copy), board);
        QCOMPARE(discColours(*t.copy), discs);
        QCOMPARE(t.copy->State.MoveCount, 0);
        QCOMPARE(t.copy->Edit2->text(), QString("3"));
        QVERIFY(columnButtonsShown(*t.copy, false));
        QCOMPARE(t.rec.sounds.played, QStringList());
        QCOMPARE(t.rec.boxes.shown(), QStringList());
        QVERIFY(t.copy->BitBtn3->isHidden());
        t.copy->SetColumnButtonsVisible(true);
        QVERIFY(press(t.copy->BitBtn8));
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("4:8,2[redraw|Show\r"), 5000);
    }

    void aMoveWhoseSendFailsStaysMadeWithTheTurnHandedOver()
    {
        SeamRecorders rec;
        std::unique_ptr<TForm1> copy = makeCopy(); // never connected
        copy->show();
        QVERIFY(QTest::qWaitForWindowExposed(copy.get()));

        QVERIFY(press(copy->BitBtn7));

        QCOMPARE(copy->State.cell(3, 8), '2');
        QCOMPARE(copy->Shape3->brushColor(), clRed);
        QCOMPARE(copy->State.MoveCount, 1);
        QVERIFY(columnButtonsShown(*copy, false));
        QCOMPARE(rec.sounds.played, QStringList{"drop.wav"});
        QCOMPARE(rec.boxes.shown(), QStringList());
    }

    void theDropSoundPlaysOnlyWhenSoundIsOnAndTheFileIsHere_data()
    {
        QTest::addColumn<QString>("soundOn");
        QTest::addColumn<bool>("fileHere");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("sound on, drop.wav here") << "Y" << true << QStringList{"drop.wav"};
        QTest::newRow("sound off") << "N" << true << QStringList();
        QTest::newRow("no drop.wav here") << "Y" << false << QStringList();
    }

    void theDropSoundPlaysOnlyWhenSoundIsOnAndTheFileIsHere()
    {
        QFETCH(QString, soundOn);
        QFETCH(bool, fileHere);
        QFETCH(QStringList, played);
        QVERIFY(QDir::setCurrent(fileHere ? withSound.path() : withoutSound.path()));
        Table t;
        QVERIFY(seat(t, 2));
        t.copy->State.SoundOn = soundOn;
        const QString log = t.copy->Memo2->toPlainText();

        QVERIFY(press(t.copy->BitBtn10));

        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("6:8,2[redraw|Show\r"), 5000);
        QCOMPARE(t.rec.sounds.played, played);
        QCOMPARE(t.rec.boxes.shown(), QStringList());
        QCOMPARE(t.copy->Memo2->toPlainText(), log);
        QCOMPARE(t.copy->Shape6->brushColor(), clRed);
    }

    void onlyAnArmedBombTurnsAColumnButtonIntoATrigger_data()
    {
        QTest::addColumn<QString>("armed");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("never armed") << "" << QByteArray("3:8,2[redraw|Show\r");
        QTest::newRow("disarmed") << "N" << QByteArray("3:8,2[redraw|Show\r");
        QTest::newRow("lower-case y drops") << "y" << QByteArray("3:8,2[redraw|Show\r");
        QTest::newRow("armed") << "Y" << QByteArray("Bomb:3\r");
    }

    void onlyAnArmedBombTurnsAColumnButtonIntoATrigger()
    {
        QFETCH(QString, armed);
        QFETCH(QByteArray, sent);
        Table t;
        QVERIFY(seat(t, 2));
        t.copy->State.NukeArmed = armed;

        QVERIFY(press(t.copy->BitBtn7));

        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, sent, 5000);
        QCOMPARE(t.copy->State.cell(3, 8), armed == "Y" ? ' ' : '2');
        QCOMPARE(t.copy->State.MoveCount, armed == "Y" ? 0 : 1);
    }

    void altAndADigitPressesThatColumnsButtonWhileItIsShown()
    {
        Table t;
        QVERIFY(seat(t, 2));
        t.copy->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.copy.get()));

        QTest::keyClick(t.copy.get(), Qt::Key_3, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("3:8,2[redraw|Show\r"), 5000);

        // The buttons are hidden now: the same keys do nothing until the turn comes back.
        QTest::keyClick(t.copy.get(), Qt::Key_4, Qt::AltModifier);
        t.peer.send("5:8,1[redraw|Show\r");
        QTRY_VERIFY_WITH_TIMEOUT(columnButtonsShown(*t.copy, true), 5000);
        QTest::keyClick(t.copy.get(), Qt::Key_3, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("3:8,2[redraw|Show\r3:7,2[redraw|Show\r"), 5000);
        QCOMPARE(t.copy->State.cell(4, 8), ' ');
    }

private:
    QTemporaryDir withSound;
    QTemporaryDir withoutSound;
    QString previousDir;
};

QTEST_MAIN(LocalMoveTest)
#include "tst_local_move.moc"

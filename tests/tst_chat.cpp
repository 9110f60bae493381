// Chat: Enter in the chat input shows the line here and sends it under the
// current nickname; the peer shows it as "<nick> text", always as plain text.
// Played over loopback against a scripted peer and between two copies.
#include "net/wire.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"

#include <QFile>
#include <QTextDocument>
#include <QtTest>

#include <unistd.h>

namespace {

void typeChat(TForm1 &form, const QString &text)
{
    QTest::keyClicks(form.Memo4, text);
    QTest::keyClick(form.Memo4, Qt::Key_Return);
}

// Text the test keyboard cannot type, as an input method would commit it.
void pasteChat(TForm1 &form, const QString &text)
{
    form.Memo4->insertPlainText(text);
    QTest::keyClick(form.Memo4, Qt::Key_Return);
}

// The resident set of this process, from the kernel's own count of pages.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

QString lastLine(const TMemo *memo)
{
    return memo->toPlainText().split(QLatin1Char('\n')).last();
}

} // namespace

class ChatTest : public QObject {
    Q_OBJECT

private slots:
    void enterSendsTheNicknameAndTextWithNoTerminator_data();
    void enterSendsTheNicknameAndTextWithNoTerminator();
    void chatGoesBothWaysBetweenTwoCopies();
    void charactersThatCannotBeSentAreLoggedOncePerSession();
    void theNoticeOfUnsentCharactersComesAgainInTheNextSession();
    void theNicknameIsReadAnewAtEachSend();
    void enterOnAnEmptyInputOnlyLogsAndSendsNothing();
    void keysOtherThanEnterOnlyType();
    void aChatLineHoldingAKeywordIsShownAndNeverActedOn();
    void aLineTypedAfterTheListenerDroppedItsPeerIsStillShownHere();
    void markupInAChatLineIsShownLiterally_data();
    void markupInAChatLineIsShownLiterally();
    void peerTextStaysOnOneLine_data();
    void peerTextStaysOnOneLine();
    void floodsOfPeerTextKeepMemoryBounded_data();
    void floodsOfPeerTextKeepMemoryBounded();
    void theChatInputTakesNoMoreThanFitsOneReceive_data();
    void theChatInputTakesNoMoreThanFitsOneReceive();
    void aChatLineAtTheLimitArrivesWholeAtTheOtherCopy();
};

void ChatTest::enterSendsTheNicknameAndTextWithNoTerminator_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("three-letter nickname, five-letter text: 15 bytes") << "Bob" << "hello" << QByteArray("Chat<Bob> hello");
    QTest::newRow("empty nickname") << "" << "hello" << QByteArray("Chat<> hello");
    QTest::newRow("spaces only are text too") << "Bob" << "   " << QByteArray("Chat<Bob>    ");
}

void ChatTest::enterSendsTheNicknameAndTextWithNoTerminator()
{
    QFETCH(QString, nickname);
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    TForm1 &copy = *chat.copy;
    copy.Edit3->setText(nickname);
    const QString logBefore = copy.Memo2->toPlainText();

    typeChat(copy, text);

    QCOMPARE(copy.Memo3->toPlainText(), QStringLiteral("(Me)> ") + text);
    QCOMPARE(copy.Memo4->toPlainText(), QString());
    QCOMPARE(copy.Memo2->toPlainText(), logBefore);
    QVERIFY(chat.peer.waitForCount(int(wire.size())));
    QCOMPARE(chat.peer.received, wire);

    // The copy shows a peer's line without the leading "Chat".
    chat.peer.send("Chat<" + nickname.toLatin1() + "> " + text.toLatin1());
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(copy.Memo3), QStringLiteral("<") + nickname + QStringLiteral("> ") + text, 5000);
}

void ChatTest::chatGoesBothWaysBetweenTwoCopies()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    TForm1 &one = *game.listener;
    TForm1 &two = *game.connector;
    one.Edit3->setText(QStringLiteral("Ann"));
    two.Edit3->setText(QStringLiteral("Bo"));

    typeChat(one, QStringLiteral("hi there"));
    QCOMPARE(lastLine(one.Memo3), QStringLiteral("(Me)> hi there"));
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(two.Memo3), QStringLiteral("<Ann> hi there"), 5000);

    typeChat(two, QStringLiteral("back"));
    QCOMPARE(two.Memo3->toPlainText(), QStringLiteral("<Ann> hi there\n(Me)> back"));
    QTRY_COMPARE_WITH_TIMEOUT(one.Memo3->toPlainText(), QStringLiteral("(Me)> hi there\n<Bo> back"), 5000);
    QVERIFY(rec.boxes.boxes.empty());
}

void ChatTest::charactersThatCannotBeSentAreLoggedOncePerSession()
{
    const QString notice = QStringLiteral("Some typed characters could not be sent.");
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    TForm1 &one = *game.listener;
    TForm1 &two = *game.connector;

    pasteChat(one, QStringLiteral("price 5\u20ac")); // the euro sign has its byte
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(two.Memo3).endsWith(QStringLiteral("price 5\u20ac")), true, 5000);
    QVERIFY(!lines(one.Memo2).contains(notice));

    pasteChat(one, QStringLiteral("go \u68cb"));
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(two.Memo3).endsWith(QStringLiteral("go ?")), true, 5000);
    pasteChat(one, QStringLiteral("\u68cb again"));
    QCOMPARE(lines(one.Memo2).count(notice), 1);
    QVERIFY(!lines(two.Memo2).contains(notice));
    QVERIFY(rec.boxes.boxes.empty());
}

void ChatTest::theNoticeOfUnsentCharactersComesAgainInTheNextSession()
{
    const QString notice = QStringLiteral("Some typed characters could not be sent.");
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asListener());
    TForm1 &copy = *seat.copy;
    pasteChat(copy, QStringLiteral("go \u68cb"));
    QVERIFY(seat.peer.waitFor("go ?"));
    pasteChat(copy, QStringLiteral("\u68cb again"));
    QVERIFY(seat.peer.waitFor("? again"));
    QCOMPARE(lines(copy.Memo2).count(notice), 1);

    seat.peer.close();
    QTRY_COMPARE_WITH_TIMEOUT(copy.State.Link, SessionLink::None, 5000);
    ScriptedPeer next;
    QVERIFY(next.connectTo(seat.port));
    QVERIFY(next.waitFor("VER\r"));
    next.send(wire::handshakeAnswer().toLatin1());
    QTRY_COMPARE_WITH_TIMEOUT(copy.State.PeerVerified, 'Y', 5000);
    pasteChat(copy, QStringLiteral("\u68cb once more"));
    QVERIFY(next.waitFor("? once more"));
    QCOMPARE(lines(copy.Memo2).count(notice), 2);
}

void ChatTest::theNicknameIsReadAnewAtEachSend()
{
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    TForm1 &copy = *chat.copy;
    copy.Edit3->setText(QStringLiteral("Bob"));
    typeChat(copy, QStringLiteral("one"));
    QVERIFY(chat.peer.waitFor("Chat<Bob> one"));
    copy.Edit3->setText(QStringLiteral("Alice"));
    typeChat(copy, QStringLiteral("two"));
    QVERIFY(chat.peer.waitFor("Chat<Alice> two"));
    QCOMPARE(chat.peer.received, QByteArray("Chat<Bob> oneChat<Alice> two"));
    QCOMPARE(copy.Memo3->toPlainText(), QStringLiteral("(Me)> one\n(Me)> two"));
}

void ChatTest::enterOnAnEmptyInputOnlyLogsAndSendsNothing()
{
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    TForm1 &copy = *chat.copy;
    const QString logBefore = copy.Memo2->toPlainText();

    QTest::keyClick(copy.Memo4, Qt::Key_Return);

    QCOMPARE(copy.Memo2->toPlainText(), logBefore + QStringLiteral("\nUmmmm, send text too when you chat."));
    QCOMPARE(copy.Memo3->toPlainText(), QString());
    QVERIFY(rec.boxes.boxes.empty());
    // Had the empty Enter sent anything, it would arrive ahead of this line.
    typeChat(copy, QStringLiteral("x"));
    QVERIFY(chat.peer.waitFor("Chat<NickName> x"));
    QCOMPARE(chat.peer.received, QByteArray("Chat<NickName> x"));
}

void ChatTest::keysOtherThanEnterOnlyType()
{
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    TForm1 &copy = *chat.copy;
    const QString logBefore = copy.Memo2->toPlainText();

    QTest::keyClicks(copy.Memo4, QStringLiteral("abc"));
    QTest::keyClick(copy.Memo4, Qt::Key_Backspace);
    QTest::keyClicks(copy.Memo4, QStringLiteral("d e"));

    QCOMPARE(copy.Memo4->toPlainText(), QStringLiteral("abd e"));
    QCOMPARE(copy.Memo3->toPlainText(), QString());
    QCOMPARE(copy.Memo2->toPlainText(), logBefore);
    QTest::keyClick(copy.Memo4, Qt::Key_Return);
    QVERIFY(chat.peer.waitFor("Chat<NickName> abd e"));
    QCOMPARE(chat.peer.received, QByteArray("Chat<NickName> abd e"));
    QCOMPARE(copy.Memo4->toPlainText(), QString()); // Enter broke no line
}

void ChatTest::aChatLineHoldingAKeywordIsShownAndNeverActedOn()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    TForm1 &one = *game.listener;
    TForm1 &two = *game.connector;
    const QString logBefore = one.Memo2->toPlainText();
    const QString pointsBefore = one.Memo5->toPlainText();

    const QStringList said{"how many points do you have?", "go BOMBLESS", "VERy nice", "my Bomb:5 is coming",
                           "say " + wire::kHandshakeAnswer};
    // One line at a time: a chat line has no end mark, so two sent together would show as one.
    QStringList expected;
    for (const QString &text : said) {
        typeChat(two, text);
        expected << "<NickName> " + text;
        QTRY_COMPARE_WITH_TIMEOUT(lines(one.Memo3), expected, 5000);
    }

    QCOMPARE(one.State.Player2Points, 0);
    QCOMPARE(one.Memo5->toPlainText(), pointsBefore);
    QVERIFY(!one.GroupBox2->isHidden());
    QCOMPARE(one.Memo2->toPlainText(), logBefore);
    QCOMPARE(one.State.Board[4][7], ' ');
    QVERIFY(rec.conversions.messages.isEmpty());
    QVERIFY(rec.boxes.boxes.empty());
    // No answer went back: the connector never heard a handshake answer.
    QVERIFY(two.State.PeerVerified != 'Y');
}

void ChatTest::aLineTypedAfterTheListenerDroppedItsPeerIsStillShownHere()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    ScriptedPeer peer; // never answers the version query
    QVERIFY(peer.connectTo(port));
    QVERIFY(peer.waitDisconnected(5000));
    QVERIFY(copy->Memo2->toPlainText().contains(QLatin1String("Incoming player discarded: hacking")));
    QVERIFY(!copy->Memo4->isHidden());

    typeChat(*copy, QStringLiteral("anyone?"));

    QCOMPARE(copy->Memo3->toPlainText(), QStringLiteral("(Me)> anyone?"));
    QCOMPARE(copy->Memo4->toPlainText(), QString());
    QVERIFY(rec.boxes.boxes.empty()); // the failed send concerns nobody
}

void ChatTest::markupInAChatLineIsShownLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold tags") << "<b>hi</b>";
    QTest::newRow("an image tag") << "<img src=x>";
    QTest::newRow("italics, a link and an entity") << "<i>x</i> <a href=y>y</a> &amp;";
}

void ChatTest::markupInAChatLineIsShownLiterally()
{
    QFETCH(QString, text);
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    TForm1 &copy = *chat.copy;

    typeChat(copy, text);
    QCOMPARE(copy.Memo3->toPlainText(), QStringLiteral("(Me)> ") + text);
    chat.peer.send("Chat<Eve> " + text.toLatin1());
    QTRY_COMPARE_WITH_TIMEOUT(copy.Memo3->toPlainText(), QStringLiteral("(Me)> ") + text + QStringLiteral("\n<Eve> ") + text, 5000);
    QCOMPARE(richContentIn(copy.Memo3->document()), QString());
}

QTEST_MAIN(ChatTest)
#include "tst_chat.moc"

void ChatTest::peerTextStaysOnOneLine_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("line");
    const QByteArray forged = "The opponent has left the game.";
    QTest::newRow("line feed in a chat line") << "Chat<Eve> bye\n" + forged << "Memo3"
                                              << "<Eve> bye " + QString(forged);
    QTest::newRow("CR LF in a chat line") << "Chat<Eve> bye\r\n" + forged << "Memo3"
                                          << "<Eve> bye  " + QString(forged);
    QTest::newRow("line feed in a nickname") << "Chat<Eve\n" + forged + "> x" << "Memo3"
                                             << "<Eve " + QString(forged) + "> x";
    QTest::newRow("vertical tab, form feed, escape and delete")
        << QByteArray("Chat<Eve> a\vb\fc\x1b" "d\x7f" "e") << "Memo3" << "<Eve> a b c d e";
    // A win line with a line feed is no result and reaches no memo (tst_dispatcher).
}

void ChatTest::peerTextStaysOnOneLine()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QString, memo);
    QFETCH(QString, line);
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    auto *shown = chat.copy->findChild<TMemo *>(memo);
    const int linesBefore = shown->text().isEmpty() ? 0 : int(lines(shown).size());
    QVERIFY(chat.deliver(chunk));
    QCOMPARE(lines(shown).size(), linesBefore + 1);
    QCOMPARE(lastLine(shown), line);
}

void ChatTest::floodsOfPeerTextKeepMemoryBounded_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("memo");
    QTest::newRow("6,000 chat lines of 4 KB") << "Chat<Eve> " + QString("lorem ipsum dolor sit amet ").repeated(152).left(4086) << 6000 << "Memo3";
    QTest::newRow("60,000 bombless requests") << "BOMBLESS\r" << 60000 << "Memo2";
}

void ChatTest::floodsOfPeerTextKeepMemoryBounded()
{
    QFETCH(QString, chunk);
    QFETCH(int, count);
    QFETCH(QString, memo);
    SeamRecorders rec;
    auto copy = makeCopy();
    copy->BitBtn15Click(copy->BitBtn15);
    copy->Memo3->show();
    copy->show();
    QVERIFY(QTest::qWaitForWindowExposed(copy.get()));
    auto *shown = copy->findChild<TMemo *>(memo);

    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    for (int i = 0; i < count; ++i) {
        // Each a chunk of its own, as the peer's notifications hand them over;
        // the number marks the newest.
        copy->DispatchChunk(i + 1 == count && memo == "Memo3" ? chunk + "last" : chunk);
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const qint64 grown = residentBytes() - before;
    qInfo("memory grew by %.1f MB", double(grown) / (1 << 20));
#ifndef __SANITIZE_ADDRESS__
    QVERIFY2(grown < 30 * (1 << 20), qPrintable(QString("grew by %1 MB").arg(grown >> 20)));
#else
    // AddressSanitizer keeps freed memory in quarantine: only the bounds below count here.
    Q_UNUSED(grown)
#endif

    // The newest lines stay, the oldest went first.
    QVERIFY(shown->blockCount() <= TMemo::kMaxLines);
    QVERIFY(shown->document()->characterCount() <= TMemo::kMaxCharacters + chunk.size());
    QVERIFY(shown->blockCount() < count);
    if (memo == "Memo3")
        QVERIFY(lastLine(shown).endsWith("last"));
    else
        QCOMPARE(lastLine(shown), QStringLiteral("Bombless game asked for, acknowledged."));
}

void ChatTest::theChatInputTakesNoMoreThanFitsOneReceive_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::newRow("the nickname at start") << "NickName";
    QTest::newRow("an empty nickname") << "";
    QTest::newRow("a long nickname") << QString(1000, 'n');
}

void ChatTest::theChatInputTakesNoMoreThanFitsOneReceive()
{
    QFETCH(QString, nickname);
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    TForm1 &copy = *chat.copy;
    copy.Edit3->setText(nickname);
    // An ordinary network path carries about 1,448 bytes in one segment.
    const int room = 1200 - int(QByteArray("Chat<> ").size()) - int(nickname.size());
    const QString full = QStringLiteral("Chat lines stop at %1 characters here, so that each reaches the opponent in one piece.");
    const auto toldFull = [&] { return int(lines(copy.Memo2).count(full.arg(room))); };

    // A paste that is too long keeps only what fits; typing at the limit adds nothing.
    copy.Memo4->setFocus();
    copy.Memo4->insertPlainText(QString(room - 3, 'a') + QStringLiteral("bcdefgh"));
    QCOMPARE(copy.Memo4->text().size(), room);
    QVERIFY(copy.Memo4->text().endsWith("abcd"));
    QCOMPARE(toldFull(), 1);
    QTest::keyClick(copy.Memo4, Qt::Key_Z);
    QTest::keyClick(copy.Memo4, Qt::Key_Z);
    QCOMPARE(copy.Memo4->text().size(), room);
    QVERIFY(!copy.Memo4->text().contains('z'));
    QCOMPARE(toldFull(), 1); // once per reach, not per key

    QTest::keyClick(copy.Memo4, Qt::Key_Return);
    QVERIFY(chat.peer.waitForCount(1200));
    QCOMPARE(chat.peer.received.size(), 1200);
    QVERIFY(chat.peer.received.startsWith("Chat<" + nickname.toLatin1() + "> aaa"));

    // Reaching the room again is told again.
    copy.Memo4->insertPlainText(QString(room - 1, 'q'));
    QCOMPARE(toldFull(), 1);
    QTest::keyClick(copy.Memo4, Qt::Key_Q);
    QCOMPARE(toldFull(), 2);

    // A longer nickname leaves less room, and the text already typed gives way.
    copy.Edit3->setText(nickname + QStringLiteral("XYZ"));
    QCOMPARE(copy.Memo4->text().size(), room - 3);
}

void ChatTest::aChatLineAtTheLimitArrivesWholeAtTheOtherCopy()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    TForm1 &one = *game.listener;
    TForm1 &two = *game.connector;
    one.Edit3->setText(QStringLiteral("Ann"));
    one.Memo4->insertPlainText(QString(9000, 'w'));
    const QString text = one.Memo4->text();
    QTest::keyClick(one.Memo4, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(two.Memo3), QStringLiteral("<Ann> ") + text, 5000);
    QCOMPARE(lines(two.Memo3).size(), 1);
    QVERIFY(rec.boxes.boxes.empty());
    QVERIFY(rec.conversions.messages.isEmpty());
}

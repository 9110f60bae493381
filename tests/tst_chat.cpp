// Chat: Enter in the chat input shows the line here and sends it under the
// current nickname; the peer shows it as "<nick> text", always as plain text.
// Played over loopback against a scripted peer and between two copies.
#include "net/wire.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"

#include <QTextDocument>
#include <QtTest>

namespace {

void typeChat(TForm1 &form, const QString &text)
{
    QTest::keyClicks(form.Memo4, text);
    QTest::keyClick(form.Memo4, Qt::Key_Return);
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
    void theNicknameIsReadAnewAtEachSend();
    void enterOnAnEmptyInputOnlyLogsAndSendsNothing();
    void keysOtherThanEnterOnlyType();
    void aChatLineHoldingAKeywordIsShownAndNeverActedOn();
    void aLineTypedAfterTheListenerDroppedItsPeerIsStillShownHere();
    void markupInAChatLineIsShownLiterally_data();
    void markupInAChatLineIsShownLiterally();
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

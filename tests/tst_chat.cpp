// Chat: Enter in the chat input shows the line here and sends it under the
// current nickname; the peer shows it as "<nick> text", always as plain text.
// Played over loopback against a scripted peer and between two copies.
#include "net/wire.h"
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"
#include "support/positions.h"

#include <QFile>
#include <QTextDocument>
#include "seams/clock.h"

#include <QtTest>

#include <unistd.h>

namespace {

// Works through real key events, so the input's own key handling sees each character and then the
// Return that sends the line. Text that has no key goes through pasteChat instead.
void typeChat(GameWindow &window, const QString &text)
{
    QTest::keyClicks(control<TextBox>(window, "ChatLine"), text);
    QTest::keyClick(control<TextBox>(window, "ChatLine"), Qt::Key_Return);
}

// Text the test keyboard cannot type, as an input method would commit it.
void pasteChat(GameWindow &window, const QString &text)
{
    // insertPlainText puts the text in at the cursor without any key event. The Return that
    // follows is still a key press, so sending takes the same path as in typeChat.
    control<TextBox>(window, "ChatLine")->insertPlainText(text);
    QTest::keyClick(control<TextBox>(window, "ChatLine"), Qt::Key_Return);
}

// The resident set of this process, from the kernel's own count of pages.
qint64 residentBytes()
{
    // The kernel gives one line of space-separated counts here, in pages rather than bytes.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field is the resident count: 2,500 pages of 4,096 bytes give 10,240,000. Every
    // failure returns -1, which the caller's check for a figure above zero turns into a test
    // failure.
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

QString lastLine(const TextBox *box)
{
    // split yields at least one element even for an empty text, so last() has something to return
    // and an empty box gives an empty string.
    return box->toPlainText().split(QLatin1Char('\n')).last();
}

} // namespace

// Each test builds its own windows, so no log, nickname or score carries over. The recorders are
// declared before the windows and therefore outlive them. Seat pairs one window with a scripted
// peer whose received bytes can be compared exactly; TwoCopies joins two real windows, for what
// the receiving side shows. Checks on the sender's own window follow the key press directly, while
// whatever crosses the socket is waited for.
class ChatTest : public QObject {
    Q_OBJECT

private slots:
    void enterSendsTheNicknameAndTextWithNoTerminator_data();
    void enterSendsTheNicknameAndTextWithNoTerminator();
    void chatGoesBothWaysBetweenTwoCopies();
    void charactersThatCannotBeSentAreLoggedOncePerSession();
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
    // The count is 4 for "Chat", 5 for "<Bob>", 1 for the space and 5 for the text, which leaves
    // no byte for a terminator.
    QTest::newRow("three-letter nickname, five-letter text: 15 bytes") << "Bob" << "hello" << QByteArray("Chat<Bob> hello");
    QTest::newRow("empty nickname") << "" << "hello" << QByteArray("Chat<> hello");
    // Four spaces follow the bracket: the separator and the three typed ones, so the text is
    // neither trimmed nor taken for an empty input.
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
    GameWindow &copy = *chat.copy;
    control<QLineEdit>(copy, "NicknameField")->setText(nickname);
    // Taken after the connection is up, so its log lines are part of the snapshot and the later
    // comparison shows what chatting alone adds: nothing.
    const QString logBefore = control<TextBox>(copy, "StatusLogView")->toPlainText();

    typeChat(copy, text);

    QCOMPARE(control<TextBox>(copy, "ChatLog")->toPlainText(), QStringLiteral("(Me)> ") + text);
    QCOMPARE(control<TextBox>(copy, "ChatLine")->toPlainText(), QString());
    QCOMPARE(control<TextBox>(copy, "StatusLogView")->toPlainText(), logBefore);
    // Waits for the expected number of bytes, then the whole buffer is compared, so a terminator
    // that came along with the line would make it too long.
    QVERIFY(chat.peer.waitForCount(int(wire.size())));
    QCOMPARE(chat.peer.received, wire);

    // The copy shows a peer's line without the leading "Chat".
    chat.peer.send("Chat<" + nickname.toLatin1() + "> " + text.toLatin1());
    // Only the last line is compared, because the log already holds the "(Me)> " line from the
    // sending half of the test.
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(control<TextBox>(copy, "ChatLog")), QStringLiteral("<") + nickname + QStringLiteral("> ") + text, 5000);
}

void ChatTest::chatGoesBothWaysBetweenTwoCopies()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    control<QLineEdit>(one, "NicknameField")->setText(QStringLiteral("Ann"));
    control<QLineEdit>(two, "NicknameField")->setText(QStringLiteral("Bo"));

    typeChat(one, QStringLiteral("hi there"));
    QCOMPARE(lastLine(control<TextBox>(one, "ChatLog")), QStringLiteral("(Me)> hi there"));
    // Waiting here before the other side types fixes the order of the two lines in both logs,
    // which the full comparisons below depend on.
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(control<TextBox>(two, "ChatLog")), QStringLiteral("<Ann> hi there"), 5000);

    typeChat(two, QStringLiteral("back"));
    QCOMPARE(control<TextBox>(two, "ChatLog")->toPlainText(), QStringLiteral("<Ann> hi there\n(Me)> back"));
    QTRY_COMPARE_WITH_TIMEOUT(control<TextBox>(one, "ChatLog")->toPlainText(), QStringLiteral("(Me)> hi there\n<Bo> back"), 5000);
    QVERIFY(rec.boxes.boxes.empty());
}

// Once per session is the core's rule (tst_core); here what each window shows.
void ChatTest::charactersThatCannotBeSentAreLoggedOncePerSession()
{
    const QString notice = QStringLiteral("Some typed characters could not be sent.");
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;

    pasteChat(one, QStringLiteral("price 5\u20ac")); // the euro sign has its byte
    // The nickname is left at its default in this test, so only the end of the line is compared.
    // The wait also keeps this line apart from the next one, as chat lines have no end mark.
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(control<TextBox>(two, "ChatLog")).endsWith(QStringLiteral("price 5\u20ac")), true, 5000);
    QVERIFY(!lines(control<TextBox>(one, "StatusLogView")).contains(notice));

    // This character has no byte in the encoding used on the wire, so the other copy gets a
    // question mark in its place.
    pasteChat(one, QStringLiteral("go \u68cb"));
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(control<TextBox>(two, "ChatLog")).endsWith(QStringLiteral("go ?")), true, 5000);
    pasteChat(one, QStringLiteral("\u68cb again"));
    // Two lines with an unsendable character have gone out by now, yet the notice stands once. It
    // is counted without waiting, because it is logged while the Return is handled.
    QCOMPARE(lines(control<TextBox>(one, "StatusLogView")).count(notice), 1);
    // The notice concerns the one who typed; the receiving window sees just the question mark.
    QVERIFY(!lines(control<TextBox>(two, "StatusLogView")).contains(notice));
    QVERIFY(rec.boxes.boxes.empty());
}

void ChatTest::theNicknameIsReadAnewAtEachSend()
{
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    GameWindow &copy = *chat.copy;
    control<QLineEdit>(copy, "NicknameField")->setText(QStringLiteral("Bob"));
    typeChat(copy, QStringLiteral("one"));
    // The first line must have arrived before the nickname changes, so that the name in it can
    // only be the one set at that send.
    QVERIFY(chat.peer.waitFor("Chat<Bob> one"));
    control<QLineEdit>(copy, "NicknameField")->setText(QStringLiteral("Alice"));
    typeChat(copy, QStringLiteral("two"));
    QVERIFY(chat.peer.waitFor("Chat<Alice> two"));
    // The two lines run together because nothing on the wire separates them. Comparing the whole
    // buffer also shows that changing the nickname sends nothing by itself.
    QCOMPARE(chat.peer.received, QByteArray("Chat<Bob> oneChat<Alice> two"));
    QCOMPARE(control<TextBox>(copy, "ChatLog")->toPlainText(), QStringLiteral("(Me)> one\n(Me)> two"));
}

void ChatTest::enterOnAnEmptyInputOnlyLogsAndSendsNothing()
{
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    GameWindow &copy = *chat.copy;
    const QString logBefore = control<TextBox>(copy, "StatusLogView")->toPlainText();

    QTest::keyClick(control<TextBox>(copy, "ChatLine"), Qt::Key_Return);

    // The comparison is exact: one new line after the old log, so a second notice or any other
    // entry would fail it.
    QCOMPARE(control<TextBox>(copy, "StatusLogView")->toPlainText(), logBefore + QStringLiteral("\nUmmmm, send text too when you chat."));
    QCOMPARE(control<TextBox>(copy, "ChatLog")->toPlainText(), QString());
    QVERIFY(rec.boxes.boxes.empty());
    // Had the empty Enter sent anything, it would arrive ahead of this line.
    typeChat(copy, QStringLiteral("x"));
    // The nickname was never set here, so the line carries the one the field starts with.
    QVERIFY(chat.peer.waitFor("Chat<NickName> x"));
    QCOMPARE(chat.peer.received, QByteArray("Chat<NickName> x"));
}

void ChatTest::keysOtherThanEnterOnlyType()
{
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    GameWindow &copy = *chat.copy;
    const QString logBefore = control<TextBox>(copy, "StatusLogView")->toPlainText();

    auto *const chatLine = control<TextBox>(copy, "ChatLine");
    QTest::keyClicks(chatLine, QStringLiteral("abc"));
    // Takes away the "c", leaving "ab"; the "d e" typed next makes "abd e". Editing keys and
    // spaces must neither send nor log.
    QTest::keyClick(chatLine, Qt::Key_Backspace);
    QTest::keyClicks(chatLine, QStringLiteral("d e"));

    QCOMPARE(chatLine->toPlainText(), QStringLiteral("abd e"));
    QCOMPARE(control<TextBox>(copy, "ChatLog")->toPlainText(), QString());
    QCOMPARE(control<TextBox>(copy, "StatusLogView")->toPlainText(), logBefore);
    QTest::keyClick(chatLine, Qt::Key_Return);
    QVERIFY(chat.peer.waitFor("Chat<NickName> abd e"));
    QCOMPARE(chat.peer.received, QByteArray("Chat<NickName> abd e"));
    QCOMPARE(chatLine->toPlainText(), QString()); // Enter broke no line
}

void ChatTest::aChatLineHoldingAKeywordIsShownAndNeverActedOn()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    // The log and the points line are kept as they were before the chat, since a keyword acted
    // upon could show in either.
    const QString logBefore = control<TextBox>(one, "StatusLogView")->toPlainText();
    const QString pointsBefore = control<TextBox>(one, "PointsLine")->toPlainText();

    // Each line holds a word that means something in the protocol, but after the "Chat" prefix and
    // nickname, so it has to be taken as text.
    const QStringList said{"how many points do you have?", "go BOMBLESS", "VERy nice", "my Bomb:5 is coming",
                           "say " + wire::kHandshakeAnswer};
    // One line at a time: a chat line has no end mark, so two sent together would show as one.
    QStringList expected;
    for (const QString &text : said) {
        typeChat(two, text);
        expected << "<NickName> " + text;
        // The whole chat log is compared after each line, so a line lost, doubled or split is
        // caught at the line that caused it.
        QTRY_COMPARE_WITH_TIMEOUT(lines(control<TextBox>(one, "ChatLog")), expected, 5000);
    }

    // From here on each check covers one effect a keyword could have had: points, the bombs group,
    // the status log, the board, a conversion message or a message box.
    QCOMPARE(one.core().rules().player2Points, 0);
    QCOMPARE(control<TextBox>(one, "PointsLine")->toPlainText(), pointsBefore);
    QVERIFY(!control<QGroupBox>(one, "BombsGroup")->isHidden());
    QCOMPARE(control<TextBox>(one, "StatusLogView")->toPlainText(), logBefore);
    QCOMPARE(one.core().rules().board[4][7], Cell::Empty);
    QVERIFY(rec.conversions.messages.isEmpty());
    QVERIFY(rec.boxes.boxes.empty());
    // No answer went back: the connector never heard a handshake answer.
    QVERIFY(!two.core().rules().peerVerified);
}

void ChatTest::aLineTypedAfterTheListenerDroppedItsPeerIsStillShownHere()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    // The port comes back as 0 if the copy could not listen, which is why it is checked before the
    // peer connects.
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    ScriptedPeer peer; // never answers the version query
    QVERIFY(peer.connectTo(port));
    // The listener ends the connection itself once the version query stays unanswered. Typing
    // sooner would test a line sent to a live peer.
    QVERIFY(peer.waitDisconnected(5000));
    QVERIFY(control<TextBox>(*copy, "StatusLogView")->toPlainText().contains(QLatin1String("Incoming player discarded: hacking")));
    // The input has to stay visible after the peer is dropped, or the player could not type the
    // line that follows.
    QVERIFY(!control<TextBox>(*copy, "ChatLine")->isHidden());

    typeChat(*copy, QStringLiteral("anyone?"));

    QCOMPARE(control<TextBox>(*copy, "ChatLog")->toPlainText(), QStringLiteral("(Me)> anyone?"));
    QCOMPARE(control<TextBox>(*copy, "ChatLine")->toPlainText(), QString());
    QVERIFY(rec.boxes.boxes.empty()); // the failed send concerns nobody
}

void ChatTest::markupInAChatLineIsShownLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold tags") << "<b>hi</b>";
    QTest::newRow("an image tag") << "<img src=x>";
    // The entity has to stay as its five typed characters; read as markup it would shrink to a
    // single "&".
    QTest::newRow("italics, a link and an entity") << "<i>x</i> <a href=y>y</a> &amp;";
}

void ChatTest::markupInAChatLineIsShownLiterally()
{
    QFETCH(QString, text);
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    GameWindow &copy = *chat.copy;

    typeChat(copy, text);
    auto *const chatLog = control<TextBox>(copy, "ChatLog");
    QCOMPARE(chatLog->toPlainText(), QStringLiteral("(Me)> ") + text);
    chat.peer.send("Chat<Eve> " + text.toLatin1());
    // Text taken as markup would lose its tags in toPlainText, so "<b>hi</b>" would come back as
    // "hi" and fail. Both ways into the log are covered, the own line and the peer's.
    QTRY_COMPARE_WITH_TIMEOUT(chatLog->toPlainText(), QStringLiteral("(Me)> ") + text + QStringLiteral("\n<Eve> ") + text, 5000);
    // A second look, at the document itself: formatting, links or images could be present even
    // where the plain text matches.
    QCOMPARE(richContentIn(chatLog->document()), QString());
}

// The functions defined after this point are still in the same translation unit, so their place
// below main and the moc include makes no difference to the build.
QTEST_MAIN(ChatTest)
#include "tst_chat.moc"

void ChatTest::peerTextStaysOnOneLine_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("line");
    // This is the program's own wording when an opponent leaves. On a line of its own it would
    // read as a notice from the program, not as something the peer wrote.
    const QByteArray forged = "The opponent has left the game.";
    QTest::newRow("line feed in a chat line") << "Chat<Eve> bye\n" + forged << "ChatLog"
                                              << "<Eve> bye " + QString(forged);
    // Carriage return and line feed are replaced one by one, hence two spaces before the forged
    // words where the row above has one.
    QTest::newRow("CR LF in a chat line") << "Chat<Eve> bye\r\n" + forged << "ChatLog"
                                          << "<Eve> bye  " + QString(forged);
    QTest::newRow("line feed in a nickname") << "Chat<Eve\n" + forged + "> x" << "ChatLog"
                                             << "<Eve " + QString(forged) + "> x";
    // The literals are broken after \x1b and \x7f because a hex escape takes every hex digit that
    // follows, and "d" and "e" are hex digits. Each of the four control characters becomes one
    // space.
    QTest::newRow("vertical tab, form feed, escape and delete")
        << QByteArray("Chat<Eve> a\vb\fc\x1b" "d\x7f" "e") << "ChatLog" << "<Eve> a b c d e";
    // A win line with a line feed is no result and reaches no log (tst_dispatcher).
}

void ChatTest::peerTextStaysOnOneLine()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QString, log);
    QFETCH(QString, line);
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    auto *shown = chat.copy->findChild<TextBox *>(log);
    // An empty box is counted as 0 lines by hand, so that the first line it ever gets also counts
    // as an increase of one.
    const int linesBefore = shown->text().isEmpty() ? 0 : int(lines(shown).size());
    QVERIFY(chat.deliver(chunk));
    // A line break that got through would add two lines instead of one.
    QCOMPARE(lines(shown).size(), linesBefore + 1);
    QCOMPARE(lastLine(shown), line);
}

void ChatTest::floodsOfPeerTextKeepMemoryBounded_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("log");
    // The phrase has 27 characters; 152 of them make 4,104, cut to 4,086. With the 10 of
    // "Chat<Eve> " that is 4,096, or 4 KB.
    QTest::newRow("6,000 chat lines of 4 KB") << "Chat<Eve> " + QString("lorem ipsum dolor sit amet ").repeated(152).left(4086) << 6000 << "ChatLog";
    // The loop emits a fixed log line for this row, so the chunk itself is never sent; it only
    // enters the character bound at the end.
    QTest::newRow("8,000 bombs, each on the peer's turn") << "Bomb:1\r" << 8000 << "StatusLogView";
}

void ChatTest::floodsOfPeerTextKeepMemoryBounded()
{
    QFETCH(QString, chunk);
    QFETCH(int, count);
    QFETCH(QString, log);
    SeamRecorders rec;
    auto copy = makeCopy();
    control<GlyphButton>(*copy, "OptionsOkButton")->click();
    control<TextBox>(*copy, "ChatLog")->show();
    copy->show();
    // Measuring starts once the window is on screen, so the memory taken by first showing it is
    // not counted as growth.
    QVERIFY(QTest::qWaitForWindowExposed(copy.get()));
    auto *shown = copy->findChild<TextBox *>(log);

    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    seams::ManualClock clock;
    // What the core hands the memos for each of the peer's lines, as fast as
    // a peer may send them: the chat line after "Chat", the bomb's log line.
    GameCore &core = copy->core();
    for (int i = 0; i < count; ++i) {
        // Moves time along so that timers on the manual clock fall due during the flood; 6,000
        // rounds advance it by 30,000.
        clock.advance(5);
        // mid(4) drops the leading "Chat", as the core does before handing a line on. The final
        // line alone ends in "last", so the closing check can tell that the newest one was kept.
        if (log == "ChatLog")
            emit core.chatLine((i + 1 == count ? chunk + "last" : chunk).mid(4));
        else
            emit core.statusLine(QStringLiteral("Column: 1 was just nuked!"));
        // Lets painting and deferred work run during the flood, at rounds 0, 500, 1000 and so on,
        // instead of leaving it all to the end.
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const qint64 grown = residentBytes() - before;
    qInfo("memory grew by %.1f MB", double(grown) / (1 << 20));
#ifndef __SANITIZE_ADDRESS__
    // Keeping all 6,000 chat lines would take about 47 MB as 16-bit characters alone, well over
    // this bound, so the test passes only if old lines are really let go.
    QVERIFY2(grown < 30 * (1 << 20), qPrintable(QString("grew by %1 MB").arg(grown >> 20)));
#else
    // AddressSanitizer keeps freed memory in quarantine: only the bounds below count here.
    Q_UNUSED(grown)
#endif

    // The newest lines stay, the oldest went first.
    QVERIFY(shown->blockCount() <= TextBox::kMaxLines);
    // Allows one chunk beyond the character limit.
    QVERIFY(shown->document()->characterCount() <= TextBox::kMaxCharacters + chunk.size());
    // Shows that lines were in fact dropped; without it the limits could hold simply because the
    // flood was too small.
    QVERIFY(shown->blockCount() < count);
    if (log == "ChatLog")
        QVERIFY(lastLine(shown).endsWith("last"));
    else
        QCOMPARE(lastLine(shown), QStringLiteral("Column: 1 was just nuked!"));
}

void ChatTest::theChatInputTakesNoMoreThanFitsOneReceive_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::newRow("the nickname at start") << "NickName";
    QTest::newRow("an empty nickname") << "";
    // Leaves the smallest room of the three rows: 1,200 less 7 less 1,000 is 193 characters.
    QTest::newRow("a long nickname") << QString(1000, 'n');
}

void ChatTest::theChatInputTakesNoMoreThanFitsOneReceive()
{
    QFETCH(QString, nickname);
    SeamRecorders rec;
    Seat chat;
    QVERIFY(chat.asConnector());
    GameWindow &copy = *chat.copy;
    control<QLineEdit>(copy, "NicknameField")->setText(nickname);
    // An ordinary network path carries about 1,448 bytes in one segment.
    const int room = 1200 - int(QByteArray("Chat<> ").size()) - int(nickname.size());
    const QString full = QStringLiteral("Chat lines stop at %1 characters here, so that each reaches the opponent in one piece.");
    // Counts log lines that match the notice exactly, with this room in it. A notice naming
    // another number is not counted.
    const auto toldFull = [&] { return int(lines(control<TextBox>(copy, "StatusLogView")).count(full.arg(room))); };

    // A paste that is too long keeps only what fits; typing at the limit adds nothing.
    auto *const chatLine = control<TextBox>(copy, "ChatLine");
    chatLine->setFocus();
    // Seven letters are offered where three fit: b, c and d stay, e to h are cut, so the text ends
    // in "abcd".
    chatLine->insertPlainText(QString(room - 3, 'a') + QStringLiteral("bcdefgh"));
    QCOMPARE(chatLine->text().size(), room);
    QVERIFY(chatLine->text().endsWith("abcd"));
    QCOMPARE(toldFull(), 1);
    for (int key = 0; key < 2; ++key) { // each key on its own: a second one could hide the first
        QTest::keyClick(chatLine, Qt::Key_Z);
        QCOMPARE(chatLine->text().size(), room);
        QVERIFY(!chatLine->text().contains('z'));
    }
    QCOMPARE(toldFull(), 1); // once per reach, not per key

    QTest::keyClick(chatLine, Qt::Key_Return);
    // Prefix, nickname and a full input add up to exactly 1,200 bytes, whatever the nickname's
    // length.
    QVERIFY(chat.peer.waitForCount(1200));
    QCOMPARE(chat.peer.received.size(), 1200);
    QVERIFY(chat.peer.received.startsWith("Chat<" + nickname.toLatin1() + "> aaa"));

    // Reaching the room again is told again.
    chatLine->insertPlainText(QString(room - 1, 'q'));
    QCOMPARE(toldFull(), 1);
    QTest::keyClick(chatLine, Qt::Key_Q);
    QCOMPARE(toldFull(), 2);

    // A longer nickname leaves less room, and the text already typed gives way.
    control<QLineEdit>(copy, "NicknameField")->setText(nickname + QStringLiteral("XYZ"));
    // Three more characters in the nickname cost three characters of text at once, without a key
    // press in the input.
    QCOMPARE(chatLine->text().size(), room - 3);
    // With the cursor at the start, where nothing was just typed, the end gives way.
    QTextCursor atStart = chatLine->textCursor();
    atStart.movePosition(QTextCursor::Start);
    // textCursor returns a copy, so moving it has no effect on the box until it is set back.
    chatLine->setTextCursor(atStart);
    const QString typed = chatLine->text();
    control<QLineEdit>(copy, "NicknameField")->setText(nickname + QStringLiteral("XYZUVW"));
    // The six added letters leave room - 6 characters, and what remains must be the beginning of
    // the text, not its end.
    QCOMPARE(chatLine->text(), typed.left(room - 6));
}

void ChatTest::aChatLineAtTheLimitArrivesWholeAtTheOtherCopy()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    control<QLineEdit>(one, "NicknameField")->setText(QStringLiteral("Ann"));
    auto *const chatLine = control<TextBox>(one, "ChatLine");
    // Far more than fits. With "Ann" the room is 1,200 - 7 - 3 = 1,190, and the text read back on
    // the next line is what the input kept.
    chatLine->insertPlainText(QString(9000, 'w'));
    const QString text = chatLine->text();
    QTest::keyClick(chatLine, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(control<TextBox>(two, "ChatLog")), QStringLiteral("<Ann> ") + text, 5000);
    // A single line in the log means the text was received in one piece and shown as one message.
    QCOMPARE(lines(control<TextBox>(two, "ChatLog")).size(), 1);
    QVERIFY(rec.boxes.boxes.empty());
    QVERIFY(rec.conversions.messages.isEmpty());
}

// Text on the wire is Windows-1252, and the wire trace shows it escaped.
#include "sockets/socket_component.h"
#include "sockets/windows1252.h"
#include "sockets/wire_trace.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/socket_fixture.h"
#include "support/views.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace sockettest;

namespace {
// A listening component with a raw peer connected and accepted.
struct RawPair {
    // Declared before the component, and so destroyed after it: the log passed to listenAccepting
    // stays alive for as long as the component does.
    EventLog log;
    sockets::SocketComponent sockets;
    // Stays at -1 until start() has connected. The destructor hands the value to rawClose as it
    // is, so that call also sees -1 when start() was not run.
    int peer = -1;
    // Gives false when the raw connect fails, or when the log does not show exactly one DataNeeded
    // within five seconds. qWaitFor processes events while it waits, so the component can do its
    // part in this same thread.
    bool start()
    {
        peer = rawConnect(listenAccepting(log, sockets));
        return peer >= 0 && QTest::qWaitFor([&] { return log.count(QStringLiteral("DataNeeded")) == 1; }, 5000);
    }
    ~RawPair() { rawClose(peer); }
};
} // namespace

// Qt Test runs a slot once for each row of the function with the same name and "_data". The last
// test starts this executable a second time, which is why the file has its own main() instead of a
// QTEST macro.
class TestSocketsText : public QObject {
    Q_OBJECT
private slots:
    void textLeavesAsWindows1252_data();
    void textLeavesAsWindows1252();
    void everyByteComesInAndGoesBackOutUnchanged();
    void chatWithTheCodePagesSignsArrivesAsTyped();
    void theSignsOfTheUpperHalfDecodeAsWindowsDoes_data();
    void theSignsOfTheUpperHalfDecodeAsWindowsDoes();
    void escapingKeepsEveryByteVisibleOnOneLine_data();
    void escapingKeepsEveryByteVisibleOnOneLine();
    void theTraceShowsEachSendAndReceiveOnlyWhenAskedFor_data();
    void theTraceShowsEachSendAndReceiveOnlyWhenAskedFor();
};

// The column "replaced" is the value expected from lastSendReplacedCharacters(): true where a
// character had to become a question mark.
void TestSocketsText::textLeavesAsWindows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("plain ASCII") << "VER\r" << QByteArray("VER\r") << false;
    // The literal is in two parts because a hex escape takes in every hex digit after it: "\x805"
    // would be read as one escape, not as byte 0x80 followed by the digit 5.
    QTest::newRow("the euro sign") << QStringLiteral("\u20AC5") << QByteArray("\x80" "5") << false;
    QTest::newRow("typographic quotes and dash")
        << QStringLiteral("\u201Chi\u201D \u2013 \u2018x\u2019") << QByteArray("\x93hi\x94 \x96 \x91x\x92") << false;
    QTest::newRow("Latin-1 letters") << QStringLiteral("caf\u00E9 \u00FF") << QByteArray("caf\xE9 \xFF") << false;
    // Windows-1252 gives 0x81 and 0x9D no sign, so the code points of the same number stand for
    // them and nothing counts as replaced.
    QTest::newRow("an undefined byte's own code point") << QStringLiteral("\u0081\u009D") << QByteArray("\x81\x9D")
                                                        << false;
    QTest::newRow("a letter outside the code page") << QStringLiteral("A\u0100B") << QByteArray("A?B") << true;
    QTest::newRow("a character outside the BMP is one question mark")
        << QStringLiteral("a\U0001F600b") << QByteArray("a?b") << true;
    // Unlike 0x81, byte 0x80 is taken by the euro sign. Sending U+0080 as that byte would turn it
    // into a euro sign at the other end.
    QTest::newRow("a C1 control the code page has no room for") << QStringLiteral("\u0080") << QByteArray("?") << true;
}

void TestSocketsText::textLeavesAsWindows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, replaced);
    RawPair pair;
    QVERIFY(pair.start());
    pair.sockets.send(text);
    QCOMPARE(pair.sockets.lastSendReplacedCharacters(), replaced);
    QByteArray got;
    // The macro may evaluate the expression several times, and each time appends what has arrived
    // since, so bytes that come in pieces add up. The next send has to stay below this line, or
    // its bytes could end up in the comparison.
    QTRY_COMPARE_WITH_TIMEOUT((got += rawRead(pair.peer, 50)), bytes, 5000);
    // The flag speaks of the latest text only.
    pair.sockets.send(QStringLiteral("x"));
    QVERIFY(!pair.sockets.lastSendReplacedCharacters());
}

void TestSocketsText::everyByteComesInAndGoesBackOutUnchanged()
{
    QByteArray all(255, Qt::Uninitialized); // zero ends the text, so 1..255
    for (int b = 1; b < 256; ++b)
        all[b - 1] = char(b);
    RawPair pair;
    QVERIFY(pair.start());
    QVERIFY(rawSend(pair.peer, all));
    // receive() is called once, so all 255 bytes must be waiting at the socket first; otherwise
    // the text could come out short.
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.sockets.connectedSocket()), 255, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pair.log.count("DataAvailable"), 1, 5000);
    const QString text = pair.sockets.receive();
    // One character per byte: the code page has no multi-byte sequences.
    QCOMPARE(text.size(), 255);
    pair.sockets.send(text);
    QVERIFY(!pair.sockets.lastSendReplacedCharacters());
    QByteArray back;
    QTRY_COMPARE_WITH_TIMEOUT((back += rawRead(pair.peer, 50)), all, 5000);
    // And byte 0 too, where the codec alone sees it.
    QByteArray every(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        every[b] = char(b);
    // The length is passed along, so the zero at index 0 is data here and does not end the text.
    QCOMPARE(sockets::toWindows1252(sockets::fromWindows1252(every.constData(), every.size())), every);
}

void TestSocketsText::chatWithTheCodePagesSignsArrivesAsTyped()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    const QString typed = QStringLiteral("\u20AC5 \u2013 \u201Cna\u00EFve\u201D \u2122");
    control<TextBox>(*game.connector, "ChatLine")->setPlainText(typed); // key clicks know ASCII only
    QTest::keyClick(control<TextBox>(*game.connector, "ChatLine"), Qt::Key_Return);
    QVERIFY(!control<sockets::SocketComponent>(*game.connector, "Network")->lastSendReplacedCharacters());
    auto *const chatLog = control<TextBox>(*game.listener, "ChatLog");
    // The line crosses a real connection between the two copies, so the listener's log fills only
    // after some turns of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!lines(chatLog).isEmpty(), 5000);
    // Only the end of the line is compared; what stands before "> " is left open.
    QVERIFY2(lines(chatLog).last().endsWith(QStringLiteral("> ") + typed),
             qPrintable(lines(chatLog).last()));
    QVERIFY(rec.boxes.shown().isEmpty());
}

void TestSocketsText::theSignsOfTheUpperHalfDecodeAsWindowsDoes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");
    QTest::newRow("0x80 euro sign") << 0x80 << 0x20AC;
    // The five undefined bytes, 0x81, 0x8D, 0x8F, 0x90 and 0x9D, keep their own number as code
    // point, which lets them survive a round trip.
    QTest::newRow("0x81 undefined") << 0x81 << 0x0081;
    QTest::newRow("0x85 ellipsis") << 0x85 << 0x2026;
    QTest::newRow("0x8D undefined") << 0x8D << 0x008D;
    QTest::newRow("0x8F undefined") << 0x8F << 0x008F;
    QTest::newRow("0x90 undefined") << 0x90 << 0x0090;
    QTest::newRow("0x99 trade mark") << 0x99 << 0x2122;
    QTest::newRow("0x9D undefined") << 0x9D << 0x009D;
    QTest::newRow("0x9F Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("0xA0 no-break space") << 0xA0 << 0x00A0;
    QTest::newRow("0x7F delete") << 0x7F << 0x007F;
}

void TestSocketsText::theSignsOfTheUpperHalfDecodeAsWindowsDoes()
{
    QFETCH(int, byte);
    QFETCH(int, codePoint);
    const char b = char(byte);
    // unicode() gives an unsigned 16-bit value, so the comparison does not depend on whether char
    // is signed, although b may be negative.
    QCOMPARE(int(sockets::fromWindows1252(&b, 1).at(0).unicode()), codePoint);
}

void TestSocketsText::escapingKeepsEveryByteVisibleOnOneLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("a move line") << QByteArray("4:8,2[redraw|Show\r") << QByteArray("4:8,2[redraw|Show\\r");
    QTest::newRow("line feed and tab") << QByteArray("a\nb\tc") << QByteArray("a\\nb\\tc");
    QTest::newRow("quote and backslash") << QByteArray("\"\\") << QByteArray("\\\"\\\\");
    // The length 5 is given because the data starts with a zero byte; without it the array would
    // be empty.
    QTest::newRow("zero, control and 8-bit bytes") << QByteArray("\0\x01\x7F\x80\xFF", 5)
                                                   << QByteArray("\\x00\\x01\\x7f\\x80\\xff");
}

void TestSocketsText::escapingKeepsEveryByteVisibleOnOneLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, escaped);
    QCOMPARE(sockets::escapedBytes(bytes), escaped);
}

void TestSocketsText::theTraceShowsEachSendAndReceiveOnlyWhenAskedFor_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("traced");
    QTest::newRow("TUMBLEGRID_TRACE=1") << "1" << true;
    // A null string stands for "leave the variable out", which the test tells apart with isNull().
    QTest::newRow("unset") << QString() << false;
    QTest::newRow("TUMBLEGRID_TRACE=0") << "0" << false;
}

// Runs this executable again as a child, with the trace setting in its environment, and compares
// what the child wrote to its standard error with the exact lines expected.
void TestSocketsText::theTraceShowsEachSendAndReceiveOnlyWhenAskedFor()
{
    QFETCH(QString, setting);
    QFETCH(bool, traced);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_TRACE_CHILD"), QStringLiteral("1"));
    // Removed first, so that a value set in the surrounding shell cannot reach the "unset" row.
    env.remove(QStringLiteral("TUMBLEGRID_TRACE"));
    if (!setting.isNull())
        env.insert(QStringLiteral("TUMBLEGRID_TRACE"), setting);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // Twenty seconds leave room for the child's own two waits of up to five seconds.
    QVERIFY(child.waitForFinished(20000));
    // The child returns 2, 3 or 4 depending on the step that failed, so the code shown here tells
    // where it stopped.
    QCOMPARE(child.exitCode(), 0);
    const QByteArray out = child.readAllStandardOutput();
    const QList<QByteArray> handles = out.trimmed().split(' ');
    QCOMPARE(handles.size(), 2);
    const QByteArray err = child.readAllStandardError();
    // Stays empty when tracing is off, so a single trace line then fails the test.
    QByteArray expected;
    if (traced) {
        expected = "tumblegrid: sent on " + handles[0] + ": \"VER\\r\"\n"
                   + "tumblegrid: received on " + handles[1] + ": \"VER\\r\"\n"
                   + "tumblegrid: sent on " + handles[1] + ": \"\\x80 \\\"a\\nb\\\"\"\n"
                   + "tumblegrid: received on " + handles[0] + ": \"\\x80 \\\"a\\nb\\\"\"\n";
    }
    QList<QByteArray> ours;
    // Other output on standard error, such as Qt's own warnings, is passed over. split() drops the
    // line ends, so they are put back for the comparison.
    for (const QByteArray &line : err.split('\n'))
        if (line.startsWith("tumblegrid:"))
            ours << line + '\n';
    QCOMPARE(ours.join(), expected);
}

namespace {
// The traced side: a connector and a listener exchange two texts, then the
// handles (connector, accepted) go to stdout.
int runTraceChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Pair pair;
    if (!pair.connect())
        return 2;
    pair.client.send(QStringLiteral("VER\r"));
    if (!QTest::qWaitFor([&] { return pair.serverLog.count(QStringLiteral("DataAvailable")) == 1; }, 5000))
        return 3;
    // Received before the answer is sent, which fixes the order of the trace lines the parent
    // compares.
    pair.server.receive();
    pair.server.send(QStringLiteral("\u20AC \"a\nb\""));
    if (!QTest::qWaitFor([&] { return pair.clientLog.count(QStringLiteral("DataAvailable")) == 1; }, 5000))
        return 4;
    pair.client.receive();
    // The parent splits this line at the space: handles[0] is the connector, handles[1] the
    // accepted side.
    std::printf("%d %d\n", pair.client.connectedSocket(), pair.server.connectedSocket());
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // Decided before a QApplication exists, because the child makes a QCoreApplication and a
    // process may have only one application object.
    if (qEnvironmentVariableIsSet("TST_TRACE_CHILD"))
        return runTraceChild(argc, argv);
    QApplication app(argc, argv);
    TestSocketsText test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sockets_text.moc"

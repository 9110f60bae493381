// The error texts and the errno translation behind every reported failure.
#include "sockets/socket_component.h"
#include "sockets/socket_service.h"

#include <QTest>

#include <cerrno>
#include <climits>
#include <cstring>

// Checks two functions that work as a chain: errnoToCode turns an errno into the number that gets
// reported, and errorText turns that number into words. One test feeds errorText numbers from
// outside its list, one sweeps a range of errnos through both functions, and one holds chosen
// errnos against fixed codes and texts. The tests share no state, so their order doesn't matter.
class TestSocketsErrorText : public QObject {
    Q_OBJECT
private slots:
    void codesOutsideTheListAreNotWinSockErrors_data();
    void codesOutsideTheListAreNotWinSockErrors();
    void everyErrnoBecomesAFailureCodeWithItsText();
    void errnosAreReportedAsTheirCodeAndText_data();
    void errnosAreReportedAsTheirCodeAndText();
};

void TestSocketsErrorText::codesOutsideTheListAreNotWinSockErrors_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("zero") << 0;
    // The sign counts: 10054 is a listed code, its negative is not.
    QTest::newRow("negative") << -10054;
    // The rows from here to 11005 sit right beside listed codes, so a range check that is one off
    // or skips over a gap shows up.
    QTest::newRow("just below the first code") << 10003;
    QTest::newRow("in the gap after 10004") << 10005;
    QTest::newRow("in the gap after 10071") << 10072;
    QTest::newRow("just below 10091") << 10090;
    QTest::newRow("just after 10093") << 10094;
    QTest::newRow("just below 11001") << 11000;
    QTest::newRow("just above the last code") << 11005;
    QTest::newRow("largest integer") << INT_MAX;
    QTest::newRow("smallest integer") << INT_MIN;
}

void TestSocketsErrorText::codesOutsideTheListAreNotWinSockErrors()
{
    QFETCH(int, code);
    QCOMPARE(sockets::SocketComponent::errorText(code), QStringLiteral("Not a WinSock error"));
}

// Every platform failure becomes a failure code (never 0, which reads as
// success), with a text that says something: the service's own for the
// errnos it names, the errno's own number and text for the rest.
void TestSocketsErrorText::everyErrnoBecomesAFailureCodeWithItsText()
{
    // Numbers that no errno uses are swept too; strerror returns a text for those as well, so the
    // comparison below still holds.
    for (int err = 1; err < 200; ++err) {
        const int code = sockets::errnoToCode(err);
        const QString what = QStringLiteral("errno %1 -> %2").arg(err).arg(code);
        QVERIFY2(code != 0, qPrintable(what));
        // Above 10000 the code is one of the service's own, as ECONNRESET gives 10054. Otherwise
        // the errno must come through unchanged, as EIO does, with strerror's text.
        if (code > 10000)
            QVERIFY2(sockets::SocketComponent::errorText(code) != QLatin1String("Not a WinSock error"), qPrintable(what));
        else
            QVERIFY2(code == err && sockets::SocketComponent::errorText(code) == QString::fromLocal8Bit(std::strerror(err)),
                     qPrintable(what));
    }
}

void TestSocketsErrorText::errnosAreReportedAsTheirCodeAndText_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("EBADF is not a socket to the service") << EBADF << 10038 << "Socket operation on non-socket";
    QTest::newRow("ECONNRESET") << ECONNRESET << 10054 << "Connection reset by peer";
    QTest::newRow("ENOMEM is out of buffers") << ENOMEM << 10055 << "No buffer space available";
    QTest::newRow("ENETDOWN") << ENETDOWN << 10050 << "Network is down";
    // strerror is asked at run time, because its wording belongs to the C library and not to the
    // service.
    QTest::newRow("EIO, unnamed: itself") << EIO << EIO << QString::fromLocal8Bit(std::strerror(EIO));
    QTest::newRow("ENOSPC, unnamed: itself") << ENOSPC << ENOSPC << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QTest::newRow("ECANCELED, unnamed: itself")
        << ECANCELED << ECANCELED << QString::fromLocal8Bit(std::strerror(ECANCELED));
}

void TestSocketsErrorText::errnosAreReportedAsTheirCodeAndText()
{
    QFETCH(int, err);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(sockets::errnoToCode(err), code);
    QCOMPARE(sockets::SocketComponent::errorText(sockets::errnoToCode(err)), text);
}

QTEST_GUILESS_MAIN(TestSocketsErrorText)
#include "tst_sockets_error_text.moc"

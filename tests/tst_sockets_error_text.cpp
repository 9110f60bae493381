// The error texts and the errno translation behind every reported failure.
#include "sockets/Sockets.h"
#include "sockets/socket_service.h"

#include <QTest>

#include <cerrno>
#include <climits>
#include <cstring>

class TestSocketsErrorText : public QObject {
    Q_OBJECT
private slots:
    void everyListedCodeHasItsText_data();
    void everyListedCodeHasItsText();
    void codesOutsideTheListAreNotWinSockErrors_data();
    void codesOutsideTheListAreNotWinSockErrors();
    void everyErrnoBecomesAFailureCodeWithItsText();
    void errnosAreReportedAsTheirCodeAndText_data();
    void errnosAreReportedAsTheirCodeAndText();
};

void TestSocketsErrorText::everyListedCodeHasItsText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const struct {
        int code;
        const char *text;
    } rows[] = {
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Protocol not available"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10049, "Can't assign requested address"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Network dropped connection on reset"},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references: can't splice"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10066, "Directory not empty"},
        {10067, "Too many processes"},
        {10068, "Too many users"},
        {10069, "Disc quota exceeded"},
        {10070, "Stale NFS file handle"},
        {10071, "Too many levels of remote in path"},
        {10091, "Network sub-system is unusable"},
        {10092, "WinSock DLL cannot support this application"},
        {10093, "WinSock not initialized"},
        {11001, "Host not found"},
        {11002, "Non-authoritative host not found"},
        {11003, "Non-recoverable error"},
        {11004, "No Data"},
    };
    for (const auto &row : rows)
        QTest::addRow("%d", row.code) << row.code << QString::fromLatin1(row.text);
}

void TestSocketsErrorText::everyListedCodeHasItsText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(TSockets::ErrorText(code), text);
}

void TestSocketsErrorText::codesOutsideTheListAreNotWinSockErrors_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -10054;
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
    QCOMPARE(TSockets::ErrorText(code), QStringLiteral("Not a WinSock error"));
}

// Every platform failure becomes a failure code (never 0, which reads as
// success), with a text that says something: the service's own for the
// errnos it names, the errno's own number and text for the rest.
void TestSocketsErrorText::everyErrnoBecomesAFailureCodeWithItsText()
{
    for (int err = 1; err < 200; ++err) {
        const int code = sockets::errnoToCode(err);
        const QString what = QStringLiteral("errno %1 -> %2").arg(err).arg(code);
        QVERIFY2(code != 0, qPrintable(what));
        if (code > 10000)
            QVERIFY2(TSockets::ErrorText(code) != QLatin1String("Not a WinSock error"), qPrintable(what));
        else
            QVERIFY2(code == err && TSockets::ErrorText(code) == QString::fromLocal8Bit(std::strerror(err)),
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
    QCOMPARE(TSockets::ErrorText(sockets::errnoToCode(err)), text);
}

QTEST_GUILESS_MAIN(TestSocketsErrorText)
#include "tst_sockets_error_text.moc"

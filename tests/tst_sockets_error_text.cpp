// The error texts and the errno translation behind every reported failure.
#include "sockets/Sockets.h"
#include "sockets/socket_service.h"

#include <QTest>

#include <cerrno>
#include <climits>

class TestSocketsErrorText : public QObject {
    Q_OBJECT
private slots:
    void codesOutsideTheListAreNotWinSockErrors_data();
    void codesOutsideTheListAreNotWinSockErrors();
    void everyErrnoBecomesAListedFailureCode();
};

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

// A code of 10000 or less in a notification reads as success, so no
// platform failure may translate to one.
void TestSocketsErrorText::everyErrnoBecomesAListedFailureCode()
{
    for (int err = 1; err < 200; ++err) {
        const int code = sockets::errnoToCode(err);
        QVERIFY2(code > 10000, qPrintable(QStringLiteral("errno %1 -> %2").arg(err).arg(code)));
        QVERIFY2(TSockets::ErrorText(code) != QLatin1String("Not a WinSock error"),
                 qPrintable(QStringLiteral("errno %1 -> %2").arg(err).arg(code)));
    }
    QCOMPARE(sockets::errnoToCode(EBADF), 10038);
}

QTEST_GUILESS_MAIN(TestSocketsErrorText)
#include "tst_sockets_error_text.moc"

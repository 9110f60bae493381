// A window opened with --connect waits for the player's OK on the options
// panel, then joins its host on the given port.
#include "app/command_line.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/peer.h"
#include "support/views.h"

#include <QtTest>

namespace {
// Compared with whole log lines, so it has to match the window's text exactly, including the
// missing space after "to".
const QString attempt = QStringLiteral("Attempting to connect to127.0.0.1");
}

class TestStartOptions : public QObject {
    Q_OBJECT
private slots:
    void aCopyStartedWithConnectJoinsItsHostOnceOkIsPressed();
    void serverModeTickedBeforeOkKeepsTheCopyFromConnecting();
    void theHostStaysEditableUntilOk();
};

void TestStartOptions::aCopyStartedWithConnectJoinsItsHostOnceOkIsPressed()
{
    ScriptedPeer peer;
    // Port 0 lets the system choose a free port, so port() can be read only after this call.
    QVERIFY(peer.listen(0));
    auto copy = makeCopy();
    copy->show();
    StartOptions options;
    options.port = QString::number(peer.port());
    options.connectHost = QStringLiteral("127.0.0.1");
    // Fills in the host field and the port but does not connect; that is left to the OK button.
    applyStartOptions(*copy, options);

    QCOMPARE(control<QLineEdit>(*copy, "HostField")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(copy->core().port(), options.port);
    auto *const statusLogView = control<TextBox>(*copy, "StatusLogView");
    QVERIFY(!lines(statusLogView).contains(attempt)); // nothing happens before OK

    QVERIFY(press(control<GlyphButton>(*copy, "OptionsOkButton")));
    QVERIFY(!shown(*copy, control<CaptionPanel>(*copy, "OptionsPanel")));
    // Comparing the whole list shows that the attempt is the only line logged and was made once.
    QCOMPARE(lines(statusLogView), QStringList{attempt});
    QVERIFY(peer.waitConnected());
    // The online line depends on the connection being completed through the event loop, so it is
    // waited for.
    QVERIFY(waitUntil([&] { return lines(statusLogView).contains(QStringLiteral("Online with host.")); }));
    QVERIFY(peer.received.isEmpty()); // the connecting copy waits for "VER"
}

void TestStartOptions::serverModeTickedBeforeOkKeepsTheCopyFromConnecting()
{
    auto copy = makeCopy();
    copy->show();
    StartOptions options;
    options.port = QStringLiteral("0"); // the copy listens wherever it is let
    options.connectHost = QStringLiteral("127.0.0.1");
    applyStartOptions(*copy, options);
    // Ticked after the options were applied, so the player's last choice has to win over
    // --connect.
    control<QCheckBox>(*copy, "ServerModeBox")->setChecked(true);

    QVERIFY(press(control<GlyphButton>(*copy, "OptionsOkButton")));
    QVERIFY(!lines(control<TextBox>(*copy, "StatusLogView")).contains(attempt));
    // A missing attempt line alone could also mean that OK did nothing; this shows the copy went
    // on to listen.
    QVERIFY(copy->core().rules().listening);
}

void TestStartOptions::theHostStaysEditableUntilOk()
{
    ScriptedPeer peer;
    QVERIFY(peer.listen(0));
    auto copy = makeCopy();
    copy->show();
    StartOptions options;
    options.port = QString::number(peer.port());
    options.connectHost = QStringLiteral("192.0.2.1"); // a documentation address, never reached
    applyStartOptions(*copy, options);
    // Overwrites the host from the options. The peer listens only at this address, so a connection
    // proves that the field is read when OK is pressed.
    control<QLineEdit>(*copy, "HostField")->setText(QStringLiteral("127.0.0.1"));

    QVERIFY(press(control<GlyphButton>(*copy, "OptionsOkButton")));
    QCOMPARE(lines(control<TextBox>(*copy, "StatusLogView")), QStringList{attempt});
    QVERIFY(peer.waitConnected());
}

QTEST_MAIN(TestStartOptions)
#include "tst_start_options.moc"

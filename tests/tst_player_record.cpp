// The player's own record across starts: games against people and against
// the computer at each level, counted on real copies over loopback and a
// real computer, kept in a settings file and shown in the statistics window.
#include "app/computer_play.h"
#include "app/remembered_settings.h"
#include "support/computer_on_path.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/views.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#ifndef TUMBLEGRID_BOT_PROGRAM
#error "the build passes the computer's path as TUMBLEGRID_BOT_PROGRAM"
#endif

namespace {

// The record table as the statistics window shows it: "row name: won drawn lost left".
QStringList recordShown(GameWindow &window)
{
    if (!pressShown(window, control<GlyphButton>(window, "StatsButton")))
        return {"Stats not shown"};
    auto *statistics = window.findChild<QDialog *>("StatisticsWindow");
    if (!statistics || !statistics->isVisible())
        return {"no statistics statistics"};
    auto *table = statistics->findChild<QTableWidget *>("RecordTable");
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList counts;
        for (int column = 0; column < table->columnCount(); ++column)
            counts << table->item(row, column)->text();
        rows << table->verticalHeaderItem(row)->text() + ": " + counts.join(' ');
    }
    return rows;
}

QStringList recordWith(const QString &changedRow, const QString &counts)
{
    QStringList rows;
    const QStringList names = {"Against people",   "Computer, level 1 (Beginner)", "Computer, level 2 (Easy)",
                               "Computer, level 3", "Computer, level 4 (Medium)",   "Computer, level 5",
                               "Computer, level 6 (Strongest)"};
    for (const QString &name : names)
        rows << name + ": " + (name == changedRow ? counts : QStringLiteral("0 0 0 0"));
    return rows;
}

} // namespace

class PlayerRecordTest : public QObject {
    Q_OBJECT

private slots:
    void gamesAgainstPeopleAndTheComputerShowInTheirRowsAfterARestart();
    void theStatisticsWindowShowsTheStatisticsBlockBesideTheRecord();
};

void PlayerRecordTest::gamesAgainstPeopleAndTheComputerShowInTheirRowsAfterARestart()
{
    const ComputerOnPath path(QStringLiteral(TUMBLEGRID_BOT_PROGRAM));
    SeamRecorders rec;
    QTemporaryDir dir;
    QSettings connectorSettings(dir.filePath("connector.conf"), QSettings::IniFormat);
    QSettings listenerSettings(dir.filePath("listener.conf"), QSettings::IniFormat);
    RememberedSettings connectorRemembered, listenerRemembered;
    QStringList listenerAfter;
    {
        TwoCopies pair;
        QVERIFY(pair.start());
        connectorRemembered.restore(*pair.connector, connectorSettings);
        listenerRemembered.restore(*pair.listener, listenerSettings);
        // Two games, each won by the connecting copy down column 3.
        for (int game = 0; game < 2; ++game) {
            if (game == 1) {
                QVERIFY(pressShown(*pair.connector, control<GlyphButton>(*pair.connector, "PlayAgainButton")));
                QVERIFY(waitUntil([&] { return columnButtons(*pair.connector) == "shown" && pair.listener->core().rules().moveCount == 0; }));
            }
            QVERIFY(playMoves(*pair.connector, *pair.listener, "3434343"));
            QVERIFY(waitUntil([&] { return pair.listener->core().rules().phase == TurnPhase::GameOver; }));
        }

        // The listener goes first, between games; then the connector plays
        // the computer at level 2 and closes its window in the middle of it.
        pair.listener->close();
        listenerRemembered.save(*pair.listener, listenerSettings);
        pair.listener.reset();
        GameWindow &window = *pair.connector;
        QVERIFY(waitUntil([&] { return !window.core().rules().sessionLive(); }));
        window.findChild<ComputerPlay *>()->play(2, ComputerOpponent::FirstMove::Player);
        QVERIFY(waitUntil([&] { return lines(control<TextBox>(window, "StatusLogView")).contains("Online with host."); }, 20000));
        QVERIFY(waitUntil([&] { return columnButtons(window) == "shown"; }, 20000));
        QVERIFY(pressShown(window, columnButton(window, 4)));
        QVERIFY(waitUntil([&] { return window.core().rules().moveCount == 2; }, 20000)); // the computer answered
        window.close();
        connectorRemembered.save(window, connectorSettings);
    }

    // The next start of each.
    auto connector = makeCopy();
    RememberedSettings().restore(*connector, connectorSettings);
    QStringList expected = recordWith("Against people", "2 0 0 0");
    expected[2] = "Computer, level 2 (Easy): 0 0 0 1";
    QCOMPARE(recordShown(*connector), expected);
    auto listener = makeCopy();
    RememberedSettings().restore(*listener, listenerSettings);
    QCOMPARE(recordShown(*listener), recordWith("Against people", "0 0 2 0"));
}

void PlayerRecordTest::theStatisticsWindowShowsTheStatisticsBlockBesideTheRecord()
{
    SeamRecorders rec;
    TwoCopies pair;
    QVERIFY(pair.start());
    QVERIFY(playMoves(*pair.connector, *pair.listener, "3434343"));
    QVERIFY(waitUntil([&] { return pair.listener->core().rules().phase == TurnPhase::GameOver; }));
    QVERIFY(pressShown(*pair.listener, control<GlyphButton>(*pair.listener, "StatsButton")));
    auto *statistics = pair.listener->findChild<QDialog *>("StatisticsWindow");
    QVERIFY(statistics && statistics->isVisible());
    const QStringList block = statistics->findChild<QPlainTextEdit *>("StatisticsText")->toPlainText().split('\n');
    QCOMPARE(block.size(), 8);
    QCOMPARE(block.at(4), QStringLiteral("*Wins: 1 out of 1"));
    // The status log has the same eight lines at its end.
    const QStringList log = lines(control<TextBox>(*pair.listener, "StatusLogView"));
    QCOMPARE(log.mid(log.size() - 8), block);
    QCOMPARE(recordShown(*pair.listener), recordWith("Against people", "0 0 1 0"));
}

QTEST_MAIN(PlayerRecordTest)
#include "tst_player_record.moc"

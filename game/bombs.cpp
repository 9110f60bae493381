// Bombs: choose a bomb disc, confirm (arm and pay) or cancel, then fire it
// with a column button. A bomb clears the column on both boards.
#include "app/game_window.h"
#include "game/points_line.h"
#include "game/rules.h"
#include "net/wire.h"
#include "seams/message_box.h"
#include "sockets/Sockets.h"

void GameWindow::BombDisc1Pressed(QObject *) { ChooseBomb(1); }
void GameWindow::BombDisc2Pressed(QObject *) { ChooseBomb(2); }
void GameWindow::BombDisc3Pressed(QObject *) { ChooseBomb(3); }

void GameWindow::ChooseBomb(int choice)
{
    // Only remembers the disc; nothing is armed or paid until ArmBomb runs.
    State.BombChoice = choice;
    BombCancelButton->show();
    BombOkButton->show();
}

void GameWindow::CancelBomb(QObject *)
{
    State.NukeArmed = QStringLiteral("N");
    BombOkButton->hide();
    BombCancelButton->hide();
    seams::showMessage(QStringLiteral("canceling nuke"), QStringLiteral("Canceled."));
}

void GameWindow::ArmBomb(QObject *)
{
    BombOkButton->hide();
    BombCancelButton->hide();
    // With unlimited bombs the choice is not checked, no disc is hidden and no points are taken.
    if (State.UnlimitedBombs == QLatin1String("Y")) {
        State.NukeArmed = QStringLiteral("Y");
        seams::showMessage(QStringLiteral("Bleh, free nuke, cheater!"), QStringLiteral("Cheater!"));
        BombsLabel->setText(QStringLiteral("Bombs Left: -"));
        return;
    }
    if (State.BombChoice < 1 || State.BombChoice > 3)
        return; // no bomb disc chosen yet
    TShape *const bombs[3] = {BombDisc1, BombDisc2, BombDisc3};
    bombs[State.BombChoice - 1]->hide();
    State.NukeArmed = QStringLiteral("Y");
    // The price comes off this copy's own points with no check of the balance: 3000 becomes -2000.
    addWrapping(State.ownPoints(), -5000);
    PointsLine->clear();
    PointsLine->setText(pointsLineLong(State.Player1Points, State.Player2Points));
    BombsLabel->setText(rules::nextBombsLabel(BombsLabel->text()));
    seams::showMessage(QStringLiteral("Click on the button of the row to nuke"), QStringLiteral("NUKE"));
}

void GameWindow::FireBomb(int column)
{
    // Column 1 sends its line before the sound, the others after it.
    if (column == 1)
        Network->SetText(wire::bombLine(column));
    PlaySoundFile(QStringLiteral("missile.wav"), true);
    // Firing uses up the turn: the phase passes to the peer and the column buttons hide, as after
    // a dropped disc.
    SetTurn(TurnPhase::PeerMove);
    for (int row = 1; row <= 8; ++row)
        Disc(column, row)->setBrushColor(clWhite);
    if (column != 1)
        Network->SetText(wire::bombLine(column));
    // Discs and Board are separate records and both must be cleared: DropBranch judges a full
    // column by its top disc, landingRow by the Board. Afterwards the next disc here lands in row
    // 8.
    for (int row = 1; row <= 8; ++row)
        State.cell(column, row) = ' ';
    // Disarmed after one shot, so the next column press on this copy's move drops a disc again.
    State.NukeArmed = QStringLiteral("N");
}

void GameWindow::ShowFreshBombs()
{
    for (TShape *bomb : {BombDisc1, BombDisc2, BombDisc3})
        bomb->show();
    BombsLabel->setText(QStringLiteral("Bombs left: 3"));
}

void GameWindow::RefillBombs()
{
    ShowFreshBombs();
    // 3 is within the range ArmBomb accepts, so it counts as a choice before any disc is pressed.
    State.BombChoice = 3;
}

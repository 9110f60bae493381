// Bombs: choose a bomb disc, confirm (arm and pay) or cancel, then fire it
// with a column button. A bomb clears the column on both boards.
#include "app/form1.h"
#include "game/points_line.h"
#include "game/rules.h"
#include "net/wire.h"
#include "seams/message_box.h"
#include "sockets/Sockets.h"

void TForm1::Shape67MouseDown(QObject *) { ChooseBomb(1); }
void TForm1::Shape68MouseDown(QObject *) { ChooseBomb(2); }
void TForm1::Shape69MouseDown(QObject *) { ChooseBomb(3); }

void TForm1::ChooseBomb(int choice)
{
    State.BombChoice = choice;
    BitBtn14->show();
    BitBtn13->show();
}

void TForm1::BitBtn14Click(QObject *)
{
    State.NukeArmed = QStringLiteral("N");
    BitBtn13->hide();
    BitBtn14->hide();
    seams::showMessage(QStringLiteral("canceling nuke"), QStringLiteral("Canceled."));
}

void TForm1::BitBtn13Click(QObject *)
{
    BitBtn13->hide();
    BitBtn14->hide();
    if (State.UnlimitedBombs == QLatin1String("Y")) {
        State.NukeArmed = QStringLiteral("Y");
        seams::showMessage(QStringLiteral("Bleh, free nuke, cheater!"), QStringLiteral("Cheater!"));
        Label4->setText(QStringLiteral("Bombs Left: -"));
        return;
    }
    if (State.BombChoice < 1 || State.BombChoice > 3)
        return; // no bomb disc chosen yet
    TShape *const bombs[3] = {Shape67, Shape68, Shape69};
    bombs[State.BombChoice - 1]->hide();
    State.NukeArmed = QStringLiteral("Y");
    addWrapping(State.ownPoints(), -5000);
    Memo5->clear();
    Memo5->setText(pointsLineLong(State.Player1Points, State.Player2Points));
    Label4->setText(rules::nextBombsLabel(Label4->text()));
    seams::showMessage(QStringLiteral("Click on the button of the row to nuke"), QStringLiteral("NUKE"));
}

void TForm1::FireBomb(int column)
{
    // Column 1 sends its line before the sound, the others after it.
    if (column == 1)
        Sockets1->SetText(wire::bombLine(column));
    PlaySoundFile(QStringLiteral("missile.wav"), true);
    SetTurn(TurnPhase::PeerMove);
    for (int row = 1; row <= 8; ++row)
        Disc(column, row)->setBrushColor(clWhite);
    if (column != 1)
        Sockets1->SetText(wire::bombLine(column));
    for (int row = 1; row <= 8; ++row)
        State.cell(column, row) = ' ';
    State.NukeArmed = QStringLiteral("N");
}

void TForm1::ShowFreshBombs()
{
    for (TShape *bomb : {Shape67, Shape68, Shape69})
        bomb->show();
    Label4->setText(QStringLiteral("Bombs left: 3"));
}

void TForm1::RefillBombs()
{
    ShowFreshBombs();
    State.BombChoice = 3;
}

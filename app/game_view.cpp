// The window as a view of its core: each of the core's signals shown on the
// controls it concerns, at the moment it comes.
#include "app/game_window.h"

#include "app/sound.h"
#include "game/winning_line.h"

#include <QSignalBlocker>
#include <QTextCursor>

namespace {

TColor colourOf(DiscColour disc)
{
    switch (disc) {
    case DiscColour::Black:
        return clBlack;
    case DiscColour::Red:
        return clRed;
    case DiscColour::White:
        break;
    }
    return clWhite;
}

} // namespace

ShapeWidget *GameWindow::Disc(int column, int row) const
{
    return m_discs.at(std::size_t(8 * (column - 1) + row - 1));
}

GlyphButton *GameWindow::ColumnButton(int column) const
{
    GlyphButton *const buttons[8] = {ColumnButton1, ColumnButton2, ColumnButton3, ColumnButton4,
                                 ColumnButton5, ColumnButton6, ColumnButton7, ColumnButton8};
    return buttons[column - 1];
}

void GameWindow::ConnectCoreSignals()
{
    const GameCore &core = *m_core;
    const RulesState &s = core.rules();
    const ViewState &v = core.view();
    connect(m_core, &GameCore::discsChanged, this, [this, &v] {
        // A disc given the colour it has keeps its marks.
        for (int c = 1; c <= 8; ++c)
            for (int r = 1; r <= 8; ++r)
                Disc(c, r)->setBrushColor(colourOf(v.painted(c, r)));
    });
    connect(m_core, &GameCore::turnChanged, this, [this] {
        ShowPlayStrip();
        ShowWhoseTurn();
    });
    connect(m_core, &GameCore::statusLine, StatusLogView, &TextBox::addLine);
    connect(m_core, &GameCore::statusCleared, StatusLogView, &TextBox::clear);
    connect(m_core, &GameCore::chatLine, ChatLog, &TextBox::addLine);
    connect(m_core, &GameCore::chatSent, ChatLine, &TextBox::clear);
    connect(m_core, &GameCore::pointsChanged, this, [this, &v] { PointsLine->setText(v.pointsText); });
    connect(m_core, &GameCore::bombsChanged, this, [this, &s, &v] {
        ShapeWidget *const bombs[3] = {BombDisc1, BombDisc2, BombDisc3};
        for (int b = 0; b < 3; ++b)
            bombs[b]->setVisible(s.bombDiscInHand[b]);
        BombsLabel->setText(v.bombsLabelText(s.ownBombsLeft));
        BombOkButton->setVisible(v.bombConfirmShown);
        BombCancelButton->setVisible(v.bombConfirmShown);
        BombsGroup->setVisible(!s.bomblessGame);
        ShowWhoseTurn(); // an armed bomb is told beside the move
    });
    connect(m_core, &GameCore::playAgainChanged, this, &GameWindow::ShowPlayStrip);
    connect(m_core, &GameCore::connectionControlsChanged, this, [this, &v] {
        for (QWidget *chat : {static_cast<QWidget *>(ChatLog), static_cast<QWidget *>(ChatLabel), static_cast<QWidget *>(ChatLine)})
            chat->setVisible(v.chatShown);
        for (QWidget *host : {static_cast<QWidget *>(HostField), static_cast<QWidget *>(HostLabel), static_cast<QWidget *>(ConnectButton)})
            host->setVisible(v.hostShown);
        ServerModeBox->setVisible(v.serverModeShown);
        ShowPlayerNumber();
        ShowPlayStrip();
        ShowWhoseTurn();
    });
    connect(m_core, &GameCore::chatLine, this, &GameWindow::ShowWhoseTurn); // the peer's nickname, once it shows
    connect(m_core, &GameCore::listeningFailed, this, [this] {
        const QSignalBlocker quiet(ServerModeBox); // the core has gone back to connecting already
        ServerModeBox->setChecked(false);
    });
    connect(m_core, &GameCore::winningLineFound, this, &GameWindow::MarkWinningLine);
    connect(m_core, &GameCore::peerDiscLanded, this, &GameWindow::MarkLastReceived);
    connect(m_core, &GameCore::soundSilenced, this, [] { sound::silence(); });
}

void GameWindow::KeepChatWithinOneReceive()
{
    const int room = m_core->chatRoom();
    const int length = int(ChatLine->text().size());
    m_core->noteChatInputLength(length);
    if (length <= room)
        return;
    // Takes back what goes past the room at the cursor, where the typing or
    // the paste just went; the rest of the line stays as it was.
    QTextCursor cursor = ChatLine->textCursor();
    const int excess = length - room;
    const int end = cursor.position();
    const int start = qMax(0, end - excess);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (ChatLine->text().size() > room) { // the cursor was not after the new text
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(room, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    ChatLine->setTextCursor(cursor);
}

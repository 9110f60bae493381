/*
 * Builds the list of the window's controls as plain data and creates no widget itself.
 * windowControls passes one vector through the part functions of WindowRows, and each appends its
 * rows, so the order of the calls is the order of the list. A row starts in control(), which
 * stores name, kind, parent, place and a function that later sets one member pointer of a
 * GameWindow; the chained calls then return altered copies. The board discs differ: their rows set
 * no member and are known by name alone.
 */
#include "app/control_table.h"

#include "app/game_window.h"
#include "game/disc_grid.h"

#include <QByteArray>

namespace controls {

QString discName(int column, int row)
{
    return QStringLiteral("DiscColumn%1Row%2").arg(column).arg(row);
}

namespace {

// W is the widget class and is normally deduced from the member pointer. A null member gives
// nothing to deduce from, so such a caller must write W out, as boardDiscs does.
template <class W>
Control control(W *GameWindow::*member, const char *name, Kind kind, const char *parent, int left, int top, int width,
                int height)
{
    Control c;
    // The member pointer is captured by value, so the function outlives this call and works on
    // whichever window it is given. The cast is unchecked: the widget made for the row's kind must
    // really be a W.
    c.bind = [member](GameWindow &window, QWidget *w) {
        if (member)
            window.*member = static_cast<W *>(w);
    };
    // The name is copied here, so a caller may pass the characters of a temporary QByteArray.
    c.name = QString::fromLatin1(name);
    c.kind = kind;
    // Only the pointer is kept, not the text: a parent name must live as long as the rows, as
    // string literals do.
    c.parent = parent;
    c.geometry = QRect(left, top, width, height);
    return c;
}

// One word gives both the member pointer and the object name, so the two cannot drift apart:
// renaming a member renames its control. The pointer is formed where the macro is used, inside
// WindowRows, which is where access to the window's members is checked.
#define CONTROL(member, ...) control(&GameWindow::member, #member, __VA_ARGS__)

// These must spell the names of the group and panel rows below exactly, because children refer to
// their parent by text. The compiler does not notice a mismatch.
constexpr auto kBombsGroup = "BombsGroup";
constexpr auto kStatusGroup = "StatusGroup";
constexpr auto kOptionsPanel = "OptionsPanel";

using Glyph = GlyphButton::Glyph;

} // namespace

// The window's rows, part by part, in the order the window makes them. A
// friend of the window, for the pointers to its controls.
struct WindowRows {
    static void pointsLineAndChatLabel(std::vector<Control> &rows);
    static void columnButtons(std::vector<Control> &rows);
    static void boardDiscs(std::vector<Control> &rows);
    static void moveMachinery(std::vector<Control> &rows);
    static void playAgain(std::vector<Control> &rows);
    static void connectAndChat(std::vector<Control> &rows);
    static void bombsGroup(std::vector<Control> &rows);
    static void playerLegend(std::vector<Control> &rows);
    static void statusGroup(std::vector<Control> &rows);
    static void optionsPanel(std::vector<Control> &rows);
};

// The points line along the top, and the chat label beside it.
void WindowRows::pointsLineAndChatLabel(std::vector<Control> &rows)
{
    rows.push_back(CONTROL(PointsLine, Kind::OneLine, nullptr, 0, 0, 449, 17)
                       .noFrame()
                       .text("Player 1's points: 0 --------------- Player 2's points: 0")
                       .editColor(0xA00000)
                       .textColor(clTeal)
                       .font(Face::Sans11));
    rows.push_back(CONTROL(ChatLabel, Kind::Label, nullptr, 456, 0, 56, 13)
                       .text("Chatting: ").textColor(clRed).font(Face::Sans11Bold).hidden());
}

// The column buttons above the board, 1 to 8.
void WindowRows::columnButtons(std::vector<Control> &rows)
{
    // Member pointers cannot be computed from a number, so this array, indexed by column less one,
    // lets the loop reach them.
    GlyphButton *GameWindow::*const members[8] = {&GameWindow::ColumnButton1, &GameWindow::ColumnButton2,
                                                  &GameWindow::ColumnButton3, &GameWindow::ColumnButton4,
                                                  &GameWindow::ColumnButton5, &GameWindow::ColumnButton6,
                                                  &GameWindow::ColumnButton7, &GameWindow::ColumnButton8};
    for (int c = 1; c <= 8; ++c) {
        const QByteArray name = "ColumnButton" + QByteArray::number(c);
        // The ampersand makes the digit an accelerator: "&3" shows a 3 and answers to Alt+3.
        const QByteArray caption = "&" + QByteArray::number(c);
        // Columns are 56 pixels apart, the same step as the discs: column 3 starts at 8 + 112 =
        // 120. The last two buttons are narrower, so column 8 runs from 400 to 449, level with the
        // end of the points line.
        rows.push_back(control(members[c - 1], name.constData(), Kind::GlyphButton, nullptr, 8 + 56 * (c - 1), 16,
                               c <= 6 ? 51 : 49, 25)
                           .glyphed(Glyph::All)
                           .text(caption.constData()));
    }
}

// The board discs, made in the disc grid's order (which stacks them); the
// window finds each by its name, which is its cell.
void WindowRows::boardDiscs(std::vector<Control> &rows)
{
    // Inverts discNumber by search: for each number all 64 cells are tried and the matching one
    // gets the next row. This relies on discNumber giving every cell its own number from 1 to 64;
    // a cell numbered outside that range would get no disc.
    for (int n = 1; n <= 64; ++n)
        for (int c = 1; c <= 8; ++c)
            for (int r = 1; r <= 8; ++r) {
                if (discNumber(c, r) != n)
                    continue;
                const QByteArray name = discName(c, r).toLatin1();
                // Column 3, row 8 lands at left 112, top 384. Discs are 65 wide on a step of 56,
                // so neighbours in a row overlap by 9 pixels, which is why their stacking order
                // matters. With no member to fill, the row's bind does nothing.
                Control disc = control<ShapeWidget>(nullptr, name.constData(), Kind::Circle, nullptr, 56 * (c - 1), 48 * r, 65, 41);
                rows.push_back(disc);
            }
}

// The old move machinery: part of the window, never shown and never
// pressed. The column buttons go to the core directly; the field stays empty.
void WindowRows::moveMachinery(std::vector<Control> &rows)
{
    rows.push_back(CONTROL(MoveButton, Kind::GlyphButton, nullptr, 8, 360, 105, 33).glyphed(Glyph::All).text("&Move").hidden());
    rows.push_back(CONTROL(MoveColumnField, Kind::LineEdit, nullptr, 120, 368, 169, 21).hidden());
    rows.push_back(CONTROL(BoardResetButton, Kind::PushButton, nullptr, 296, 368, 75, 25).text("Button1").hidden());
}

// Play Again, above the board where the column buttons stand, so that the
// finished game and its marked line stay in sight.
void WindowRows::playAgain(std::vector<Control> &rows)
{
    // Spans 120 to 337, over the buttons of columns 3 to 6 and at their height, so it starts
    // hidden.
    rows.push_back(CONTROL(PlayAgainButton, Kind::GlyphButton, nullptr, 120, 16, 217, 25).text("&Play Again").hidden());
}

// Connect, and the chat that takes its place.
void WindowRows::connectAndChat(std::vector<Control> &rows)
{
    rows.push_back(CONTROL(ConnectButton, Kind::GlyphButton, nullptr, 464, 16, 169, 89).glyphed(Glyph::Yes).text("&Connect"));
    // Has exactly the rectangle of the Connect button, so one has to be hidden while the other
    // shows; at the start that is the log.
    rows.push_back(CONTROL(ChatLog, Kind::Log, nullptr, 464, 16, 169, 89).hidden());
    rows.push_back(CONTROL(ChatLine, Kind::OneLine, nullptr, 464, 104, 169, 17).hidden());
}

// The bombs group: the discs, what is left, and the OK and Cancel of an armed bomb.
void WindowRows::bombsGroup(std::vector<Control> &rows)
{
    // The group's row precedes those of its children, which name it as their parent and give their
    // places relative to it.
    rows.push_back(CONTROL(BombsGroup, Kind::GroupBox, nullptr, 464, 120, 169, 81)
                       .text("Bombs:").captionColor(clRed).font(Face::Sans11));
    rows.push_back(CONTROL(BombDisc1, Kind::Ellipse, kBombsGroup, 8, 16, 65, 17).brushColor(clFuchsia).bomb());
    rows.push_back(CONTROL(BombDisc2, Kind::Ellipse, kBombsGroup, 8, 32, 65, 17).brushColor(clFuchsia).bomb());
    rows.push_back(CONTROL(BombDisc3, Kind::Ellipse, kBombsGroup, 8, 48, 65, 17).brushColor(clFuchsia).bomb());
    rows.push_back(CONTROL(BombsLabel, Kind::Label, kBombsGroup, 88, 32, 65, 13).text("Bombs Left: 3"));
    rows.push_back(CONTROL(BombOkButton, Kind::GlyphButton, kBombsGroup, 88, 8, 65, 25)
                       .glyphed(Glyph::Ok).text("OK").textColor(clTeal).font(Face::Sans11).hidden());
    rows.push_back(CONTROL(BombCancelButton, Kind::GlyphButton, kBombsGroup, 88, 48, 65, 25)
                       .glyphed(Glyph::Cancel).text("Cancel").textColor(clTeal).font(Face::Sans11).hidden());
}

// The player colour legend.
void WindowRows::playerLegend(std::vector<Control> &rows)
{
    rows.push_back(CONTROL(Player2LegendDisc, Kind::Circle, nullptr, 512, 208, 65, 17).brushColor(clRed));
    rows.push_back(CONTROL(Player1LegendDisc, Kind::Circle, nullptr, 600, 208, 33, 17).brushColor(clBlack));
    // The labels follow the discs because the rectangles overlap: the Player 2 disc covers 512 to
    // 577, while the labels span 488 to 529 and 560 to 601. Made later, the words lie on top.
    rows.push_back(CONTROL(Player2LegendLabel, Kind::Label, nullptr, 488, 208, 41, 13)
                       .text("Player 2:").textColor(clRed).font(Face::Sans11));
    rows.push_back(CONTROL(Player1LegendLabel, Kind::Label, nullptr, 560, 208, 41, 13)
                       .text("Player 1:").textColor(clRed).font(Face::Sans11));
}

// The status group: the log, the player number, Server Mode, Host, Stats and Sound.
void WindowRows::statusGroup(std::vector<Control> &rows)
{
    // Ends at 224 + 201 = 425, level with the bottom of the board's last row, 48 * 8 + 41.
    rows.push_back(CONTROL(StatusGroup, Kind::GroupBox, nullptr, 464, 224, 169, 201)
                       .text("Status:").captionColor(clRed).font(Face::Sans11));
    rows.push_back(CONTROL(HostLabel, Kind::Label, kStatusGroup, 8, 144, 25, 13).text("Host:").textColor(clRed));
    rows.push_back(CONTROL(PlayerNumberLabel, Kind::Label, kStatusGroup, 24, 104, 118, 13).text("You are player number: 2"));
    rows.push_back(CONTROL(StatusLogView, Kind::Log, kStatusGroup, 8, 16, 153, 81).textColor(clTeal));
    rows.push_back(CONTROL(ServerModeBox, Kind::CheckBox, kStatusGroup, 16, 120, 81, 17)
                       .text("Server Mode").captionColor(clRed));
    rows.push_back(CONTROL(HostField, Kind::LineEdit, kStatusGroup, 32, 144, 129, 21).textColor(clBlack));
    rows.push_back(CONTROL(StatsButton, Kind::GlyphButton, kStatusGroup, 8, 168, 153, 25)
                       .glyphed(Glyph::Stats).text("Stats").textColor(clTeal));
    rows.push_back(CONTROL(SoundBox, Kind::CheckBox, kStatusGroup, 112, 120, 49, 17).text("Sound").ticked());
}

// The options panel: the nickname, the logo, OK and Bombless game.
void WindowRows::optionsPanel(std::vector<Control> &rows)
{
    rows.push_back(CONTROL(OptionsPanel, Kind::Panel, nullptr, 104, 144, 265, 185).backgroundColor(0x808040));
    rows.push_back(CONTROL(NicknameLabel, Kind::Label, kOptionsPanel, 32, 32, 200, 12)
                       .text("Your Name To use in Chat:").textColor(clRed).font(Face::Console12));
    rows.push_back(CONTROL(LogoLetterT, Kind::Label, kOptionsPanel, 64, 80, 22, 40)
                       .text("t").textColor(clBlue).font(Face::WideLatin32Bold));
    rows.push_back(CONTROL(LogoLetterG, Kind::Label, kOptionsPanel, 104, 88, 30, 40)
                       .text("g").textColor(clRed).font(Face::WideLatin32Bold));
    rows.push_back(CONTROL(LogoLetterX, Kind::Label, kOptionsPanel, 144, 104, 41, 40)
                       .text("x").textColor(clAqua).font(Face::WideLatin32Bold));
    // The four discs stand 24 apart from 160 to 257, and LogoLine, one pixel high at 88, crosses
    // them at mid-height.
    rows.push_back(CONTROL(LogoDisc1, Kind::Circle, kOptionsPanel, 160, 80, 25, 17).brushColor(clRed));
    rows.push_back(CONTROL(LogoDisc2, Kind::Circle, kOptionsPanel, 232, 80, 25, 17).brushColor(clRed));
    rows.push_back(CONTROL(LogoDisc3, Kind::Circle, kOptionsPanel, 208, 80, 25, 17).brushColor(clRed));
    rows.push_back(CONTROL(LogoDisc4, Kind::Circle, kOptionsPanel, 184, 80, 25, 17).brushColor(clRed));
    rows.push_back(CONTROL(LogoLine, Kind::Rectangle, kOptionsPanel, 152, 88, 105, 1));
    rows.push_back(CONTROL(NicknameField, Kind::LineEdit, kOptionsPanel, 32, 48, 193, 21).text("NickName").textColor(clWindowText));
    rows.push_back(CONTROL(OptionsOkButton, Kind::GlyphButton, kOptionsPanel, 40, 144, 75, 25).glyphed(Glyph::Ok).text("OK"));
    rows.push_back(CONTROL(BomblessBox, Kind::CheckBox, kOptionsPanel, 144, 152, 97, 17).text("Bombless game"));
    rows.push_back(CONTROL(OptionsTitle, Kind::FlatPanel, kOptionsPanel, 0, 0, 265, 17)
                       .text("Please config here, then play.")
                       .backgroundColor(clBlue)
                       .textColor(clWhite)
                       .font(Face::WideLatin11));
}

std::vector<Control> windowControls()
{
    std::vector<Control> rows;
    WindowRows::pointsLineAndChatLabel(rows);
    WindowRows::columnButtons(rows);
    WindowRows::boardDiscs(rows);
    WindowRows::moveMachinery(rows);
    WindowRows::playAgain(rows);
    WindowRows::connectAndChat(rows);
    WindowRows::bombsGroup(rows);
    WindowRows::playerLegend(rows);
    WindowRows::statusGroup(rows);
    // Must stay after boardDiscs: the panel is visible from the start and lies over the middle of
    // the board, so if it were made earlier the discs would cover it.
    WindowRows::optionsPanel(rows);
    return rows;
}

#undef CONTROL

} // namespace controls

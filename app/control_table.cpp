#include "app/control_table.h"

#include "app/form1.h"
#include "game/disc_grid.h"

#include <QByteArray>

namespace controls {
namespace {

template <class W>
Control control(W *TForm1::*member, const char *name, Kind kind, const char *parent, int left, int top, int width,
                int height)
{
    Control c;
    c.bind = [member](TForm1 &f, QWidget *w) { f.*member = static_cast<W *>(w); };
    c.name = QString::fromLatin1(name);
    c.kind = kind;
    c.parent = parent;
    c.geometry = QRect(left, top, width, height);
    return c;
}

#define CONTROL(member, ...) control(&TForm1::member, #member, __VA_ARGS__)

constexpr auto kGroupBox2 = "GroupBox2";
constexpr auto kGroupBox1 = "GroupBox1";
constexpr auto kPanel1 = "Panel1";

} // namespace

std::vector<Control> windowControls()
{
    using Glyph = TBitBtn::Glyph;
    std::vector<Control> rows;

    // Points line and chat label
    rows.push_back(CONTROL(Memo5, Kind::Memo, nullptr, 0, 0, 449, 17)
                       .noFrame()
                       .text("Player 1's points: 0 --------------- Player 2's points: 0")
                       .memoColor(0xA00000)
                       .textColor(clTeal)
                       .font(Face::Sans11));
    rows.push_back(CONTROL(Label2, Kind::Label, nullptr, 456, 0, 56, 13)
                       .text("Chatting: ").textColor(clRed).font(Face::Sans11Bold).hidden());

    // Column buttons
    TBitBtn *TForm1::*const columnButtons[8] = {&TForm1::BitBtn5, &TForm1::BitBtn6,  &TForm1::BitBtn7,
                                                &TForm1::BitBtn8, &TForm1::BitBtn9,  &TForm1::BitBtn10,
                                                &TForm1::BitBtn11, &TForm1::BitBtn12};
    for (int c = 1; c <= 8; ++c) {
        const QByteArray name = "BitBtn" + QByteArray::number(c + 4);
        const QByteArray caption = "&" + QByteArray::number(c);
        rows.push_back(control(columnButtons[c - 1], name.constData(), Kind::BitBtn, nullptr, 8 + 56 * (c - 1), 16,
                               c <= 6 ? 51 : 49, 25)
                           .glyphed(Glyph::All)
                           .text(caption.constData()));
    }

    // Board discs, placed by the disc grid
    TShape *TForm1::*const boardDiscs[64] = {
        &TForm1::Shape1,  &TForm1::Shape2,  &TForm1::Shape3,  &TForm1::Shape4,  &TForm1::Shape5,  &TForm1::Shape6,
        &TForm1::Shape7,  &TForm1::Shape8,  &TForm1::Shape9,  &TForm1::Shape10, &TForm1::Shape11, &TForm1::Shape12,
        &TForm1::Shape13, &TForm1::Shape14, &TForm1::Shape15, &TForm1::Shape16, &TForm1::Shape17, &TForm1::Shape18,
        &TForm1::Shape19, &TForm1::Shape20, &TForm1::Shape21, &TForm1::Shape22, &TForm1::Shape23, &TForm1::Shape24,
        &TForm1::Shape25, &TForm1::Shape26, &TForm1::Shape27, &TForm1::Shape28, &TForm1::Shape29, &TForm1::Shape30,
        &TForm1::Shape31, &TForm1::Shape32, &TForm1::Shape33, &TForm1::Shape34, &TForm1::Shape35, &TForm1::Shape36,
        &TForm1::Shape37, &TForm1::Shape38, &TForm1::Shape39, &TForm1::Shape40, &TForm1::Shape41, &TForm1::Shape42,
        &TForm1::Shape43, &TForm1::Shape44, &TForm1::Shape45, &TForm1::Shape46, &TForm1::Shape47, &TForm1::Shape48,
        &TForm1::Shape49, &TForm1::Shape50, &TForm1::Shape51, &TForm1::Shape52, &TForm1::Shape53, &TForm1::Shape54,
        &TForm1::Shape55, &TForm1::Shape56, &TForm1::Shape57, &TForm1::Shape58, &TForm1::Shape59, &TForm1::Shape60,
        &TForm1::Shape61, &TForm1::Shape62, &TForm1::Shape63, &TForm1::Shape64};
    QRect discPlaces[64];
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            discPlaces[discNumber(c, r) - 1] = QRect(56 * (c - 1), 48 * r, 65, 41);
    for (int n = 1; n <= 64; ++n) {
        const QRect &at = discPlaces[n - 1];
        const QByteArray name = "Shape" + QByteArray::number(n);
        rows.push_back(control(boardDiscs[n - 1], name.constData(), Kind::Circle, nullptr, at.x(), at.y(),
                               at.width(), at.height()));
    }

    // Move machinery, never shown
    rows.push_back(CONTROL(BitBtn1, Kind::BitBtn, nullptr, 8, 360, 105, 33).glyphed(Glyph::All).text("&Move").hidden());
    rows.push_back(CONTROL(Edit2, Kind::LineEdit, nullptr, 120, 368, 169, 21).hidden());
    rows.push_back(CONTROL(Button1, Kind::PushButton, nullptr, 296, 368, 75, 25).text("Button1").hidden());

    // Play Again
    // Above the board, where the column buttons stand, so that the finished
    // game and its marked line stay in sight.
    rows.push_back(CONTROL(BitBtn3, Kind::BitBtn, nullptr, 120, 16, 217, 25).text("&Play Again").hidden());

    // Connect and chat
    rows.push_back(CONTROL(BitBtn2, Kind::BitBtn, nullptr, 464, 16, 169, 89).glyphed(Glyph::Yes).text("&Connect"));
    rows.push_back(CONTROL(Memo3, Kind::Log, nullptr, 464, 16, 169, 89).hidden());
    rows.push_back(CONTROL(Memo4, Kind::Memo, nullptr, 464, 104, 169, 17).hidden());

    // Bombs group
    rows.push_back(CONTROL(GroupBox2, Kind::GroupBox, nullptr, 464, 120, 169, 81)
                       .text("Bombs:").captionColor(clRed).font(Face::Sans11));
    rows.push_back(CONTROL(Shape67, Kind::Ellipse, kGroupBox2, 8, 16, 65, 17).brushColor(clFuchsia).bomb());
    rows.push_back(CONTROL(Shape68, Kind::Ellipse, kGroupBox2, 8, 32, 65, 17).brushColor(clFuchsia).bomb());
    rows.push_back(CONTROL(Shape69, Kind::Ellipse, kGroupBox2, 8, 48, 65, 17).brushColor(clFuchsia).bomb());
    rows.push_back(CONTROL(Label4, Kind::Label, kGroupBox2, 88, 32, 65, 13).text("Bombs Left: 3"));
    rows.push_back(CONTROL(BitBtn13, Kind::BitBtn, kGroupBox2, 88, 8, 65, 25)
                       .glyphed(Glyph::Ok).text("OK").textColor(clTeal).font(Face::Sans11).hidden());
    rows.push_back(CONTROL(BitBtn14, Kind::BitBtn, kGroupBox2, 88, 48, 65, 25)
                       .glyphed(Glyph::Cancel).text("Cancel").textColor(clTeal).font(Face::Sans11).hidden());

    // Player colour legend
    rows.push_back(CONTROL(Shape65, Kind::Circle, nullptr, 512, 208, 65, 17).brushColor(clRed));
    rows.push_back(CONTROL(Shape66, Kind::Circle, nullptr, 600, 208, 33, 17).brushColor(clBlack));
    rows.push_back(CONTROL(Label5, Kind::Label, nullptr, 488, 208, 41, 13)
                       .text("Player 2:").textColor(clRed).font(Face::Sans11));
    rows.push_back(CONTROL(Label6, Kind::Label, nullptr, 560, 208, 41, 13)
                       .text("Player 1:").textColor(clRed).font(Face::Sans11));

    // Status group
    rows.push_back(CONTROL(GroupBox1, Kind::GroupBox, nullptr, 464, 224, 169, 201)
                       .text("Status:").captionColor(clRed).font(Face::Sans11));
    rows.push_back(CONTROL(Label1, Kind::Label, kGroupBox1, 8, 144, 25, 13).text("Host:").textColor(clRed));
    rows.push_back(CONTROL(Label3, Kind::Label, kGroupBox1, 24, 104, 118, 13).text("You are player number: 2"));
    rows.push_back(CONTROL(Memo2, Kind::Log, kGroupBox1, 8, 16, 153, 81).textColor(clTeal));
    rows.push_back(CONTROL(CheckBox1, Kind::CheckBox, kGroupBox1, 16, 120, 81, 17)
                       .text("Server Mode").captionColor(clRed));
    rows.push_back(CONTROL(Edit1, Kind::LineEdit, kGroupBox1, 32, 144, 129, 21).textColor(clBlack));
    rows.push_back(CONTROL(BitBtn4, Kind::BitBtn, kGroupBox1, 8, 168, 153, 25)
                       .glyphed(Glyph::Stats).text("Stats").textColor(clTeal));
    rows.push_back(CONTROL(CheckBox2, Kind::CheckBox, kGroupBox1, 112, 120, 49, 17).text("Sound").ticked());

    // Options panel
    rows.push_back(CONTROL(Panel1, Kind::Panel, nullptr, 104, 144, 265, 185).backgroundColor(0x808040));
    rows.push_back(CONTROL(Label7, Kind::Label, kPanel1, 32, 32, 200, 12)
                       .text("Your Name To use in Chat:").textColor(clRed).font(Face::Console12));
    rows.push_back(CONTROL(Label8, Kind::Label, kPanel1, 64, 80, 22, 40)
                       .text("t").textColor(clBlue).font(Face::WideLatin32Bold));
    rows.push_back(CONTROL(Label9, Kind::Label, kPanel1, 104, 88, 30, 40)
                       .text("g").textColor(clRed).font(Face::WideLatin32Bold));
    rows.push_back(CONTROL(Label10, Kind::Label, kPanel1, 144, 104, 41, 40)
                       .text("x").textColor(clAqua).font(Face::WideLatin32Bold));
    rows.push_back(CONTROL(Shape70, Kind::Circle, kPanel1, 160, 80, 25, 17).brushColor(clRed));
    rows.push_back(CONTROL(Shape71, Kind::Circle, kPanel1, 232, 80, 25, 17).brushColor(clRed));
    rows.push_back(CONTROL(Shape72, Kind::Circle, kPanel1, 208, 80, 25, 17).brushColor(clRed));
    rows.push_back(CONTROL(Shape73, Kind::Circle, kPanel1, 184, 80, 25, 17).brushColor(clRed));
    rows.push_back(CONTROL(Shape74, Kind::Rectangle, kPanel1, 152, 88, 105, 1));
    rows.push_back(CONTROL(Edit3, Kind::LineEdit, kPanel1, 32, 48, 193, 21).text("NickName").textColor(clWindowText));
    rows.push_back(CONTROL(BitBtn15, Kind::BitBtn, kPanel1, 40, 144, 75, 25).glyphed(Glyph::Ok).text("OK"));
    rows.push_back(CONTROL(CheckBox3, Kind::CheckBox, kPanel1, 144, 152, 97, 17).text("Bombless game"));
    rows.push_back(CONTROL(Panel2, Kind::FlatPanel, kPanel1, 0, 0, 265, 17)
                       .text("Please config here, then play.")
                       .backgroundColor(clBlue)
                       .textColor(clWhite)
                       .font(Face::WideLatin11));
    return rows;
}

#undef CONTROL

} // namespace controls

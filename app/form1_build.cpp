// Builds the window from its control tables: names, kinds, parents, places,
// sizes, texts, fonts, colours, visibility, stacking and tab order.
#include "app/form1.h"
#include "app/computer_play.h"
#include "app/help_and_keys.h"
#include "app/scaled_layout.h"
#include "app/widget_seams.h"
#include "game/disc_grid.h"
#include "sockets/Sockets.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>

#include <functional>
#include <vector>

// Turns a table of control rows into the window's widgets. windowControls lists the rows, and
// BuildControls passes each one through make, fill and dress, then stores the widget in its TForm1
// member and in a lookup by name, where later rows find their parent. A parent's row must
// therefore stand before those of its children. Steps that need the finished set, such as fitting
// captions, stacking and tab order, come after the loop. The constructor sets font and palette
// before the build so that children inherit them, and wires the handlers afterwards because those
// reach through the stored pointers.
TForm1 *Form1 = nullptr;

namespace {

const char *const kCaption =
    "Tumblegrid by: Orvel (Version 1.8)  [kzr] (https://tumblegrid.example.org)";

// The window names Windows faces; these are the nearest installed ones.
void registerFontSubstitutes()
{
    // Narrow faces first: the controls' sizes are made for the named faces.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    // The order within each list is the order of preference, because installedFace takes the first
    // one that is installed.
    QFont::insertSubstitutions(QStringLiteral("MSI Console"),
                               {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    QFont::insertSubstitutions(QStringLiteral("Wide Latin"),
                               {QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")});
}

// The installed face that stands in for an old one. Asking for a family the
// font database lacks sends every font of that name through fontconfig's
// fallback search before the substitutes are tried.
QString installedFace(const char *family)
{
    const QString name = QString::fromLatin1(family);
    // With both DejaVu families present, "MS Sans Serif" yields "DejaVu Sans Condensed"; with only
    // the second present it yields "DejaVu Sans".
    for (const QString &candidate : QFont::substitutes(name))
        if (QFontDatabase::hasFamily(candidate))
            return candidate;
    // Reached when no substitute is installed or none is registered. The old name goes back
    // unchanged and Qt does its own matching.
    return name;
}

QFont pixelFont(const char *family, int pixels, bool bold = false)
{
    QFont font{installedFace(family)};
    // A size in pixels rather than points keeps the text in step with the table's pixel geometry,
    // whatever resolution the screen reports.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Three roles are set because widgets draw their text with different ones: labels and check box
// captions use WindowText, buttons ButtonText, edits Text. Working on a copy of the current
// palette keeps background roles that were set earlier.
void setTextColor(QWidget *w, TColor color)
{
    QPalette palette = w->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, toQColor(color));
    w->setPalette(palette);
}

// A check box's caption takes the colour; its tick keeps the toolkit's own.
void setCaptionColor(QWidget *w, TColor color)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    w->setPalette(palette);
}

// The colour of a window or panel; edits and memos keep their own white.
void setBackground(QWidget *w, TColor color)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    w->setPalette(palette);
    // A plain child widget lets its parent show through, so the palette entry alone would change
    // nothing to be seen.
    w->setAutoFillBackground(true);
}

// Text areas fill themselves with the Base role, not Window, so setBackground would not recolour
// them.
void setMemoBackground(QWidget *w, TColor color)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Base, toQColor(color));
    w->setPalette(palette);
}

// Figures and labels lie beneath the window-type controls of their parent.
void lowerDrawnOnly(QWidget *parent)
{
    // The list is copied first because lower() reorders the parent's own child list during the
    // loop. Walking it backwards keeps the drawn controls' order among themselves: of A, B, C,
    // first C goes to the bottom, then B, then A, which leaves A lowest and C highest.
    const QObjectList children = parent->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (qobject_cast<TShape *>(*it) || qobject_cast<QLabel *>(*it))
            static_cast<QWidget *>(*it)->lower();
}

// Where a control stands in the way of a caption: a figure only where it is painted.
QRect footprint(const QWidget *w)
{
    // The figure's rectangle is in its own coordinates and is moved into the parent's. Label5
    // shows why the painted part counts: it starts at 488 and Shape65's box at 512, so measuring
    // to the box would leave 24 pixels for a label that the table makes 41 wide.
    if (const auto *shape = qobject_cast<const TShape *>(w))
        return shape->figureRect().translated(w->pos());
    return w->geometry();
}

// The table widths fit the named face; a wider face must not cut a caption of a
// label or check box short, so those grow to their text, but only up to the
// next control on their row and the inside of their parent's frame. Where
// that room is still too small, the caption's letters close up a little.
void fitCaptions(QWidget *parent)
{
    // Two pixels on the right are kept free for a group box's frame line; other parents reserve
    // nothing.
    const int frame = qobject_cast<QGroupBox *>(parent) ? 2 : 0;
    const QList<QWidget *> siblings = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : siblings) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QCheckBox *>(w))
            continue;
        // Starts as the distance to the parent's inner right edge and is then cut by neighbours.
        // CheckBox1 in GroupBox1 begins with 169 - 2 - 16 = 151, and CheckBox2 at 112 on the same
        // row brings that down to 96.
        int room = parent->width() - frame - w->x();
        for (const QWidget *next : siblings) {
            const QRect r = footprint(next);
            // QRect::bottom() is the last row inside the rectangle, hence the + 1. A control from
            // 8 with height 25 ends at 33, so one starting at 33 is not on its row.
            const bool sameRow = r.top() < w->y() + w->height() && w->y() < r.bottom() + 1;
            // Only controls that start further right limit the room. BitBtn13 overlaps Label4's
            // row by one pixel but shares its left edge at 88; counting it would leave no room at
            // all. Visibility is not looked at, so a hidden neighbour keeps its place too.
            if (next != w && sameRow && r.left() > w->x())
                room = qMin(room, r.left() - w->x());
        }
        if (w->sizeHint().width() > room) {
            QFont tighter = w->font();
            // Closes up in steps of 0.1 pixel per letter and measures again after each, stopping
            // at the first that fits. The limit is 0.8 pixel, so that letters do not run together;
            // a caption still too wide then is held to the room.
            for (int tenths = 1; tenths <= 8 && w->sizeHint().width() > room; ++tenths) {
                tighter.setLetterSpacing(QFont::AbsoluteSpacing, -0.1 * tenths);
                w->setFont(tighter);
            }
        }
        // Controls only ever grow here; one whose text needs less than the table's width keeps
        // that width.
        const int wanted = qMin(w->sizeHint().width(), room);
        if (wanted > w->width())
            w->resize(wanted, w->height());
    }
}

QLabel *makeLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    // By default QLabel guesses whether a text is markup; this shows it exactly as given.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// ---- The control table -------------------------------------------------

enum class Kind { Memo, Log, Label, BitBtn, PushButton, LineEdit, CheckBox, GroupBox, Panel, FlatPanel, Circle, Ellipse, Rectangle };
// Each value other than Inherited stands for a family, a pixel size and a weight in faceFont;
// Inherited leaves the parent's font in force.
enum class Face { Inherited, Sans11, Sans11Bold, Console12, WideLatin32Bold, WideLatin11 };
// Marks a colour the row does not give, so that 0 stays usable as a real colour. dress and fill
// skip such fields and the widget keeps what it has.
constexpr TColor kUnset = -1;

// One control of the window: what it is, where, and how it looks. Rows are
// made in window order (which also stacks them) and read like a form file:
// control(...).text(...).textColor(...).hidden().
struct Control {
    // The typed member pointer is hidden inside a function so that rows for memos, buttons and
    // figures fit into one vector.
    std::function<void(TForm1 &, QWidget *)> bind; // fills the window's pointer
    QString name;
    Kind kind = Kind::Label;
    // The object name of an earlier row, and geometry is relative to that parent.
    const char *parent = nullptr; // nullptr: the window itself
    QRect geometry;
    QString caption;
    TBitBtn::Glyph glyph = TBitBtn::Glyph::None;
    TColor textColour = kUnset;       // text of a label, button, edit or memo
    TColor captionColour = kUnset;    // the caption of a check box or group, its tick or frame kept
    TColor background = kUnset;       // a window-like control: the window, a panel
    TColor memoBackground = kUnset;   // the white of an edit or memo
    TColor brush = kUnset;            // a figure's fill
    Face face = Face::Inherited;
    bool visible = true;
    bool frameless = false;
    bool checked = false;
    bool bombLook = false; // hatched fuchsia with a dashed teal outline

    // Each of these setters returns a changed copy and leaves the row it is called on alone, so
    // the calls chain in any order but a result that is not used is lost.
    Control text(const char *t) const { Control c = *this; c.caption = QString::fromLatin1(t); return c; }
    Control glyphed(TBitBtn::Glyph g) const { Control c = *this; c.glyph = g; return c; }
    Control textColor(TColor colour) const { Control c = *this; c.textColour = colour; return c; }
    Control captionColor(TColor colour) const { Control c = *this; c.captionColour = colour; return c; }
    Control backgroundColor(TColor colour) const { Control c = *this; c.background = colour; return c; }
    Control memoColor(TColor colour) const { Control c = *this; c.memoBackground = colour; return c; }
    Control brushColor(TColor colour) const { Control c = *this; c.brush = colour; return c; }
    Control font(Face f) const { Control c = *this; c.face = f; return c; }
    Control hidden() const { Control c = *this; c.visible = false; return c; }
    Control noFrame() const { Control c = *this; c.frameless = true; return c; }
    Control ticked() const { Control c = *this; c.checked = true; return c; }
    Control bomb() const { Control c = *this; c.bombLook = true; return c; }
};

template <class W>
Control control(W *TForm1::*member, const char *name, Kind kind, const char *parent, int left, int top, int width,
                int height)
{
    Control c;
    // The cast is unchecked: the row's kind must make a widget of the type the member points to,
    // since the compiler cannot compare the two.
    c.bind = [member](TForm1 &f, QWidget *w) { f.*member = static_cast<W *>(w); };
    c.name = QString::fromLatin1(name);
    c.kind = kind;
    c.parent = parent;
    c.geometry = QRect(left, top, width, height);
    return c;
}

// Takes the object name from the member's own name, so the two cannot drift apart. The parent
// lookup and the Shape lookup in BuildControls rely on these names.
#define CONTROL(member, ...) control(&TForm1::member, #member, __VA_ARGS__)

// These must match the member names of the container rows letter for letter, as parents are found
// by string.
constexpr auto kGroupBox2 = "GroupBox2";
constexpr auto kGroupBox1 = "GroupBox1";
constexpr auto kPanel1 = "Panel1";

// The window's controls in the order the window makes them.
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
    // Column 1 is BitBtn5 at x = 8 and column 8 is BitBtn12 at 8 + 56 * 7 = 400. The last two are
    // 49 wide instead of 51, so column 8 ends at 449, level with Memo5's right edge.
    for (int c = 1; c <= 8; ++c) {
        const QByteArray name = "BitBtn" + QByteArray::number(c + 4);
        // The ampersand makes the digit the button's shortcut, such as Alt+1 for the first column.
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
    // Places are gathered by disc number first, because discNumber decides how column and row map
    // to a number. It must give each pair its own number from 1 to 64. Boxes are 65 wide at a step
    // of 56, so neighbours in a row overlap by 9 pixels.
    QRect discPlaces[64];
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            discPlaces[discNumber(c, r) - 1] = QRect(56 * (c - 1), 48 * r, 65, 41);
    // A second pass adds the rows as Shape1 to Shape64, so the stacking follows the disc numbers
    // whatever order the places were found in.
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
    // Has exactly the rectangle of the Connect button, so the two take turns in one place and must
    // not be shown together.
    rows.push_back(CONTROL(Memo3, Kind::Log, nullptr, 464, 16, 169, 89).hidden());
    rows.push_back(CONTROL(Memo4, Kind::Memo, nullptr, 464, 104, 169, 17).hidden());

    // Bombs group
    rows.push_back(CONTROL(GroupBox2, Kind::GroupBox, nullptr, 464, 120, 169, 81)
                       .text("Bombs:").captionColor(clRed).font(Face::Sans11));
    // Places inside a group count from the group's corner: 8, 16 here is 472, 136 in the window.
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
    // Starts at 560, inside Shape65's box, which reaches to 577. Both are lowered later but keep
    // their table order, so the label stays above the figure; moving this row before Shape65 would
    // reverse that.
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
    // One pixel high, this is a line through the middle of the four small discs, from 152 to their
    // right edge at 257. Its row comes after theirs, so it is drawn over them.
    rows.push_back(CONTROL(Shape74, Kind::Rectangle, kPanel1, 152, 88, 105, 1));
    rows.push_back(CONTROL(Edit3, Kind::LineEdit, kPanel1, 32, 48, 193, 21).text("NickName").textColor(clWindowText));
    rows.push_back(CONTROL(BitBtn15, Kind::BitBtn, kPanel1, 40, 144, 75, 25).glyphed(Glyph::Ok).text("OK"));
    rows.push_back(CONTROL(CheckBox3, Kind::CheckBox, kPanel1, 144, 152, 97, 17).text("Bombless game"));
    // Exactly as wide as Panel1 and set at its top, so it serves as a title strip.
    rows.push_back(CONTROL(Panel2, Kind::FlatPanel, kPanel1, 0, 0, 265, 17)
                       .text("Please config here, then play.")
                       .backgroundColor(clBlue)
                       .textColor(clWhite)
                       .font(Face::WideLatin11));
    return rows;
}

#undef CONTROL

QFont faceFont(Face face)
{
    switch (face) {
    case Face::Sans11: return pixelFont("MS Sans Serif", 11);
    case Face::Sans11Bold: return pixelFont("MS Sans Serif", 11, true);
    case Face::Console12: return pixelFont("MSI Console", 12);
    case Face::WideLatin32Bold: return pixelFont("Wide Latin", 32, true);
    case Face::WideLatin11: return pixelFont("Wide Latin", 11);
    case Face::Inherited: break;
    }
    // This is the application's default font, not the parent's, so Inherited must not be sent
    // here; dress tests for it first.
    return QFont();
}

// Makes one row's control; the kinds whose constructor takes the text get it here.
QWidget *make(const Control &row, QWidget *parent)
{
    // BuildControls uses the result at once without a null test, so a new Kind needs its own case
    // here.
    switch (row.kind) {
    case Kind::Memo: return new TMemo(parent, TMemo::Kind::OneLine);
    case Kind::Log: return new TMemo(parent, TMemo::Kind::Log);
    case Kind::Label: return makeLabel(parent, row.caption);
    case Kind::BitBtn: return new TBitBtn(parent, row.glyph);
    case Kind::PushButton: return new QPushButton(row.caption, parent);
    case Kind::LineEdit: return row.caption.isEmpty() ? new QLineEdit(parent) : new QLineEdit(row.caption, parent);
    case Kind::CheckBox: return new QCheckBox(row.caption, parent);
    case Kind::GroupBox: return new TGroupBox(row.caption, parent);
    case Kind::Panel: return new TPanel(parent, true);
    case Kind::FlatPanel: return new TPanel(parent, false);
    case Kind::Circle: return new TShape(parent, TShape::Kind::Circle);
    case Kind::Ellipse: return new TShape(parent, TShape::Kind::Ellipse);
    case Kind::Rectangle: return new TShape(parent, TShape::Kind::Rectangle);
    }
    return nullptr;
}

// What a placed control holds: the text of the kinds that take it later, a
// memo's frame, a tick, a figure's fill and outline.
void fill(QWidget *w, const Control &row)
{
    // The first matching class decides. Labels, line edits, push buttons and group boxes match no
    // branch, as make has already given them their text.
    if (auto *memo = qobject_cast<TMemo *>(w)) {
        if (row.frameless)
            memo->setFrameShape(QFrame::NoFrame);
        if (!row.caption.isEmpty())
            memo->setPlainText(row.caption);
    } else if (auto *button = qobject_cast<TBitBtn *>(w)) {
        button->setText(row.caption);
    } else if (auto *panel = qobject_cast<TPanel *>(w)) {
        if (!row.caption.isEmpty())
            panel->setCaption(row.caption);
    } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
        // Ticked before ConnectHandlers runs, so the box's toggle handler is not called during the
        // build.
        if (row.checked)
            box->setChecked(true);
    } else if (auto *shape = qobject_cast<TShape *>(w)) {
        // Figures without a brush, such as the 64 board discs, keep the fill TShape starts with.
        if (row.brush != kUnset)
            shape->setBrushColor(row.brush);
        if (row.bombLook) {
            shape->setBrushStyle(TShape::BrushStyle::BDiagonal);
            shape->setPenColor(clTeal);
            shape->setPenStyle(TShape::PenStyle::Dash);
        }
    }
}

// The row's look: colours, font, visibility.
void dress(QWidget *w, const Control &row)
{
    if (row.memoBackground != kUnset)
        setMemoBackground(w, row.memoBackground);
    if (row.background != kUnset)
        setBackground(w, row.background);
    if (row.textColour != kUnset)
        setTextColor(w, row.textColour);
    if (row.captionColour != kUnset)
        setCaptionColor(w, row.captionColour);
    if (row.face != Face::Inherited)
        w->setFont(faceFont(row.face));
    // An explicit hide is remembered by Qt, so showing the window later does not bring the control
    // up with it.
    if (!row.visible)
        w->hide();
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    installWidgetSeams();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setGeometry(5, 13, 629, 432);
    // Must come before the first pixelFont call, which looks up the substitutes registered here.
    registerFontSubstitutes();
    // Rows with Face::Inherited get this font from the window or through their container.
    setFont(pixelFont("MS Sans Serif", 11));
    setTextColor(this, clWindowText);
    // The same value as Memo5's background in the table, so the frameless points line blends into
    // the window; change both together.
    setBackground(this, 0xA00000);
    // Also creates the socket component and the timers, which ConnectHandlers dereferences
    // straight away.
    BuildControls();
    ConnectHandlers();
    new ComputerPlay(*this);
    installHelpAndKeys(*this);
    AddPlayAids();
    new ScaledLayout(this); // the tables' layout, grown and shrunk with the window
    // Called directly as the last step. The starting State it sets agrees with the table: player
    // number 2, server mode unticked, sound ticked. A change on one side needs the same on the
    // other.
    FormCreate(this);
}

void TForm1::BuildControls()
{
    QHash<QString, QWidget *> byName;
    for (const Control &row : windowControls()) {
        // A name not yet in the lookup gives a null parent, and the control would then become a
        // window of its own.
        QWidget *parent = row.parent ? byName.value(QString::fromLatin1(row.parent)) : this;
        QWidget *w = make(row, parent);
        w->setObjectName(row.name);
        w->setGeometry(row.geometry);
        fill(w, row);
        dress(w, row);
        row.bind(*this, w);
        byName.insert(row.name, w);
    }
    // Index n - 1 holds the figure named Shape n. The names must run without a gap up to the
    // array's size, since a missing one would leave a null pointer.
    for (int n = 1; n <= int(m_shapes.size()); ++n)
        m_shapes[std::size_t(n - 1)] = static_cast<TShape *>(byName.value(QStringLiteral("Shape%1").arg(n)));

    Sockets1 = new TSockets(this);
    Sockets1->setObjectName(QStringLiteral("Sockets1"));
    Sockets1->MaximumReceiveLength = sockets::kReceiveLength;

    // Timers
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1 is only prepared here and fires once, three seconds after each start; Timer2 below
    // repeats every second from now on.
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer); // the peer gets its full three seconds
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    // Timeouts are delivered by the event loop, so starting before ConnectHandlers has connected
    // the handler loses no tick.
    Timer2->start();

    // Runs after the whole table is built, because a caption's room depends on neighbours that may
    // come later in it. Both functions look only at direct children, so each container has to be
    // named here, and a new one must be added.
    for (QWidget *parent : {static_cast<QWidget *>(this), static_cast<QWidget *>(GroupBox1),
                            static_cast<QWidget *>(GroupBox2), static_cast<QWidget *>(Panel1)}) {
        fitCaptions(parent);
        lowerDrawnOnly(parent);
    }

    const QWidget *tabOrder[] = {Memo2,    CheckBox1, Edit1,    BitBtn4,  CheckBox2, BitBtn2,  Memo3,
                                 Memo4,    BitBtn3,   BitBtn5,  BitBtn6,  BitBtn7,   BitBtn8,  BitBtn9,
                                 BitBtn10, BitBtn11,  BitBtn12, BitBtn13, BitBtn14,  Memo5,    Edit3,
                                 BitBtn15, CheckBox3};
    for (QWidget *edit : {static_cast<QWidget *>(Memo5), static_cast<QWidget *>(Memo4),
                          static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Edit3)})
        guardColumnKeys(edit);
    // Connected once the table's texts are in place, so putting "NickName" into Edit3 does not set
    // off the check.
    connect(Memo4, &QPlainTextEdit::textChanged, this, &TForm1::KeepChatWithinOneReceive);
    connect(Edit3, &QLineEdit::textChanged, this, &TForm1::KeepChatWithinOneReceive);

    // Each call puts the second widget right after the first, so the pairs must be linked from
    // front to back: Memo2 to CheckBox1, then CheckBox1 to Edit1, and so on.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(const_cast<QWidget *>(tabOrder[i - 1]), const_cast<QWidget *>(tabOrder[i]));
}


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
    for (const QString &candidate : QFont::substitutes(name))
        if (QFontDatabase::hasFamily(candidate))
            return candidate;
    return name;
}

QFont pixelFont(const char *family, int pixels, bool bold = false)
{
    QFont font{installedFace(family)};
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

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
    w->setAutoFillBackground(true);
}

void setMemoBackground(QWidget *w, TColor color)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Base, toQColor(color));
    w->setPalette(palette);
}

template <class W>
W *place(W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Figures and labels lie beneath the window-type controls of their parent.
void lowerDrawnOnly(QWidget *parent)
{
    const QObjectList children = parent->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (qobject_cast<TShape *>(*it) || qobject_cast<QLabel *>(*it))
            static_cast<QWidget *>(*it)->lower();
}

// Where a control stands in the way of a caption: a figure only where it is painted.
QRect footprint(const QWidget *w)
{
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
    const int frame = qobject_cast<QGroupBox *>(parent) ? 2 : 0;
    const QList<QWidget *> siblings = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : siblings) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QCheckBox *>(w))
            continue;
        int room = parent->width() - frame - w->x();
        for (const QWidget *next : siblings) {
            const QRect r = footprint(next);
            const bool sameRow = r.top() < w->y() + w->height() && w->y() < r.bottom() + 1;
            if (next != w && sameRow && r.left() > w->x())
                room = qMin(room, r.left() - w->x());
        }
        if (w->sizeHint().width() > room) {
            QFont tighter = w->font();
            for (int tenths = 1; tenths <= 8 && w->sizeHint().width() > room; ++tenths) {
                tighter.setLetterSpacing(QFont::AbsoluteSpacing, -0.1 * tenths);
                w->setFont(tighter);
            }
        }
        const int wanted = qMin(w->sizeHint().width(), room);
        if (wanted > w->width())
            w->resize(wanted, w->height());
    }
}

QLabel *makeLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

#define PLACE(member, expression, l, t, w, h) member = place(expression, #member, l, t, w, h)

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    installWidgetSeams();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setGeometry(5, 13, 629, 432);
    registerFontSubstitutes();
    setFont(pixelFont("MS Sans Serif", 11));
    setTextColor(this, clWindowText);
    setBackground(this, 0xA00000);
    BuildControls();
    ConnectHandlers();
    new ComputerPlay(*this);
    installHelpAndKeys(*this);
    AddPlayAids();
    new ScaledLayout(this); // the tables' layout, grown and shrunk with the window
    FormCreate(this);
}

void TForm1::BuildControls()
{
    using Glyph = TBitBtn::Glyph;
    const QFont sans11 = pixelFont("MS Sans Serif", 11);

    // Points line and chat label
    PLACE(Memo5, new TMemo(this, TMemo::Kind::OneLine), 0, 0, 449, 17);
    Memo5->setFrameShape(QFrame::NoFrame);
    Memo5->setPlainText(QStringLiteral("Player 1's points: 0 --------------- Player 2's points: 0"));
    setMemoBackground(Memo5, 0xA00000);
    setTextColor(Memo5, clTeal);
    Memo5->setFont(sans11);
    PLACE(Label2, makeLabel(this, QStringLiteral("Chatting: ")), 456, 0, 56, 13);
    setTextColor(Label2, clRed);
    Label2->setFont(pixelFont("MS Sans Serif", 11, true));
    Label2->hide();

    // Column buttons
    TBitBtn **columnButtons[8] = {&BitBtn5, &BitBtn6, &BitBtn7, &BitBtn8, &BitBtn9, &BitBtn10, &BitBtn11, &BitBtn12};
    for (int c = 1; c <= 8; ++c) {
        auto *button = new TBitBtn(this, Glyph::All);
        button->setObjectName(QStringLiteral("BitBtn%1").arg(c + 4));
        button->setGeometry(8 + 56 * (c - 1), 16, c <= 6 ? 51 : 49, 25);
        button->setText(QStringLiteral("&%1").arg(c));
        *columnButtons[c - 1] = button;
    }

    // Board discs, placed by the disc grid
    TShape **boardShapes[64] = {
        &Shape1,  &Shape2,  &Shape3,  &Shape4,  &Shape5,  &Shape6,  &Shape7,  &Shape8,  &Shape9,  &Shape10, &Shape11,
        &Shape12, &Shape13, &Shape14, &Shape15, &Shape16, &Shape17, &Shape18, &Shape19, &Shape20, &Shape21, &Shape22,
        &Shape23, &Shape24, &Shape25, &Shape26, &Shape27, &Shape28, &Shape29, &Shape30, &Shape31, &Shape32, &Shape33,
        &Shape34, &Shape35, &Shape36, &Shape37, &Shape38, &Shape39, &Shape40, &Shape41, &Shape42, &Shape43, &Shape44,
        &Shape45, &Shape46, &Shape47, &Shape48, &Shape49, &Shape50, &Shape51, &Shape52, &Shape53, &Shape54, &Shape55,
        &Shape56, &Shape57, &Shape58, &Shape59, &Shape60, &Shape61, &Shape62, &Shape63, &Shape64};
    for (int n = 1; n <= 64; ++n) {
        auto *disc = new TShape(this, TShape::Kind::Circle);
        disc->setObjectName(QStringLiteral("Shape%1").arg(n));
        *boardShapes[n - 1] = disc;
        m_shapes[std::size_t(n - 1)] = disc;
    }
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            ShapeByNumber(discNumber(c, r))->setGeometry(56 * (c - 1), 48 * r, 65, 41);

    // Move machinery, never shown
    PLACE(BitBtn1, new TBitBtn(this, Glyph::All), 8, 360, 105, 33);
    BitBtn1->setText(QStringLiteral("&Move"));
    PLACE(Edit2, new QLineEdit(this), 120, 368, 169, 21);
    PLACE(Button1, new QPushButton(QStringLiteral("Button1"), this), 296, 368, 75, 25);
    BitBtn1->hide();
    Edit2->hide();
    Button1->hide();

    // Play Again
    // Above the board, where the column buttons stand, so that the finished
    // game and its marked line stay in sight.
    PLACE(BitBtn3, new TBitBtn(this, Glyph::None), 120, 16, 217, 25);
    BitBtn3->setText(QStringLiteral("&Play Again"));
    BitBtn3->hide();

    // Connect and chat
    PLACE(BitBtn2, new TBitBtn(this, Glyph::Yes), 464, 16, 169, 89);
    BitBtn2->setText(QStringLiteral("&Connect"));
    PLACE(Memo3, new TMemo(this, TMemo::Kind::Log), 464, 16, 169, 89);
    Memo3->hide();
    PLACE(Memo4, new TMemo(this, TMemo::Kind::OneLine), 464, 104, 169, 17);
    Memo4->hide();
    Sockets1 = new TSockets(this);
    Sockets1->setObjectName(QStringLiteral("Sockets1"));
    Sockets1->MaximumReceiveLength = sockets::kReceiveLength;

    // Bombs group
    PLACE(GroupBox2, new TGroupBox(QStringLiteral("Bombs:"), this), 464, 120, 169, 81);
    setCaptionColor(GroupBox2, clRed);
    GroupBox2->setFont(sans11);
    TShape **bombDiscs[3] = {&Shape67, &Shape68, &Shape69};
    for (int i = 0; i < 3; ++i) {
        auto *bomb = new TShape(GroupBox2, TShape::Kind::Ellipse);
        bomb->setObjectName(QStringLiteral("Shape%1").arg(67 + i));
        bomb->setGeometry(8, 16 + 16 * i, 65, 17);
        bomb->setBrushColor(clFuchsia);
        bomb->setBrushStyle(TShape::BrushStyle::BDiagonal);
        bomb->setPenColor(clTeal);
        bomb->setPenStyle(TShape::PenStyle::Dash);
        *bombDiscs[i] = bomb;
        m_shapes[std::size_t(66 + i)] = bomb;
    }
    PLACE(Label4, makeLabel(GroupBox2, QStringLiteral("Bombs Left: 3")), 88, 32, 65, 13);
    PLACE(BitBtn13, new TBitBtn(GroupBox2, Glyph::Ok), 88, 8, 65, 25);
    BitBtn13->setText(QStringLiteral("OK"));
    PLACE(BitBtn14, new TBitBtn(GroupBox2, Glyph::Cancel), 88, 48, 65, 25);
    BitBtn14->setText(QStringLiteral("Cancel"));
    for (TBitBtn *button : {BitBtn13, BitBtn14}) {
        setTextColor(button, clTeal);
        button->setFont(sans11);
        button->hide();
    }

    // Player colour legend
    PLACE(Shape65, new TShape(this, TShape::Kind::Circle), 512, 208, 65, 17);
    Shape65->setBrushColor(clRed);
    PLACE(Shape66, new TShape(this, TShape::Kind::Circle), 600, 208, 33, 17);
    Shape66->setBrushColor(clBlack);
    m_shapes[64] = Shape65;
    m_shapes[65] = Shape66;
    PLACE(Label5, makeLabel(this, QStringLiteral("Player 2:")), 488, 208, 41, 13);
    PLACE(Label6, makeLabel(this, QStringLiteral("Player 1:")), 560, 208, 41, 13);
    for (QLabel *label : {Label5, Label6}) {
        setTextColor(label, clRed);
        label->setFont(sans11);
    }

    // Status group
    PLACE(GroupBox1, new TGroupBox(QStringLiteral("Status:"), this), 464, 224, 169, 201);
    setCaptionColor(GroupBox1, clRed);
    GroupBox1->setFont(sans11);
    PLACE(Label1, makeLabel(GroupBox1, QStringLiteral("Host:")), 8, 144, 25, 13);
    setTextColor(Label1, clRed);
    PLACE(Label3, makeLabel(GroupBox1, QStringLiteral("You are player number: 2")), 24, 104, 118, 13);
    PLACE(Memo2, new TMemo(GroupBox1, TMemo::Kind::Log), 8, 16, 153, 81);
    setTextColor(Memo2, clTeal);
    PLACE(CheckBox1, new QCheckBox(QStringLiteral("Server Mode"), GroupBox1), 16, 120, 81, 17);
    setCaptionColor(CheckBox1, clRed);
    PLACE(Edit1, new QLineEdit(GroupBox1), 32, 144, 129, 21);
    setTextColor(Edit1, clBlack);
    PLACE(BitBtn4, new TBitBtn(GroupBox1, Glyph::Stats), 8, 168, 153, 25);
    BitBtn4->setText(QStringLiteral("Stats"));
    setTextColor(BitBtn4, clTeal);
    PLACE(CheckBox2, new QCheckBox(QStringLiteral("Sound"), GroupBox1), 112, 120, 49, 17);
    CheckBox2->setChecked(true);

    // Options panel
    PLACE(Panel1, new TPanel(this, true), 104, 144, 265, 185);
    setBackground(Panel1, 0x808040);
    PLACE(Label7, makeLabel(Panel1, QStringLiteral("Your Name To use in Chat:")), 32, 32, 200, 12);
    setTextColor(Label7, clRed);
    Label7->setFont(pixelFont("MSI Console", 12));
    PLACE(Label8, makeLabel(Panel1, QStringLiteral("t")), 64, 80, 22, 40);
    PLACE(Label9, makeLabel(Panel1, QStringLiteral("g")), 104, 88, 30, 40);
    PLACE(Label10, makeLabel(Panel1, QStringLiteral("x")), 144, 104, 41, 40);
    const std::pair<QLabel *, TColor> logoLetters[] = {{Label8, clBlue}, {Label9, clRed}, {Label10, clAqua}};
    for (const auto &[letter, color] : logoLetters) {
        setTextColor(letter, color);
        letter->setFont(pixelFont("Wide Latin", 32, true));
    }
    PLACE(Shape70, new TShape(Panel1, TShape::Kind::Circle), 160, 80, 25, 17);
    PLACE(Shape71, new TShape(Panel1, TShape::Kind::Circle), 232, 80, 25, 17);
    PLACE(Shape72, new TShape(Panel1, TShape::Kind::Circle), 208, 80, 25, 17);
    PLACE(Shape73, new TShape(Panel1, TShape::Kind::Circle), 184, 80, 25, 17);
    for (TShape *disc : {Shape70, Shape71, Shape72, Shape73})
        disc->setBrushColor(clRed);
    PLACE(Shape74, new TShape(Panel1, TShape::Kind::Rectangle), 152, 88, 105, 1);
    for (int n = 70; n <= 74; ++n)
        m_shapes[std::size_t(n - 1)] = findChild<TShape *>(QStringLiteral("Shape%1").arg(n));
    PLACE(Edit3, new QLineEdit(QStringLiteral("NickName"), Panel1), 32, 48, 193, 21);
    setTextColor(Edit3, clWindowText);
    PLACE(BitBtn15, new TBitBtn(Panel1, Glyph::Ok), 40, 144, 75, 25);
    BitBtn15->setText(QStringLiteral("OK"));
    PLACE(CheckBox3, new QCheckBox(QStringLiteral("Bombless game"), Panel1), 144, 152, 97, 17);
    PLACE(Panel2, new TPanel(Panel1, false), 0, 0, 265, 17);
    Panel2->setCaption(QStringLiteral("Please config here, then play."));
    setBackground(Panel2, clBlue);
    setTextColor(Panel2, clWhite);
    Panel2->setFont(pixelFont("Wide Latin", 11));

    // Timers
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer); // the peer gets its full three seconds
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    Timer2->start();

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
    connect(Memo4, &QPlainTextEdit::textChanged, this, &TForm1::KeepChatWithinOneReceive);
    connect(Edit3, &QLineEdit::textChanged, this, &TForm1::KeepChatWithinOneReceive);

    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(const_cast<QWidget *>(tabOrder[i - 1]), const_cast<QWidget *>(tabOrder[i]));
}

#undef PLACE

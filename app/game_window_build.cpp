// Builds the window from its control table (app/control_table.cpp): makes,
// places and dresses each row's control, then fits captions, stacks the
// figures beneath.
#include "app/game_window.h"
#include "app/caption_room.h"
#include "app/computer_play.h"
#include "app/control_table.h"
#include "app/help_and_keys.h"
#include "app/hint.h"
#include "app/look.h"
#include "app/network_games.h"
#include "app/opponent_watch.h"
#include "app/player_record.h"
#include "app/statistics_window.h"
#include "app/scaled_layout.h"
#include "app/sound.h"
#include "app/widget_seams.h"
#include "net/receive_length.h"
#include "sockets/socket_component.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>

GameWindow *mainWindow = nullptr;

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

// The colour of a window or panel; edits and text boxes keep their own white.
void setBackground(QWidget *w, TColor color)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

void setEditBackground(QWidget *w, TColor color)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Base, toQColor(color));
    w->setPalette(palette);
}

// Figures and labels lie beneath the window-type controls of their parent.
void lowerDrawnOnly(QWidget *parent)
{
    const QObjectList children = parent->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (qobject_cast<ShapeWidget *>(*it) || qobject_cast<QLabel *>(*it))
            static_cast<QWidget *>(*it)->lower();
}

// The table widths fit the named face; a wider face must not cut a caption of a
// label or check box short, so those grow to their text, but only up to the
// next control on their row and the inside of their parent's frame. Where
// that room is still too small, the caption's letters close up a little.
void fitCaptions(QWidget *parent)
{
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QCheckBox *>(w))
            continue;
        const int room = captionRoom(w);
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


using controls::Control;
using controls::Face;
using controls::Kind;
using controls::kUnset;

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
    return QFont();
}

// Makes one row's control; the kinds whose constructor takes the text get it here.
QWidget *make(const Control &row, QWidget *parent)
{
    switch (row.kind) {
    case Kind::OneLine: return new TextBox(parent, TextBox::Kind::OneLine);
    case Kind::Log: return new TextBox(parent, TextBox::Kind::Log);
    case Kind::Label: return makeLabel(parent, row.caption);
    case Kind::GlyphButton: return new GlyphButton(parent, row.glyph);
    case Kind::PushButton: return new QPushButton(row.caption, parent);
    case Kind::LineEdit: return row.caption.isEmpty() ? new QLineEdit(parent) : new QLineEdit(row.caption, parent);
    case Kind::CheckBox: return new QCheckBox(row.caption, parent);
    case Kind::GroupBox: return new EtchedGroupBox(row.caption, parent);
    case Kind::Panel: return new CaptionPanel(parent, true);
    case Kind::FlatPanel: return new CaptionPanel(parent, false);
    case Kind::Circle: return new ShapeWidget(parent, ShapeWidget::Kind::Circle);
    case Kind::Ellipse: return new ShapeWidget(parent, ShapeWidget::Kind::Ellipse);
    case Kind::Rectangle: return new ShapeWidget(parent, ShapeWidget::Kind::Rectangle);
    }
    return nullptr;
}

// What a placed control holds: the text of the kinds that take it later, a
// text box's frame, a tick, a figure's fill and outline.
void fill(QWidget *w, const Control &row)
{
    if (auto *textBox = qobject_cast<TextBox *>(w)) {
        if (row.frameless)
            textBox->setFrameShape(QFrame::NoFrame);
        if (!row.caption.isEmpty())
            textBox->setPlainText(row.caption);
    } else if (auto *button = qobject_cast<GlyphButton *>(w)) {
        button->setText(row.caption);
    } else if (auto *panel = qobject_cast<CaptionPanel *>(w)) {
        if (!row.caption.isEmpty())
            panel->setCaption(row.caption);
    } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
        if (row.checked)
            box->setChecked(true);
    } else if (auto *shape = qobject_cast<ShapeWidget *>(w)) {
        if (row.brush != kUnset)
            shape->setBrushColor(row.brush);
        if (row.bombLook) {
            shape->setBrushStyle(ShapeWidget::BrushStyle::BDiagonal);
            shape->setPenColor(clTeal);
            shape->setPenStyle(ShapeWidget::PenStyle::Dash);
        }
    }
}

// The row's look: colours, font, visibility.
void dress(QWidget *w, const Control &row)
{
    if (row.editBackground != kUnset)
        setEditBackground(w, row.editBackground);
    if (row.background != kUnset)
        setBackground(w, row.background);
    if (row.textColour != kUnset)
        setTextColor(w, row.textColour);
    if (row.captionColour != kUnset)
        setCaptionColor(w, row.captionColour);
    if (row.face != Face::Inherited)
        w->setFont(faceFont(row.face));
    if (!row.visible)
        w->hide();
}

} // namespace

GameWindow::GameWindow(QWidget *parent) : QWidget(parent)
{
    installWidgetSeams();
    sound::install();
    setObjectName(QStringLiteral("mainWindow"));
    m_caption = QString::fromLatin1(kCaption);
    setWindowTitle(m_caption);
    setGeometry(5, 13, 629, 432);
    registerFontSubstitutes();
    setFont(pixelFont("MS Sans Serif", 11));
    setTextColor(this, clWindowText);
    setBackground(this, 0xA00000);
    m_core = new GameCore(this);
    m_core->setObjectName(QStringLiteral("GameCore"));
    BuildControls();
    ConnectHandlers();
    ConnectCoreSignals();
    new ComputerPlay(*this);
    new NetworkGames(*this);
    AddPlayerTools();
    installHelpAndKeys(*this);
    AddPlayAids();
    new ScaledLayout(this); // the tables' layout, grown and shrunk with the window
    // Smaller, the text shrinks below its fitted size and captions are cut:
    // the tables' own size is as small as the window goes.
    setMinimumSize(629, 432);
}

void GameWindow::AddPlayerTools()
{
    auto *watch = new OpponentWatch(*this);
    new HintGiver(*this, *watch);
    auto *record = new PlayerRecord(*watch, this);
    auto *statistics = new StatisticsWindow(*this, *record);
    // After the core's handler: the block is in the status log, and in the window.
    connect(StatsButton, &QAbstractButton::clicked, statistics, &StatisticsWindow::showNow);
    new LookChooser(*this);
}

void GameWindow::BuildControls()
{
    QHash<QString, QWidget *> byName;
    for (const Control &row : controls::windowControls()) {
        QWidget *parent = row.parent ? byName.value(QString::fromLatin1(row.parent)) : this;
        QWidget *w = make(row, parent);
        w->setObjectName(row.name);
        w->setGeometry(row.geometry);
        fill(w, row);
        dress(w, row);
        row.bind(*this, w);
        byName.insert(row.name, w);
    }
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            m_discs[std::size_t(8 * (c - 1) + r - 1)] = static_cast<ShapeWidget *>(byName.value(controls::discName(c, r)));

    Network = new sockets::SocketComponent(this);
    Network->setObjectName(QStringLiteral("Network"));
    Network->maxReceiveLength = wire::kReceiveLength;

    LogoBlinkTimer = new QTimer(this);
    LogoBlinkTimer->setObjectName(QStringLiteral("LogoBlinkTimer"));
    LogoBlinkTimer->setInterval(1000);
    LogoBlinkTimer->start();

    for (QWidget *parent : {static_cast<QWidget *>(this), static_cast<QWidget *>(StatusGroup),
                            static_cast<QWidget *>(BombsGroup), static_cast<QWidget *>(OptionsPanel)}) {
        fitCaptions(parent);
        lowerDrawnOnly(parent);
    }

    for (QWidget *edit : {static_cast<QWidget *>(PointsLine), static_cast<QWidget *>(ChatLine),
                          static_cast<QWidget *>(HostField), static_cast<QWidget *>(NicknameField)})
        guardColumnKeys(edit);
}


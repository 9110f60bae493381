/*
 * Gives the window's controls the names and descriptions a screen reader speaks, and lets a reader
 * press the figures that take presses. applyAccessibleNames() copies fixed texts from kNames to
 * the controls it finds by object name, then numbers the column buttons and the discs by their
 * place. A disc's text is not fixed: describeDisc() runs once at set-up and again on lookChanged,
 * so it follows the game. Separately, shapeInterface() hands Qt an AccessibleShape for a
 * ShapeWidget, which looks at the shape's onMouseDown each time it is asked. The controls must
 * exist before applyAccessibleNames() runs.
 */
#include "app/accessible_names.h"

#include "app/game_window.h"

#include <QAccessibleWidget>

namespace {

struct Entry {
    const char *control; // objectName
    const char *name;    // empty: a label's own text is its name
    const char *description;
};

// Labels whose text changes keep it as their name, so a reader hears the text.
const Entry kNames[] = {
    {"mainWindow", "Tumblegrid", "Four in a row against another player over the network"},
    {"PointsLine", "Points", "Both players' points"},
    {"ChatLabel", "", "The chat box and its input follow"},
    {"MoveButton", "Move", "Not used by the player"},
    {"MoveColumnField", "Column of the move", "Not used by the player"},
    {"BoardResetButton", "Board reset", "Not used by the player"},
    {"PlayAgainButton", "Play Again", "Starts the next game on both copies (Alt+P)"},
    {"ConnectButton", "Connect", "Connects to the host typed into Host (Alt+C)"},
    {"ChatLog", "Chat", "The chat lines of both players, newest last"},
    {"ChatLine", "Chat input", "Type a line and press Enter to send it"},
    {"BombsGroup", "Bombs", "Three bombs a game, each clears a whole column on both boards"},
    {"BombDisc1", "Bomb 1", "Space chooses this bomb; then OK arms it and a column button fires it"},
    {"BombDisc2", "Bomb 2", "Space chooses this bomb; then OK arms it and a column button fires it"},
    {"BombDisc3", "Bomb 3", "Space chooses this bomb; then OK arms it and a column button fires it"},
    {"BombsLabel", "", "How many bombs are left"},
    {"BombOkButton", "Arm the bomb", "Pays 5000 points; the next column button fires the bomb"},
    {"BombCancelButton", "Cancel the bomb", "Puts the chosen bomb back"},
    {"Player2LegendDisc", "Red disc", "Player 2 plays the red discs"},
    {"Player1LegendDisc", "Black disc", "Player 1 plays the black discs"},
    {"Player2LegendLabel", "", "The legend of player 2's colour"},
    {"Player1LegendLabel", "", "The legend of player 1's colour"},
    {"StatusGroup", "Status", "The status log, this copy's role and the connection"},
    {"HostLabel", "", "The host to connect to"},
    {"PlayerNumberLabel", "", "This copy's player number"},
    {"StatusLogView", "Status log", "What has happened, newest line last"},
    {"ServerModeBox", "Server Mode", "Listen for a player, and play player 1 with the black discs"},
    {"HostField", "Host", "The address of the copy to connect to"},
    {"StatsButton", "Stats", "Writes the statistics into the status log and shows them beside your record"},
    {"SoundBox", "Sound", "Plays the sounds of drops and bombs"},
    {"TurnLabel", "", "Whose turn it is"},
    {"NextStepLabel", "", "What to do to start a game"},
    {"ComputerButton", "Play the computer", "Chooses a level and who moves first, then starts a game against the computer"},
    {"HelpButton", "Help", "How to play, the bombs, the points, the chat and the keys (F1)"},
    {"OptionsPanel", "Options", "Set your chat name, then press OK"},
    {"OptionsTitle", "Please config here, then play.", "The options' title"},
    {"NicknameLabel", "", "The chat name follows"},
    {"NicknameField", "Your chat name", "The name your chat lines go under"},
    {"OptionsOkButton", "OK", "Closes the options"},
    {"BomblessBox", "Bombless game", "Asks the other player for a game without bombs"},
    {"LogoLetterT", "Logo", "The game's logo"},
    {"LogoLetterG", "Logo", "The game's logo"},
    {"LogoLetterX", "Logo", "The game's logo"},
    {"LogoDisc1", "Logo", "The game's logo"},
    {"LogoDisc2", "Logo", "The game's logo"},
    {"LogoDisc3", "Logo", "The game's logo"},
    {"LogoDisc4", "Logo", "The game's logo"},
    {"LogoLine", "Logo", "The game's logo"},
};

// Tells the disc's state from its brush colour alone. A colour outside the three cases is spoken
// as its hex name: clTeal, 0x808000 in blue-green-red order, comes out as "a disc of colour
// #008080".
QString discContents(const ShapeWidget &disc)
{
    switch (disc.brushColor()) {
    case clRed:
        return QStringLiteral("red disc, player 2");
    case clBlack:
        return QStringLiteral("black disc, player 1");
    case clWhite:
        return QStringLiteral("empty");
    default:
        return QStringLiteral("a disc of colour %1").arg(toQColor(disc.brushColor()).name());
    }
}

// Builds both texts from nothing on each call, so a mark that has been taken off the disc also
// leaves its description. Column and row count from 1, with row 1 at the top.
void describeDisc(ShapeWidget &disc, int column, int row)
{
    QString contents = discContents(disc);
    // The marks are tested independently and may add up: a red disc with the first two is "red
    // disc, player 2, the opponent's last disc, in the winning line".
    if (disc.lastMoveMark())
        contents += QStringLiteral(", the opponent's last disc");
    if (disc.winMark())
        contents += QStringLiteral(", in the winning line");
    if (disc.hintMark())
        contents += QStringLiteral(", the hint");
    const QString where = QStringLiteral("Column %1, row %2%3")
                              .arg(column)
                              .arg(row)
                              .arg(row == 1 ? QStringLiteral(" (top)") : row == 8 ? QStringLiteral(" (bottom)") : QString());
    disc.setAccessibleName(where + QStringLiteral(": ") + contents);
    // The description repeats the contents without the place, as a sentence of its own: "red disc,
    // player 2" becomes "Red disc, player 2".
    disc.setAccessibleDescription(contents.left(1).toUpper() + contents.mid(1));
}

// A figure is a picture to a reader, unless it takes presses (the bomb
// discs): then it is a button that a reader can press.
class AccessibleShape : public QAccessibleWidget {
public:
    explicit AccessibleShape(ShapeWidget *shape) : QAccessibleWidget(shape) {}
    QAccessible::Role role() const override
    {
        // Asked anew on each call, so a shape whose handler is set or cleared after the interface
        // was made changes its role with it.
        return shape()->onMouseDown ? QAccessible::Button : QAccessible::Graphic;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (shape()->onMouseDown)
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &action) override
    {
        // An action arrives by name and need not come from a fresh actionNames(), so the handler
        // is tested again before the call. Other actions, and a press on a plain figure, go to the
        // base class.
        if (action == pressAction() && shape()->onMouseDown)
            shape()->onMouseDown();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a ShapeWidget.
    ShapeWidget *shape() const { return static_cast<ShapeWidget *>(widget()); }
};

// Qt tries an object's own class name first and then those of its base classes, so a class derived
// from ShapeWidget gets here too. Returning null leaves the object to Qt's other factories; a
// returned interface belongs to Qt.
QAccessibleInterface *shapeInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("ShapeWidget") && object && object->isWidgetType())
        return new AccessibleShape(static_cast<ShapeWidget *>(object));
    return nullptr;
}

} // namespace

void applyAccessibleNames(GameWindow &window)
{
    // A static initialiser runs once per process, so naming a second window does not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(shapeInterface);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    for (const Entry &entry : kNames) {
        const QString objectName = QString::fromLatin1(entry.control);
        // findChild() searches only below the window, so the window's own entry has to be matched
        // by hand.
        QWidget *control = objectName == window.objectName() ? &window : window.findChild<QWidget *>(objectName);
        if (!control)
            continue;
        // Skipping an empty name leaves the accessible name unset, and Qt then falls back on the
        // label's text. Setting a name here would hide later changes of that text.
        if (*entry.name)
            control->setAccessibleName(QString::fromUtf8(entry.name));
        control->setAccessibleDescription(QString::fromUtf8(entry.description));
    }
    for (int c = 1; c <= 8; ++c) {
        GlyphButton *button = window.ColumnButton(c);
        button->setAccessibleName(QStringLiteral("Column %1").arg(c));
        button->setAccessibleDescription(
            QStringLiteral("Drops a disc into column %1 (Alt+%1); with a bomb armed, fires it into that column").arg(c));
        for (int r = 1; r <= 8; ++r) {
            ShapeWidget *disc = window.Disc(c, r);
            describeDisc(*disc, c, r);
            // The disc is also the context object, so the connection ends with it and the captured
            // pointer cannot outlive it.
            QObject::connect(disc, &ShapeWidget::lookChanged, disc, [disc, c, r] { describeDisc(*disc, c, r); });
        }
    }
}

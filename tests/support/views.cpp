/*
 * Reads a game window as plain strings and flags that tests can compare in one step, and builds
 * the exact texts expected on the wire, on the points line and in the log. The readers change
 * nothing; press() alone acts on a window, through a simulated mouse click.
 */
#include "support/views.h"

#include "support/controls_of.h"
#include "support/copies.h"

#include "app/colors.h"

#include <QAbstractButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

QStringList lines(const TextBox *box)
{
    const QString text = box->toPlainText();
    // Splitting an empty string would give one empty line, not none.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool shown(const GameWindow &f, const QWidget *w)
{
    // A hidden parent between w and the window counts as hidden too.
    return w->isVisibleTo(&f);
}

QString columnButtons(const GameWindow &f)
{
    int count = 0;
    for (int c = 1; c <= 8; ++c)
        count += shown(f, columnButton(f, c)) ? 1 : 0;
    return count == 8 ? QStringLiteral("shown") : count == 0 ? QStringLiteral("hidden") : QStringLiteral("mixed");
}

QStringList boardRows(const GameWindow &f)
{
    QStringList rows;
    for (int r = 1; r <= 8; ++r) {
        QString row;
        for (int c = 1; c <= 8; ++c) {
            const char cell = char(f.core().rules().cell(c, r));
            row += cell == ' ' ? QLatin1Char('.') : QLatin1Char(cell);
        }
        rows << row;
    }
    return rows;
}

bool discsShowTheBoard(const GameWindow &f)
{
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            const char cell = char(f.core().rules().cell(c, r));
            const TColor want = cell == '1' ? clBlack : cell == '2' ? clRed : clWhite;
            if (disc(f, c, r)->brushColor() != want)
                return false;
        }
    return true;
}

bool press(QAbstractButton *button)
{
    // isVisible() also needs the window itself on screen, unlike shown(). True means the click was
    // sent, not that it had an effect.
    if (!button->isVisible())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QString richContentIn(const QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Checked per fragment in this order: a bold link is named as bold text.
            if (format.isImageFormat())
                return QStringLiteral("an image");
            if (format.fontWeight() > QFont::Normal)
                return QStringLiteral("bold text");
            if (format.fontItalic())
                return QStringLiteral("italic text");
            if (format.isAnchor())
                return QStringLiteral("a link");
        }
    return {};
}

QByteArray moveLine(int column, int row, int player)
{
    // moveLine(1, 8, 2) gives "1:8,2[redraw|Show" and a carriage return.
    return QStringLiteral("%1:%2,%3[redraw|Show\r").arg(column).arg(row).arg(player).toLatin1();
}

QString longForm(int one, int two)
{
    return QStringLiteral("Player 1's points: %1 ---------------- Player 2's points: %2").arg(one).arg(two);
}

QStringList sessionEndLines(const GameWindow &f, const QString &line)
{
    QStringList expected{line};
    // The role and port are read at the call, so call it while the copy still has them.
    if (f.core().rules().listening)
        expected << QStringLiteral("Waiting for a player on port ") + QString::number(listeningPort(f));
    return expected;
}

/*
 * Keeps a table of game results, one row per kind of opponent, and carries it between starts
 * through QSettings. Each result signal from the watch adds one to the row of the level it reports
 * at that moment. restore() replaces the whole table, so it belongs before the first game; save()
 * writes back the rows touched since.
 */
#include "app/player_record.h"

#include "app/computer_dialog.h"
#include "app/opponent_watch.h"

#include <QSettings>

#include <algorithm>
#include <limits>

namespace {

// The group a row is saved under: a win at level 3 is counted in record/computer-level-3/won.
QString rowKey(int row)
{
    return row == 0 ? QStringLiteral("record/people") : QStringLiteral("record/computer-level-%1").arg(row);
}

// Indexed by Result, so the order must match the enum; changing a word loses sight of the counts
// already saved under it.
const char *const kResultKeys[PlayerRecord::kResults] = {"won", "drawn", "lost", "left"};

} // namespace

PlayerRecord::PlayerRecord(OpponentWatch &watch, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("PlayerRecord"));
    const auto counting = [this, &watch](Result result) {
        // Level 0, a person, gives row 0; a level above 6 would be counted in row 6 and not index
        // past the table.
        return [this, &watch, result] { add(std::clamp(watch.computerLevel(), 0, kRows - 1), result); };
    };
    connect(&watch, &OpponentWatch::gameWon, this, counting(Won));
    connect(&watch, &OpponentWatch::gameDrawn, this, counting(Drawn));
    connect(&watch, &OpponentWatch::gameLost, this, counting(Lost));
    connect(&watch, &OpponentWatch::gameLeft, this, counting(Left));
}

QString PlayerRecord::rowName(int row)
{
    if (row == 0)
        return QStringLiteral("Against people");
    for (const ComputerDialog::Level &named : ComputerDialog::kLevels)
        if (named.level == row)
            return QStringLiteral("Computer, level %1 (%2)").arg(row).arg(QString::fromLatin1(named.name));
    return QStringLiteral("Computer, level %1").arg(row);
}

QString PlayerRecord::resultName(Result result)
{
    switch (result) {
    case Won: return QStringLiteral("Won");
    case Drawn: return QStringLiteral("Drawn");
    case Lost: return QStringLiteral("Lost");
    case Left: break;
    }
    return QStringLiteral("Left");
}

void PlayerRecord::add(int row, Result result)
{
    int &n = m_counts[std::size_t(row)][std::size_t(result)];
    // Stops at the largest int, as signed overflow is undefined.
    if (n < std::numeric_limits<int>::max())
        ++n;
    m_changed[std::size_t(row)] = true;
    emit changed();
}

void PlayerRecord::restore(QSettings &settings)
{
    for (int row = 0; row < kRows; ++row)
        for (int result = 0; result < kResults; ++result) {
            bool ok = false;
            const int n = settings.value(rowKey(row) + QLatin1Char('/') + QLatin1String(kResultKeys[result])).toInt(&ok);
            // A missing or unreadable count starts at 0, and so does a negative one.
            m_counts[std::size_t(row)][std::size_t(result)] = ok ? std::max(0, n) : 0;
        }
    m_changed.fill(false);
    emit changed();
}

void PlayerRecord::save(QSettings &settings) const
{
    for (int row = 0; row < kRows; ++row) {
        if (!m_changed[std::size_t(row)])
            continue;
        for (int result = 0; result < kResults; ++result)
            settings.setValue(rowKey(row) + QLatin1Char('/') + QLatin1String(kResultKeys[result]),
                              m_counts[std::size_t(row)][std::size_t(result)]);
    }
}

#pragma once
// The player's own record across starts: games won, drawn, lost and left,
// against people and against the computer at each of its levels. It counts
// what the opponent watch reports and is kept with the remembered settings.
#include <QObject>
#include <QString>

#include <array>

class OpponentWatch;
class QSettings;

class PlayerRecord : public QObject {
    Q_OBJECT
public:
    enum Result { Won, Drawn, Lost, Left };
    static constexpr int kResults = 4;
    // Row 0: against people; row L: against the computer at level L.
    static constexpr int kRows = 7;

    explicit PlayerRecord(OpponentWatch &watch, QObject *parent);

    int count(int row, Result result) const { return m_counts[std::size_t(row)][std::size_t(result)]; }
    static QString rowName(int row);
    static QString resultName(Result result);

    void restore(QSettings &settings);
    // Writes the rows that changed since restore().
    void save(QSettings &settings) const;

signals:
    void changed();

private:
    void add(int row, Result result);

    std::array<std::array<int, kResults>, kRows> m_counts{};
    std::array<bool, kRows> m_changed{};
};

/*
 * Builds a dialog that sets the game core's statistics text beside a table of counts from the
 * player record. The constructor makes the widgets but leaves the text and cells empty; one
 * refresh rereads both sources in full. It runs at each request to show the window and whenever
 * the record signals a change, so the game window and the record must still exist at those times.
 */
#include "app/statistics_window.h"

#include "app/game_window.h"
#include "app/player_record.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

StatisticsWindow::StatisticsWindow(GameWindow &window, const PlayerRecord &record)
    : QDialog(&window), m_window(window), m_record(record), m_block(new QPlainTextEdit(this)),
      m_table(new QTableWidget(PlayerRecord::kRows, PlayerRecord::kResults, this))
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    setWindowTitle(QStringLiteral("Statistics"));
    setAccessibleName(QStringLiteral("Statistics"));
    setAccessibleDescription(QStringLiteral("This run's statistics beside your record over every start"));
    m_block->setObjectName(QStringLiteral("StatisticsText"));
    m_block->setReadOnly(true);
    m_block->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_block->setAccessibleName(QStringLiteral("This run's statistics"));
    m_block->setAccessibleDescription(QStringLiteral("The wins of each player and the moves of the last and of this game, as Stats writes them"));
    // Measured after the fixed font is set, so one character's advance stands for all: at 8 pixels
    // each, the minimum is 240.
    m_block->setMinimumWidth(m_block->fontMetrics().horizontalAdvance(QLatin1Char('*')) * 30);

    m_table->setObjectName(QStringLiteral("RecordTable"));
    m_table->setAccessibleName(QStringLiteral("Your record across games"));
    m_table->setAccessibleDescription(QStringLiteral("Games won, drawn, lost and left, against people and against the computer at each level"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList columns, rows;
    for (int result = 0; result < PlayerRecord::kResults; ++result)
        columns << PlayerRecord::resultName(PlayerRecord::Result(result));
    for (int row = 0; row < PlayerRecord::kRows; ++row)
        rows << PlayerRecord::rowName(row);
    m_table->setHorizontalHeaderLabels(columns);
    m_table->setVerticalHeaderLabels(rows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Each cell gets its item here, because item() returns null for a cell without one and fill()
    // uses the pointer unchecked. The table owns the items.
    for (int row = 0; row < PlayerRecord::kRows; ++row)
        for (int result = 0; result < PlayerRecord::kResults; ++result) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, result, item);
        }

    auto *beside = new QHBoxLayout;
    beside->addWidget(m_block, 2);
    beside->addWidget(m_table, 3);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so pressing it emits rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(beside);
    layout->addWidget(buttons);
    // A change in the core's text alone does not refresh the window; it waits for the next record
    // change or showNow().
    connect(&record, &PlayerRecord::changed, this, &StatisticsWindow::fill);
    resize(720, 300);
}

void StatisticsWindow::fill()
{
    m_block->setPlainText(m_window.core().statisticsBlock().join(QLatin1Char('\n')));
    for (int row = 0; row < PlayerRecord::kRows; ++row)
        for (int result = 0; result < PlayerRecord::kResults; ++result)
            m_table->item(row, result)->setText(QString::number(m_record.count(row, PlayerRecord::Result(result))));
}

void StatisticsWindow::showNow()
{
    // Filling comes first so the window opens with current figures. If it is already visible,
    // show() changes nothing and the two calls after it bring it forward.
    fill();
    show();
    raise();
    activateWindow();
}

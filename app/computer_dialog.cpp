/*
 * Asks for a computer game's level and first mover, starting from the values passed in. The
 * constructor builds the controls and ties the buttons to accept() and reject(); level() and
 * firstMove() read the controls directly, so the caller asks them once the dialog is accepted and
 * before it is deleted.
 */
#include "app/computer_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QAbstractItemView>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <iterator>

const ComputerDialog::Level ComputerDialog::kLevels[4] = {
    {"Beginner", 1},
    {"Easy", 2},
    {"Medium", 4},
    {"Strongest", 6},
};

ComputerDialog::ComputerDialog(QWidget *parent, int level, ComputerOpponent::FirstMove firstMove)
    : QDialog(parent), m_level(new QComboBox(this)), m_playerFirst(new QRadioButton(tr("&You (red)"), this)),
      m_computerFirst(new QRadioButton(tr("The &computer (red)"), this))
{
    setObjectName(QStringLiteral("ComputerDialog"));
    setWindowTitle(tr("Play the computer"));
    m_level->setObjectName(QStringLiteral("ComputerLevel"));
    // The nearest named level to the one asked for.
    int chosen = 0;
    // The strict comparison keeps the earlier entry on a tie: level 3 is one step from both 2 and
    // 4 and selects "Easy", and level 5 selects "Medium".
    for (int i = 0; i < int(std::size(kLevels)); ++i) {
        // The level travels as the item's data, so level() depends on neither the item's position
        // nor its translated name.
        m_level->addItem(tr(kLevels[i].name), kLevels[i].level);
        if (std::abs(kLevels[i].level - level) < std::abs(kLevels[chosen].level - level))
            chosen = i;
    }
    m_level->setCurrentIndex(chosen);
    m_level->view()->setAccessibleName(tr("Levels"));
    m_playerFirst->setObjectName(QStringLiteral("PlayerMovesFirst"));
    m_computerFirst->setObjectName(QStringLiteral("ComputerMovesFirst"));
    (firstMove == ComputerOpponent::FirstMove::Computer ? m_computerFirst : m_playerFirst)->setChecked(true);

    auto *window = new QFormLayout;
    window->addRow(tr("&Level:"), m_level);
    auto *first = new QVBoxLayout;
    first->addWidget(m_playerFirst);
    first->addWidget(m_computerFirst);
    window->addRow(tr("Moves first:"), first);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *play = buttons->addButton(tr("&Play"), QDialogButtonBox::AcceptRole);
    play->setObjectName(QStringLiteral("PlayComputer"));
    play->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelComputer"));
    buttons->setAccessibleName(tr("Play or cancel")); // a reader announces the panel by name
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(window);
    layout->addWidget(buttons);
}

int ComputerDialog::level() const
{
    return m_level->currentData().toInt();
}

ComputerOpponent::FirstMove ComputerDialog::firstMove() const
{
    // Radio buttons with the same parent exclude each other and the constructor checks one, so
    // testing a single button settles the answer.
    return m_computerFirst->isChecked() ? ComputerOpponent::FirstMove::Computer : ComputerOpponent::FirstMove::Player;
}

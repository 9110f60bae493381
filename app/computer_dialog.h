#pragma once
// The choice of a game against the computer: how strong it plays and who
// moves first.
#include "app/computer_opponent.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QRadioButton;

class ComputerDialog : public QDialog {
    Q_OBJECT
public:
    struct Level {
        const char *name;
        int level; // the computer's --level
    };
    static const Level kLevels[4];

    ComputerDialog(QWidget *parent, int level, ComputerOpponent::FirstMove firstMove);

    int level() const;
    ComputerOpponent::FirstMove firstMove() const;

private:
    QComboBox *m_level;
    QRadioButton *m_playerFirst;
    QRadioButton *m_computerFirst;
};

#include "app/computer_play.h"

#include "app/computer_dialog.h"
#include "app/game_window.h"
#include "app/opponent_watch.h"
#include "seams/convert.h"
#include "seams/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

const char kBoxTitle[] = "Play the computer";

QString levelName(int level)
{
    for (const ComputerDialog::Level &named : ComputerDialog::kLevels)
        if (named.level == level)
            return QString::fromLatin1(named.name);
    return QStringLiteral("level %1").arg(level);
}

} // namespace

ComputerPlay::ComputerPlay(GameWindow &window)
    : QObject(&window), m_window(window), m_button(new QPushButton(QStringLiteral("Computer..."), &window))
{
    setObjectName(QStringLiteral("ComputerPlay"));
    m_opponent.setParent(this); // found with the window's other parts; destroyed as a member, first
    m_opponent.setObjectName(QStringLiteral("ComputerOpponent"));
    // In the free corner right of the points line and the chat label.
    m_button->setObjectName(QStringLiteral("ComputerButton"));
    m_button->setGeometry(522, 0, 64, 16);
    m_button->setToolTip(QStringLiteral("Play against the computer on this machine"));
    connect(m_button, &QPushButton::clicked, this, &ComputerPlay::offer);
    connect(&m_opponent, &ComputerOpponent::listening, this, &ComputerPlay::computerListens);
    // The listener for the computer goes with "Server Mode".
    connect(window.ServerModeBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_listensForComputer = false;
    });
    connect(&m_opponent, &ComputerOpponent::failed, this, [](const QString &why) {
        seams::showMessage(why, QString::fromLatin1(kBoxTitle));
    });
    // After the panel's own handler: the panel is closed by then.
    connect(window.OptionsOkButton, &QAbstractButton::clicked, this, [this] {
        if (m_joinOnOk && m_computerPort != 0)
            joinComputer();
        m_joinOnOk = false;
    });
}

void ComputerPlay::setLevel(int level)
{
    m_level = std::clamp(level, ComputerOpponent::kWeakest, ComputerOpponent::kStrongest);
}

void ComputerPlay::offer()
{
    const auto *watch = m_window.findChild<OpponentWatch *>();
    if (!m_window.core().rules().sessionLive() || (watch && watch->againstComputer()))
        return chooseGame();
    // A person is playing this copy: leaving needs the player's word.
    auto *question = new QMessageBox(QMessageBox::Question, QString::fromLatin1(kBoxTitle),
                                     QStringLiteral("A game with another player is running. Leave it to play the computer?"),
                                     QMessageBox::NoButton, &m_window);
    question->setObjectName(QStringLiteral("LeaveGameQuestion"));
    question->setTextFormat(Qt::PlainText);
    QPushButton *leave = question->addButton(QStringLiteral("&Leave the game"), QMessageBox::AcceptRole);
    leave->setObjectName(QStringLiteral("LeaveGame"));
    QPushButton *stay = question->addButton(QStringLiteral("&Keep playing"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("KeepPlaying"));
    question->setDefaultButton(stay);
    question->setEscapeButton(stay);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(leave, &QAbstractButton::clicked, this, &ComputerPlay::chooseGame);
    question->open();
}

void ComputerPlay::chooseGame()
{
    auto *dialog = new ComputerDialog(&m_window, m_level, m_firstMove);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { play(dialog->level(), dialog->firstMove()); });
    dialog->open();
}

void ComputerPlay::play(int level, ComputerOpponent::FirstMove firstMove)
{
    begin(level, firstMove, false);
}

void ComputerPlay::playOnStart(int level)
{
    begin(level, ComputerOpponent::FirstMove::Player, !m_window.OptionsPanel->isHidden());
}

void ComputerPlay::begin(int level, ComputerOpponent::FirstMove firstMove, bool waitForOk)
{
    setLevel(level);
    m_firstMove = firstMove;
    // The game in hand ends first: a person hears "QUIT", as when this copy
    // closes; the computer's going is no news to this copy.
    m_window.core().quitSession();
    m_opponent.stop();
    m_computerPort = 0;
    m_window.ConnectOnStart.clear(); // this game takes the place of a pending --connect
    m_joinOnOk = waitForOk;
    if (!waitForOk && !m_window.OptionsPanel->isHidden())
        m_window.OptionsOkButton->click(); // the choice is made: the options panel goes as OK does

    const QString program = ComputerOpponent::findProgram(QCoreApplication::applicationDirPath());
    if (program.isEmpty()) {
        seams::showMessage(QStringLiteral("The computer opponent (") + QString::fromLatin1(ComputerOpponent::kProgramName) +
                               QStringLiteral(") is not installed beside this program or on PATH."),
                           QString::fromLatin1(kBoxTitle));
        return;
    }
    const bool computerFirst = firstMove == ComputerOpponent::FirstMove::Computer;
    emit computerChosen(m_level);
    m_window.StatusLogView->addLine(QStringLiteral("Playing the computer (") + levelName(m_level) +
                          (computerFirst ? QStringLiteral("); it moves first.") : QStringLiteral("); you move first.")));
    if (!computerFirst) {
        if (m_window.ServerModeBox->isChecked())
            m_window.ServerModeBox->setChecked(false); // back to the connecting role, which moves first
        m_opponent.listen(program, m_level);
        return;
    }
    quint16 port = 0;
    if (!listenForComputer(&port)) {
        seams::showMessage(QStringLiteral("This copy could not listen for the computer opponent."),
                           QString::fromLatin1(kBoxTitle));
        return;
    }
    m_opponent.join(program, m_level, port);
}

bool ComputerPlay::listenForComputer(quint16 *port)
{
    // Always a free port of its own, never the game's, which other players
    // may be joining or another program may hold; and on loopback, where
    // only the computer on this machine can join.
    m_listensForComputer = true;
    *port = m_window.core().listenOnThisMachine();
    const QSignalBlocker quiet(m_window.ServerModeBox); // the core has its role already
    m_window.ServerModeBox->setChecked(*port != 0);
    return *port != 0;
}

void ComputerPlay::computerListens(quint16 port)
{
    m_computerPort = port;
    if (!m_joinOnOk)
        joinComputer();
}

void ComputerPlay::joinComputer()
{
    GameCore &core = m_window.core();
    if (core.rules().listening)
        return; // the player chose to listen meanwhile
    // The computer's port for this connection only: the game's own stays
    // what the command line made it.
    m_window.HostField->setText(QStringLiteral("127.0.0.1"));
    seams::guardHandler([&] { core.connectTo(m_window.HostField->text(), QString::number(m_computerPort)); });
}

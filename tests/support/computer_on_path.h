#pragma once
// The computer opponent the build made, first on PATH for the length of one
// test, so that a window's "Computer..." finds it as an installed one.
#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

class ComputerOnPath {
public:
    explicit ComputerOnPath(const QString &program) : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", (QFileInfo(program).absolutePath() + QLatin1Char(':') + QString::fromLocal8Bit(m_saved)).toLocal8Bit());
    }
    ~ComputerOnPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

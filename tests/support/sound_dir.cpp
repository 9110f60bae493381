/*
 * Fills a temporary directory with stub files and makes it current, gathering each failure into
 * m_valid.
 */
#include "support/sound_dir.h"

#include <QDir>
#include <QFile>

SoundDir::SoundDir(const QStringList &files) : m_previous(QDir::currentPath())
{
    m_valid = m_dir.isValid();
    for (const QString &name : files) {
        QFile file(m_dir.filePath(name));
        m_valid = m_valid && file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
    }
    m_valid = m_valid && QDir::setCurrent(m_dir.path());
}

SoundDir::~SoundDir()
{
    // Leave before m_dir is destroyed, which deletes the directory.
    QDir::setCurrent(m_previous);
}

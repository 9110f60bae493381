#pragma once
// The game looks its sounds up in the current directory: a fresh temporary
// one holding only the named files, current for the life of the object.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SoundDir {
public:
    explicit SoundDir(const QStringList &files = {});
    ~SoundDir();
    SoundDir(const SoundDir &) = delete;
    SoundDir &operator=(const SoundDir &) = delete;
    // The directory exists, holds the files and is current.
    bool isValid() const { return m_valid; }

private:
    QString m_previous;
    QTemporaryDir m_dir;
    bool m_valid = false;
};

/*
 * Each constructor puts a lambda in front of a seam that stores what the seam is given, so a test
 * reads the calls back from public fields.
 */
#include "support/recorders.h"

// m_seam is the last member, so the handler goes in after boxes and whenShown exist and comes out
// before they are destroyed.
MessageBoxRecorder::MessageBoxRecorder()
    : m_seam(seams::setMessageBoxHandler, [this](const seams::MessageBoxRequest &box) {
          boxes.push_back(box);
          if (whenShown)
              whenShown(box);
      })
{
}

QStringList MessageBoxRecorder::shown() const
{
    QStringList list;
    for (const auto &box : boxes)
        list << box.title + QStringLiteral(": ") + box.text;
    return list;
}

SoundRecorder::SoundRecorder()
    : m_seam(seams::setSoundHandler, [this](const QString &file) {
          played << file;
          if (whenPlayed)
              whenPlayed(file);
      })
{
}

ConversionErrorRecorder::ConversionErrorRecorder()
    : m_seam(seams::setConversionErrorHandler, [this](const QString &message) { messages << message; })
{
}

#include "support/recorders.h"

MessageBoxRecorder::MessageBoxRecorder()
    : m_previous(seams::setMessageBoxHandler([this](const seams::MessageBoxRequest &r) { boxes.push_back(r); }))
{
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    seams::setMessageBoxHandler(m_previous);
}

QStringList MessageBoxRecorder::shown() const
{
    QStringList list;
    for (const auto &box : boxes)
        list << box.title + QStringLiteral(": ") + box.text;
    return list;
}

SoundRecorder::SoundRecorder()
    : m_previous(seams::setSoundHandler([this](const QString &file) { played << file; }))
{
}

SoundRecorder::~SoundRecorder()
{
    seams::setSoundHandler(m_previous);
}

ConversionErrorRecorder::ConversionErrorRecorder()
    : m_previous(seams::setConversionErrorHandler([this](const QString &message) { messages << message; }))
{
}

ConversionErrorRecorder::~ConversionErrorRecorder()
{
    seams::setConversionErrorHandler(m_previous);
}

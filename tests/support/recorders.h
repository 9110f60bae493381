#pragma once
// Recorders for the three seams, installed for the life of the object: boxes,
// sounds and conversion failures are recorded instead of blocking a test.
#include "app/sound.h"
#include "seams/convert.h"
#include "seams/message_box.h"

#include <QStringList>
#include <vector>

class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    std::vector<seams::MessageBoxRequest> boxes;
    // "title: text" of every box so far, for compact comparisons.
    QStringList shown() const;
    void clear() { boxes.clear(); }

private:
    seams::MessageBoxHandler m_previous;
};

class SoundRecorder {
public:
    SoundRecorder();
    ~SoundRecorder();
    QStringList played;

private:
    seams::SoundHandler m_previous;
};

class ConversionErrorRecorder {
public:
    ConversionErrorRecorder();
    ~ConversionErrorRecorder();
    QStringList messages;

private:
    seams::ConversionErrorHandler m_previous;
};

// All three at once, as most window tests want.
struct SeamRecorders {
    MessageBoxRecorder boxes;
    SoundRecorder sounds;
    ConversionErrorRecorder conversions;
};

#pragma once
// Recorders for the three seams, installed for the life of the object: boxes,
// sounds and conversion failures are recorded instead of blocking a test.
// A box or sound can also run a test's snapshot at the moment it fires, so a
// test can check what the window showed before and after it.
#include "seams/sound.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "support/scoped_seam.h"

#include <QStringList>
#include <functional>
#include <vector>

class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    std::vector<seams::MessageBoxRequest> boxes;
    // Runs as each box opens, once it is recorded.
    std::function<void(const seams::MessageBoxRequest &)> whenShown;
    // "title: text" of every box so far, for compact comparisons.
    QStringList shown() const;
    void clear() { boxes.clear(); }

private:
    ScopedSeam<seams::MessageBoxHandler> m_seam;
};

class SoundRecorder {
public:
    SoundRecorder();
    QStringList played;
    // Runs as each sound starts, once it is recorded.
    std::function<void(const QString &fileName)> whenPlayed;

private:
    ScopedSeam<seams::SoundHandler> m_seam;
};

class ConversionErrorRecorder {
public:
    ConversionErrorRecorder();
    QStringList messages;

private:
    ScopedSeam<seams::ConversionErrorHandler> m_seam;
};

// All three at once, as most window tests want.
struct SeamRecorders {
    MessageBoxRecorder boxes;
    SoundRecorder sounds;
    ConversionErrorRecorder conversions;
};

#pragma once
// Where the computer finds its opening book, and the one notice it gives when
// it has to play without it.
#include "bot/engine/book.h"
#include "bot/settings.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace bot {

// The shipped book's file name, beside the sounds.
inline constexpr char kBookFileName[] = "openings.tgbook";

// The places looked in when no --book is given, in order: beside the
// program, the build tree's share/ folder, the installed data folder.
QStringList bookCandidates();

struct BookLoad {
    std::shared_ptr<const tg::OpeningBook> book; // null: search every move
    QString notice;                              // why it plays without one; empty when it needs no saying
};

// Reads the book the settings ask for. A missing or damaged file is no error:
// the computer searches instead, and the notice says so.
BookLoad loadBook(const Settings &settings);

// The book for every game of this run, read once; the first call for a book
// prints the notice, if any, on stderr.
std::shared_ptr<const tg::OpeningBook> openingBook(const Settings &settings);

} // namespace bot

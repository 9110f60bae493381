#pragma once
// Every message the two copies exchange, byte for byte, the receiver's cutting
// of one received chunk into messages, and the classification of each.
#include <QString>
#include <QStringList>

namespace wire {

// The fixed answer to "VER": 12 printable characters that contain none of the
// other keywords and occur in no other message.
inline const QString kHandshakeAnswer = QStringLiteral("TUMBLEGRID18");

QString versionQuery();                                  // "VER" CR
QString handshakeAnswer();                               // answer CR
QString bomblessRequest();                               // "BOMBLESS" CR
QString partingLine();                                   // to a peer that failed the check
QString moveLine(const QString &column, const QString &row, const QString &playerNumber);
QString drawLine();                                      // "CATS" CR
QString winLine(char player);                            // "Win:Player p has won!" CR
QString winText(char player);                            // "Player p has won!", the result as logged
// The winner a win message names, '1' or '2', when it is one of the two win
// lines byte for byte; 0 for any other message.
char winnerOf(const QString &message);
QString refusalLine();                                   // "Hackers not welcome." CR
QString rematchLine();                                   // "AGAIN" CR
QString bombLine(int column);                            // "Bomb:c" CR
QString chatLine(const QString &nickname, const QString &text); // no terminator
// A chat line (with "Chat", the nickname and the space) stays within this
// many bytes, so that one receive holds it on any ordinary network path
// (a TCP segment there carries about 1,448 bytes).
constexpr int kChatLineMaxBytes = 1200;
QString pointsLine();                                    // "points" CR
QString quitLine();                                      // "QUIT" CR

enum class Message {
    VersionQuery,
    Points,
    Bombless,
    HandshakeAnswer,
    Bomb,
    Draw,
    Quit,
    Win,
    Rematch,
    Chat,
    Move,
};

// Cuts a chunk after each CR into messages, in the order they arrived. A
// message that begins with "Chat" carries no CR and runs to the end of the
// chunk, unless the text up to its first CR ends with a message that a copy
// sends (a move, a bomb, a result, "AGAIN" ...): that one was sent after the
// chat and is cut off it. A last piece without a CR is a message of its own.
// An empty chunk is one empty message.
QStringList splitChunk(const QString &chunk);

// Which message one message of a chunk is. A message that begins with "Chat"
// is a chat line whatever it contains; for any other the tests run in their
// fixed order and the first that holds decides: the first five look anywhere
// in the message, the next four only at its start.
Message classify(const QString &message);

} // namespace wire

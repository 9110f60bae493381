#pragma once
// Ending the program from below the window: the socket component ends it
// when a failure has no handler to go to. The program installs how it ends
// (flush and exit); a test puts a recorder in front to see that it would.
#include <functional>

namespace seams {

using EndProgramHandler = std::function<void(int exitCode)>;

// Ends the program through the installed handler; with none installed it
// returns, and the caller goes on.
void endProgram(int exitCode);

// The program's own way to end, installed by the program.
void setPlatformEndProgram(EndProgramHandler handler);

// Puts a replacement in front of the program's; an empty one removes it.
// Returns the previous replacement.
EndProgramHandler setEndProgramHandler(EndProgramHandler handler);

} // namespace seams

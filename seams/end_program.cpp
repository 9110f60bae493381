/*
 * Passes an exit code to the handler in front, a replacement before the program's own; the
 * function-local static builds the seam at its first use, whatever the order of static
 * initialisation.
 */
#include "seams/end_program.h"

#include "seams/seam.h"

namespace seams {
namespace {
Seam<void(int)> &endSeam()
{
    static Seam<void(int)> seam;
    return seam;
}
} // namespace

void endProgram(int exitCode)
{
    if (const EndProgramHandler &handler = endSeam().current())
        handler(exitCode);
}

void setPlatformEndProgram(EndProgramHandler handler)
{
    endSeam().setPlatform(std::move(handler));
}

EndProgramHandler setEndProgramHandler(EndProgramHandler handler)
{
    return endSeam().replace(std::move(handler));
}

} // namespace seams

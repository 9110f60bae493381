/*
 * Saves the coverage profile by hand before aborting, because abort() runs no exit handlers.
 */
#include "fuzz/finding.h"

#include <cstdio>
#include <cstdlib>

#ifdef TUMBLEGRID_FUZZ_COVERAGE
extern "C" int __llvm_profile_write_file(void);
#endif

void reportFinding()
{
    std::fflush(stderr);
#ifdef TUMBLEGRID_FUZZ_COVERAGE
    __llvm_profile_write_file();
#endif
    std::abort();
}

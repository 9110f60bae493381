#pragma once
// Ends a fuzz run that found a fault; the message is already on stderr.
// libFuzzer keeps the input. A coverage build writes its profile first, so
// a corpus replay that meets a finding still counts what ran before it.
[[noreturn]] void reportFinding();

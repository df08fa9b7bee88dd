// System-call failure on demand, for the test binaries that link
// io_hook.cpp: read (and pread), write, open, close and rename are wrapped at link time
// (-Wl,--wrap) in the project's own code, counted on every thread, and the
// Nth call of one kind fails once with a chosen errno.
#pragma once

#include <array>

namespace qv::testing::io {

enum class Call { Read, Write, Open, Close, Rename };
constexpr int kCalls = 5;
const char* Name(Call call);

// Starts counting every kind from 0; the nth call of kind fails with error
// (0: none fails).  A failed close still releases the descriptor, as Linux
// does.
void Arm(Call kind, long nth, int error);
// Stops counting; returns the calls counted of each kind.
std::array<long, kCalls> Disarm();
// Whether the armed failure was delivered.
bool Fired();
// Whether the failed call was the close of a descriptor open only for
// reading, whose failure loses nothing.
bool FiredOnReadOnlyClose();

}  // namespace qv::testing::io

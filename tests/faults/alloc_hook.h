// Allocation failure on demand, for the test binaries that link
// alloc_hook.cpp: counts operator new (every form) and the malloc, calloc
// and realloc calls of the project's own code, and makes the Nth of them
// fail once.
#pragma once

namespace qv::testing::alloc {

enum class Scope {
  ThisThread,  // only allocations made on the thread that armed
  AllThreads,  // allocations of every thread, counted in one sequence
};

// Starts counting from 0; the nth allocation counted fails (0: none fails).
void Arm(long nth, Scope scope);
// Stops counting; returns how many allocations were counted.
long Disarm();
// Whether the armed failure was delivered.
bool Fired();

}  // namespace qv::testing::alloc

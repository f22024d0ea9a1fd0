// Work that the main thread would do alone, shared with helper threads on the
// machine's other processors without changing a byte of what a run writes or
// prints: a helper computes at the floating-point settings it is given and
// defers its fatal errors, and whatever it leaves undone is redone on the main
// thread, in order, where the same error stops the run as on one processor.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "common/floating_point_mode.h"

// Beyond a few helpers the main thread, which also prints what the run
// prints, waits on them more than they save.
inline constexpr int32_t kMostHelpers = 6;

// The helpers this machine gives a piece of work: one fewer than the
// processors the process may run on (its affinity, where the system has one),
// at most kMostHelpers. A run confined to one processor gets none.
// kProcessorsVariable may grant it fewer processors than that.
int32_t HelpersToUse();

// The environment variable that grants a run fewer processors for its helpers
// than the system gives it: a whole number from 1 up (anything else is not
// read). A batch that runs several levels at once sets it to each level's
// share.
inline constexpr char kProcessorsVariable[] = "KORVEX_PROCESSORS";

// The brush sides beyond which helpers pay: starting threads can take half a
// millisecond, and formatting this many sides takes about three times that on
// one processor (measured on real levels: with fewer sides, runs with helpers
// were slower than runs without).
inline constexpr int64_t kSidesWorthHelpers = 6144;
// The fewest pieces (brushes, blocks) worth sharing out: two chunks of the
// brush block pipeline.
inline constexpr int64_t kPiecesWorthHelpers = 128;

// Whether helpers pay for work of this many pieces holding this many brush
// sides on this machine: they need another processor, a few pieces each, and
// more work than starting them costs.
bool HelpersPayFor(int64_t pieces, int64_t sides);

// Starts a helper thread, named so that top, ps and profilers tell it from the
// main thread, which takes mode and runs body with fatal errors deferred. What
// body throws ends body and nothing else: body itself records what it
// finished, for the owner to redo the rest. Throws std::system_error when the
// system refuses the thread.
std::thread StartHelper(const FloatingPointMode& mode, std::function<void()> body);

// Does work(first, end) for the whole of [0, count), cut into helpers + 1
// ranges of about equal length: the first here, the others on helpers at this
// thread's floating-point settings. A range whose helper could not start or
// failed (a deferred fatal error, no memory) is then done again here, in range
// order, where the same failure stops the run as it would on one processor;
// the helpers have ended before a stop leaves. work may run on any thread at
// once with other ranges, so it only reads shared state and writes what
// belongs to its own range.
void RunOverRanges(int64_t count, int32_t helpers, const std::function<void(int64_t first, int64_t end)>& work);

// Asks the allocator to give threads started from now on one shared arena:
// helpers that allocate little would each hold an arena of their own, far
// more memory than they use. Nothing on systems whose allocator has no such
// setting.
void ShareOneAllocatorArena();

#include "common/helper_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include "common/fatal_error.h"
#include "common/tracked_memory.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"

namespace {

// A block the compiler must keep, which it may otherwise leave unallocated.
void* volatile observed_block = nullptr;
void Observe(void* block) { observed_block = block; }

// How often each piece of [0, count) was worked on, by ranges on any thread.
std::vector<int> TimesEachPieceIsDone(int64_t count, int32_t helpers) {
  std::vector<std::atomic<int>> times(static_cast<size_t>(count));
  RunOverRanges(count, helpers, [&](int64_t first, int64_t end) {
    for (int64_t piece = first; piece < end; ++piece) ++times[static_cast<size_t>(piece)];
  });
  std::vector<int> result;
  for (const std::atomic<int>& t : times) result.push_back(t.load());
  return result;
}

TEST(HelperThreads, RangesCoverEveryPieceOnceWhateverTheHelpers) {
  struct Case {
    int64_t count;
    int32_t helpers;
  };
  // Fewer pieces than ranges, an uneven cut, none and many helpers.
  const Case cases[] = {{0, 0}, {0, 3}, {1, 0}, {1, 6}, {5, 6}, {7, 3}, {1000, 0}, {1000, 1}, {1001, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " pieces, " + std::to_string(c.helpers) + " helpers");
    EXPECT_EQ(TimesEachPieceIsDone(c.count, c.helpers), std::vector<int>(static_cast<size_t>(c.count), 1));
  }
}

// What fails only away from the calling thread (a fatal error deferred, no
// memory) is done again here: the result is complete and nothing is printed.
TEST(HelperThreads, ARangeThatFailedOnAHelperIsRedoneHere) {
  constexpr int64_t kPieces = 600;
  const std::thread::id caller = std::this_thread::get_id();
  struct Case {
    const char* what;
    void (*fail)();
    bool refuse_deferred_allocations;
  };
  const Case cases[] = {
      {"a fatal error", [] { FatalError("only on a helper"); }, false},
      {"an allocation refused",
       [] {
         std::vector<char> text(64);
         Observe(text.data());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int64_t> squares(kPieces, -1);
    std::atomic<int> failures{0};
    std::string printed = StdoutOf([&] {
      RefuseDeferredAllocations(c.refuse_deferred_allocations);
      RunOverRanges(kPieces, 5, [&](int64_t first, int64_t end) {
        for (int64_t piece = first; piece < end; ++piece) {
          if (std::this_thread::get_id() != caller && piece % 3 == 1) {
            ++failures;
            c.fail();
          }
          squares[static_cast<size_t>(piece)] = piece * piece;
        }
      });
      RefuseDeferredAllocations(false);
    });
    EXPECT_EQ(printed, "");
    EXPECT_GT(failures.load(), 0) << "no range ran on a helper";
    for (int64_t piece = 0; piece < kPieces; ++piece) {
      ASSERT_EQ(squares[static_cast<size_t>(piece)], piece * piece) << "piece " << piece;
    }
  }
}

// A failure that every thread meets stops the run once, where one processor
// would: the ranges before its own are done, the ones after it are not
// redone, and every helper has ended by the time the stop leaves.
TEST(HelperThreads, AFailureEverywhereStopsAtItsRangeOnceTheHelpersEnded) {
  constexpr int64_t kPieces = 400;
  constexpr int32_t kHelpers = 3;  // ranges of 100 pieces
  for (int64_t failing : {int64_t{50}, int64_t{250}}) {
    SCOPED_TRACE("failing piece " + std::to_string(failing));
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<uint8_t> done(kPieces, 0);
    std::atomic<int> helper_ranges_ended{0};
    std::vector<int64_t> redone_here;
    std::string printed = StdoutOfStop([&] {
      RunOverRanges(kPieces, kHelpers, [&](int64_t first, int64_t end) {
        bool on_caller = std::this_thread::get_id() == caller;
        if (on_caller && first != 0) redone_here.push_back(first);
        for (int64_t piece = first; piece < end; ++piece) {
          if (!on_caller) std::this_thread::sleep_for(std::chrono::microseconds(100));
          if (piece == failing) {
            if (!on_caller) ++helper_ranges_ended;
            FatalError("piece %lld failed", static_cast<long long>(piece));
          }
          done[static_cast<size_t>(piece)] = 1;
        }
        if (!on_caller) ++helper_ranges_ended;
      });
    });
    EXPECT_EQ(printed, Framed("piece " + std::to_string(failing) + " failed"));
    EXPECT_EQ(helper_ranges_ended.load(), kHelpers);
    int64_t failing_range_start = failing / 100 * 100;
    for (int64_t piece = 0; piece < failing_range_start; ++piece) {
      ASSERT_EQ(done[static_cast<size_t>(piece)], 1) << "piece " << piece;
    }
    // The failing range was met on a helper first and is the only one redone.
    std::vector<int64_t> expected_redone;
    if (failing_range_start != 0) expected_redone.push_back(failing_range_start);
    EXPECT_EQ(redone_here, expected_redone);
  }
}

#if defined(__x86_64__) || defined(__i386__)
unsigned short X87Control() {
  unsigned short control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}
void SetX87Control(unsigned short control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

// Whether the calling thread rounds extended results to 64 bits or fewer.
bool ComputesAt64Bits() {
  volatile long double tiny = 0x1p-60L;
  long double kept = (1.0L + tiny) - 1.0L;
  return kept == tiny;
}

// Some systems start a thread at 53 bits of x87 precision, others with its
// creator's settings. Here a helper is given each precision while the thread
// that starts it runs at the other, so a helper that computed with the
// settings it was started with, rather than those it was given, shows on
// every system.
TEST(HelperThreads, HelpersComputeAtTheSettingsTheyAreGiven) {
  const unsigned short original = X87Control();
  const auto at_precision = [original](bool at_64_bits) {
    return static_cast<unsigned short>((original & ~0x300) | (at_64_bits ? 0x300 : 0x200));
  };
  for (bool given_64_bits : {false, true}) {
    SCOPED_TRACE(given_64_bits ? "given 64 bits" : "given 53 bits");
    SetX87Control(at_precision(given_64_bits));
    FloatingPointMode given = FloatingPointMode::OfThisThread();
    SetX87Control(at_precision(!given_64_bits));
    bool helper_at_64_bits = !given_64_bits;
    std::thread helper = StartHelper(given, [&helper_at_64_bits] { helper_at_64_bits = ComputesAt64Bits(); });
    helper.join();
    SetX87Control(original);
    EXPECT_EQ(helper_at_64_bits, given_64_bits);
  }
}
#endif

#ifdef __linux__
// So that top, ps and profilers tell the helpers from the main thread.
TEST(HelperThreads, HelpersAreNamed) {
  std::string name;
  std::thread helper = StartHelper(FloatingPointMode::OfThisThread(), [&name] {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
  });
  helper.join();
  EXPECT_EQ(name, "korvex-helper");
}

// The processors the calling thread may run on decide the helpers: none on
// one processor, one fewer than the processors on a few, kMostHelpers at most.
TEST(HelperThreads, HelpersFollowTheProcessorsThisThreadMayUse) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
  }
  for (size_t processors : {size_t{1}, size_t{2}, size_t{3}, size_t{8}, allowed.size()}) {
    if (processors > allowed.size()) continue;
    SCOPED_TRACE(std::to_string(processors) + " processors");
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = 0; i < processors; ++i) CPU_SET(allowed[i], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    int32_t helpers = HelpersToUse();
    bool pays = HelpersPayFor(kPiecesWorthHelpers, kSidesWorthHelpers);
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(helpers, std::min<int32_t>(static_cast<int32_t>(processors) - 1, kMostHelpers));
    EXPECT_EQ(pays, processors > 1);
  }
}
#endif

}  // namespace

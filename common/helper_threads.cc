#include "common/helper_threads.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "common/fatal_error.h"
#include "common/helper_threads_platform.h"

namespace {

// Only korvex starts helpers.
constexpr char kHelperName[] = "korvex-helper";

// Helpers that are joined however their owner leaves, a stop included: they
// use what the owner holds.
class JoinedHelpers {
 public:
  explicit JoinedHelpers(size_t most) { threads_.reserve(most); }
  ~JoinedHelpers() { JoinAll(); }
  JoinedHelpers(const JoinedHelpers&) = delete;
  JoinedHelpers& operator=(const JoinedHelpers&) = delete;

  // Within the capacity given, so adding one allocates nothing.
  void Add(std::thread thread) { threads_.push_back(std::move(thread)); }
  void JoinAll() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  std::vector<std::thread> threads_;
};

// The processors kProcessorsVariable grants, or 0 when it grants none.
int32_t GrantedProcessors() {
  const char* text = std::getenv(kProcessorsVariable);
  if (text == nullptr || *text < '1' || *text > '9') return 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return *end == '\0' && value <= 1 << 16 ? static_cast<int32_t>(value) : 0;
}

}  // namespace

int32_t HelpersToUse() {
  int32_t processors = helper_threads_platform::AvailableProcessors();
  int32_t granted = GrantedProcessors();
  if (granted > 0) processors = std::min(processors, granted);
  return std::clamp(processors - 1, 0, kMostHelpers);
}

bool HelpersPayFor(int64_t pieces, int64_t sides) {
  return pieces >= kPiecesWorthHelpers && sides >= kSidesWorthHelpers && HelpersToUse() > 0;
}

std::thread StartHelper(const FloatingPointMode& mode, std::function<void()> body) {
  return std::thread([mode, body = std::move(body)] {
    helper_threads_platform::NameThisThread(kHelperName);
    mode.Apply();
    DeferFatalErrors deferred;
    try {
      body();
    } catch (...) {
      // What body did not finish is redone by its owner.
    }
  });
}

void RunOverRanges(int64_t count, int32_t helpers, const std::function<void(int64_t first, int64_t end)>& work) {
  int32_t ranges = std::max(helpers, 0) + 1;
  auto range_start = [count, ranges](int32_t r) { return count * r / ranges; };
  std::vector<uint8_t> done(static_cast<size_t>(ranges), 0);
  FloatingPointMode mode = FloatingPointMode::OfThisThread();
  JoinedHelpers started(static_cast<size_t>(ranges - 1));
  for (int32_t r = 1; r < ranges; ++r) {
    try {
      started.Add(StartHelper(mode, [&work, &done, range_start, r] {
        work(range_start(r), range_start(r + 1));
        done[static_cast<size_t>(r)] = 1;
      }));
    } catch (const std::system_error&) {
      break;  // the ranges left are done here
    }
  }
  work(range_start(0), range_start(1));
  started.JoinAll();
  for (int32_t r = 1; r < ranges; ++r) {
    if (!done[static_cast<size_t>(r)]) work(range_start(r), range_start(r + 1));
  }
}

void ShareOneAllocatorArena() { helper_threads_platform::LimitAllocatorToOneArena(); }

#include "korvex/writing/brush_block_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/fatal_error.h"
#include "common/tracked_memory.h"
#include "common/output/output_sink.h"
#include "korvex/writing/map_text.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"

namespace {

// Blocks of different lengths, so that a block put in the wrong place or cut
// at the wrong offset shows.
std::string BlockText(int64_t position) {
  return "block " + std::to_string(position) + " " + std::string(static_cast<size_t>(position % 97), 'x') + "\n";
}

int32_t CountOf(int64_t position) { return static_cast<int32_t>(position % 7); }

// The map text that body writes on this thread, as the writer sends it.
std::string MapTextOf(const std::function<void()>& body) {
  return TextWrittenTo([&](std::FILE* stream) {
    OutputSink map(stream);
    SendMapTextTo send(map);
    body();
  });
}

int32_t WriteTestBlock(int64_t position) {
  std::string text = BlockText(position);
  WriteMapText(text.data(), text.size());
  return CountOf(position);
}

struct TakenBlocks {
  std::string text;
  int64_t count_sum = 0;
};

// What the map must hold.
TakenBlocks Expected(int64_t blocks) {
  TakenBlocks expected;
  for (int64_t p = 0; p < blocks; ++p) {
    expected.text += BlockText(p);
    expected.count_sum += CountOf(p);
  }
  return expected;
}

TakenBlocks RunPipeline(int64_t blocks, int32_t helpers, const BrushBlockPipeline::FormatBlock& format) {
  TakenBlocks taken;
  taken.text = MapTextOf([&] {
    BrushBlockPipeline pipeline(blocks, format, helpers);
    for (int64_t p = 0; p < blocks; ++p) taken.count_sum += pipeline.WriteBlock(p);
  });
  return taken;
}

TEST(BrushBlockPipeline, PutsEveryBlockInOrderWhateverTheHelpers) {
  for (int32_t helpers : {0, 1, 3, 6}) {
    for (int64_t blocks : {1, 63, 64, 65, 1000, 5000}) {
      SCOPED_TRACE(std::to_string(helpers) + " helpers, " + std::to_string(blocks) + " blocks");
      TakenBlocks taken = RunPipeline(blocks, helpers, WriteTestBlock);
      TakenBlocks expected = Expected(blocks);
      EXPECT_EQ(taken.text, expected.text);
      EXPECT_EQ(taken.count_sum, expected.count_sum);
    }
  }
}

// The pipeline takes blocks in chunks of 64; a map whose largest chunk holds
// more than half of its sides is written on one processor.
TEST(BrushBlockPipeline, HelpersNeedTheSidesSpreadOverTheChunks) {
  auto blocks = [](std::initializer_list<std::pair<int, int32_t>> runs) {
    std::vector<int32_t> sides;
    for (auto [count, each] : runs) sides.insert(sides.end(), static_cast<size_t>(count), each);
    return sides;
  };
  struct Case {
    const char* what;
    std::vector<int32_t> block_sides;
    bool spread;
  };
  const Case cases[] = {
      {"three even chunks", blocks({{192, 40}}), true},
      {"one block after the rest holds most", blocks({{147, 6}, {1, 8000}}), false},
      {"the same block first", blocks({{1, 8000}, {147, 6}}), false},
      {"the last chunk's 32 blocks hold 83 %", blocks({{128, 6}, {32, 120}}), false},
      {"two chunks of exactly half", blocks({{128, 10}}), true},
      {"one side more than half", blocks({{1, 11}, {127, 10}}), false},
      {"many small chunks beside a large one", blocks({{64, 100}, {640, 12}}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BrushBlockPipeline::SidesSpreadOverChunks(c.block_sides), c.spread) << c.what;
  }
}

// A failure met ahead of time stops the run only when the writer gets to
// that block: everything printed for the blocks before it comes first.
TEST(BrushBlockPipeline, AFatalErrorStopsTheRunAtItsOwnBlock) {
  constexpr int64_t kBlocks = 3000;
  constexpr int64_t kFailing = 2222;
  auto format = [](int64_t position) {
    if (position == kFailing) FatalError("block %lld cannot be formatted", static_cast<long long>(position));
    return WriteTestBlock(position);
  };
  for (int32_t helpers : {0, 2, 5}) {
    SCOPED_TRACE(std::to_string(helpers) + " helpers");
    std::string printed;
    std::string map_text = MapTextOf([&] {
      printed = StdoutOfStop([&] {
        BrushBlockPipeline pipeline(kBlocks, format, helpers);
        for (int64_t p = 0; p < kBlocks; ++p) {
          pipeline.WriteBlock(p);
          std::printf("taken %lld\n", static_cast<long long>(p));
        }
      });
    });
    std::string expected_printed;
    for (int64_t p = 0; p < kFailing; ++p) expected_printed += "taken " + std::to_string(p) + "\n";
    EXPECT_EQ(printed, expected_printed + Framed("block 2222 cannot be formatted"));
    EXPECT_EQ(map_text, Expected(kFailing).text);
  }
}

// A block that fails only away from the writer (no memory for a helper's
// text, say) is formatted again by the writer, and the map is complete.
TEST(BrushBlockPipeline, TheWriterRedoesWhatFailedOnlyOnAHelper) {
  constexpr int64_t kBlocks = 2000;
  const std::thread::id writer = std::this_thread::get_id();
  struct Case {
    const char* what;
    BrushBlockPipeline::FormatBlock format;
    bool refuse_deferred_allocations;  // every allocation of a helper's text, each block's string
  };
  const Case cases[] = {
      {"a fatal error",
       [writer](int64_t p) {
         if (std::this_thread::get_id() != writer && p % 5 == 1) FatalError("only on a helper");
         return WriteTestBlock(p);
       },
       false},
      {"every allocation refused", WriteTestBlock, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t helpers : {1, 4}) {
      TakenBlocks taken;
      int64_t refused_before = DeferredAllocationsRefused();
      std::string printed = StdoutOf([&] {
        RefuseDeferredAllocations(c.refuse_deferred_allocations);
        taken = RunPipeline(kBlocks, helpers, c.format);
        RefuseDeferredAllocations(false);
      });
      if (c.refuse_deferred_allocations) {
        EXPECT_GT(DeferredAllocationsRefused(), refused_before);
      }
      EXPECT_EQ(printed, "");
      EXPECT_EQ(taken.text, Expected(kBlocks).text);
      EXPECT_EQ(taken.count_sum, Expected(kBlocks).count_sum);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Extended-precision results depend on the x87 precision, which belongs to
// each thread, and some systems start a thread at 53 bits whatever its
// creator runs at. Here the helpers are asked for 53 bits while the thread
// that starts them runs at 64, so a helper that computed with the settings it
// inherited, rather than those it was given, shows on every system.
TEST(BrushBlockPipeline, HelpersComputeWithTheSettingsTheyAreGiven) {
  unsigned short writers;
  __asm__ volatile("fnstcw %0" : "=m"(writers));
  unsigned short at_53_bits = static_cast<unsigned short>((writers & ~0x300) | 0x200);
  unsigned short at_64_bits = static_cast<unsigned short>(writers | 0x300);
  __asm__ volatile("fldcw %0" : : "m"(at_53_bits));
  FloatingPointMode given = FloatingPointMode::OfThisThread();
  __asm__ volatile("fldcw %0" : : "m"(at_64_bits));

  const std::thread::id writer = std::this_thread::get_id();
  std::atomic<bool> a_helper_formatted{false};
  auto format = [writer, &a_helper_formatted](int64_t) {
    volatile long double tiny = 0x1p-60L;
    long double kept = (1.0L + tiny) - 1.0L;
    bool on_writer = std::this_thread::get_id() == writer;
    // The writer waits over its blocks until a helper has formatted one, so
    // that helpers take chunks however short a sleep the system can give.
    if (!on_writer) a_helper_formatted = true;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (on_writer && !a_helper_formatted && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::string line = std::string(on_writer ? "W" : "H") + (kept == tiny ? "64\n" : "53\n");
    WriteMapText(line.data(), line.size());
    return 0;
  };
  std::string text = MapTextOf([&] {
    BrushBlockPipeline pipeline(2000, format, 3, given);
    for (int64_t p = 0; p < 2000; ++p) pipeline.WriteBlock(p);
  });
  __asm__ volatile("fldcw %0" : : "m"(writers));

  int helper_blocks = 0;
  size_t lines = 0;
  for (size_t at = 0; at < text.size(); at += 4, ++lines) {
    std::string line = text.substr(at, 4);
    if (line[0] == 'H') {
      ++helper_blocks;
      EXPECT_EQ(line, "H53\n") << "block " << lines;
    } else {
      EXPECT_EQ(line, "W64\n") << "block " << lines;
    }
  }
  EXPECT_EQ(lines, 2000u);
  EXPECT_GT(helper_blocks, 0);
}
#endif

}  // namespace

// The brush blocks of a map are formatted ahead of the writer on the
// machine's other processors, in chunks of consecutive blocks, and put in the
// map in order by the thread that writes it. Everything the run prints stays
// on the writing thread, in the order of a run on one processor: a failure
// met ahead of time is only noted, and the writer formats that block itself
// when it gets there, so the same error stops the run at the same place.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "common/floating_point_mode.h"
#include "common/helper_threads.h"

class BrushBlockPipeline {
 public:
  // Writes the block at a position of the map's sequence of blocks through
  // WriteMapText and returns a count that the writer sums (the sides the
  // dialect could not hold). Runs on any thread, under the contract written
  // on DialectWriter (dialect_writer.h): it only reads shared state.
  using FormatBlock = std::function<int32_t(int64_t position)>;

  // Whether helpers would pay for a map of this many blocks and sides on
  // this machine (HelpersPayFor, common/helper_threads.h): they need another
  // processor, a few chunks, and more work than starting them costs.
  static bool WorthIt(int64_t block_count, int64_t side_count);

  // The same for a map whose blocks list these numbers of sides, in map
  // order, which must besides be spread over the chunks.
  static bool WorthIt(std::span<const int32_t> block_sides);

  // Whether no chunk of blocks with these numbers of sides holds more than
  // half of all their sides. The writer takes the chunks in turn, so while
  // it waits for such a chunk the helpers have less than it to share, and its
  // text is made in a buffer and copied once more (measured: maps whose
  // largest chunk held 60 % or 91 % of the sides took 4 to 57 % longer with
  // helpers than on one processor, in every dialect).
  static bool SidesSpreadOverChunks(std::span<const int32_t> block_sides);

  // The sides beyond which helpers pay.
  static constexpr int64_t kSidesWorthHelpers = ::kSidesWorthHelpers;

  // helpers: how many threads format ahead (fewer if the system refuses
  // some); with none, the writer formats each chunk as it gets there. mode:
  // the floating-point settings the helpers compute with, the writer's own
  // unless a caller asks for others; every helper takes them before its
  // first block, whatever settings the system started it with.
  BrushBlockPipeline(int64_t block_count, FormatBlock format, int32_t helpers = HelpersToUse(),
                     FloatingPointMode mode = FloatingPointMode::OfThisThread());
  // The same for blocks that list these numbers of sides, in map order: each
  // chunk takes room for the text of its sides before its first block, so
  // that its text is not copied again and again as it grows. block_sides
  // must outlive the pipeline.
  BrushBlockPipeline(std::span<const int32_t> block_sides, FormatBlock format, int32_t helpers = HelpersToUse(),
                     FloatingPointMode mode = FloatingPointMode::OfThisThread());
  ~BrushBlockPipeline();
  BrushBlockPipeline(const BrushBlockPipeline&) = delete;
  BrushBlockPipeline& operator=(const BrushBlockPipeline&) = delete;

  // Puts the block at this position in the map and returns its count. Every
  // position is taken once, in order from 0 to block_count - 1.
  int32_t WriteBlock(int64_t position);

 private:
  // Each on cache lines of its own: a helper moves the ends of its chunk's
  // text with every line, and chunks side by side are filled at once.
  struct alignas(128) Chunk {
    enum class State { kFree, kClaimed, kDone };
    int64_t first = 0;
    int64_t end = 0;
    State state = State::kFree;
    bool writing_directly = false;  // the writer formats the rest itself
    std::vector<char> text;
    // For each block formatted, in order: where it ends in text, and its
    // count. Formatting stops at the first block that fails.
    std::vector<size_t> text_end;
    std::vector<int32_t> counts;
  };

  BrushBlockPipeline(int64_t block_count, std::span<const int32_t> block_sides, FormatBlock format, int32_t helpers,
                     FloatingPointMode mode);
  void RunHelpers(FloatingPointMode mode, int32_t count);
  void Work();
  Chunk& ClaimLocked(int64_t chunk_index);
  void FormatChunk(Chunk& chunk);
  Chunk& AwaitChunk(int64_t chunk_index);
  void ReleaseChunk(int64_t chunk_index);

  int64_t block_count_;
  int64_t chunk_count_;
  std::span<const int32_t> block_sides_;  // empty when not given
  FormatBlock format_;
  int64_t chunks_ahead_ = 0;
  // Chunk c lives in ring_[c % ring_.size()]: only the chunk being written
  // and those formatted ahead of it are alive at once.
  std::vector<Chunk> ring_;
  std::thread first_helper_;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable chunk_done_;
  int64_t next_to_claim_ = 0;
  int64_t writing_chunk_ = 0;  // the chunks before it are written
  bool stopping_ = false;
  // The chunk the writer is taking blocks from, once it is formatted.
  Chunk* written_chunk_ = nullptr;
  int64_t written_chunk_index_ = -1;
};

#include "korvex/writing/brush_block_pipeline.h"

#include <algorithm>
#include <numeric>
#include <system_error>

#include "common/fatal_error.h"
#include "common/floating_point_mode.h"
#include "common/helper_threads.h"
#include "korvex/writing/map_text.h"

namespace {

// About 400 sides: a few hundred microseconds of formatting, long beside
// what handing a chunk over costs.
constexpr int64_t kBlocksPerChunk = 64;
// Helpers are worth starting only for a few chunks: with one there would be
// nothing to format ahead.
static_assert(kPiecesWorthHelpers >= 2 * kBlocksPerChunk);
// How far formatting may run ahead of writing, per helper: enough to keep
// each one busy, little enough that only a few chunks are held at once.
constexpr int32_t kChunksAheadPerWorker = 2;
// The room a chunk takes for each side its blocks list, and for each block:
// a side line of the longest dialect is some 250 bytes on the levels we
// have, and a block adds its braces. Room that is not written costs no more
// than its address range. A chunk of larger text grows as it goes past the
// most it takes at once.
constexpr size_t kTextPerSide = 256;
constexpr size_t kTextPerBlock = 8;
constexpr size_t kMostTextTakenAtOnce = size_t{1} << 22;

}  // namespace

bool BrushBlockPipeline::WorthIt(int64_t block_count, int64_t side_count) {
  return HelpersPayFor(block_count, side_count);
}

bool BrushBlockPipeline::WorthIt(std::span<const int32_t> block_sides) {
  int64_t sides = std::accumulate(block_sides.begin(), block_sides.end(), int64_t{0});
  return WorthIt(static_cast<int64_t>(block_sides.size()), sides) && SidesSpreadOverChunks(block_sides);
}

bool BrushBlockPipeline::SidesSpreadOverChunks(std::span<const int32_t> block_sides) {
  int64_t sides = 0;
  int64_t largest_chunk = 0;
  for (size_t first = 0; first < block_sides.size(); first += kBlocksPerChunk) {
    std::span<const int32_t> chunk =
        block_sides.subspan(first, std::min<size_t>(kBlocksPerChunk, block_sides.size() - first));
    int64_t chunk_sides = std::accumulate(chunk.begin(), chunk.end(), int64_t{0});
    sides += chunk_sides;
    largest_chunk = std::max(largest_chunk, chunk_sides);
  }
  return 2 * largest_chunk <= sides;
}

BrushBlockPipeline::BrushBlockPipeline(int64_t block_count, FormatBlock format, int32_t helpers,
                                       FloatingPointMode mode)
    : BrushBlockPipeline(block_count, {}, std::move(format), helpers, mode) {}

BrushBlockPipeline::BrushBlockPipeline(std::span<const int32_t> block_sides, FormatBlock format, int32_t helpers,
                                       FloatingPointMode mode)
    : BrushBlockPipeline(static_cast<int64_t>(block_sides.size()), block_sides, std::move(format), helpers, mode) {}

BrushBlockPipeline::BrushBlockPipeline(int64_t block_count, std::span<const int32_t> block_sides, FormatBlock format,
                                       int32_t helpers, FloatingPointMode mode)
    : block_count_(block_count),
      chunk_count_((block_count + kBlocksPerChunk - 1) / kBlocksPerChunk),
      block_sides_(block_sides),
      format_(std::move(format)) {
  auto wanted = static_cast<int32_t>(std::min<int64_t>(helpers, chunk_count_ - 1));
  wanted = std::max(wanted, 0);
  chunks_ahead_ = int64_t{kChunksAheadPerWorker} * wanted;
  ring_.resize(static_cast<size_t>(chunks_ahead_ + 2));
  // The helpers allocate only their chunks' text, once per slot.
  ShareOneAllocatorArena();
  if (wanted == 0) return;
  try {
    first_helper_ = StartHelper(mode, [this, mode, wanted] { RunHelpers(mode, wanted); });
  } catch (const std::system_error&) {
    // No helper: the writer formats every chunk itself.
  }
}

// Starting a thread costs a good part of a millisecond on some systems, so
// the writer starts only the first helper, which starts the others and
// waits for them before it ends.
void BrushBlockPipeline::RunHelpers(FloatingPointMode mode, int32_t count) {
  std::vector<std::thread> others;
  try {
    others.reserve(static_cast<size_t>(count - 1));
    for (int32_t i = 1; i < count; ++i) others.push_back(StartHelper(mode, [this] { Work(); }));
  } catch (...) {
    // Fewer helpers: the ones running format what is left.
  }
  Work();
  for (std::thread& other : others) other.join();
}

BrushBlockPipeline::~BrushBlockPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  if (first_helper_.joinable()) first_helper_.join();
}

// Claims go in chunk order, so the chunk claimed is always next_to_claim_.
BrushBlockPipeline::Chunk& BrushBlockPipeline::ClaimLocked(int64_t chunk_index) {
  Chunk& chunk = ring_[static_cast<size_t>(chunk_index % static_cast<int64_t>(ring_.size()))];
  next_to_claim_ = chunk_index + 1;
  chunk.first = chunk_index * kBlocksPerChunk;
  chunk.end = std::min(block_count_, chunk.first + kBlocksPerChunk);
  chunk.state = Chunk::State::kClaimed;
  chunk.writing_directly = false;
  chunk.text.clear();
  chunk.text_end.clear();
  chunk.counts.clear();
  return chunk;
}

void BrushBlockPipeline::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] {
      return stopping_ || next_to_claim_ >= chunk_count_ || next_to_claim_ <= writing_chunk_ + chunks_ahead_;
    });
    if (stopping_ || next_to_claim_ >= chunk_count_) return;
    Chunk& chunk = ClaimLocked(next_to_claim_);
    lock.unlock();
    FormatChunk(chunk);
    lock.lock();
    chunk.state = Chunk::State::kDone;
    chunk_done_.notify_all();
  }
}

void BrushBlockPipeline::FormatChunk(Chunk& chunk) {
  DivertMapText divert(chunk.text);
  DeferFatalErrors defer;
  try {
    auto blocks = static_cast<size_t>(chunk.end - chunk.first);
    chunk.text_end.reserve(blocks);
    chunk.counts.reserve(blocks);
    if (!block_sides_.empty()) {
      std::span<const int32_t> sides = block_sides_.subspan(static_cast<size_t>(chunk.first), blocks);
      auto side_count = static_cast<size_t>(std::accumulate(sides.begin(), sides.end(), int64_t{0}));
      chunk.text.reserve(std::min(side_count * kTextPerSide + blocks * kTextPerBlock, kMostTextTakenAtOnce));
    }
    for (int64_t position = chunk.first; position < chunk.end; ++position) {
      chunk.counts.push_back(format_(position));
      chunk.text_end.push_back(chunk.text.size());
    }
  } catch (...) {
    // A fatal error, or no memory for the text: the writer redoes this block.
  }
}

// A chunk that no helper has claimed yet is formatted here; one a helper
// holds is waited for.
BrushBlockPipeline::Chunk& BrushBlockPipeline::AwaitChunk(int64_t chunk_index) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (next_to_claim_ <= chunk_index) {
    Chunk& chunk = ClaimLocked(chunk_index);
    lock.unlock();
    FormatChunk(chunk);
    lock.lock();
    chunk.state = Chunk::State::kDone;
    return chunk;
  }
  Chunk& chunk = ring_[static_cast<size_t>(chunk_index % static_cast<int64_t>(ring_.size()))];
  chunk_done_.wait(lock, [&] { return chunk.state == Chunk::State::kDone; });
  return chunk;
}

void BrushBlockPipeline::ReleaseChunk(int64_t chunk_index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    writing_chunk_ = chunk_index + 1;
  }
  // One more chunk may be claimed now; waking every helper for it would cost
  // the writer more than the chunk.
  work_ready_.notify_one();
}

int32_t BrushBlockPipeline::WriteBlock(int64_t position) {
  int64_t chunk_index = position / kBlocksPerChunk;
  if (chunk_index != written_chunk_index_) {
    // The chunk before is written whole: its slot may take a later chunk.
    if (written_chunk_ != nullptr) ReleaseChunk(written_chunk_index_);
    written_chunk_ = &AwaitChunk(chunk_index);
    written_chunk_index_ = chunk_index;
  }
  Chunk& chunk = *written_chunk_;
  auto offset = static_cast<size_t>(position - chunk.first);
  if (!chunk.writing_directly && offset < chunk.text_end.size()) {
    size_t start = offset == 0 ? 0 : chunk.text_end[offset - 1];
    WriteMapText(chunk.text.data() + start, chunk.text_end[offset] - start);
    return chunk.counts[offset];
  }
  // Formatting stopped at or before this block: the writer formats from
  // here on, where a fatal error stops the run as on one processor.
  chunk.writing_directly = true;
  return format_(position);
}

#include "level/level_write.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/fatal_error.h"
#include "common/file_access.h"
#include "common/message_stream.h"
#include "common/output/atomic_output.h"
#include "common/output/output_sink.h"
#include "level/carried_lumps.h"
#include "level/level_byte_order.h"
#include "level/level_records.h"
#include "level/level_tables.h"
#include "level/extension_block.h"
#include "level/trailing_bytes.h"
#include "level/written_length.h"

namespace {

// A lump is written up to the next four-byte boundary straight from its table,
// so the fill bytes are the zero storage past the table's count. That never
// reaches past the storage as long as every table that can need fill (byte
// lumps and 2-byte records) holds a whole number of 4-byte words.
static_assert(sizeof(entdata) % 4 == 0 && sizeof(visdata) % 4 == 0 && sizeof(lightdata) % 4 == 0);
static_assert(sizeof(leaffaces) % 4 == 0 && sizeof(leafbrushes) % 4 == 0);

// The directory being built and the output being written, for one call.
struct LevelWriter {
  LevelHeader header{};
  OutputSink* sink = nullptr;
};

int64_t PaddedLength(int32_t length) { return (int64_t{length} + 3) & ~int64_t{3}; }

// Offsets come from the output's position, so the directory always describes
// what was really written; the whole length was checked before the output
// was opened, so every offset fits.
template <typename Order>
void RecordLumpEntry(LevelWriter& writer, int lump_index, int32_t length) {
  LumpEntry& entry = writer.header.lumps[lump_index];
  entry.offset = Order::Int32(static_cast<int32_t>(writer.sink->Position()));
  entry.length = Order::Int32(length);
}

// A table's fill bytes are the zero storage past its count.
template <typename Order>
void AppendLump(LevelWriter& writer, int lump_index, const void* data, int32_t length) {
  RecordLumpEntry<Order>(writer, lump_index, length);
  writer.sink->WriteExactly(data, static_cast<int32_t>(PaddedLength(length)));
}

// A carried lump has no zero storage after it, so its fill is written on its
// own.
template <typename Order>
void AppendCarriedLump(LevelWriter& writer, int lump_index, const CarriedLump& lump) {
  RecordLumpEntry<Order>(writer, lump_index, lump.length);
  static constexpr char kZeros[3] = {};
  writer.sink->WriteExactly(lump.bytes, lump.length);
  writer.sink->WriteExactly(kZeros, static_cast<int32_t>(PaddedLength(lump.length) - lump.length));
}

// The bytes a lump takes in the written file, before its fill.
int32_t WrittenLength(int lump_index) {
  const LumpTable& table = LumpTableFor(lump_index);
  const CarriedLump& carried = carried_lumps[static_cast<size_t>(lump_index)];
  if (table.written_empty) return 0;
  if (carried.bytes != nullptr) return carried.length;
  return *table.count * table.record_size;
}

template <typename Order>
void AppendEveryLump(LevelWriter& writer) {
  for (int lump_index : LumpWriteOrder()) {
    const LumpTable& table = LumpTableFor(lump_index);
    const CarriedLump& carried = carried_lumps[static_cast<size_t>(lump_index)];
    if (!table.written_empty && carried.bytes != nullptr) {
      AppendCarriedLump<Order>(writer, lump_index, carried);
    } else {
      AppendLump<Order>(writer, lump_index, table.storage, WrittenLength(lump_index));
    }
  }
}

// What followed the last lump in the loaded file goes after the writer's
// lumps, which always end at a multiple of four. An extension block moves to
// this position, so its entries' file offsets move with it; a block whose data
// lies partly outside it cannot move and is dropped.
void AppendTrailingBytes(OutputSink& sink) {
  if (trailing_bytes.length == 0) return;
  TrailingLayout layout = ExamineTrailingBytes(trailing_bytes.bytes, trailing_bytes.length, trailing_bytes.file_offset);
  char* block = trailing_bytes.bytes + layout.block_start;
  switch (layout.shape) {
    case TrailingShape::kPlainBytes:
      sink.WriteExactly(trailing_bytes.bytes, trailing_bytes.length);
      return;
    case TrailingShape::kUnmovableExtension: {
      std::string_view name = ExtensionName(block, layout.outside_entry);
      std::fprintf(MessageStream(), "Warning: extension block dropped: entry \"%.*s\" points outside it\n",
                   static_cast<int>(name.size()), name.data());
      return;
    }
    case TrailingShape::kExtensionBlock: {
      int32_t block_length = trailing_bytes.length - layout.block_start;
      int64_t position = sink.Position();
      MoveExtensionOffsets(block, static_cast<int32_t>(position - (trailing_bytes.file_offset + layout.block_start)));
      sink.WriteExactly(block, block_length);
      return;
    }
  }
}

// What the writer is about to write, known before the output is opened, so a
// level refused for its length leaves the target untouched. The loader has
// refused a loaded level that would be too long already; this holds for
// tables filled any other way.
void RefuseOverlongLevel(const char* path) {
  WrittenLumpLengths lengths{};
  for (int lump_index = 0; lump_index < LEVEL_LUMP_COUNT; ++lump_index) {
    lengths[static_cast<size_t>(lump_index)] = WrittenLength(lump_index);
  }
  int64_t file_length = WrittenLevelLength(lengths);
  if (file_length > MAX_LOADABLE_FILE_LENGTH) {
    FatalError("WriteBSPFile: %s would be %lld bytes, past the %d bytes a level file can hold", path,
               static_cast<long long>(file_length), MAX_LOADABLE_FILE_LENGTH);
  }
}

// Buffered data reaches the file only when the output is flushed, so a full
// disk or a device that refuses data shows up here and at the finish rather
// than in the writes; an output that cannot seek cannot get its directory.
void RewindForTheDirectory(OutputSink& sink, const char* path) {
  sink.Flush();
  if (!sink.SeekToStart()) {
    FatalError("WriteBSPFile: cannot seek back to the start of %s: %s", path, std::strerror(errno));
  }
}

}  // namespace

template <typename Order>
void WriteBSPFileWith(OutputFile& output) {
  const char* path = output.target().c_str();
  LevelWriter writer;
  ConvertLevelByteOrderWith<Order>(true);
  writer.header.magic = Order::Int32(LEVEL_MAGIC);
  writer.header.version = Order::Int32(LEVEL_VERSION);

  RefuseOverlongLevel(path);
  writer.sink = &output.Open();
  // Until the lumps are all written, the file's directory stays empty.
  writer.sink->WriteExactly(&writer.header, sizeof writer.header);
  AppendEveryLump<Order>(writer);
  AppendTrailingBytes(*writer.sink);
  RewindForTheDirectory(*writer.sink, path);
  writer.sink->WriteExactly(&writer.header, sizeof writer.header);
}

template void WriteBSPFileWith<HostByteOrder>(OutputFile&);
template void WriteBSPFileWith<ReversedByteOrder>(OutputFile&);

void WriteBSPFile(OutputFile& output) { WriteBSPFileWith<HostByteOrder>(output); }

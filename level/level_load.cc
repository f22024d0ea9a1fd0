#include "level/level_load.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include "common/byte_order.h"
#include "common/fatal_error.h"
#include "common/file_access.h"
#include "common/tracked_memory.h"
#include "level/carried_lumps.h"
#include "level/level_byte_order.h"
#include "level/level_records.h"
#include "level/level_tables.h"
#include "level/trailing_bytes.h"
#include "level/written_length.h"

namespace {

int32_t StoredWord(const char* file_image, int word) {
  int32_t value;
  std::memcpy(&value, file_image + 4 * word, 4);
  return LittleToHost32(value);
}

// Magic and version are tested before the length, so that a short file that is
// no level at all is named as such.
void CheckIdentity(const char* file_image, int32_t file_length, const char* path) {
  if (file_length < 4 || StoredWord(file_image, 0) != LEVEL_MAGIC) FatalError("%s is not a TVLK file", path);
  if (file_length >= 8 && StoredWord(file_image, 1) != LEVEL_VERSION) {
    FatalError("%s is version %i, not %i", path, StoredWord(file_image, 1), LEVEL_VERSION);
  }
  if (file_length < LEVEL_HEADER_SIZE) {
    FatalError("LoadBSPFile: %s is %i bytes, shorter than the %i-byte level header", path, file_length,
               LEVEL_HEADER_SIZE);
  }
}

// The header's words are brought to host order in the image itself, so
// that every later read of the directory sees converted values.
void ConvertHeaderInPlace(char* file_image) {
  for (int word = 0; word < LEVEL_HEADER_SIZE / 4; ++word) {
    int32_t value = StoredWord(file_image, word);
    std::memcpy(file_image + 4 * word, &value, 4);
  }
}

LevelHeader HeaderOf(const char* file_image) {
  LevelHeader header;
  std::memcpy(&header, file_image, sizeof header);
  return header;
}

// Checks one lump's directory entry against the file and its table. A lump
// larger than its table stops the load only when the caller reads it; every
// other check holds for every lump, in the same order, so a level within its
// tables is refused exactly as it always was. Returns whether the lump fits.
bool CheckLump(const LumpEntry& lump, const LumpTable& table, int32_t file_length, bool read_by_caller) {
  if (lump.offset < 0 || lump.length < 0) {
    FatalError("LoadBSPFile: lump %s has a negative offset (%i) or length (%i)", table.name, lump.offset,
               lump.length);
  }
  if (lump.length % table.record_size != 0) FatalError("LoadBSPFile: odd lump size");
  long long end = static_cast<long long>(lump.offset) + lump.length;
  if (lump.length > 0 && end > file_length) {
    FatalError("LoadBSPFile: lump %s (offset %i, length %i) runs past the end of the file (%i bytes)",
               table.name, lump.offset, lump.length, file_length);
  }
  long long capacity = static_cast<long long>(table.capacity) * table.record_size;
  if (lump.length <= capacity) return true;
  if (read_by_caller) {
    FatalError("LoadBSPFile: lump %s is %i bytes, more than its table holds (%lld)", table.name, lump.length,
               capacity);
  }
  return false;
}

// Where the loader puts a lump (its table, the file's bytes kept for the
// writer, or nowhere) and how many of its first bytes it reads.
enum class LumpPlace { kTable, kCarried, kSkipped };
struct LumpPlan {
  LumpPlace place = LumpPlace::kSkipped;
  int32_t read_bytes = 0;
};

// A writer of the level holds every lump that fits in its table, as it always
// has, and carries the others (lump 16 is never written). A reader of the
// tables alone reads only the lumps it uses; of the visibility lump it still
// reads the cluster count, which every load checks against the table.
LumpPlan PlanLump(const LumpEntry& lump, const LumpTable& table, bool fits, bool read_by_caller,
                  AfterLastLump after_last_lump) {
  bool writes_back = after_last_lump == AfterLastLump::kKeep;
  if (fits && (read_by_caller || writes_back)) return {LumpPlace::kTable, lump.length};
  if (!fits) {
    bool carried = writes_back && !table.written_empty;
    return carried ? LumpPlan{LumpPlace::kCarried, lump.length} : LumpPlan{};
  }
  if (table.index == LUMP_VISIBILITY) {
    return {LumpPlace::kTable, std::min<int32_t>(lump.length, offsetof(LevelVisHeader, cluster_offsets))};
  }
  return {};
}

using LumpPlans = std::array<LumpPlan, LEVEL_LUMP_COUNT>;

// Checks the whole directory in the loader's order and sets every count to
// what its table will hold.
LumpPlans CheckDirectory(const LevelHeader& header, int32_t file_length, LumpSet read,
                         AfterLastLump after_last_lump) {
  LumpPlans plans{};
  for (int lump_index : LumpLoadOrder()) {
    const LumpTable& table = LumpTableFor(lump_index);
    const LumpEntry& lump = header.lumps[lump_index];
    bool read_by_caller = read.Has(lump_index);
    bool fits = CheckLump(lump, table, file_length, read_by_caller);
    LumpPlan plan = PlanLump(lump, table, fits, read_by_caller, after_last_lump);
    plans[static_cast<size_t>(lump_index)] = plan;
    if (table.count != nullptr) *table.count = plan.place == LumpPlace::kTable ? plan.read_bytes / table.record_size : 0;
  }
  return plans;
}

// The carried lumps' ranges of the file in file order, those that overlap or
// touch merged into one run, so that each byte is read once however many
// lumps name it; the runs lie one after another in one buffer.
struct CarriedRun {
  int64_t offset = 0;
  int64_t end = 0;
  int64_t buffer_offset = 0;
};
struct CarriedRuns {
  std::array<CarriedRun, LEVEL_LUMP_COUNT> runs{};
  int count = 0;
  int64_t total = 0;  // at most the file's length, since the runs do not overlap
};

CarriedRuns PlanCarriedRuns(const LevelHeader& header, const LumpPlans& plans) {
  std::array<int, LEVEL_LUMP_COUNT> carried{};
  int carried_count = 0;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    if (plans[static_cast<size_t>(lump)].place == LumpPlace::kCarried) carried[carried_count++] = lump;
  }
  std::sort(carried.begin(), carried.begin() + carried_count,
            [&](int a, int b) { return header.lumps[a].offset < header.lumps[b].offset; });
  CarriedRuns result;
  for (int i = 0; i < carried_count; ++i) {
    const LumpEntry& lump = header.lumps[carried[i]];
    int64_t end = int64_t{lump.offset} + lump.length;
    CarriedRun* last = result.count > 0 ? &result.runs[result.count - 1] : nullptr;
    if (last != nullptr && lump.offset <= last->end) {
      last->end = std::max(last->end, end);
    } else {
      result.runs[result.count++] = {lump.offset, end, 0};
    }
  }
  for (int r = 0; r < result.count; ++r) {
    result.runs[r].buffer_offset = result.total;
    result.total += result.runs[r].end - result.runs[r].offset;
  }
  return result;
}

// Each carried lump lies inside one run.
void PointCarriedLumpsInto(const char* buffer, const CarriedRuns& carried, const LevelHeader& header,
                           const LumpPlans& plans) {
  for (int lump_index = 0; lump_index < LEVEL_LUMP_COUNT; ++lump_index) {
    if (plans[static_cast<size_t>(lump_index)].place != LumpPlace::kCarried) continue;
    const LumpEntry& lump = header.lumps[lump_index];
    for (int r = 0; r < carried.count; ++r) {
      const CarriedRun& run = carried.runs[r];
      if (lump.offset >= run.offset && lump.offset < run.end) {
        carried_lumps[static_cast<size_t>(lump_index)] = {buffer + run.buffer_offset + (lump.offset - run.offset),
                                                          lump.length};
        break;
      }
    }
  }
}

// One read of the file: a lump into its table, or a run of carried bytes.
struct FileRead {
  int64_t offset = 0;
  int32_t length = 0;
  char* destination = nullptr;
};

// The lumps are read straight into their tables, and the carried runs into
// their buffer, in the order they lie in the file, so that the stream reads
// ahead instead of seeking back and forth; the directory was checked whole
// before, in the order that decides which faulty lump is named. position is
// where the stream stands, or -1.
void ReadLumpsInFileOrder(std::FILE* stream, const LevelHeader& header, const LumpPlans& plans, long position) {
  CarriedRuns carried = PlanCarriedRuns(header, plans);
  // Owned, so a stop while reading releases it.
  TrackedBuffer carried_bytes(carried.total > 0 ? static_cast<char*>(TrackedMalloc(static_cast<int32_t>(carried.total)))
                                                : nullptr);
  std::array<FileRead, 2 * LEVEL_LUMP_COUNT> reads{};
  int read_count = 0;
  for (int lump_index = 0; lump_index < LEVEL_LUMP_COUNT; ++lump_index) {
    const LumpPlan& plan = plans[static_cast<size_t>(lump_index)];
    if (plan.place != LumpPlace::kTable || plan.read_bytes == 0) continue;
    reads[read_count++] = {header.lumps[lump_index].offset, plan.read_bytes,
                           static_cast<char*>(LumpTableFor(lump_index).storage)};
  }
  for (int r = 0; r < carried.count; ++r) {
    const CarriedRun& run = carried.runs[r];
    reads[read_count++] = {run.offset, static_cast<int32_t>(run.end - run.offset),
                           carried_bytes.get() + run.buffer_offset};
  }
  std::sort(reads.begin(), reads.begin() + read_count,
            [](const FileRead& a, const FileRead& b) { return a.offset < b.offset; });
  for (int r = 0; r < read_count; ++r) {
    const FileRead& read = reads[r];
    if (position != read.offset && std::fseek(stream, static_cast<long>(read.offset), SEEK_SET) != 0) {
      FatalError("File read failure");
    }
    ReadExactly(stream, read.destination, read.length);
    position = static_cast<long>(read.offset + read.length);
  }
  PointCarriedLumpsInto(carried_bytes.get(), carried, header, plans);
  KeepCarriedBytes(carried_bytes.release());
}

// Whatever the file holds after its last lump is kept for the writer, read
// once straight into the buffer that keeps it.
void ReadTrailingBytes(std::FILE* stream, const LevelHeader& header, int32_t file_length) {
  int32_t lumps_end = LumpsEnd(header);
  if (lumps_end >= file_length) return;
  int32_t length = file_length - lumps_end;
  char fill_bytes[3] = {};
  int32_t fill_checked = length < 3 ? length : 3;
  if (std::fseek(stream, lumps_end, SEEK_SET) != 0) FatalError("File read failure");
  ReadExactly(stream, fill_bytes, fill_checked);
  int32_t fill = TrailingFillLength(fill_bytes, length, lumps_end);
  if (fill == length) return;
  int32_t kept_length = length - fill;
  // Owned, so a stop while reading them releases the buffer.
  TrackedBuffer bytes(static_cast<char*>(TrackedMalloc(kept_length)));
  std::memcpy(bytes.get(), fill_bytes + fill, static_cast<size_t>(fill_checked - fill));
  ReadExactly(stream, bytes.get() + (fill_checked - fill), kept_length - (fill_checked - fill));
  KeepTrailingBytes(bytes.release(), kept_length, lumps_end + fill);
}

// A level that is to be written back is refused here, after its header and
// before its lumps, when the writer would make a file longer than a level
// file may be: lumps that share their bytes in this file get bytes of their
// own there.
void RefuseOverlongOutput(const LevelHeader& header, const char* path) {
  WrittenLumpLengths lengths{};
  for (int lump_index = 0; lump_index < LEVEL_LUMP_COUNT; ++lump_index) {
    lengths[static_cast<size_t>(lump_index)] = header.lumps[lump_index].length;
  }
  int64_t written = WrittenLevelLength(lengths);
  if (written > MAX_LOADABLE_FILE_LENGTH) {
    FatalError("LoadBSPFile: %s would be written as %lld bytes, past the %d bytes a level file can hold", path,
               static_cast<long long>(written), MAX_LOADABLE_FILE_LENGTH);
  }
}

LevelHeader ReadHeader(std::FILE* stream, int32_t file_length, const char* path) {
  char header_bytes[LEVEL_HEADER_SIZE] = {};
  int32_t available = file_length < LEVEL_HEADER_SIZE ? file_length : LEVEL_HEADER_SIZE;
  ReadExactly(stream, header_bytes, available);
  CheckIdentity(header_bytes, file_length, path);
  ConvertHeaderInPlace(header_bytes);
  return HeaderOf(header_bytes);
}

}  // namespace

// The level is read in pieces straight into its tables (on a little-endian
// host the tables have the file's layout), with no image of the whole file:
// the header, the whole directory checked, the bytes after the lumps for a
// writer, which then knows the length of what it will write, and the lumps.
void LoadBSPFile(const char* path, AfterLastLump after_last_lump, LumpSet read) {
  int32_t file_length = 0;
  // Closed however the load ends, a stop included.
  OwnedStream stream(OpenLoadableFile(path, &file_length));
  const LevelHeader header = ReadHeader(stream.get(), file_length, path);

  DiscardCarriedLumps();
  DiscardTrailingBytes();
  const LumpPlans plans = CheckDirectory(header, file_length, read, after_last_lump);
  long position = LEVEL_HEADER_SIZE;
  if (after_last_lump == AfterLastLump::kKeep) {
    ReadTrailingBytes(stream.get(), header, file_length);
    RefuseOverlongOutput(header, path);
    position = -1;
  }
  ReadLumpsInFileOrder(stream.get(), header, plans, position);
  stream.reset();
  ConvertLevelByteOrder(false);
}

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

void ReadCarriedLump(std::FILE* stream, int lump_index, int32_t length) {
  // Owned, so a stop while reading it releases the buffer.
  TrackedBuffer bytes(static_cast<char*>(TrackedMalloc(length)));
  ReadExactly(stream, bytes.get(), length);
  KeepCarriedLump(lump_index, bytes.release(), length);
}

// The lumps are read straight into their tables, in the order they lie in the
// file, so that the stream reads ahead instead of seeking back and forth; the
// directory was checked whole before, in the order that decides which faulty
// lump is named.
void ReadLumpsInFileOrder(std::FILE* stream, const LevelHeader& header, const LumpPlans& plans) {
  std::array<int, LEVEL_LUMP_COUNT> file_order;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) file_order[lump] = lump;
  std::stable_sort(file_order.begin(), file_order.end(),
                   [&](int a, int b) { return header.lumps[a].offset < header.lumps[b].offset; });
  long position = LEVEL_HEADER_SIZE;
  for (int lump_index : file_order) {
    const LumpEntry& lump = header.lumps[lump_index];
    const LumpPlan& plan = plans[static_cast<size_t>(lump_index)];
    if (plan.read_bytes == 0) continue;
    if (position != lump.offset && std::fseek(stream, lump.offset, SEEK_SET) != 0) FatalError("File read failure");
    if (plan.place == LumpPlace::kTable) {
      ReadExactly(stream, LumpTableFor(lump_index).storage, plan.read_bytes);
    } else {
      ReadCarriedLump(stream, lump_index, plan.read_bytes);
    }
    position = static_cast<long>(lump.offset) + plan.read_bytes;
  }
}

// Whatever the file holds after its last lump is kept for the writer, read
// once straight into the buffer that keeps it.
void ReadTrailingBytes(std::FILE* stream, const LevelHeader& header, int32_t file_length) {
  int32_t lumps_end = LumpsEnd(header);
  DiscardTrailingBytes();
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
// the header, the whole directory checked, the lumps, then the bytes after
// them.
void LoadBSPFile(const char* path, AfterLastLump after_last_lump, LumpSet read) {
  int32_t file_length = 0;
  // Closed however the load ends, a stop included.
  OwnedStream stream(OpenLoadableFile(path, &file_length));
  const LevelHeader header = ReadHeader(stream.get(), file_length, path);

  DiscardCarriedLumps();
  const LumpPlans plans = CheckDirectory(header, file_length, read, after_last_lump);
  ReadLumpsInFileOrder(stream.get(), header, plans);
  if (after_last_lump == AfterLastLump::kKeep) {
    ReadTrailingBytes(stream.get(), header, file_length);
  } else {
    DiscardTrailingBytes();
  }
  stream.reset();
  ConvertLevelByteOrder(false);
}

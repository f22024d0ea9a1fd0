#include "korvex/writing/map_text.h"

#include <cstdio>

#include "common/output/atomic_output.h"
#include "korvex/writing/map_file.h"

namespace {

thread_local std::vector<char>* diverted_to = nullptr;

// Every megabyte or so of map, the output's disk writes are started, so the
// sync that completes the map waits for little.
constexpr size_t kWritebackBytes = size_t{1} << 20;
size_t bytes_since_writeback = 0;

}  // namespace

void WriteMapText(const char* bytes, size_t length) {
  if (diverted_to != nullptr) {
    diverted_to->insert(diverted_to->end(), bytes, bytes + length);
    return;
  }
  std::fwrite(bytes, 1, length, map_file);
  bytes_since_writeback += length;
  if (bytes_since_writeback >= kWritebackBytes) {
    bytes_since_writeback = 0;
    StartOutputWriteback(map_file);
  }
}

DivertMapText::DivertMapText(std::vector<char>& text) : was_diverted_to_(diverted_to) { diverted_to = &text; }
DivertMapText::~DivertMapText() { diverted_to = was_diverted_to_; }

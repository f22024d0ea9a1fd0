/*
 * Routes map text by a per-thread destination, which the two scope classes set and, on
 * destruction, restore, so nested scopes must end in reverse order of creation.
 */
#include "korvex/writing/map_text.h"

#include <cstdlib>

#include "common/output/output_sink.h"

namespace {

constexpr size_t kWritebackBytes = size_t{1} << 20;

// This thread's destination: a diversion comes first.
struct MapTextDestination {
  std::vector<char>* diverted_to = nullptr;
  OutputSink* map = nullptr;
  // Bytes written to map since its last StartWriteback; diverted text is not counted.
  size_t since_writeback = 0;
};
thread_local MapTextDestination destination;

}  // namespace

void WriteMapText(const char* bytes, size_t length) {
  MapTextDestination& to = destination;
  if (to.diverted_to != nullptr) {
    to.diverted_to->insert(to.diverted_to->end(), bytes, bytes + length);
    return;
  }
  // Map text with nowhere to go is a writer that forgot its destination.
  if (to.map == nullptr) std::abort();
  to.map->Write(bytes, length);
  to.since_writeback += length;
  if (to.since_writeback >= kWritebackBytes) {
    // Cleared rather than reduced by the threshold: a single 3 MiB write starts one writeback, not
    // three.
    to.since_writeback = 0;
    to.map->StartWriteback();
  }
}

SendMapTextTo::SendMapTextTo(OutputSink& map)
    : was_sent_to_(destination.map), was_since_writeback_(destination.since_writeback) {
  destination.map = &map;
  // The count belongs to one output, so a new output starts from zero.
  destination.since_writeback = 0;
}

SendMapTextTo::~SendMapTextTo() {
  destination.map = was_sent_to_;
  destination.since_writeback = was_since_writeback_;
}

DivertMapText::DivertMapText(std::vector<char>& text) : was_diverted_to_(destination.diverted_to) {
  destination.diverted_to = &text;
}
DivertMapText::~DivertMapText() { destination.diverted_to = was_diverted_to_; }

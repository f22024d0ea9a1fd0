#include "pellix/pellix_run.h"

#include "common/message_stream.h"
#include "level/level_tables.h"
#include "pellix/texinfo_merge.h"

void ResetPellixRun() {
  ClearLevelTables();
  ResetTexinfoMerge();
  ResetMessageStream();
}

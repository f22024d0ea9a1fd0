#include "korvex/korvex_run.h"

#include "common/message_stream.h"
#include "entities/entity_table.h"
#include "entities/script_tokenizer.h"
#include "geometry/winding.h"
#include "korvex/brush_model.h"
#include "korvex/map_file.h"
#include "korvex/map_writer.h"
#include "korvex/valve220_texture.h"
#include "level/level_tables.h"

void ResetKorvexRun() {
  ClearLevelTables();
  ClearEntityTable();
  ResetScriptTokenizer();
  ResetBrushOwnership();
  ResetMapWriter();
  ReleaseValve220RecordTexts();
  ReleaseLiveWindings();
  ForgetMapFile();
  ResetMessageStream();
}

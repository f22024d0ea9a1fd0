/*
 * Fills closed standard descriptors before body can open anything, then turns a ProgramStop into
 * its status.
 */
#include "common/program_main.h"

#include "common/program_stop.h"
#include "common/standard_output.h"

int RunProgramBody(ProgramBody body, const std::vector<std::string>& arguments) {
  OpenClosedStandardDescriptors();
  try {
    return body(arguments);
  } catch (const ProgramStop& stop) {
    return stop.status;
  }
}

/*
 * Supplies the default that keeps every world pair, and makes writers through the description's
 * pointer.
 */
#include "korvex/dialects/dialect_writer.h"

bool DialectWriter::DropsWorldPair(const char*) const { return false; }

std::unique_ptr<DialectWriter> MakeDialectWriter(const MapDialect& dialect) { return dialect.make_writer(); }

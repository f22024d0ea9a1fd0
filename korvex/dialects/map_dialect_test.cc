#include "korvex/dialects/map_dialect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "korvex/dialects/dialect_writer.h"

namespace {

TEST(MapDialectFromName, KnowsTheListedNamesExactly) {
  const std::pair<const char*, bool> cases[] = {{"classic", true},   {"standard", true}, {"valve220", true},
                                                {"Valve220", false}, {"valve", false},   {"", false},
                                                {"standard ", false}};
  for (const auto& [name, known] : cases) {
    MapDialect dialect = MapDialect::kValve220;
    EXPECT_EQ(MapDialectFromName(name, &dialect), known) << name;
    if (!known) {
      EXPECT_EQ(dialect, MapDialect::kValve220) << name;
    }
  }
  for (const MapDialectName& listed : kMapDialects) {
    MapDialect dialect = listed.dialect == MapDialect::kClassic ? MapDialect::kStandard : MapDialect::kClassic;
    ASSERT_TRUE(MapDialectFromName(listed.name, &dialect)) << listed.name;
    EXPECT_EQ(dialect, listed.dialect) << listed.name;
    EXPECT_STREQ(NameOfMapDialect(listed.dialect), listed.name);
    EXPECT_NE(MakeDialectWriter(listed.dialect), nullptr) << listed.name;
  }
}

TEST(MapDialectNames, JoinTheListAsTheMessagesPrintIt) {
  EXPECT_EQ(AllMapDialectNames(), "classic, standard and valve220");
  EXPECT_EQ(MapDialectChoices(), "classic (the default), standard or valve220");
}

// The manual page is written by hand; the list in its FORMATS section must
// hold every dialect the program knows, and nothing else.
TEST(MapDialectNames, TheManualPageListsEveryDialect) {
  std::ifstream page(KORVEX_MANUAL_PAGE);
  ASSERT_TRUE(page) << KORVEX_MANUAL_PAGE;
  std::set<std::string> listed;
  std::string line;
  bool in_section = false;
  bool in_list = false;
  while (std::getline(page, line)) {
    if (line.rfind(".Sh ", 0) == 0) in_section = line == ".Sh FORMATS";
    if (in_section && line.rfind(".Bl ", 0) == 0) in_list = true;
    if (!in_list) continue;
    if (line.rfind(".El", 0) == 0) break;
    if (line.rfind(".It Cm ", 0) == 0) listed.insert(line.substr(7));
  }
  std::set<std::string> known;
  for (const MapDialectName& dialect : kMapDialects) known.insert(dialect.name);
  EXPECT_EQ(listed, known);
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace zorv::sourcemap {
namespace {

namespace fs = std::filesystem;

// RapidJSON's assertion hook must be defined before its first header in every
// file, so sourcemap/Json.h is the only file that may include RapidJSON.
TEST(JsonIncludeTest, OnlyTheWrapperIncludesRapidJson) {
  const fs::path root(ZORV_SOURCE_DIR);
  const std::regex include(R"(^\s*#\s*include\s*[<"]rapidjson/)");
  std::vector<std::string> offenders;
  std::size_t scanned = 0;
  for (const char* folder : {"common", "parser", "symbol_table", "compiler", "sourcemap", "tests", "tools"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".inc")) continue;
      ++scanned;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        if (std::regex_search(line, include) && entry.path() != root / "sourcemap" / "Json.h") {
          offenders.push_back(fs::relative(entry.path(), root).string() + ": " + line);
        }
      }
    }
  }
  EXPECT_GT(scanned, 0u);
  EXPECT_EQ(offenders, std::vector<std::string>{});
}

}  // namespace
}  // namespace zorv::sourcemap

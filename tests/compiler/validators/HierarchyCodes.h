/*
 * Narrows a fixture's diagnostics to those of the class-hierarchy checks by comparing the four
 * digits after the leading letter with a fixed set, keeping the order in which the fixture lists
 * them.
 */
#pragma once

// The diagnostics of the class-hierarchy checks in log order, others left out.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/SemanticFixture.h"

namespace zorv::testing {

inline std::vector<std::string> hierarchyDiagnostics(SemanticFixture& f) {
  static const std::unordered_set<std::string> codes = {"0161", "0162", "0163", "0164", "0174", "0176", "0178", "0182",
                                                        "0184", "0198", "0200", "0201", "0212", "0213", "0214", "0215",
                                                        "0216", "0250", "0251", "0252", "0253", "0255", "0256", "0257",
                                                        "0258", "0259", "0260", "0261", "5080", "7002", "7003"};
  std::vector<std::string> found;
  for (const std::string& line : f.diagnostics()) {
    // For `E0161 Cannot ...`, `substr(1, 4)` gives `0161`; the size test drops lines too short to
    // hold a code and a message.
    if (line.size() > 5 && codes.contains(line.substr(1, 4))) found.push_back(line);
  }
  return found;
}

}  // namespace zorv::testing

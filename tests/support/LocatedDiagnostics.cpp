/*
 * Turns the log's errors into one line each, with code, message and the full range of every
 * location, so that tests can compare them as text.
 */
#include "support/LocatedDiagnostics.h"

#include <sstream>

namespace zorv::testing {

std::vector<std::string> locatedErrors(const compiler::ErrorLog& log, const std::set<uint32_t>& codes) {
  std::vector<std::string> lines;
  for (const auto& entry : log.getErrors()) {
    if (!codes.empty() && !codes.contains(entry.id)) continue;
    std::ostringstream out;
    out << 'E' << entry.errIdAsStr() << ' ' << entry.message;
    const char* separator = " @ ";
    for (const auto& location : entry.locations) {
      std::string file = location.path ? *location.path : "?";
      if (file.size() > 5 && file.ends_with(".zorv")) file.resize(file.size() - 5);
      // A location in t.zorv prints as "2:2-2:8" alone, and one without a path as "? 2:2-2:8".
      out << separator << (file == "t" ? "" : file + " ") << location.start.line << ':' << location.start.column << '-'
          << location.end.line << ':' << location.end.column;
      separator = ", ";
    }
    lines.push_back(out.str());
  }
  return lines;
}

}  // namespace zorv::testing

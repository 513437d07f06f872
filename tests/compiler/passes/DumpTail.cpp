/*
 * Cuts a program dump down to what follows the marker function and renumbers its placeholders, so
 * expected text does not depend on how many names the declarations used up.
 */
#include "DumpTail.h"

#include <map>
#include <regex>

namespace zorv::testing {

std::string tailAfterDecls(const std::string& dump) {
  const std::string marker = "function endOfDecls(";
  size_t at = dump.find(marker);
  if (at == std::string::npos) return dump;
  at = dump.find('\n', at);
  // A marker line without a newline after it gives an empty tail.
  const std::string rest = at == std::string::npos ? "" : dump.substr(at + 1);
  std::map<std::string, std::string> names;
  std::string out;
  const std::regex placeholder("\\bt[0-9]+\\b");
  auto last = rest.cbegin();
  for (std::sregex_iterator it(rest.begin(), rest.end(), placeholder), end; it != end; ++it) {
    out.append(last, rest.cbegin() + it->position());
    // The number is built from the map's size before insertion, and a name seen again keeps its
    // first one: t7 + t9 + t7 becomes t1 + t2 + t1.
    out += names.emplace(it->str(), "t" + std::to_string(names.size() + 1)).first->second;
    last = rest.cbegin() + it->position() + it->length();
  }
  out.append(last, rest.cend());
  return out;
}

}  // namespace zorv::testing

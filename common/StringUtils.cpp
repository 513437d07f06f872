/*
 * Splits, joins, trims, searches and rewrites strings byte by byte. Both split functions run one
 * scanning template and differ in the separator test they hand it; the white-space test used there
 * also drives the trimming. Trimming and cutting return new strings, while replaceAll edits the
 * caller's string in place.
 */
#include "common/StringUtils.h"

#include <algorithm>

namespace zorv::common {

namespace {

// Unlike std::isspace, this does not depend on the current locale and is well defined for negative
// char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

template <typename IsSeparator>
std::vector<std::string> splitWhere(const std::string& text, IsSeparator isSeparator) {
  std::vector<std::string> parts;
  std::string::size_type partStart = 0;
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (isSeparator(text[i])) {
      // An empty part is skipped, so leading and doubled separators leave no trace: ",a,,b" split
      // at ',' gives "a" and "b".
      if (i > partStart) {
        parts.push_back(text.substr(partStart, i - partStart));
      }
      partStart = i + 1;
    }
  }
  // The last part has no separator behind it to end it in the loop. Text that ends with a
  // separator has partStart equal to its size and adds nothing here.
  if (text.size() > partStart) {
    parts.push_back(text.substr(partStart));
  }
  return parts;
}

}  // namespace

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  return join(parts.begin(), parts.end(), separator);
}

std::vector<std::string> split(const std::string& text, char separator) {
  return splitWhere(text, [separator](char c) { return c == separator; });
}

std::vector<std::string> splitBySpace(const std::string& text) { return splitWhere(text, isSpace); }

std::string multiply(const std::string& text, unsigned int count) {
  std::string result;
  result.reserve(text.size() * count);
  for (unsigned int i = 0; i < count; ++i) {
    result += text;
  }
  return result;
}

std::string getCommonPrefix(const std::string& a, const std::string& b) {
  const std::string::size_type shorter = std::min(a.size(), b.size());
  for (std::string::size_type i = 0; i < shorter; ++i) {
    if (a[i] != b[i]) {
      return a.substr(0, i);
    }
  }
  // No byte differed within the shorter length, so the shorter text is itself the prefix: "ab" and
  // "abc" give "ab".
  return a.size() <= b.size() ? a : b;
}

std::string ltrim(std::string text) {
  std::string::size_type first = 0;
  while (first < text.size() && isSpace(text[first])) {
    ++first;
  }
  text.erase(0, first);
  return text;
}

std::string rtrim(std::string text) {
  std::string::size_type end = text.size();
  // Testing end before reading end - 1 stops the walk at 0 for empty or all-space text.
  while (end > 0 && isSpace(text[end - 1])) {
    --end;
  }
  text.erase(end);
  return text;
}

std::string trim(std::string text) { return ltrim(rtrim(std::move(text))); }

unsigned int replaceAll(std::string* text, const std::string& what, const std::string& with) {
  // find() matches an empty text at every position, so the loop below would not end.
  if (what.empty()) {
    return 0;
  }
  unsigned int count = 0;
  std::string::size_type pos = 0;
  while ((pos = text->find(what, pos)) != std::string::npos) {
    text->replace(pos, what.size(), with);
    // Skipping the inserted text keeps the loop finite when it contains the searched text: "a"
    // replaced by "aa" in "aa" gives "aaaa" and a count of 2.
    pos += with.size();
    ++count;
  }
  return count;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first because the subtraction would wrap around for a suffix longer than
  // the text.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string rmHead(const std::string& text, const std::string& head) {
  return startsWith(text, head) ? text.substr(head.size()) : text;
}

std::string rmTail(const std::string& text, const std::string& tail) {
  return endsWith(text, tail) ? text.substr(0, text.size() - tail.size()) : text;
}

char asciiToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

unsigned char asciiToLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

std::string asciiStrToLower(const std::string& text) {
  std::string result(text);
  for (char& c : result) {
    c = asciiToLower(c);
  }
  return result;
}

std::string toHex(unsigned long long value, unsigned int width) {
  static const char DIGITS[] = "0123456789ABCDEF";
  std::string digits;
  // The body runs at least once, so zero yields "0". Digits come lowest first and go in at the
  // front: 0x1F with width 4 builds "F", "1F", then "001F".
  do {
    digits.insert(digits.begin(), DIGITS[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (digits.size() < width) {
    digits.insert(0, width - digits.size(), '0');
  }
  return digits;
}

}  // namespace zorv::common

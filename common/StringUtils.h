#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Text helpers. Everything works on bytes: UTF-8 is never decoded, and white
// space is the six ASCII bytes of the C locale (space, \t, \n, \v, \f, \r).
namespace zorv::common {

// The elements' texts with the separator between neighbours only.
template <typename It, typename ToText>
std::string join(It first, It last, const std::string& separator, ToText toText) {
  std::string result;
  for (It it = first; it != last; ++it) {
    if (it != first) {
      result += separator;
    }
    result += toText(*it);
  }
  return result;
}

template <typename It>
std::string join(It first, It last, const std::string& separator) {
  std::string result;
  for (It it = first; it != last; ++it) {
    if (it != first) {
      result += separator;
    }
    result += *it;
  }
  return result;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator);

// The non-empty parts between separators, in order.
std::vector<std::string> split(const std::string& text, char separator);
// split() where any run of white space separates.
std::vector<std::string> splitBySpace(const std::string& text);

std::string multiply(const std::string& text, unsigned int count);

// The longest common byte prefix (exact, case-sensitive).
std::string getCommonPrefix(const std::string& a, const std::string& b);

std::string ltrim(std::string text);
std::string rtrim(std::string text);
std::string trim(std::string text);

// Replaces every occurrence left to right; inserted text is never searched
// again. Returns the number of replacements; an empty `what` replaces nothing.
unsigned int replaceAll(std::string* text, const std::string& what, const std::string& with);

bool startsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);

// The text without one leading `head` (trailing `tail`) when it has one.
std::string rmHead(const std::string& text, const std::string& head);
std::string rmTail(const std::string& text, const std::string& tail);

// Lowers A-Z only; every other byte, 0x80-0xFF included, is unchanged.
char asciiToLower(char c);
unsigned char asciiToLower(unsigned char c);
std::string asciiStrToLower(const std::string& text);

// Upper-case hexadecimal digits, left-padded with "0" to at least `width`.
std::string toHex(unsigned long long value, unsigned int width);

// The union of two or more sets; the arguments are unchanged.
template <typename... Sets>
std::unordered_set<std::string> mergeSets(const std::unordered_set<std::string>& first, const Sets&... rest) {
  std::unordered_set<std::string> result(first);
  (result.insert(rest.begin(), rest.end()), ...);
  return result;
}

// The keys of a map as a new set.
template <typename Map>
std::unordered_set<typename Map::key_type> keysAsSet(const Map& map) {
  std::unordered_set<typename Map::key_type> result;
  result.reserve(map.size());
  for (const auto& entry : map) {
    result.insert(entry.first);
  }
  return result;
}

// The inverse of a map, hashed by `Hash`: each value maps to its key. Entries
// are taken in the source's iteration order; a later equal value overwrites.
template <typename Hash, typename K, typename V, typename... Rest>
std::unordered_map<V, K, Hash> swapKeysAndValuesCustomHash(const std::unordered_map<K, V, Rest...>& map) {
  std::unordered_map<V, K, Hash> result;
  result.reserve(map.size());
  for (const auto& [key, value] : map) {
    result[value] = key;
  }
  return result;
}

// The inverse of a map with the default hash of the values.
template <typename K, typename V, typename... Rest>
std::unordered_map<V, K> swapKeysAndValues(const std::unordered_map<K, V, Rest...>& map) {
  return swapKeysAndValuesCustomHash<std::hash<V>>(map);
}

// Appends the owning pointers to the vector in argument order; they are left empty.
template <typename T, typename... Args>
void fillVecOfUniq(std::vector<std::unique_ptr<T>>& vec, std::unique_ptr<Args>&&... args) {
  vec.reserve(vec.size() + sizeof...(Args));
  (vec.push_back(std::move(args)), ...);
}

// A vector of the owning pointers in argument order; they are left empty.
template <typename T, typename... Args>
std::vector<std::unique_ptr<T>> mkVecOfUniq(std::unique_ptr<Args>&&... args) {
  std::vector<std::unique_ptr<T>> vec;
  fillVecOfUniq<T>(vec, std::move(args)...);
  return vec;
}

}  // namespace zorv::common

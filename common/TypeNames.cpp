/*
 * Classifies type names by their text alone and strips array suffixes from them. The array
 * predicates combine the suffix test with one of two strippers, one removing a single "[]" and the
 * other all trailing pairs; which one is used decides how nested arrays are judged.
 */
#include "common/TypeNames.h"

#include <bitset>
#include <set>

namespace zorv::common::type {

namespace {

const std::string ARRAY_SUFFIX = "[]";

bool endsWithArraySuffix(const std::string& name) {
  // The size test keeps the start position from wrapping around for names shorter than the suffix.
  return name.size() >= 2 && name.compare(name.size() - 2, 2, ARRAY_SUFFIX) == 0;
}

}  // namespace

bool isPrimitive(const std::string& name) {
  static const std::set<std::string> primitives = {BOOLEAN,        STRING, BYTE,         SIGNED_BYTE, SHORT,
                                                   UNSIGNED_SHORT, INT,    UNSIGNED_INT, LONG,        UNSIGNED_LONG,
                                                   FLOAT,          DOUBLE, CHAR,         VOID,        NULL_T};
  // The first characters of those names: most names asked about (class names) start
  // with none of them and need no search.
  static const std::bitset<256> firsts = [] {
    std::bitset<256> bits;
    // The cast keeps the index within 0 to 255; a negative char would become a huge index and make
    // set() throw.
    for (const std::string& primitive : primitives) bits.set(static_cast<unsigned char>(primitive[0]));
    return bits;
  }();
  // The first-byte test can only rule names out: "byteCount" passes it and is then rejected by the
  // set.
  return !name.empty() && firsts.test(static_cast<unsigned char>(name[0])) && primitives.count(name) != 0;
}

bool isBuiltIn(const std::string& name) { return name == EXTERNAL || name == AUTO || isPrimitive(name); }

bool isArray(const std::string& name) { return endsWithArraySuffix(name); }

bool isEmptyArray(const std::string& name) { return isArray(name) && getMultiArrayBaseType(name).empty(); }

bool isNonEmptyArray(const std::string& name) { return isArray(name) && !getMultiArrayBaseType(name).empty(); }

// Just one pair is removed, so "int[]" qualifies, while "int[][]" leaves "int[]", which is not a
// primitive name.
bool isPrimitiveArray(const std::string& name) { return isArray(name) && isPrimitive(getArrayElementType(name)); }

bool isNonPrintable(const std::string& name) { return name.empty() || name[0] == '<'; }

std::string getArrayElementType(const std::string& name) {
  if (endsWithArraySuffix(name)) {
    return name.substr(0, name.size() - 2);
  }
  return name;
}

std::string getMultiArrayBaseType(const std::string& name) {
  std::string::size_type len = name.size();
  // "int[][]" shrinks from length 7 to 5 to 3, leaving "int"; "[]" shrinks to 0, where the length
  // test ends the loop.
  while (len >= 2 && name[len - 2] == '[' && name[len - 1] == ']') {
    len -= 2;
  }
  return name.substr(0, len);
}

unsigned countArrayDepth(const std::string& name) {
  unsigned depth = 0;
  for (std::string::size_type i = 0; i < name.size(); ++i) {
    if (name[i] != '[') {
      continue;
    }
    if (i + 1 >= name.size()) {
      break;
    }
    // "a[5][]" counts 1, since "[5" is no pair. "[[]" counts 0, because the first "[" consumes the
    // second.
    if (name[i + 1] == ']') {
      ++depth;
    }
    ++i;  // the byte after "[" is consumed either way
  }
  return depth;
}

}  // namespace zorv::common::type

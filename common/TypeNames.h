#pragma once

#include <string>

// Names of types and implicit symbols as texts, and predicates on type names.
// The constants are inline so that static tables of any source file that are
// defined after this include may read them during static initialisation.
namespace zorv::common::type {

inline const std::string ERROR = "<ERROR>";
inline const std::string OVERLOAD = "<OVERLOAD>";
inline const std::string LABEL = "<LABEL>";
inline const std::string MIXED_ARRAY = "<MIXED_ARRAY>";
inline const std::string FAKE = "<FAKE>";
inline const std::string MODULE = "module";
inline const std::string CLASS = "class";
inline const std::string ENUM = "enum";
inline const std::string THIS = "<this>";
inline const std::string THIS_STATIC = "<this-static>";
inline const std::string EXPORT = "<export>";
inline const std::string IMPORT = "<import>";
inline const std::string EXTERNAL = "external";
inline const std::string VOID = "void";
inline const std::string NULL_T = "null";
inline const std::string STRING = "string";
inline const std::string BOOLEAN = "bool";
inline const std::string BYTE = "byte";
inline const std::string SIGNED_BYTE = "signed byte";
inline const std::string SHORT = "short";
inline const std::string UNSIGNED_SHORT = "unsigned short";
inline const std::string INT = "int";
inline const std::string UNSIGNED_INT = "unsigned int";
inline const std::string LONG = "long";
inline const std::string UNSIGNED_LONG = "unsigned long";
inline const std::string FLOAT = "float";
inline const std::string DOUBLE = "double";
inline const std::string CHAR = "char";
inline const std::string AUTO = "auto";
inline const std::string QUESTION_MARK = "?";
inline const std::string ASTERISK = "*";
inline const std::string ENUM_KEYWORD = "enum";
inline const std::string FUNCTION_KEYWORD = "function";

// One of the fifteen primitive names ("void" and "null" included).
bool isPrimitive(const std::string& name);
// "external", "auto" or a primitive name.
bool isBuiltIn(const std::string& name);
// Ends with "[]".
bool isArray(const std::string& name);
// An array whose base name (all trailing "[]" removed) is empty, such as "[][]".
bool isEmptyArray(const std::string& name);
bool isNonEmptyArray(const std::string& name);
// A one-dimensional array of a primitive type.
bool isPrimitiveArray(const std::string& name);
// Empty, or an internal name starting with "<".
bool isNonPrintable(const std::string& name);
// The name with one trailing "[]" removed; the name itself when it has none.
std::string getArrayElementType(const std::string& name);
// The name with every trailing "[]" removed.
std::string getMultiArrayBaseType(const std::string& name);
// Number of "[]" pairs anywhere in the name; a "[" always consumes the byte after it.
unsigned countArrayDepth(const std::string& name);

}  // namespace zorv::common::type

namespace zorv::common {

// Mixes one 32-bit value into a running 32-bit hash, wrapping around.
inline void hashCombine(unsigned int* seed, unsigned int value) {
  const unsigned int s = *seed;
  *seed = s ^ (value + 0x9E3779B9u + (s << 6) + (s >> 2));
}

}  // namespace zorv::common

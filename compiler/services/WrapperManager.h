#pragma once

// The table between a value's type and its wrapper class in the standard
// library (int and System.Integer32, an array and System.Array over its element,
// a callable and System.Function, an enumeration and System.Enumeration), in both
// directions; whether a member access must box its object; and the element
// types of array and dictionary types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class MemberExpression;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Struct;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class GlobalSymbolFinder;

class WrapperManager {
 public:
  // The library methods that have a polyfill ("Array.indexOf", ..., "String.trim").
  static const std::unordered_set<std::string> POLYFILLED_METHODS;

  // The ten primitive wrapper classes the finder knows are entered at once. The
  // finder must outlive the manager.
  explicit WrapperManager(const GlobalSymbolFinder& finder);
  WrapperManager(const WrapperManager&) = delete;
  WrapperManager& operator=(const WrapperManager&) = delete;
  ~WrapperManager();

  // The type a wrapper class type wraps, or NONE.
  ZorvType getWrappedFor(const ZorvType& type) const;
  // The wrapper class type of a type, or NONE; NONE for every type without the library.
  ZorvType getWrapperOf(const ZorvType& type) const;
  bool isWrapper(const ZorvType& type) const;
  bool hasWrapper(const ZorvType& type) const;
  // The conversion when there is one, else the type itself.
  ZorvType unwrapIfWrapper(const ZorvType& type) const;
  // The same answer, but a wrapper type met for the first time is not entered into
  // the table: several threads may ask at once while nothing changes the manager,
  // once the finder has looked up the array, function and enumeration classes.
  ZorvType unwrapIfWrapperWithoutRecording(const ZorvType& type) const;
  ZorvType autoboxIfWrapperExist(const ZorvType& type) const;

  // The same, looking through one optional layer and keeping its kind.
  bool isMaybeOptionalWrapper(const ZorvType& type) const;
  bool hasWrapperOfMaybeOptional(const ZorvType& type) const;
  ZorvType unwrapMaybeOptionalIfWrapper(const ZorvType& type) const;
  ZorvType autoboxMaybeOptionalIfWrapperExist(const ZorvType& type) const;

  // A resolved access object.name whose object is a value that must be boxed
  // into its wrapper class (not a static member, not a force-inline wrapper).
  bool isAutoBoxingRequired(parser::MemberExpression* access) const;
  // The wrapper type that such an access boxes its object into; NONE when the access
  // needs no boxing.
  ZorvType autoBoxingWrapper(parser::MemberExpression* access) const;

  // ---- Containers: System.Array and System.Dictionary instantiations ----
  bool isArrayOfExternal(const ZorvType& type) const;
  bool isDictOfExternal(const ZorvType& type) const;
  bool isDictLike(const ZorvType& type) const;
  bool isContainerOfExternals(const ZorvType& type) const;
  ZorvType getArrayElType(const ZorvType& type) const;
  ZorvType getDictElType(const ZorvType& type) const;
  // The element of an array or the first generic argument; EXTERNAL for a mixed
  // dictionary; ERROR otherwise (an empty argument list included).
  ZorvType getSingleArgumentContainerElement(const ZorvType& type) const;
  // How many dictionaries are nested, following first arguments.
  uint32_t getDictDepth(const ZorvType& type) const;

  // While shared, the tables are only read: tasks on several threads may ask at
  // once. The answers stay the same.
  void shareCaches(bool shared) const { recording = !shared; }

 private:
  // The wrapper class type of a primitive type, by its keyword number (NONE where
  // there is none); filled by the constructor and never changed, so the keyword
  // types are answered without hashing.
  static constexpr size_t BASE_WORDS = 32;
  const ZorvType& baseWrapper(const ZorvType& type) const;
  // The type a wrapper class type not in the table wraps, or none where
  // getWrappedFor answers NONE without recording it.
  std::optional<ZorvType> wrappedOutsideTable(const ZorvType& type) const;

  const GlobalSymbolFinder& finder;
  std::array<ZorvType, BASE_WORDS> wrapperOfBase;
  // The classes of the primitive wrappers: only a class type of one of them is looked
  // up among the wrapper class types that no finder test names.
  std::vector<const symbol_table::Struct*> primitiveWrapperClasses;
  // Entries are added on demand by the constant operations and never change.
  mutable std::unordered_map<ZorvType, ZorvType> wrappedFor;  // wrapper class type -> wrapped type
  // Arrays, callables and enumerations -> their wrapper class type.
  mutable std::unordered_map<ZorvType, ZorvType> wrapperOf;
  // While false the answers not in the tables are computed and not recorded.
  mutable bool recording = true;
};

}  // namespace zorv::compiler

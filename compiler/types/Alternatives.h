#pragma once

// The alternatives of a multi-choice type, in order, the first one preferred.
//
// Most sets are listed. The alternatives of nested array and dictionary
// literals grow geometrically with the nesting (each level takes the wrapper
// and nullable forms of every alternative of the level below), so a large set
// is kept described instead, by how it follows from a smaller multi-choice m:
//  - ANCESTORS of m: the alternatives of m, then the wrapper classes of its
//    arrays, then the nullable forms of all of those, then (when asked) the
//    existent forms of all of those: the ancestor set the cast checker builds;
//  - ARRAYS of m: an array of each alternative of m, repeats dropped, then
//    MIXED_ARRAY when it was appended;
//  - DICTIONARIES of m: a dictionary of each alternative of m, repeats
//    dropped, then MIXED_DICT when it was appended;
//  - NULLABLES of the ANCESTORS a of containers, without existent forms: the
//    nullable alternatives of a, which are its nullable forms.
// A described set answers its first alternative, membership and its external
// kinds from the description, in time linear in the nesting, and walks its
// alternatives in the listed order without building them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "compiler/types/HashCache.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler::type {

class Alternatives {
 public:
  using Set = ZorvType::MultiChoiceSet;
  using StructPtr = std::shared_ptr<symbol_table::Struct>;
  // Returns false to stop the walk.
  using Visitor = std::function<bool(const ZorvType&)>;

  enum class Form : uint8_t { LISTED, ANCESTORS, ARRAYS, DICTIONARIES, NULLABLES };

  // Bits of externalKinds(): some alternative is external or an external
  // callable, MIXED_ARRAY, MIXED_DICT.
  static constexpr uint32_t EXTERNAL_OR_FUNC = 1;
  static constexpr uint32_t MIXED_ARRAY = 2;
  static constexpr uint32_t MIXED_DICT = 4;

  explicit Alternatives(Set&& set);

  // inner is a multi-choice. For ANCESTORS, the class is System.Array (none
  // without the library) and flag asks for the existent forms; inner must be
  // described as ARRAYS or DICTIONARIES. For ARRAYS and DICTIONARIES, flag
  // appends the mixed kind (absent from the walk of inner); DICTIONARIES need
  // the dictionary class.
  Alternatives(Form form, ZorvType inner, StructPtr containerClass, bool flag);

  Form getForm() const { return form; }
  bool isListed() const { return form == Form::LISTED; }
  const ZorvType& getInner() const { return inner; }
  const StructPtr& getContainerClass() const { return containerClass; }
  bool getFlag() const { return flag; }

  const ZorvType& front() const;
  bool contains(const ZorvType& type) const;
  uint32_t externalKinds() const;
  // Of two distinct alternatives, -1 when a comes first, 1 when b does, 0
  // when the description does not tell (external-like and empty kinds).
  int compareOrder(const ZorvType& a, const ZorvType& b) const;
  // Some alternative converts implicitly to external, as toExternal answers
  // for a listed set. An array converts as its innermost element does, so
  // arrays convert as what they hold; System.Array and System.Dictionary
  // classes and optional forms do not; the mixed kinds do. Answered once.
  bool anyToExternal(const std::function<bool(const ZorvType&)>& toExternal) const;
  // Every alternative in order until visit returns false; false then.
  bool walk(const Visitor& visit) const;
  // The listed set; a described one is built on first use, which costs as
  // much as its alternatives are many.
  const Set& listed() const;

  bool operator==(const Alternatives& other) const;
  uint32_t hashCode() const;

 private:
  uint32_t innerExternalKinds() const;
  bool invariantOrAnySingleArg(const ZorvType& type) const;
  // Where an alternative of ANCESTORS comes: its block (the inner set,
  // wrappers, nullable forms, existent forms) and sub-blocks, then the
  // alternative of the inner set it follows from.
  struct Place {
    int blocks[3] = {0, 0, 0};
    ZorvType origin;
  };
  bool locate(const ZorvType& type, Place& place, int level) const;
  bool inWrappers(const ZorvType& type) const;
  bool inInnerOrWrappers(const ZorvType& type) const;
  bool inNullables(const ZorvType& type) const;
  bool inExistents(const ZorvType& type) const;
  // The wrapper of an array alternative of inner; NONE for any other.
  ZorvType wrapperOf(const ZorvType& alternative) const;
  // The alternatives of ANCESTORS before the existent forms.
  bool walkWithoutExistents(const Visitor& visit) const;
  // The nullable forms that ANCESTORS appends, in order.
  bool walkNullableForms(const Visitor& visit) const;
  bool walkFresh(const Visitor& visit) const;
  ZorvType containerOf(const ZorvType& alternative) const;

  Form form;
  bool flag = false;
  ZorvType inner;
  StructPtr containerClass;
  ZorvType first;
  mutable std::unique_ptr<Set> set;
  // The first alternatives of a described set, as far as walks have gone (up
  // to KEPT_WALKED), and whether they are all of them.
  static constexpr size_t KEPT_WALKED = 1024;
  mutable std::vector<ZorvType> walked;
  mutable bool walkedAll = false;
  mutable bool walking = false;
  mutable int8_t toExternal = -1;
  HashCache hash;
  mutable uint32_t cachedExternalKinds = 0;
  mutable bool externalKindsCached = false;
};

}  // namespace zorv::compiler::type

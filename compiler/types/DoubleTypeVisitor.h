#pragma once

// A walk over two types side by side: typically a declared type holding generic
// parameters on the left and an actual type on the right. Each pair goes to
// visitSame when both have the same shape and to visitDifferent otherwise; a
// subclass descends into the components through the child walkers. Multi-choice
// types are split into their alternatives unless an option keeps them whole.

#include <cstdint>

#include "common/EnumBitSet.h"

namespace zorv::compiler {

class ZorvType;

class DoubleTypeVisitor {
 public:
  enum class Opt : uint32_t {
    KEEP_LEFT_MULTI_CHOICE = 0,
    KEEP_RIGHT_MULTI_CHOICE = 1,
  };
  using Opts = common::EnumBitSet<Opt>;

  explicit DoubleTypeVisitor(Opts options) : options(options) {}
  virtual ~DoubleTypeVisitor();

  // The entry point, and what the child walkers call for each pair of components.
  void visitTypes(const ZorvType& left, const ZorvType& right);

  // Equal kinds, and: arrays of the same depth; equal keyword types and
  // enumerations; callables as isSameCallable; class types as isSameStruct;
  // any two values of another kind.
  bool isSame(const ZorvType& left, const ZorvType& right) const;
  bool isSameArray(const ZorvType& left, const ZorvType& right) const;
  // The same number of parameters, the same variadic index, and argument lists
  // both absent or of the same length.
  bool isSameCallable(const ZorvType& left, const ZorvType& right) const;
  // Argument lists both absent or of the same length; the classes do not count.
  bool isSameStruct(const ZorvType& left, const ZorvType& right) const;

 protected:
  virtual void visitSame(const ZorvType& left, const ZorvType& right) = 0;
  virtual void visitDifferent(const ZorvType& left, const ZorvType& right) = 0;

  // The pairs of components, chosen by the left kind.
  void visitTypesChildren(const ZorvType& left, const ZorvType& right);
  // The innermost elements.
  void visitArrayChildren(const ZorvType& left, const ZorvType& right);
  // Nothing unless isSameCallable: the declared parameters pairwise, then
  // return types and generic arguments.
  void visitCallableChildren(const ZorvType& left, const ZorvType& right);
  void visitCallableChildrenButFormalParameters(const ZorvType& left, const ZorvType& right);
  // The base types.
  void visitNullableChildren(const ZorvType& left, const ZorvType& right);
  // The generic arguments pairwise; nothing when the lists do not match.
  void visitStructChildren(const ZorvType& left, const ZorvType& right);

 private:
  Opts options;
};

}  // namespace zorv::compiler

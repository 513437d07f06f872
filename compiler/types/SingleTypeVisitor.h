#pragma once

// A walk over the component types of one type. A subclass receives each
// component in visitType and goes deeper by calling a child walker on it again.

namespace zorv::compiler {

class ZorvType;

class SingleTypeVisitor {
 public:
  virtual ~SingleTypeVisitor();

  // Called once for each component type that a walk reaches.
  virtual void visitType(const ZorvType& type) = 0;

  // The components of any kind: array: the innermost element; callable: return,
  // declared parameters, generic arguments; class type: generic arguments;
  // enumeration: the underlying type; optional: the base; multi-choice: the
  // alternatives; other kinds none. Variances and the generic-parameter list of
  // a generic callable are never passed.
  void visitTypesChildren(const ZorvType& type);
  // The kind-specific walkers expect a type of their kind.
  void visitAmbiguousChildren(const ZorvType& type);
  void visitArrayChildren(const ZorvType& type);
  void visitCallableChildren(const ZorvType& type);
  void visitCallableChildrenButReturnType(const ZorvType& type);
  void visitCallableChildrenButFormalParameters(const ZorvType& type);
  void visitEnumChildren(const ZorvType& type);
  void visitNullableChildren(const ZorvType& type);
  void visitStructChildren(const ZorvType& type);

 private:
  void visitGenericArgs(const ZorvType& type);
};

}  // namespace zorv::compiler

#pragma once

// The run-time type information generator that several passes share: the
// type-information objects of concrete types, instance tests against generic
// instantiations, generic parameters and interfaces, interface flag fields, and
// the hidden type-information parameters and arguments of generic code.

#include <memory>
#include <vector>

#include "common/Guard.h"
#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class BinaryExpression;
class CallExpression;
class ConstructorDeclaration;
class Declaration;
class Expression;
class FunctionDeclaration;
class MemberExpression;
class NewExpression;
class Program;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Scope;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class ITypeUtils;
class NodeModifiersManager;
class ToStringSpecializationGen;
class WrapperManager;

class IRttiGeneratorHelper {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  using ExprPtr = std::unique_ptr<parser::Expression>;
  using WeakScope = std::weak_ptr<symbol_table::Scope>;

  // `placesKept`: the output writes a place for every statement of a holder, used or
  // not (the debug layout), so an object not made leaves its variable, empty.
  static std::unique_ptr<IRttiGeneratorHelper> create(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                                      const NodeModifiersManager& modifiers,
                                                      const ITypeUtils& typeUtils, AstModifyHelper& helper,
                                                      ToStringSpecializationGen& toStringGen, bool placesKept = true);
  virtual ~IRttiGeneratorHelper() = default;

  // `declaration` below is the enclosing method, else the enclosing constructor,
  // or null; type-information parameters are looked up on it.

  // Marks one program's walk by the main lowering; the guard ends it. While it
  // lasts new type-information objects wait for `finish` to enter their holder.
  virtual common::Guard startAstTraverse() = 0;
  // Marks the walk of a function: nested when it is a function expression or a
  // free function inside a method or constructor, where `this` is not the object.
  // There the type information of the class's own generic parameters is read
  // through the variable that keeps the object for closures, when the method has
  // one. The guard restores the previous mark.
  virtual common::Guard startFunction(bool nested) = 0;
  // Hidden type-information parameters (and the fields they fill) of a
  // constructor of a generic class.
  virtual void addTypeInfoParamsToConstructor(parser::ConstructorDeclaration* constructor) = 0;
  // Hidden type-information parameters of a generic function, and of a static
  // method of a generic class or interface.
  virtual void addTypeInfoParamsToFunction(parser::FunctionDeclaration* function) = 0;
  // The matching arguments at super(...), this(...), generic function calls and
  // calls of static methods of generic classes.
  virtual void addTypeInfoArgsToCall(parser::CallExpression* call, parser::Declaration* declaration) = 0;
  // The arguments of a generic class instantiation.
  virtual void addTypeInfoArgsToNew(parser::NewExpression* newExpr, parser::Declaration* declaration) = 0;
  // Replaces, in its slot, an `instanceof` against a generic parameter, a generic
  // instantiation or an interface by its run-time test.
  virtual void transformInstanceof(parser::BinaryExpression* binary, ExprPtr& slot,
                                   parser::Declaration* declaration) = 0;
  // The run-time test of the expression in the slot against the type; the
  // expression is moved out of the slot unless the test is the literal false.
  virtual ExprPtr createInstanceofTest(ExprPtr& tested, ZorvType type, parser::Declaration* declaration) = 0;
  // The type-information object of the type, or for a generic-parameter type the
  // expression that holds it in the declaration's context.
  virtual ExprPtr createRttiExpr(const ZorvType& type, const WeakScope& scope, parser::Declaration* declaration) = 0;
  // The run-time text of the type (a string), read from its type information.
  // For a generic parameter whose type-information parameter the declaration
  // does not have yet, the parameter itself stands as the object until
  // `resolveRttiMemberExpr` replaces it.
  virtual ExprPtr createRttiMemberExpr(const ZorvType& type, const WeakScope& scope,
                                       parser::Declaration* declaration) = 0;
  // Replaces the stand-in object of a run-time text made by `createRttiMemberExpr`
  // by the type information of the generic parameter in the declaration's
  // context; leaves every other member access unchanged.
  virtual void resolveRttiMemberExpr(parser::MemberExpression* member, parser::Declaration* declaration) = 0;
  // The interface flag fields and interface type-information fields of a class.
  virtual void addInterfaceFlags(symbol_table::Class* classSymbol) = 0;
  // Whether addInterfaceFlags may add anything: false for a class none of whose own
  // bases is an interface. Reads only the class and its bases.
  virtual bool mayAddInterfaceFlags(const symbol_table::Class* classSymbol) const = 0;
  // v.toString() on a value of generic-parameter type reads the type
  // information's value-to-string function.
  virtual void adaptGenericReceiverCall(parser::CallExpression* call, parser::Declaration* declaration) = 0;
  // A type whose object later steps may ask for (a generic argument): its object
  // is made at `finish`, in the order of first registration.
  virtual void registerRttiType(const ZorvType& type) = 0;
  // A type only named in an annotation (an enumeration, an array's element type):
  // it takes its place in the order of registration (with places kept), but its
  // object is made only if the type is also registered as above or is a generic
  // argument of one that is; no later step asks for any other, so dead-code
  // elimination would drop it.
  virtual void registerAnnotatedRttiType(const ZorvType& type) = 0;
  // Creates the objects of the registered types, then runs the queued insertions.
  virtual void finish() = 0;
  // The expression that holds the type information of the type in the
  // declaration's context: its object, a type-information parameter or field,
  // or undefined where none is reachable.
  virtual ExprPtr createTypeInfoExpr(const ZorvType& type, const WeakScope& scope,
                                     parser::Declaration* declaration) = 0;
  // Whether a test made here from an instanceof carries the types it was made from
  // (annotation::markAsOriginallyInstanceof).
  virtual bool markedOriginalInstanceof() const = 0;

  // Takes the registrations of a task that runs ahead of its turn
  // (common::TaskTurn): registering again changes nothing, so they may wait for it.
  class Keeper {
   public:
    virtual void keep(const ZorvType& type, bool annotated) = 0;

   protected:
    ~Keeper() = default;
  };
  // While it lives, the registrations made on this thread while its task runs ahead
  // of its turn go to the keeper instead.
  class KeepRegistrations {
   public:
    explicit KeepRegistrations(Keeper& keeper) : previous(installedKeeper) { installedKeeper = &keeper; }
    KeepRegistrations(const KeepRegistrations&) = delete;
    KeepRegistrations& operator=(const KeepRegistrations&) = delete;
    ~KeepRegistrations() { installedKeeper = previous; }

   private:
    Keeper* previous;
  };

 protected:
  // The keeper installed on this thread; null without one.
  static Keeper* keeperOnThisThread() { return installedKeeper; }

 private:
  static inline constinit thread_local Keeper* installedKeeper = nullptr;
};

}  // namespace zorv::compiler

/*
 * Records types for the annotations in parsed programs, and the owning class or interface for
 * their members, in the global annotation records. One visitor resolves names through the node's
 * scope or the symbol finder and builds composite types after their children. A second visitor
 * walks the declarations and keeps the enclosing structure while it descends. Class and interface
 * nodes must already carry their symbols, because the second visitor dereferences them.
 */
#include "AnnotationTyping.h"

#include <memory>
#include <string>

#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/Base.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {

using namespace zorv::parser;
using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;
using symbol_table::Symbol;

namespace {

namespace records = compiler::global_annotation;

// Children first; the type checker records what a validation gives unless the
// node holds a type already.
class _AnnotationTyper : public VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;

  explicit _AnnotationTyper(const compiler::GlobalSymbolFinder& finder) : finder(finder) {}

  // Keywords are tested first, so a base type never goes through symbol lookup. A name that can't
  // be resolved gets the ERROR type instead of staying without a record.
  void visit(IdentifierType* node) override {
    if (compiler::type::Base::isKeyword(node->name)) {
      records::insertType(node, TypeCreator::createBaseType(node));
      return;
    }
    const auto symbol = resolve(node, node->name);
    if (symbol) records::setSymbolNodeRefersTo(node, symbol);
    records::insertType(node, symbol ? TypeCreator::createFromSymbol(symbol) : Types::ERROR());
  }

  // The dotted name is resolved as a whole; its parts are not typed on their own.
  void visit(MemberedType* node) override {
    const auto symbol = resolve(node, nodeutils::annotationTypeToString(node));
    ZorvType type = Types::ERROR();
    if (symbol) {
      records::setSymbolNodeRefersTo(static_cast<Type*>(node), symbol);
      // Classes and interfaces take their type from the annotation node, other kinds of symbol
      // from the symbol itself.
      const bool isStruct = symbol->kind == Symbol::Kind::CLASS || symbol->kind == Symbol::Kind::INTERFACE;
      type = isStruct ? TypeCreator::createFromTypeAnnotation(node) : TypeCreator::createFromSymbol(symbol);
    }
    records::insertType(node, type);
    // The last part of the name gets the type of the whole; the parts before it get no record
    // here.
    if (node->member) records::insertType(node->member.get(), type);
  }

  // The inner type is on record once the children are visited. An ERROR passes through unwrapped,
  // so an unresolved name doesn't turn into a nullable type.
  void visit(NullableType* node) override {
    visitChildren(node);
    const ZorvType inner = records::getZorvType(node->type.get());
    records::insertType(node, inner.getKind() == ZorvType::Kind::ERROR ? inner : TypeCreator::createNullable(inner));
  }

  // Handles an inner ERROR as the nullable case does.
  void visit(ExistentType* node) override {
    visitChildren(node);
    const ZorvType inner = records::getZorvType(node->type.get());
    records::insertType(node, inner.getKind() == ZorvType::Kind::ERROR ? inner : TypeCreator::createExistent(inner));
  }

  void visit(ArrayType* node) override { assemble(node); }
  void visit(CallbackType* node) override { assemble(node); }
  void visit(GenericInstantiationType* node) override { assemble(node); }

 private:
  template <class T>
  void assemble(T* node) {
    visitChildren(node);
    // Unlike insertType above, this keeps a type that the node already holds.
    records::insertTypeIfAbsent(node, TypeCreator::createFromTypeAnnotation(node));
  }

  // From the node's scope outwards, else as a fully qualified name.
  std::shared_ptr<Symbol> resolve(Node* node, const std::string& name) const {
    // An expired or unset scope skips the first lookup and leaves the name to the finder, whose
    // result may be null.
    std::shared_ptr<Symbol> found;
    if (auto scope = node->scope.lock()) {
      found = scope->lookupSymbol(name, symbol_table::Scope::LookupOpts{symbol_table::Scope::LookupOpt::ACROSS_FILES});
    }
    return found ? found : finder.getSymbolByFqnOrNull(name);
  }

  const compiler::GlobalSymbolFinder& finder;
};

// The link stage's record of the class or interface that declares each
// constructor, method and conversion rule; bodies are not entered.
class _OwnerRecorder : public VisitorNothingByDefault {
 public:
  using VisitorNothingByDefault::visit;

  void visit(Program* node) override { visitChildren(node); }
  void visit(ModuleDeclaration* node) override { visitChildren(node); }
  // Modifiers wrap declarations, so without this step a `public` class would never be reached.
  void visit(StatementModifier* node) override { visitChildren(node); }
  void visit(ClassDeclaration* node) override { enter(node); }
  void visit(InterfaceDeclaration* node) override { enter(node); }
  void visit(ConstructorDeclaration* node) override { records::setStructSymbol(node, current); }
  void visit(ConversionRule* node) override { records::setStructSymbol(node, current); }
  void visit(FunctionDeclaration* node) override {
    // Functions outside a class or interface have no owner and get no record.
    if (current) records::setStructSymbol(node, current);
  }

 private:
  template <class T>
  void enter(T* node) {
    // Restoring the outer value gives members after a nested class their own owner again, and
    // module functions after a class none.
    auto outer = current;
    current = node->symbol->asStructShared();
    visitChildren(node);
    current = outer;
  }

  std::shared_ptr<symbol_table::Struct> current;
};

}  // namespace

void typeAnnotation(Type* annotation, const compiler::GlobalSymbolFinder& finder) {
  _AnnotationTyper typer(finder);
  annotation->accept(&typer);
}

void typeAnnotations(Program* program, const compiler::GlobalSymbolFinder& finder) {
  _AnnotationTyper typer(finder);
  typer.visit(program);
  _OwnerRecorder owners;
  owners.visit(program);
}

void typeAnnotations(const Compilation& compilation) {
  // The finder is only held by reference, which suffices because each typer ends within this call.
  for (const auto& program : compilation.programs) typeAnnotations(program.get(), compilation.finder());
}

}  // namespace zorv::testing

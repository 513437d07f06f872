/*
 * Settles the types recorded on expressions that still have several alternatives, by choosing the
 * one their surroundings ask for, or else the first. The walk goes from parent to child: a node's
 * record is rewritten by its parent before the node itself is entered, so the node can pass a
 * settled type on as context. Nothing is returned, since the results are written over the records
 * on the nodes. Two entry points spread the work over tasks, by whole programs or by ranges of
 * statements. Each task has its own visitor, while the symbol finder and the wrapper table are
 * shared, so classes are looked up beforehand and the walk avoids recording new wrappers.
 */
#include "compiler/typecheck/AmbiguousTypeResolver.h"

#include <memory>
#include <vector>

#include "common/Maybe.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/Alternatives.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

namespace {

using parser::Expression;
using ExprSlot = std::unique_ptr<Expression>;

bool isMultiChoice(const ZorvType& type) { return type.getKind() == ZorvType::Kind::AMBIGUOUS_INTEGRAL; }

// The recorded type of a node; ERROR without record, NONE for a missing node
// (which gives its children no context). The record outlives the walk of the
// node's children, which write their own records only.
const ZorvType& typeOf(const parser::Node* node) {
  // A missing node gives NONE, which resolveInContext treats as no context, so callers may pass an
  // absent type or parent without a test of their own.
  return node != nullptr ? global_annotation::getExistingZorvType(node) : Types::NONE();
}

// Walks the programs top-down: every node's type is settled before its
// children, which take their context from it. Kinds not overridden are leaves.
class _Visitor : public parser::VisitorNothingByDefault {
 public:
  _Visitor(const GlobalSymbolFinder& finder, const WrapperManager& wrappers) : finder(finder), wrappers(wrappers) {}

  using VisitorNothingByDefault::visit;

  // ---- Walked through their children ----
#define ZORV_RESOLVER_CHILDREN(K) \
  void visit(parser::K* node) override { visitChildren(node); }
  // These kinds have no type to offer as context, so their children are simply entered.
  ZORV_RESOLVER_CHILDREN(Program)
  ZORV_RESOLVER_CHILDREN(BlockStatement)
  ZORV_RESOLVER_CHILDREN(DocComment)
  ZORV_RESOLVER_CHILDREN(LabeledStatement)
  ZORV_RESOLVER_CHILDREN(BreakStatement)
  ZORV_RESOLVER_CHILDREN(ContinueStatement)
  ZORV_RESOLVER_CHILDREN(CatchClause)
  ZORV_RESOLVER_CHILDREN(TryStatement)
  ZORV_RESOLVER_CHILDREN(GlrForkStatement)
  ZORV_RESOLVER_CHILDREN(InterfaceDeclaration)
  ZORV_RESOLVER_CHILDREN(ClassDeclaration)
  ZORV_RESOLVER_CHILDREN(ConstructorDeclaration)
  ZORV_RESOLVER_CHILDREN(FunctionDeclaration)
  ZORV_RESOLVER_CHILDREN(VariableStatement)
  ZORV_RESOLVER_CHILDREN(ExternalStatement)
  ZORV_RESOLVER_CHILDREN(FunctionExpression)
#undef ZORV_RESOLVER_CHILDREN

  // ---- Written types and parameters end with a type ----
#define ZORV_RESOLVER_TYPED_LEAF(K)      \
  void visit(parser::K* node) override { \
    visitChildren(node);                 \
    endTyped(node);                      \
  }
  ZORV_RESOLVER_TYPED_LEAF(MemberedType)
  ZORV_RESOLVER_TYPED_LEAF(NullableType)
  ZORV_RESOLVER_TYPED_LEAF(ExistentType)
  ZORV_RESOLVER_TYPED_LEAF(ArrayType)
  ZORV_RESOLVER_TYPED_LEAF(CallbackType)
  ZORV_RESOLVER_TYPED_LEAF(GenericInstantiationType)
  ZORV_RESOLVER_TYPED_LEAF(GenericParameter)
#undef ZORV_RESOLVER_TYPED_LEAF
  // The most frequent typed nodes are entered without the walk of their children: a
  // named type has none, and a parameter's name is an identifier, whose visit does
  // nothing.
  void visit(parser::IdentifierType* node) override { endTyped(node); }
  // The written type is visited first, then the parameter's own record is checked; the type's
  // record does not replace it.
  void visit(parser::FormalParameter* node) override {
    if (node->type) node->type->accept(this);
    endTyped(node);
  }

  // ---- Statements ----
  void visit(parser::ExpressionStatement* node) override { byDefault(node->expression); }
  void visit(parser::ForHeaderStatement* node) override { byDefault(node->expression); }
  void visit(parser::ThrowStatement* node) override { byDefault(node->argument); }
  void visit(parser::StatementModifier* node) override { visitNode(node->wrapped.get()); }
  void visit(parser::ParameterModifier* node) override { visitNode(node->wrapped.get()); }
  void visit(parser::ExternalDeclarator* node) override { byDefault(node->init); }
  // The test is settled first and then walked by visitChildren together with the branches. With
  // byDefault in place of resolveDefault, the test's children would be walked twice.
  void visit(parser::IfStatement* node) override {
    resolveDefault(node->test);
    visitChildren(node);
  }
  void visit(parser::WithStatement* node) override {
    byDefault(node->object);
    visitNode(node->body.get());
  }
  void visit(parser::WhileStatement* node) override {
    byDefault(node->test);
    visitNode(node->body.get());
  }
  void visit(parser::DoWhileStatement* node) override {
    byDefault(node->test);
    visitNode(node->body.get());
  }
  void visit(parser::ForStatement* node) override {
    visitNode(node->init.get());
    byDefault(node->test);
    byDefault(node->update);
    visitNode(node->body.get());
  }
  void visit(parser::ForInStatement* node) override { visitLoop(node); }
  void visit(parser::ForEachStatement* node) override { visitLoop(node); }
  // The discriminant is settled before the cases, since each case reads its record as context.
  void visit(parser::SwitchStatement* node) override {
    byDefault(node->discriminant);
    for (auto& switchCase : node->cases) {
      if (switchCase) visit(switchCase.get());
    }
  }
  // The test takes the discriminant's type. With alternatives A and B and a discriminant of type
  // B, the test becomes B; with a discriminant of type C it becomes A, the first. A case without a
  // test skips this and goes on to its statements.
  void visit(parser::SwitchCase* node) override {
    const auto* switchStatement = parser::dyn_cast<parser::SwitchStatement>(node->parent);
    resolveInContext(node->test, typeOf(switchStatement != nullptr ? switchStatement->discriminant.get() : nullptr));
    for (auto& statement : node->consequent) visitNode(statement.get());
  }
  // The context is the record on the return statement itself, so the enclosing function is not
  // looked up. A return without an argument has nothing to settle.
  void visit(parser::ReturnStatement* node) override { resolveInContext(node->argument, typeOf(node)); }
  void visit(parser::EnumDeclaration* node) override {
    for (auto& enumerator : node->enumerators) {
      if (enumerator) visit(enumerator.get());
    }
  }
  // The value takes the type written for the enumeration. Without a written type, the context is
  // NONE and the first alternative is chosen.
  void visit(parser::Enumerator* node) override {
    const auto* enumeration = parser::dyn_cast<parser::EnumDeclaration>(node->parent);
    resolveInContext(node->value, typeOf(enumeration != nullptr ? enumeration->underlyingType.get() : nullptr));
  }
  void visit(parser::ModuleDeclaration* node) override {
    for (auto& statement : node->body) visitNode(statement.get());
  }
  // The written type comes first, because the declarators read its record as context and the visit
  // may have just turned a missing one into ERROR.
  void visit(parser::VariableDeclaration* node) override {
    visitNode(node->type.get());
    for (auto& declarator : node->declarators) {
      if (declarator) visit(declarator.get());
    }
  }
  // One written type serves all declarators of the declaration, and it is reached through the
  // parent. Without it, an initialiser gets its first alternative.
  void visit(parser::VariableDeclarator* node) override {
    const auto* declaration = parser::dyn_cast<parser::VariableDeclaration>(node->parent);
    resolveInContext(node->init, typeOf(declaration != nullptr ? declaration->type.get() : nullptr));
  }
  void visit(parser::ConversionRule* node) override { visitNode(node->body.get()); }

  // ---- Expressions ----
  void visit(parser::ExpressionModifier* node) override { byDefault(node->wrapped); }
  // The context is the record on the cast, not the one on its written type, although the written
  // type is visited first.
  void visit(parser::CastExpression* node) override {
    visitNode(node->type.get());
    resolveInContext(node->expression, typeOf(node));
  }
  void visit(parser::ArrayExpression* node) override {
    const ZorvType& arrayType = typeOf(node);
    // An array that is itself undecided cannot give an element type. All elements are settled
    // before the first one is walked.
    if (isMultiChoice(arrayType)) {
      for (auto& element : node->elements) resolveDefault(element);
      for (auto& element : node->elements) visitNode(element.get());
      return;
    }
    // Held by value, because the element type is computed. For an array of T each element gets T
    // as context; when the type is not an array, the type itself is passed down, so ERROR or NONE
    // leads to the default choice.
    const ZorvType context = arrayType.isNonEmptyTypedArray() || finder.isSystemArray(arrayType)
                                 ? wrappers.getArrayElType(arrayType)
                                 : arrayType;
    for (auto& element : node->elements) resolveInContext(element, context);
  }
  // Decides once which context the values share. A dictionary gives its first generic argument, or
  // NONE if it has none, and an external-like type gives EXTERNAL. In the remaining cases
  // valueContext stays empty and each value is settled by default.
  void visit(parser::ObjectExpression* node) override {
    const ZorvType& objectType = typeOf(node);
    Maybe<ZorvType> valueContext;
    if (!isMultiChoice(objectType)) {
      if (finder.isSystemDictionary(objectType)) {
        const ZorvType::GenericArgListPtr& arguments = objectType.getGenericArgs();
        valueContext = arguments && !arguments->empty() ? arguments->front().type : Types::NONE();
      } else if (objectType.isExternalLike()) {
        valueContext = Types::EXTERNAL();
      }
    }
    for (auto& property : node->properties) {
      if (!property) continue;
      // The key and the value are taken from the property directly, so visit(Property), which
      // would use the property's own record as context, is not entered from here.
      visitNode(property->key.get());
      if (valueContext) {
        resolveInContext(property->value, *valueContext);
      } else {
        byDefault(property->value);
      }
    }
  }
  void visit(parser::Property* node) override {
    visitNode(node->key.get());
    resolveInContext(node->value, typeOf(node));
  }
  void visit(parser::GroupExpression* node) override { resolveInContext(node->expression, typeOf(node)); }
  // The value of a sequence is that of its last expression, so only that one gets the context: of
  // three expressions, 0 and 1 are settled by default and 2 by the sequence's type. The early
  // return protects back(), which needs a non-empty list.
  void visit(parser::SequenceExpression* node) override {
    if (node->expressions.empty()) return;
    for (size_t i = 0; i + 1 < node->expressions.size(); ++i) byDefault(node->expressions[i]);
    resolveInContext(node->expressions.back(), typeOf(node));
  }
  void visit(parser::UnaryExpression* node) override { resolveInContext(node->argument, typeOf(node)); }
  void visit(parser::UpdateExpression* node) override { resolveInContext(node->argument, typeOf(node)); }
  // Three cases: without a usable type both operands go by default; an arithmetic operator uses a
  // separate type per operand; other operators pass their own type to both sides. If that type is
  // no alternative of an operand, chooseAlternative falls back, usually to the first one.
  void visit(parser::BinaryExpression* node) override {
    const ZorvType& type = typeOf(node);
    const ZorvType::Kind kind = type.getKind();
    if (kind == ZorvType::Kind::NONE || kind == ZorvType::Kind::ERROR) {
      byDefault(node->left);
      byDefault(node->right);
    } else if (parser::nodeutils::isArithmeticOperator(node->op)) {
      // The operands take the coercion types recorded for them; without a
      // record they have no context.
      const annotation::TypePair* coercion = annotation::getLeftRightTypes(node);
      resolveInContext(node->left, coercion != nullptr ? coercion->first : Types::NONE());
      resolveInContext(node->right, coercion != nullptr ? coercion->second : Types::NONE());
    } else {
      resolveInContext(node->left, type);
      resolveInContext(node->right, type);
    }
  }
  // The record of the left side is left as it is and only its children are walked. The right side
  // takes the type of the assignment.
  void visit(parser::AssignmentExpression* node) override {
    if (node->left) visitInner(node->left.get());
    resolveInContext(node->right, typeOf(node));
  }
  void visit(parser::LogicalExpression* node) override {
    const ZorvType& type = typeOf(node);
    resolveInContext(node->left, type);
    resolveInContext(node->right, type);
  }
  // The test has no part in the result, so it is settled by default, while both branches take the
  // type of the whole expression.
  void visit(parser::ConditionalExpression* node) override {
    byDefault(node->test);
    const ZorvType& type = typeOf(node);
    resolveInContext(node->alternate, type);
    resolveInContext(node->consequent, type);
  }
  void visit(parser::NewExpression* node) override { visitCall(node->callee, node->arguments); }
  void visit(parser::CallExpression* node) override { visitCall(node->callee, node->arguments); }
  // Plain access gives its object no context, and the property's record is not changed. Computed
  // access settles the index first and then derives a context for the object from the type of the
  // member.
  void visit(parser::MemberExpression* node) override {
    if (!node->computed) {
      resolveDefault(node->object);
      // The children in their walk's order, leaves passed by.
      if (node->object) visitInner(node->object.get());
      if (node->property) visitInner(node->property.get());
      return;
    }
    byDefault(node->property);
    // Only a multi-choice or empty-dictionary object reads its context; for any other
    // the context makes no difference, and the array type is not built.
    const ZorvType* objectType = node->object ? global_annotation::getValidZorvType(node->object.get()) : nullptr;
    const ZorvType::Kind objectKind = objectType != nullptr ? objectType->getKind() : ZorvType::Kind::ERROR;
    if (objectKind != ZorvType::Kind::AMBIGUOUS_INTEGRAL && objectKind != ZorvType::Kind::EMPTY_DICT) {
      byDefault(node->object);
      return;
    }
    // Reasons backwards from the element to the array: if the member has type T, the object is
    // asked for an array of T with rank 1, so an object with the alternatives A[] and T[] becomes
    // T[]. When the member has no regular single type, the ERROR context leads to the first
    // alternative.
    const ZorvType& memberType = typeOf(node);
    const ZorvType arrayType = memberType.isRegularSingleType()
                                   ? TypeCreator::createArrayType(memberType, 1, parser::VarianceKind::NONE)
                                   : Types::ERROR();
    resolveInContext(node->object, arrayType);
  }
  // All readings of a fork stand for the same expression, so each is settled by the type of the
  // fork.
  void visit(parser::GlrForkExpression* node) override {
    const ZorvType& type = typeOf(node);
    for (auto& reading : node->readings) resolveInContext(reading, type);
  }

 private:
  // A missing record or a recorded NONE becomes ERROR; a typed node is left alone.
  static void endTyped(parser::Node* node) {
    // The lookup that returns a null pointer is used here, because a node without a record has to
    // be told apart from one with a recorded NONE before writing.
    if (const ZorvType* recorded = global_annotation::getValidZorvType(node)) {
      if (recorded->getKind() == ZorvType::Kind::NONE) global_annotation::insertType(node, Types::ERROR());
    } else {
      global_annotation::insertType(node, Types::ERROR());
    }
  }

  // The walk does nothing for a leaf: the record on it is settled by its parent.
  void visitInner(Expression* expression) {
    if (!parser::isLeafExpression(expression)) expression->accept(this);
  }

  // The first alternative of a multi-choice type; a recorded NONE becomes ERROR.
  // Other records stay untouched.
  static void resolveDefault(Expression* expression) {
    const ZorvType* recorded = global_annotation::getValidZorvType(expression);
    // A node without a record stays without one, unlike in endTyped, and reads as ERROR through
    // typeOf.
    if (recorded == nullptr) return;
    if (recorded->getKind() == ZorvType::Kind::NONE) {
      global_annotation::insertType(expression, Types::ERROR());
    } else if (isMultiChoice(*recorded)) {
      global_annotation::insertType(expression, recorded->reduceToSingleType());
    }
  }
  static void resolveDefault(ExprSlot& slot) {
    if (Expression* expression = slot.get()) resolveDefault(expression);
  }

  // The record is settled before the children are entered, because their visits read it as
  // context. An empty slot is skipped.
  void byDefault(ExprSlot& slot) {
    Expression* expression = slot.get();
    if (expression == nullptr) return;
    resolveDefault(expression);
    visitInner(expression);
  }

  // The alternative the context asks for, else the first one; then the node's
  // own children.
  void resolveInContext(ExprSlot& slot, const ZorvType& context) {
    Expression* expression = slot.get();
    if (expression == nullptr) return;
    const ZorvType::Kind contextKind = context.getKind();
    if (contextKind == ZorvType::Kind::NONE || contextKind == ZorvType::Kind::ERROR) {
      byDefault(slot);
      return;
    }
    // Without a record the node reads as ERROR, which no rule rewrites.
    if (const ZorvType* recorded = global_annotation::getValidZorvType(expression)) {
      const ZorvType::Kind kind = recorded->getKind();
      // An empty dictionary takes over a dictionary context whole, including its generic
      // arguments. Under another context it stays EMPTY_DICT.
      if (kind == ZorvType::Kind::EMPTY_DICT && finder.isSystemDictionary(context)) {
        global_annotation::insertType(expression, context);
      } else if (kind == ZorvType::Kind::AMBIGUOUS_INTEGRAL) {
        global_annotation::insertType(expression, chooseAlternative(*recorded, context));
      } else if (kind == ZorvType::Kind::NONE) {
        global_annotation::insertType(expression, Types::ERROR());
      }
    }
    visitInner(expression);
  }

  // Tries the candidates from the most exact to the loosest: the context itself, a mixed array or
  // dictionary for an external context, the unwrapped form of an array class, and last the first
  // alternative. The list of alternatives must not be empty, since front() is read without a test.
  ZorvType chooseAlternative(const ZorvType& alternatives, const ZorvType& context) const {
    // The first alternative is a member: comparing with it first spares the
    // membership lookup in the common case.
    if (context == alternatives.getAlternatives()->front() || alternatives.hasTypeAsMultiChoice(context)) {
      return context;
    }
    // Tested before the dictionary rule, so under a plain external context an expression that
    // could be either a mixed array or a mixed dictionary becomes the array.
    if ((context.isExternal() || wrappers.isArrayOfExternal(context)) && alternatives.hasMixedArrayAsMultiChoice()) {
      return Types::MIXED_ARRAY();
    }
    if ((context.isExternal() || wrappers.isDictOfExternal(context)) && alternatives.hasMixedDictAsMultiChoice()) {
      return Types::MIXED_DICT();
    }
    // Applies when the alternatives start with a mixed or empty array or count as a typed array.
    // The unwrapped type is accepted only if it is one of the alternatives; otherwise control
    // drops to the default at the end.
    if (finder.isSystemArray(context)) {
      const ZorvType::Kind first = alternatives.reduceToSingleType().getKind();
      if (first == ZorvType::Kind::MIXED_ARRAY || first == ZorvType::Kind::EMPTY_ARRAY ||
          alternatives.isNonEmptyTypedArray()) {
        // The same answer as getWrappedFor for an array class type, without entering
        // it into the wrapper table, which other threads read meanwhile.
        ZorvType wrapped = wrappers.unwrapIfWrapperWithoutRecording(context);
        if (alternatives.hasTypeAsMultiChoice(wrapped)) return wrapped;
      }
    }
    return alternatives.reduceToSingleType();
  }

  // Shared by both loop forms. The left side is visited first, so its record is settled when the
  // right side takes it as context; the body comes last.
  template <class Loop>
  void visitLoop(Loop* loop) {
    visitNode(loop->left.get());
    resolveInContext(loop->right, typeOf(loop->left.get()));
    visitNode(loop->body.get());
  }

  // Arguments of a declared, non-external function take its parameter types.
  void visitCall(ExprSlot& callee, std::vector<ExprSlot>& arguments) {
    // The callee's record is not rewritten by the walk of its own children.
    const ZorvType& calleeType = typeOf(callee.get());
    // All three conditions are needed before the parameter types count as context: a callable
    // type, a symbol for the callee, and a function that is not external. Other calls take the
    // path at the end, where arguments are settled by default.
    if (calleeType.getKind() == ZorvType::Kind::CALLABLE && global_annotation::getSymbolOfDecl(callee.get()) &&
        !calleeType.isExternalOrExternalFunc()) {
      // The callee's children are walked but its own record is not settled again, so calleeType, a
      // reference to that record, can still be used for the parameters below.
      visitInner(callee.get());
      if (arguments.empty()) return;
      // Stays in scope through the loop, because parameters may point into a list that
      // paramTypesFor stores here.
      ZorvType::TypeListPtr built;
      const ZorvType::TypeList* parameters = calleeType.paramTypesFor(static_cast<int>(arguments.size()), &built);
      for (size_t i = 0; i < arguments.size(); ++i) {
        // Arguments past the end of the parameter list have no context: with three arguments and
        // two parameters, index 2 is settled by default. The same happens to all of them when no
        // list is returned.
        if (parameters && i < parameters->size()) {
          resolveInContext(arguments[i], (*parameters)[i]);
        } else {
          byDefault(arguments[i]);
        }
      }
      return;
    }
    // Without parameter types the callee is settled too. The arguments are settled in one pass and
    // walked in a second, so each sibling's record is final before any argument's children are
    // visited.
    byDefault(callee);
    for (auto& argument : arguments) resolveDefault(argument);
    for (auto& argument : arguments) {
      if (argument) visitInner(argument.get());
    }
  }

  // Both services are shared by the visitors of all tasks, so the walk holds them as const
  // references.
  const GlobalSymbolFinder& finder;
  const WrapperManager& wrappers;
};

}  // namespace

// Visits whole programs, one per task. The order list maps a task number to an index: with the
// order 2, 0, 1, task 0 takes programs[2]. Starting with the longest ones keeps a big program from
// being left over at the end while other threads are idle.
void AmbiguousTypeResolver::resolveAmbiguousTypes(const GlobalSymbolFinder& globalSymbolFinder,
                                                  const WrapperManager& wrapperManager,
                                                  const std::vector<std::unique_ptr<parser::Program>>& programs,
                                                  const TaskRunner& runTasks) {
  // Must come before the tasks start, so that the shared finder has its classes looked up before
  // several visitors query it.
  globalSymbolFinder.lookUpClassesForThreads();
  const std::vector<size_t> order = parser::nodeutils::longestProgramsFirst(programs, programs.size());
  runTasks(programs.size(), [&](size_t task) {
    parser::Program* program = programs[order[task]].get();
    // An empty entry in the list still has a task, which ends here without work.
    if (program == nullptr) return;
    // Made inside the task, so no visitor object is used by two threads.
    _Visitor visitor(globalSymbolFinder, wrapperManager);
    visitor.visit(program);
  });
}

// Visits ranges of top-level statements, which lets one long program be divided among several
// tasks. The ranges must not overlap, because the tasks rewrite the records on the nodes in place
// and two of them would write to the same ones.
void AmbiguousTypeResolver::resolveAmbiguousTypes(const GlobalSymbolFinder& globalSymbolFinder,
                                                  const WrapperManager& wrapperManager,
                                                  const std::vector<parser::nodeutils::StatementRange>& parts,
                                                  const TaskRunner& runTasks) {
  globalSymbolFinder.lookUpClassesForThreads();
  runTasks(parts.size(), [&](size_t task) {
    const parser::nodeutils::StatementRange& part = parts[task];
    _Visitor visitor(globalSymbolFinder, wrapperManager);
    // The range is half open: begin 2 and end 5 visit the statements 2, 3 and 4, and equal bounds
    // visit none. The program pointer must be valid for a non-empty range, and visit(Program) is
    // passed by.
    for (size_t i = part.begin; i < part.end; ++i) visitor.visitNode(part.program->body[i]);
  });
}

}  // namespace zorv::compiler

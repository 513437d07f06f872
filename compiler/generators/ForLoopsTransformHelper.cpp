/*
 * Rewrites for-each loops into counting or for-in loops, and adapts for-in loops over arrays and
 * dictionaries. The static type of the iterated value picks the form; where it is merely external,
 * both forms are generated behind a run-time array test. Each rewrite takes the declaration and
 * body out of the old loop, puts the variable bindings at the start of the body and stores the new
 * statement in the slot that owned the old one. Because parts are moved out of the old loop,
 * copies of the iterated expression must be made before that expression itself is moved.
 */
#include <iterator>
#include <utility>
#include <vector>

#include "common/StringUtils.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/generators/IConversionGenerator.h"
#include "compiler/generators/IForLoopsTransformHelper.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using parser::BlockStatement;
using parser::Expression;
using parser::ForEachStatement;
using parser::Statement;
using parser::VariableDeclaration;
using ScopePtr = std::shared_ptr<symbol_table::Scope>;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using Kind = ZorvType::Kind;

template <class T>
std::unique_ptr<T> cloneOf(const T& node) {
  // The clone comes back as an owner of a more general node type, so ownership is released and
  // taken up again as T. The cast is unchecked: T must be the node's real type or a base of it.
  return std::unique_ptr<T>(static_cast<T*>(node.clone().release()));
}

// A reference to a variable or parameter, named like its declaration (symbols of
// compiler-made variables have no qualified name to take the name from).
std::unique_ptr<parser::Identifier> refTo(AstNodeCreator& creator, const SymbolPtr& symbol, const ScopePtr& scope) {
  const auto* node = static_cast<const parser::Node*>(symbol->node);
  if (parser::isa<parser::VariableDeclarator>(node)) {
    const auto* declarator = static_cast<const parser::VariableDeclarator*>(node);
    if (declarator->id && !declarator->id->name.empty()) {
      // The declared name is interned already: the reference shares it.
      return creator.createNamedIdentifier(declarator->id->name, true, scope, TypeCreator::createFromSymbol(symbol),
                                           symbol);
    }
  }
  // Parameters and declarators without a name end up here.
  return creator.createIdentifier(symbol, scope);
}

// The same for a variable made here with a known type other than NONE, which is
// the type its symbol gives: the reference takes it without reading it back.
std::unique_ptr<parser::Identifier> refTo(AstNodeCreator& creator, const SymbolPtr& symbol, const ZorvType& type,
                                          const ScopePtr& scope) {
  const auto* declarator = parser::dyn_cast<parser::VariableDeclarator>(static_cast<const parser::Node*>(symbol->node));
  // A type of NONE says nothing about the variable, so the other overload reads the type from the
  // symbol instead.
  if (type.getKind() == Kind::NONE || declarator == nullptr || !declarator->id || declarator->id->name.empty()) {
    return refTo(creator, symbol, scope);
  }
  return creator.createNamedIdentifier(declarator->id->name, true, scope, type, symbol);
}

// An external value does not count even if it holds an array at run time; that case is left to
// chooseAtRunTime.
bool isArrayLike(const ZorvType& type) {
  return type.getKind() == Kind::MIXED_ARRAY || type.getKind() == Kind::EMPTY_ARRAY || type.isNonEmptyTypedArray();
}

// Null unless the loop declares at least one variable, so callers can use declarators.front() once
// they have checked the result.
VariableDeclaration* leftDeclaration(parser::ForEach* loop) {
  if (!loop->left || !isa<VariableDeclaration>(loop->left)) return nullptr;
  auto* declaration = static_cast<VariableDeclaration*>(loop->left.get());
  return declaration->declarators.empty() ? nullptr : declaration;
}

class ForEachGeneratorImpl final : public IForLoopsTransformHelper {
 public:
  // In these initializers helper names the parameter, not the member, so creator can be set first
  // although it is declared ahead of the member.
  ForEachGeneratorImpl(AstModifyHelper& helper, IConversionGenerator& conversions)
      : creator(helper.getNodeCreator()), helper(helper), conversions(conversions) {}

  // The last slot owns the loop itself, and the slots before it lead outwards, which
  // chooseAtRunTime uses to find labels. The array test comes first, so an array never becomes a
  // for-in loop here. An iterated value of a type that no branch names leaves the loop as it is.
  void transformForEach(ForEachStatement* loop, StatementSlots* slots) override {
    if (slots->empty() || leftDeclaration(loop) == nullptr || !loop->right) return;
    std::unique_ptr<Statement>* slot = slots->back();
    const ZorvType iterated = global_annotation::getZorvType(loop->right.get());
    const ZorvType dictElement = annotation::getSystemDictElementType(loop);
    parser::Node* parent = loop->parent;
    if (isArrayLike(iterated)) {
      store(slot, createIndexLoop(loop), parent);
    } else if (dictElement.getKind() != Kind::NONE) {
      auto replacement = createForInLoop(loop, true);
      // The annotation sits on the old loop, which the next line destroys, so the new loop has to
      // take it over.
      annotation::setSystemDictElementType(replacement.get(), dictElement);
      store(slot, std::move(replacement), parent);
    } else if (iterated.isExternalFunc()) {
      store(slot, createForInLoop(loop, false), parent);
    } else if (iterated.isExternal()) {
      chooseAtRunTime(loop, *slots);
    }
  }

  // A dictionary loop keeps its form and gains a filter, an array loop becomes a counting loop,
  // and other loops stay unchanged.
  void transformForIn(parser::ForInStatement* loop, std::unique_ptr<Statement>* slot) override {
    VariableDeclaration* declaration = leftDeclaration(loop);
    if (declaration == nullptr || !loop->right || !declaration->declarators.front()->symbol) return;
    const ZorvType iterated = global_annotation::getZorvType(loop->right.get());
    const SymbolPtr key = declaration->declarators.front()->symbol;
    if (annotation::getSystemDictElementType(loop).getKind() != Kind::NONE) {
      BlockStatement* body = helper.toBlockStmt(&loop->body);
      insertOwnPropertyFilter(*loop->right, body, key, bodyScope(body));
    } else if (!iterated.isExternalOrExternalFunc() && isArrayLike(iterated)) {
      // for (var i = 0; i < X.length; ++i) B
      const ScopePtr scope = loop->scope.lock();
      // The loop's own declaration is reused rather than replaced, so references to the key in the
      // body keep their symbol.
      std::unique_ptr<VariableDeclaration> left(static_cast<VariableDeclaration*>(loop->left.release()));
      auto& declarator = left->declarators.front();
      declarator->init = creator.createNumericLiteral(0, scope, Types::INT());
      declarator->init->parent = declarator.get();
      auto test = lengthTest(refTo(creator, key, scope), *loop->right);
      auto update =
          creator.createUpdateExpression(parser::UpdateExpression::Op::INCREMENT, refTo(creator, key, scope), true);
      parser::Node* parent = loop->parent;
      store(slot,
            creator.createForStatement(std::move(left), std::move(test), std::move(update), std::move(loop->body)),
            parent);
    }
  }

 private:
  // The assignment destroys the statement the slot held. Callers therefore pass the parent
  // separately and must not touch the old loop afterwards.
  static void store(std::unique_ptr<Statement>* slot, std::unique_ptr<Statement> replacement, parser::Node* parent) {
    replacement->parent = parent;
    *slot = std::move(replacement);
  }

  // The scope of new nodes at the start of the block.
  static ScopePtr bodyScope(BlockStatement* body) {
    // Has to run before anything is inserted into the block. New nodes share the scope of the
    // first statement; an empty block has no such statement, so a child of the block's own scope
    // is made.
    if (!body->body.empty()) {
      if (auto scope = body->body.front()->scope.lock()) return scope;
    }
    return body->scope.lock()->createChildScope("");
  }

  // index < X.length, the length brought into the int range.
  std::unique_ptr<Expression> lengthTest(std::unique_ptr<Expression> index, const Expression& iterated) {
    // The test runs before every pass, so a length changed by the body takes effect at once. The
    // variable has the general expression type because applyConverter may put a different node in
    // its place.
    std::unique_ptr<Expression> length = creator.createMemberExpression(cloneOf(iterated), "length", Types::INT());
    conversions.applyConverter(length, Types::INT());
    return creator.createBinaryExpression(parser::BinaryExpression::Op::LT, std::move(index), std::move(length),
                                          Types::BOOLEAN());
  }

  // var E = X[key]; var V = (E as T); at the start of the body.
  void bindLoopVariable(parser::ForEach* loop, const ZorvType& iterated, const ZorvType& dictElement,
                        const SymbolPtr& key, const ZorvType& keyType, BlockStatement* body, const ScopePtr& scope) {
    // Leaves loop->left empty but only copies loop->right, so it must run while loop->right is
    // still in place.
    std::unique_ptr<VariableDeclaration> declaration(static_cast<VariableDeclaration*>(loop->left.release()));
    const ZorvType declared = global_annotation::getZorvType(declaration->type.get());
    ZorvType element = Types::EXTERNAL();
    // An empty array type has no element type to offer, so the read is typed like the declared
    // variable. A mixed array keeps the external type set above.
    if (iterated.getKind() == Kind::EMPTY_ARRAY) {
      element = declared;
    } else if (iterated.isNonEmptyTypedArray()) {
      element = iterated.getArrayElementType();
    } else if (dictElement.getKind() != Kind::NONE) {
      element = dictElement;
    }

    auto read = creator.createSubscriptExpression(cloneOf(*loop->right), refTo(creator, key, keyType, scope), element);
    // The element gets a variable of its own because a conversion may repeat its operand. For an
    // external element and a string variable the initializer becomes E != null ? E + "" : "",
    // which reads E twice but X[key] once.
    auto [elementStmt, elementSymbol] = creator.createVarStmtAndSym(std::move(read), element, scope);

    auto& declarator = declaration->declarators.front();
    declarator->init = refTo(creator, elementSymbol, element, scope);
    declarator->init->parent = declarator.get();
    // With no statement list, convert cannot add an enumeration range check, so a primitive
    // element bound to an enumeration variable passes unchecked. The option casts a value to the
    // declared type where convert gets to the end without finding a conversion.
    conversions.convert(declarator->init, declared, nullptr,
                        {IConversionGenerator::ConversionOpt::UNSAFE_CAST_FALLBACK});
    auto variableStmt = creator.createVarStmt(std::move(declaration));

    elementStmt->parent = body;
    variableStmt->parent = body;
    // Both in one insertion: the body's statements move once.
    std::unique_ptr<Statement> bindings[] = {std::move(elementStmt), std::move(variableStmt)};
    // The element statement goes first because the variable's initializer reads it. Move iterators
    // are needed since unique pointers cannot be copied.
    body->body.insert(body->body.begin(), std::make_move_iterator(std::begin(bindings)),
                      std::make_move_iterator(std::end(bindings)));
  }

  // if (!({}).hasOwnProperty.call(X, K)) continue; first in the body.
  void insertOwnPropertyFilter(const Expression& iterated, BlockStatement* body, const SymbolPtr& key,
                               const ScopePtr& scope) {
    // A for-in loop also visits inherited enumerable properties. The method is taken from an empty
    // object because the dictionary may itself have a key called hasOwnProperty.
    auto call = creator.createCallExpression(
        helper.createEmptyObjectCallee("hasOwnProperty", scope),
        common::mkVecOfUniq<Expression>(cloneOf(iterated), refTo(creator, key, scope)), Types::BOOLEAN());
    auto test = creator.createUnaryExpression(parser::UnaryExpression::Op::NOT, std::move(call));
    // The continue needs no label: the filter stands directly in the loop's body, so the innermost
    // loop is the right one.
    auto filter = creator.createIfStmt(std::move(test), creator.createContinueStmt(nullptr, scope), nullptr);
    filter->parent = body;
    body->body.insert(body->body.begin(), std::move(filter));
  }

  // for (var I = 0; I < X.length; ++I) { var E = X[I]; var V = (E as T); B }
  std::unique_ptr<Statement> createIndexLoop(ForEachStatement* loop) {
    const ScopePtr scope = loop->scope.lock();
    const ZorvType iterated = global_annotation::getZorvType(loop->right.get());
    const ZorvType dictElement = annotation::getSystemDictElementType(loop);
    std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators;
    declarators.push_back(
        creator.createUniqIdVarDeclarator(creator.createNumericLiteral(0, scope, Types::INT()), Types::INT(), scope));
    // The symbol is fetched before the declarators are moved into the declaration.
    const SymbolPtr index = declarators.front()->symbol;
    auto init = creator.createVarDeclaration(std::move(declarators), Types::INT());
    auto test = lengthTest(refTo(creator, index, Types::INT(), scope), *loop->right);
    auto update = creator.createUpdateExpression(parser::UpdateExpression::Op::INCREMENT,
                                                 refTo(creator, index, Types::INT(), scope), true);
    BlockStatement* body = helper.toBlockStmt(&loop->body);
    // bodyScope is evaluated before the call, while the body still has only its own statements.
    bindLoopVariable(loop, iterated, dictElement, index, Types::INT(), body, bodyScope(body));
    return creator.createForStatement(std::move(init), std::move(test), std::move(update), std::move(loop->body));
  }

  // for (var K in X) { [filter;] var E = X[K]; var V = (E as T); B }
  std::unique_ptr<parser::ForInStatement> createForInLoop(ForEachStatement* loop, bool filter) {
    const ScopePtr scope = loop->scope.lock();
    const ZorvType iterated = global_annotation::getZorvType(loop->right.get());
    const ZorvType dictElement = annotation::getSystemDictElementType(loop);
    std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators;
    // There is no initializer, as the for-in loop itself assigns the key.
    declarators.push_back(creator.createUniqIdVarDeclarator(nullptr, Types::EXTERNAL(), scope));
    const SymbolPtr key = declarators.front()->symbol;
    auto left = creator.createVarDeclaration(std::move(declarators), Types::EXTERNAL());
    BlockStatement* body = helper.toBlockStmt(&loop->body);
    const ScopePtr inner = bodyScope(body);
    bindLoopVariable(loop, iterated, dictElement, key, Types::EXTERNAL(), body, inner);
    // Both insertions go to the front of the body, so the filter is added second in order to run
    // first: a skipped key then never causes a read of X[K].
    if (filter) insertOwnPropertyFilter(*loop->right, body, key, inner);
    // The iterated expression is moved only here, after the bindings and the filter have copied
    // it.
    return creator.createForInStatement(std::move(left), std::move(loop->right), std::move(loop->body));
  }

  // if (({}).toString.call(X0) === "[object Array]") { <index loop> } else { <for-in> },
  // the labels around the loop repeated in both branches.
  void chooseAtRunTime(ForEachStatement* loop, StatementSlots& slots) {
    // The scope and the probe are secured first, since building the for-in branch moves
    // loop->right away and may end with the loop destroyed.
    const ScopePtr scope = loop->scope.lock();
    auto probe = cloneOf(*loop->right);

    // Walks outwards over the labels directly around the loop. With slots for a block, label a,
    // label b and the loop, target goes from 3 to 1, the slot of label a, and labelled is true as
    // 2 < 4.
    size_t target = slots.size() - 1;
    while (target > 0 && *slots[target - 1] && parser::isa<parser::LabeledStatement>((*slots[target - 1]))) --target;
    std::unique_ptr<Statement>* targetSlot = slots[target];
    parser::Node* parent = (*targetSlot)->parent;
    const bool labelled = target + 1 < slots.size();

    std::unique_ptr<Statement> arrayBranch;
    std::unique_ptr<Statement> objectBranch;
    // The labels must stay directly on the loops: if they stood on the new if statement, a
    // continue naming one of them would no longer refer to a loop.
    if (labelled) {
      // The whole chain is copied while it is still intact, because building either loop takes
      // parts out of its source. The copy becomes the array branch and the original chain the
      // object branch.
      std::unique_ptr<Statement> copy = cloneOf(**targetSlot);
      parser::LabeledStatement* copiedLabel = innermostLabel(copy.get());
      auto* copiedLoop = static_cast<ForEachStatement*>(copiedLabel->body.get());
      auto indexLoop = createIndexLoop(copiedLoop);
      indexLoop->parent = copiedLabel;
      copiedLabel->body = std::move(indexLoop);
      arrayBranch = std::move(copy);

      // The slot stays empty from here until store fills it with the if statement.
      std::unique_ptr<Statement> chain = std::move(*targetSlot);
      parser::LabeledStatement* label = innermostLabel(chain.get());
      auto forIn = createForInLoop(loop, false);
      forIn->parent = label;
      label->body = std::move(forIn);  // destroys the loop
      objectBranch = std::move(chain);
    } else {
      // The copy is used up by the index loop and goes away with this block, while the original
      // stays in its slot until store replaces it.
      auto copy = cloneOf(*loop);
      arrayBranch = createIndexLoop(copy.get());
      objectBranch = createForInLoop(loop, false);
    }

    // This call also recognises arrays created in another frame, which instanceof would miss. A
    // null value gives "[object Null]" and takes the for-in branch, which then makes no passes.
    auto call = creator.createCallExpression(helper.createEmptyObjectCallee("toString", scope),
                                             common::mkVecOfUniq<Expression>(std::move(probe)), Types::STRING());
    auto test = creator.createBinaryExpression(parser::BinaryExpression::Op::STRICT_EQ, std::move(call),
                                               creator.createStringLiteral("[object Array]", scope), Types::BOOLEAN());
    store(targetSlot, creator.createIfStmt(std::move(test), std::move(arrayBranch), std::move(objectBranch)), parent);
  }

  // The statement must be a labelled one, as the first cast is unchecked. For a: b: loop the
  // result is b, whose body is the loop.
  static parser::LabeledStatement* innermostLabel(Statement* statement) {
    auto* label = static_cast<parser::LabeledStatement*>(statement);
    while (label->body && parser::isa<parser::LabeledStatement>(label->body)) {
      label = static_cast<parser::LabeledStatement*>(label->body.get());
    }
    return label;
  }

  AstNodeCreator& creator;
  AstModifyHelper& helper;
  IConversionGenerator& conversions;
};

}  // namespace

// The result keeps references to the helper, its node creator and the conversion generator, so
// these must outlive it.
std::unique_ptr<IForLoopsTransformHelper> IForLoopsTransformHelper::create(const GlobalSymbolFinder& /*finder*/,
                                                                           const WrapperManager& /*wrappers*/,
                                                                           AstModifyHelper& helper,
                                                                           IConversionGenerator& conversions) {
  return std::make_unique<ForEachGeneratorImpl>(helper, conversions);
}

}  // namespace zorv::compiler

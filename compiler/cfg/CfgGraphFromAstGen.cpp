/*
 * Walks a syntax tree and drives a CfgGraph::Builder, which gathers uses, declarations,
 * definitions and scope ends into connected blocks. traverse() feeds in a list of statements, and
 * generate() then takes the finished graph out of the builder. The state that visits share is the
 * builder's active block: simple nodes append to it, while a branching construct splits it, fills
 * its branches and leaves the block after it active. Return, throw, break and continue go through
 * leave(), which searches the stack of open try regions, and visitFinally() later connects the
 * exits recorded there to copies of the finally block. An optional chooser settles how member
 * expressions count and hears of the uses added through addUse().
 */
#include "compiler/cfg/CfgGraphFromAstGen.h"

#include <algorithm>
#include <set>
#include <utility>

#include "compiler/casts/IEnumUtils.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/FunctionExpressionsCollector.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using namespace zorv::compiler::tree_steps;
using ScopeKind = CfgGraph::Builder::ScopeKind;

namespace {

using symbol_table::Symbol;

// Gives null both for a missing node and for a node without a recorded symbol, so callers need a
// single check.
Symbol* symbolOf(const Expression* node) {
  return node != nullptr ? global_annotation::getSymbolOfDecl(node).get() : nullptr;
}

// The label a break or continue names: the recorded symbol, else the label
// that the name denotes where it stands.
Symbol* labelOf(Identifier* name) {
  if (Symbol* recorded = symbolOf(name)) return recorded;
  auto scope = name->scope.lock();
  return scope ? scope->lookupSymbol(name->name, {}).get() : nullptr;
}

}  // namespace

CfgGraphFromAstGen::CfgGraphFromAstGen(const GlobalSymbolFinder& finder, const IEnumUtils& enumUtils,
                                       IActionChooser* chooser, Options options)
    : finder(finder),
      enumUtils(enumUtils),
      chooser(chooser),
      options(options),
      builder(chooser),
      functionExpressions(IFunctionExpressionsCollector::create()) {
  // Made in the body because the handler is given the builder, which has to be constructed by
  // then. Without a chooser there is no handler, and this and super add nothing.
  if (chooser != nullptr) extraNodeHandler = chooser->createExtraNodeHandler(*this, builder);
}

CfgGraphFromAstGen::~CfgGraphFromAstGen() = default;

// The function scope is opened before scope creation is switched off and closed after it is
// switched on again, so it stays balanced under DISABLE_SCOPES, and a return still has a function
// scope to leave. The prologue runs inside that scope, ahead of the first statement. The final
// halt leaves an active block that nothing leads to, so whatever is traversed next is not reached
// from the end of these statements.
void CfgGraphFromAstGen::traverse(const std::vector<std::unique_ptr<Statement>>& statements, Maybe<Symbol*> function,
                                  const Prologue& prologue) {
  if (function) builder.markCurBlockAsFunctionStart(*function);
  const auto scope = builder.startNewFunctionScope();
  const bool disableScopes = options.test(Option::DISABLE_SCOPES);
  if (disableScopes) builder.disableScopesCreation();
  if (prologue) prologue(builder);
  for (const auto& statement : statements) visitNode(statement.get());
  if (function) builder.addImplicitReturn(*function);
  if (disableScopes) builder.enableScopesCreation();
  builder.endAndPopScope(scope);
  haltCurrentBasicBlock();
}

// To be called once, after the last traverse(), because build() leaves the builder without blocks.
CfgGraph CfgGraphFromAstGen::generate() { return builder.build(); }

// Cuts the flow at this point. The split hands the successor edges of the active block to a new
// block and adds no edge between the two, so the old block ends here. Code after a return, for
// instance, still gets a block, and that block carries the edges the surrounding construct had set
// up, but control does not arrive in it from the jump.
void CfgGraphFromAstGen::haltCurrentBasicBlock() {
  builder.setActiveBasicBlock(builder.splitCurBasicBlockAtEnd().second);
}

void CfgGraphFromAstGen::addUse(Symbol* symbol) {
  builder.addUse(symbol);
  if (chooser != nullptr) chooser->onAddUse(symbol);
}

void CfgGraphFromAstGen::visitExpression(Expression* node) { visitNode(node); }

// ---- Queries ----

bool CfgGraphFromAstGen::isDeclaredTypeExternal(VariableDeclarator* node) {
  auto* declaration = dyn_cast<VariableDeclaration>(node->parent);
  if (declaration == nullptr) return false;
  // The type the checker recorded on the declared type; the written type when
  // none is recorded.
  if (declaration->type) {
    const ZorvType& recorded = global_annotation::getZorvType(declaration->type.get());
    if (recorded.getKind() != ZorvType::Kind::NONE && recorded.getKind() != ZorvType::Kind::ERROR) {
      return recorded.isExternal();
    }
  }
  return declaration->hasExternalType();
}

bool CfgGraphFromAstGen::isTrackable(VariableDeclarator* node) { return !isDeclaredTypeExternal(node); }

// Decides whether a plain assignment to the node counts as a definition. An identifier with a
// symbol does; a member such as a.b does only if the chooser agrees; a computed member such as
// a[i] never does.
bool CfgGraphFromAstGen::shouldAddDef(Expression* node) const {
  if (symbolOf(node) == nullptr) return false;
  if (isa<Identifier>(node)) return true;
  auto* member = dyn_cast<MemberExpression>(node);
  if (member != nullptr && !member->computed) {
    return chooser != nullptr && chooser->shouldAddDefOfMemberedExpression(member);
  }
  return false;
}

// For a.b this holds for a but not for b, and for a[b] it holds for neither.
bool CfgGraphFromAstGen::isObjectOfMemberExpression(Expression* node) {
  auto* member = node != nullptr ? dyn_cast<MemberExpression>(node->parent) : nullptr;
  return member != nullptr && !member->computed && member->object.get() == node;
}

// True when some case is sure to be taken: there is a default, or the discriminant is an enum
// whose values are all covered. The switch visitor then leaves out the edge that bypasses the
// cases, so a variable defined in each of them counts as defined afterwards.
bool CfgGraphFromAstGen::isCompleteSwitchCase(SwitchStatement* node) const {
  for (const auto& switchCase : node->cases) {
    if (switchCase && !switchCase->test) return true;
  }
  const ZorvType& type = global_annotation::getZorvType(node->discriminant.get());
  if (type.getKind() != ZorvType::Kind::ENUM || !type.getEnumObjSymbol()) return false;
  auto* enumeration = parser::dyn_cast<EnumDeclaration>(type.getEnumObjSymbol()->node);
  return enumeration != nullptr && isCompleteEnumSwitchCase(node, enumeration);
}

// Works on values, not on names: each case strikes its enumerator's value from the set of missing
// ones. With A = 0, B = 1 and C = 1, the cases A and B are enough, since B also covers C. A test
// that does not resolve to an enumerator strikes nothing, which errs towards incomplete.
bool CfgGraphFromAstGen::isCompleteEnumSwitchCase(SwitchStatement* node, EnumDeclaration* enumeration) const {
  std::set<int64_t> missing = enumUtils.getValues(enumeration);
  for (const auto& switchCase : node->cases) {
    if (!switchCase || !switchCase->test) continue;
    Symbol* symbol = symbolOf(astutils::expressions::unpackGroupExpressions(switchCase->test.get()));
    auto* enumerator = symbol != nullptr ? parser::dyn_cast<Enumerator>(symbol->node) : nullptr;
    if (enumerator != nullptr) missing.erase(enumUtils.getEnumeratorValue(enumerator));
  }
  return missing.empty();
}

// A handler without a parameter catches everything by itself. Otherwise it takes both a handler
// for an external type and one for a system exception, in either order and not necessarily the
// same handler; one of the two alone leaves exceptions that may pass through.
bool CfgGraphFromAstGen::isCompleteTryCatch(TryStatement* node) const {
  bool external = false;
  bool exception = false;
  for (const auto& handler : node->handlers) {
    if (!handler) continue;
    FormalParameter* param = handler->param.get();
    if (param == nullptr) return true;
    if (param->hasExternalType()) external = true;
    if (param->type && finder.isSystemException(global_annotation::getZorvType(param->type.get()))) exception = true;
  }
  return external && exception;
}

// ---- Identifiers, symbols and expressions ----

void CfgGraphFromAstGen::visit(Identifier* node) {
  if (Symbol* symbol = symbolOf(node)) addUse(symbol);
}

// The right side goes first, so in x = x + 1 the use of x precedes its definition. A compound
// assignment reads its target, so the left side is visited as a use and no definition is added.
// The same branch handles plain assignments to targets that take no definition, such as a[i] = v,
// where a and i are used.
void CfgGraphFromAstGen::visit(AssignmentExpression* node) {
  visitNode(node->right.get());
  if (node->op == AssignmentExpression::Op::ASSIGN && shouldAddDef(node->left.get())) {
    builder.addDef(symbolOf(node->left.get()));
  } else {
    visitNode(node->left.get());
  }
}

// A computed access, or one with no symbol, counts as ordinary uses of its parts. For a resolved
// member the chooser picks between using the member, visiting the object, or both; without a
// chooser the whole expression adds nothing, not even a use of the object.
void CfgGraphFromAstGen::visit(MemberExpression* node) {
  Symbol* symbol = node->computed ? nullptr : symbolOf(node);
  if (symbol == nullptr) {
    visitNode(node->object.get());
    visitNode(node->property.get());
    return;
  }
  const MemberUseAction action =
      chooser != nullptr ? chooser->shouldAddUseForMemberedExpression(node) : MemberUseAction::IGNORE;
  switch (action) {
    case MemberUseAction::VISIT_OBJECT:
      visitNode(node->object.get());
      break;
    case MemberUseAction::USE_MEMBER:
      addUse(symbol);
      break;
    case MemberUseAction::USE_MEMBER_AND_VISIT_OBJECT:
      addUse(symbol);
      visitNode(node->object.get());
      break;
    default:
      break;
  }
}

void CfgGraphFromAstGen::visit(ThisExpression* node) {
  if (extraNodeHandler) extraNodeHandler->handleThisOrSuper(node);
}

void CfgGraphFromAstGen::visit(SuperExpression* node) {
  if (extraNodeHandler) extraNodeHandler->handleThisOrSuper(node);
}

void CfgGraphFromAstGen::visit(VariableDeclaration* node) {
  for (auto& declarator : node->declarators) {
    if (declarator) visit(declarator.get());
  }
}

void CfgGraphFromAstGen::visit(VariableDeclarator* node) {
  if (!options.test(Option::IGNORE_VARIABLE_DECLARATORS)) visitVariableDeclarator(node);
}

// The initializer is visited before the declaration is added, so a use of the variable in its own
// initializer comes ahead of both its declaration and its definition. A variable of external type
// gets neither, which leaves it untracked, and build() drops the uses of untracked symbols.
void CfgGraphFromAstGen::visitVariableDeclarator(VariableDeclarator* node) {
  visitNode(node->init.get());
  if (isDeclaredTypeExternal(node)) return;
  Symbol* symbol = node->symbol.get();
  builder.addDecl(symbol);
  if (node->init) builder.addDef(symbol);
}

// Arguments come before the callee because build() may turn the use of a function into a call or a
// jump at that very place. In f(g(x)) the order is x, g, f, so whatever the arguments use is seen
// before control enters f.
void CfgGraphFromAstGen::visit(CallExpression* node) {
  for (auto& argument : node->arguments) visitNode(argument.get());
  visitNode(node->callee.get());
}

void CfgGraphFromAstGen::visit(NewExpression* node) {
  for (auto& argument : node->arguments) visitNode(argument.get());
  visitNode(node->callee.get());
}

void CfgGraphFromAstGen::visit(CastExpression* node) { visitNode(node->expression.get()); }

void CfgGraphFromAstGen::visit(Enumerator* node) { visitNode(node->value.get()); }

void CfgGraphFromAstGen::visit(EnumDeclaration* node) {
  for (auto& enumerator : node->enumerators) {
    if (enumerator) visit(enumerator.get());
  }
}

void CfgGraphFromAstGen::visit(InterfaceDeclaration* node) {
  for (auto& member : node->body) visitNode(member.get());
}

// ---- Blocks and branches ----

void CfgGraphFromAstGen::visit(BlockStatement* node) {
  const auto scope = builder.startNewScope();
  for (auto& statement : node->body) visitNode(statement.get());
  builder.endAndPopScope(scope);
}

// The test is visited before the split, so cur is the block in which the test ended. The alternate
// block is made even without an else: it then stays empty and carries the path that skips the
// consequent. Each branch gets a scope of its own, so a declaration that is a bare branch ends
// with it.
void CfgGraphFromAstGen::visit(IfStatement* node) {
  visitNode(node->test.get());
  const auto [cur, after] = builder.splitCurBasicBlockAtEnd();
  const uint32_t consequent = builder.createNewBasicBlock();
  const uint32_t alternate = builder.createNewBasicBlock();
  builder.connectBasicBlocks(cur, consequent);
  builder.connectBasicBlocks(cur, alternate);
  builder.connectBasicBlocks(consequent, after);
  builder.connectBasicBlocks(alternate, after);
  builder.setActiveBasicBlock(consequent);
  auto scope = builder.startNewScope();
  visitNode(node->consequent.get());
  builder.endAndPopScope(scope);
  if (node->alternate) {
    builder.setActiveBasicBlock(alternate);
    scope = builder.startNewScope();
    visitNode(node->alternate.get());
    builder.endAndPopScope(scope);
  }
  builder.setActiveBasicBlock(after);
}

// The edges are laid before the operands are visited, which works because edges travel: if the
// left operand splits cur again, as in (a && b) && c, the inner after block takes over cur's edges
// to right and after. The outer branch therefore starts where the left operand ends. The direct
// edge from cur to after is the path on which the right operand is not evaluated.
void CfgGraphFromAstGen::visit(LogicalExpression* node) {
  const auto [cur, after] = builder.splitCurBasicBlockAtEnd();
  const uint32_t right = builder.createNewBasicBlock();
  builder.connectBasicBlocks(cur, right);
  builder.connectBasicBlocks(right, after);
  builder.connectBasicBlocks(cur, after);
  visitNode(node->left.get());
  builder.setActiveBasicBlock(right);
  visitNode(node->right.get());
  builder.setActiveBasicBlock(after);
}

void CfgGraphFromAstGen::visit(ConditionalExpression* node) {
  const auto [cur, after] = builder.splitCurBasicBlockAtEnd();
  const uint32_t consequent = builder.createNewBasicBlock();
  const uint32_t alternate = builder.createNewBasicBlock();
  builder.connectBasicBlocks(cur, consequent);
  builder.connectBasicBlocks(cur, alternate);
  builder.connectBasicBlocks(consequent, after);
  builder.connectBasicBlocks(alternate, after);
  visitNode(node->test.get());
  builder.setActiveBasicBlock(consequent);
  visitNode(node->consequent.get());
  builder.setActiveBasicBlock(alternate);
  visitNode(node->alternate.get());
  builder.setActiveBasicBlock(after);
}

// With three cases and no default, cur leads to each case and to end, case 0 falls through to case
// 1, case 1 to case 2, and case 2 to end. The switch scope is closed in end, while a break closes
// it through leave() and goes straight to after; letting breaks enter end would close the scope
// twice on that path.
void CfgGraphFromAstGen::visit(SwitchStatement* node) {
  if (node->cases.empty()) {
    visitNode(node->discriminant.get());
    return;
  }
  const auto [cur, after] = builder.splitCurBasicBlockAtEnd();
  const uint32_t end = builder.createNewBasicBlock();
  std::vector<uint32_t> caseBlocks;
  caseBlocks.reserve(node->cases.size());
  for (std::size_t i = 0; i < node->cases.size(); ++i) caseBlocks.push_back(builder.createNewBasicBlock());
  for (std::size_t i = 0; i < caseBlocks.size(); ++i) {
    builder.connectBasicBlocks(cur, caseBlocks[i]);
    if (i > 0) builder.connectBasicBlocks(caseBlocks[i - 1], caseBlocks[i]);
  }
  builder.connectBasicBlocks(caseBlocks.back(), end);
  if (!isCompleteSwitchCase(node)) builder.connectBasicBlocks(cur, end);
  builder.connectBasicBlocks(end, after);

  const auto scope = builder.startNewSwitchScope(after);
  // The discriminant and all case tests go to the block before the branch, ahead of any case body,
  // so a use in a late test is seen on the path to every case.
  visitNode(node->discriminant.get());
  for (auto& switchCase : node->cases) {
    if (switchCase) visitNode(switchCase->test.get());
  }
  for (std::size_t i = 0; i < caseBlocks.size(); ++i) {
    builder.setActiveBasicBlock(caseBlocks[i]);
    // A null case keeps its empty block, so block and case indexes stay aligned and fall-through
    // passes over it.
    if (!node->cases[i]) continue;
    for (auto& statement : node->cases[i]->consequent) visitNode(statement.get());
  }
  builder.setActiveBasicBlock(end);
  builder.endAndPopScope(scope);
  builder.setActiveBasicBlock(after);
}

// ---- Loops: no back edges, a body runs zero times or once ----

CfgGraphFromAstGen::LoopDiamond CfgGraphFromAstGen::openLoop(LoopEntry entry, bool withUpdateBlock) {
  const auto [cur, after] = builder.splitCurBasicBlockAtEnd();
  const uint32_t body = builder.createNewBasicBlock();
  const uint32_t last = withUpdateBlock ? builder.createNewBasicBlock() : body;
  builder.connectBasicBlocks(cur, body);
  if (last != body) builder.connectBasicBlocks(body, last);
  builder.connectBasicBlocks(last, after);
  if (entry == LoopEntry::MAY_SKIP_BODY) builder.connectBasicBlocks(cur, after);
  builder.setActiveBasicBlock(body);
  return {last, after, builder.startNewLoopScope(after)};
}

void CfgGraphFromAstGen::closeLoop(const LoopDiamond& loop) {
  builder.endAndPopScope(loop.scope);
  builder.setActiveBasicBlock(loop.after);
}

// The test stands before the loop is opened, since it is evaluated even when the body does not
// run.
void CfgGraphFromAstGen::visit(WhileStatement* node) {
  visitNode(node->test.get());
  const LoopDiamond loop = openLoop(LoopEntry::MAY_SKIP_BODY, false);
  visitNode(node->body.get());
  closeLoop(loop);
}

void CfgGraphFromAstGen::visit(DoWhileStatement* node) {
  const LoopDiamond loop = openLoop(LoopEntry::RUNS_BODY, false);
  visitNode(node->body.get());
  closeLoop(loop);
  visitNode(node->test.get());
}

void CfgGraphFromAstGen::visit(ForStatement* node) {
  const LoopDiamond loop = openLoop(LoopEntry::MAY_SKIP_BODY, true);
  visitNode(node->init.get());
  visitNode(node->test.get());
  visitNode(node->body.get());
  // If the body ended in another block than it began in, the edge to the update block moved along
  // with the splits, so the update follows wherever the body ends.
  builder.setActiveBasicBlock(loop.last);
  visitNode(node->update.get());
  closeLoop(loop);
}

void CfgGraphFromAstGen::visitForEach(ForEach* node) {
  visitNode(node->right.get());
  const LoopDiamond loop = openLoop(LoopEntry::MAY_SKIP_BODY, false);
  initForEachLhsIfNotVarDecl(node);
  visitNode(node->body.get());
  closeLoop(loop);
}

// Called once the body block is active: the loop variable is assigned only when there is an
// element, so the path that skips the body must not see this definition.
void CfgGraphFromAstGen::initForEachLhsIfNotVarDecl(ForEach* node) {
  auto* header = dyn_cast<ForHeaderStatement>(node->left.get());
  if (header == nullptr || !shouldAddDef(header->expression.get())) return;
  builder.addDef(symbolOf(header->expression.get()));
}

void CfgGraphFromAstGen::visit(ForInStatement* node) { visitForEach(node); }
void CfgGraphFromAstGen::visit(ForEachStatement* node) { visitForEach(node); }

// ---- Jumps ----

void CfgGraphFromAstGen::visit(ReturnStatement* node) {
  visitNode(node->argument.get());
  leave({Jump::Kind::RETURN, 0, {}});
}

void CfgGraphFromAstGen::visit(ThrowStatement* node) {
  visitNode(node->argument.get());
  leave({Jump::Kind::THROW, 0, {}});
}

// A continue is recorded as a BREAK as well: loops have no back edge, so leaving the current round
// means going to the exit block. The builder throws std::out_of_range when the label was never
// opened or, without a label, when no loop or switch encloses the statement.
template <class Statement>
void CfgGraphFromAstGen::visitBreakOrContinueStmt(Statement* node) {
  if (node->label) {
    Symbol* label = labelOf(node->label.get());
    leave({Jump::Kind::BREAK, builder.getEndOfLabelBlockId(label), builder.getScopeIdOfLabel(label)});
  } else {
    leave({Jump::Kind::BREAK, builder.getNoArgBreakOrContinueJmpBlock(node),
           builder.getNearestScopeIdForNoArgBreakOrContinue(node)});
  }
}

void CfgGraphFromAstGen::visit(BreakStatement* node) { visitBreakOrContinueStmt(node); }
void CfgGraphFromAstGen::visit(ContinueStatement* node) { visitBreakOrContinueStmt(node); }

// The body gets a block of its own so that after is the single place where both its normal end and
// every jump to the label arrive.
void CfgGraphFromAstGen::visit(LabeledStatement* node) {
  const auto [cur, after] = builder.splitCurBasicBlockAtEnd();
  const uint32_t body = builder.createNewActiveBasicBlock();
  builder.connectBasicBlocks(cur, body);
  builder.connectBasicBlocks(body, after);
  const auto scope = builder.startNewLabelScope(node->symbol.get(), after);
  visitNode(node->body.get());
  builder.endAndPopScope(scope);
  builder.setActiveBasicBlock(after);
}

// Carries a jump outwards from the active block. Regions are searched from the innermost; the
// first finally region in the way takes the jump over, and visitFinally() calls this again to send
// it on from there. If none is in the way, the scopes left are closed and the jump gets its final
// edge or ends the path. Either way the active block afterwards is one the jump does not lead to.
void CfgGraphFromAstGen::leave(const Jump& jump) {
  // A break leaves the regions of the try statements inside its target scope.
  size_t targetLevel = 0;
  if (jump.kind == Jump::Kind::BREAK) {
    const auto& scopes = builder.getScopes();
    for (size_t i = scopes.size(); i > 0; --i) {
      if (scopes[i - 1].first == jump.scope) {
        targetLevel = i - 1;
        break;
      }
    }
  }
  // Leaving the checked copy of a finally block, the jump's checks are made up
  // to the next finally block or the target, but control goes no further: the
  // replayed copies carry each path on.
  bool flows = true;
  for (size_t i = regions.size(); i > 0; --i) {
    Region& region = regions[i - 1];
    // A region's level is the number of scopes open when its try began, so scopes at that index or
    // higher lie inside it. With level 2, a break to a loop at index 2 stays within the try and
    // stops the search, while one to a loop at index 1 leaves it and must run the finally block.
    if (jump.kind == Jump::Kind::BREAK && region.level <= targetLevel) break;
    if (jump.kind == Jump::Kind::THROW && region.catchesThrows) break;
    if (region.kind == Region::Kind::CHECKED_COPY) flows = false;
    if (region.kind != Region::Kind::FINALLY) continue;
    const auto& scopes = builder.getScopes();
    // The scope at index level is the outermost one opened inside the try. Only the scopes from
    // there inwards end here; the outer ones end when the jump goes on after the finally block.
    if (scopes.size() > region.level) builder.exitAllScopesUpTo(scopes[region.level].first);
    if (flows) {
      // Equal jumps share one entry, and so one copy of the finally block, while every place they
      // start from is kept as an exit. Two returns in one try give one jump and two exits with the
      // same index. The block id has to be taken before the halt below, which makes another block
      // active.
      const auto known = std::find(region.jumps.begin(), region.jumps.end(), jump);
      const auto index = static_cast<size_t>(known - region.jumps.begin());
      if (known == region.jumps.end()) region.jumps.push_back(jump);
      region.exits.emplace_back(builder.getActiveBasicBlockId(), index);
    }
    haltCurrentBasicBlock();
    return;
  }
  switch (jump.kind) {
    case Jump::Kind::RETURN:
      builder.exitAllScopesUpTo(builder.getNearestFunctionScopeId());
      break;
    case Jump::Kind::THROW:
      if (options.test(Option::THROW_EXITS_ALL_SCOPES)) builder.exitAllScopes();
      break;
    case Jump::Kind::BREAK: {
      builder.exitAllScopesUpTo(jump.scope);
      // The split must precede the new edge: it moves every successor edge of the block, so an
      // edge to the target added earlier would end up on the unreachable block that follows.
      const auto [cur, next] = builder.splitCurBasicBlockAtEnd();
      if (flows) builder.connectBasicBlocks(cur, jump.target);
      builder.setActiveBasicBlock(next);
      return;
    }
    case Jump::Kind::EXCEPTION:
      break;
  }
  haltCurrentBasicBlock();
}

// ---- Exceptions ----

void CfgGraphFromAstGen::visit(TryStatement* node) {
  const auto [cur, after] = builder.splitCurBasicBlockAtEnd();
  const uint32_t tried = builder.createNewBasicBlock();
  std::vector<uint32_t> handlers;
  handlers.reserve(node->handlers.size());
  for (std::size_t i = 0; i < node->handlers.size(); ++i) handlers.push_back(builder.createNewBasicBlock());
  // Where the try block and the handlers end normally.
  const uint32_t exit = node->finalizer ? builder.createNewBasicBlock() : after;
  builder.connectBasicBlocks(cur, tried);
  builder.connectBasicBlocks(tried, exit);
  // An exception may leave the try block at its start (cur) or its end.
  for (uint32_t handler : handlers) {
    builder.connectBasicBlocks(tried, handler);
    builder.connectBasicBlocks(cur, handler);
    builder.connectBasicBlocks(handler, exit);
  }

  const bool catchesAll = isCompleteTryCatch(node);
  // Kept as an index and not as a reference, because nested try statements push onto the same
  // vector and may reallocate it. They pop what they push, so the index stays valid.
  const size_t region = regions.size();
  if (node->finalizer) {
    regions.push_back({Region::Kind::FINALLY, builder.getScopes().size(), catchesAll, {}, {}});
    // An exception that no handler catches runs the finally block too.
    if (!catchesAll) {
      regions.back().jumps.push_back({Jump::Kind::EXCEPTION, 0, {}});
      // The exception always has index 0 here, so a first return inside the try is recorded as
      // jump 1. Its exit is cur, as the exception may come before anything in the block has run.
      regions.back().exits.emplace_back(cur, 0);
    }
  } else if (catchesAll) {
    // Without a finalizer the region is there only to stop a throw in leave(): the throw is then
    // caught here and does not pass through finally blocks further out.
    regions.push_back({Region::Kind::CATCH_ALL, builder.getScopes().size(), true, {}, {}});
  }
  builder.setActiveBasicBlock(tried);
  visitNode(node->block.get());
  // What a handler throws is not caught by its own statement.
  if (node->finalizer) {
    regions[region].catchesThrows = false;
  } else if (catchesAll) {
    regions.pop_back();
  }
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    builder.setActiveBasicBlock(handlers[i]);
    if (node->handlers[i]) visitNode(node->handlers[i]->body.get());
  }
  if (node->finalizer) {
    const Region finallyRegion = std::move(regions[region]);
    // Popped before the finally block is visited, so a jump written in that block leaves the outer
    // regions and does not run the same block again.
    regions.pop_back();
    visitFinally(node, finallyRegion, exit, after);
  }
  builder.setActiveBasicBlock(after);
}

namespace {

// The most times one finally block is visited, its copies and those of the
// finally blocks around it multiplied; beyond, a finally block is visited once,
// entered from everywhere (and its end leads on along every path).
constexpr uint64_t MAX_FINALLY_VISITS = 32;

}  // namespace

// Paths that run a finally block go on differently after it, so it is visited
// once per way on: a replayed copy entered normally that leads after the
// statement, and one for each jump out of the region, which then goes on with
// that jump. A finally block that returns or throws ends them all. The checks
// of the finally block's code are made once, in a checked copy entered from
// everywhere, that leads nowhere; the replayed copies, made of replay blocks,
// report nothing.
void CfgGraphFromAstGen::visitFinally(TryStatement* node, const Region& region, uint32_t normal, uint32_t after) {
  // A copy of the finally block, entered from `normal` when asked and from the
  // exits of the jumps chosen; returns the block it ends in.
  auto copy = [&](bool replay, bool fromNormal, auto&& takesJump) {
    if (replay) builder.startReplay();
    const uint32_t start = builder.createNewActiveBasicBlock();
    if (fromNormal) builder.connectBasicBlocks(normal, start);
    for (const auto& [block, jump] : region.exits) {
      if (takesJump(jump)) builder.connectBasicBlocks(block, start);
    }
    visitNode(node->finalizer.get());
    const uint32_t end = builder.getActiveBasicBlockId();
    if (replay) builder.endReplay();
    return end;
  };
  // After the copy that ends in `end`, the jump goes on.
  auto goOn = [&](uint32_t end, const Jump& jump) {
    if (jump.kind == Jump::Kind::EXCEPTION) return;
    // The jump gets a block of its own because leave() adds scope ends to the active block and
    // cuts it. When one copy serves several jumps, doing that in its shared end block would mix
    // their paths.
    builder.connectBasicBlocks(end, builder.createNewActiveBasicBlock());
    leave(jump);
  };

  const bool checked = !builder.isReplaying();
  // One checked copy unless already replaying, one for the normal path and one per distinct jump.
  // An uncaught exception plus a return makes 4. A like statement nested in that finally block
  // raises the count to 16 in the checked copy and, needing only 3, to 12 in a replayed one; a
  // third level would give 64 or 36, both over the limit.
  const uint64_t copies = (checked ? 1 : 0) + 1 + region.jumps.size();
  const uint32_t outer = finallyVisits;
  if (outer * copies > MAX_FINALLY_VISITS) {
    // A single copy takes every entry and leads on along every way out. Paths blur here: one that
    // came in by a return also reaches after.
    const uint32_t end = copy(false, true, [](size_t) { return true; });
    builder.connectBasicBlocks(end, after);
    for (const Jump& jump : region.jumps) goOn(end, jump);
    return;
  }
  finallyVisits = static_cast<uint32_t>(outer * copies);
  if (checked) {
    regions.push_back({Region::Kind::CHECKED_COPY, region.level, false, {}, {}});
    copy(false, true, [](size_t) { return true; });
    regions.pop_back();
  }
  // Takes no jump exits, so only paths that ended normally reach after.
  builder.connectBasicBlocks(copy(true, true, [](size_t) { return false; }), after);
  for (size_t i = 0; i < region.jumps.size(); ++i) {
    goOn(copy(true, false, [i](size_t jump) { return jump == i; }), region.jumps[i]);
  }
  // Restored so that the next finally block at this level is counted from the same outer number
  // and not from this one's product.
  finallyVisits = outer;
}

// ---- Functions and classes ----

void CfgGraphFromAstGen::visitFunctionBody(BlockStatement* body, Symbol* function) {
  // A replayed finally block leaves out the bodies declared in it: its checked
  // copy holds them, and their jumps lead there.
  if (body == nullptr || builder.isReplaying()) return;
  // Jumps in the body leave none of the regions around it.
  std::vector<Region> outerRegions = std::exchange(regions, {});
  // The body branches off where it is declared, and a second edge goes around it. No edge leads
  // from the end of the body to after, so what the body defines does not count as defined in the
  // code that follows its declaration.
  const auto [cur, after] = builder.splitCurBasicBlockAtEnd();
  const uint32_t start = builder.createActiveFunctionBasicBlock(function);
  builder.connectBasicBlocks(cur, start);
  builder.connectBasicBlocks(cur, after);
  const auto scope = builder.startNewFunctionScope();
  visitNode(body);
  builder.addImplicitReturn(function);
  builder.endAndPopScope(scope);
  builder.setActiveBasicBlock(after);
  regions = std::move(outerRegions);
}

void CfgGraphFromAstGen::visit(FunctionDeclaration* node) { visitFunctionBody(node->body.get(), node->symbol.get()); }
void CfgGraphFromAstGen::visit(ConstructorDeclaration* node) {
  visitFunctionBody(node->body.get(), node->symbol.get());
}
void CfgGraphFromAstGen::visit(ConversionRule* node) { visitFunctionBody(node->body.get(), node->symbol.get()); }
void CfgGraphFromAstGen::visit(FunctionExpression* node) { visitFunctionBody(node->body.get(), node->symbol.get()); }

// Passes on the bodies of constructors, methods and conversion rules, and those of function
// expressions collected from field initializers. The initializer expressions themselves are not
// visited. A body may be null, as the callback gets it unchecked.
void CfgGraphFromAstGen::forEachMemberBody(ClassDeclaration* node, IFunctionExpressionsCollector& functionExpressions,
                                           const std::function<void(BlockStatement*, Symbol*)>& body) {
  for (auto& member : node->body) {
    Statement* statement = astutils::declarations::getModified(member.get());
    if (auto* constructor = dyn_cast<ConstructorDeclaration>(statement)) {
      body(constructor->body.get(), constructor->symbol.get());
    } else if (auto* method = dyn_cast<FunctionDeclaration>(statement)) {
      body(method->body.get(), method->symbol.get());
    } else if (auto* rule = dyn_cast<ConversionRule>(statement)) {
      body(rule->body.get(), rule->symbol.get());
    } else if (auto* fields = dyn_cast<VariableStatement>(statement)) {
      if (!fields->declaration) continue;
      for (auto& declarator : fields->declaration->declarators) {
        if (!declarator || !declarator->init) continue;
        for (FunctionExpression* function : functionExpressions.collect(declarator->init.get())) {
          body(function->body.get(), function->symbol.get());
        }
      }
    }
  }
}

void CfgGraphFromAstGen::visit(ClassDeclaration* node) {
  forEachMemberBody(node, *functionExpressions,
                    [this](BlockStatement* body, Symbol* function) { visitFunctionBody(body, function); });
}

// ---- Nodes that only visit their children ----

#define ZORV_CFG_VISIT_CHILDREN(K) \
  void CfgGraphFromAstGen::visit(K* node) { visitChildren(node); }
ZORV_CFG_CHILDREN_ONLY(ZORV_CFG_VISIT_CHILDREN)
#undef ZORV_CFG_VISIT_CHILDREN

// ---- Nodes that add nothing and are not entered ----

#define ZORV_CFG_VISIT_NOTHING(K) \
  void CfgGraphFromAstGen::visit(K* /*node*/) {}
ZORV_CFG_IGNORED(ZORV_CFG_VISIT_NOTHING)
#undef ZORV_CFG_VISIT_NOTHING

}  // namespace zorv::compiler

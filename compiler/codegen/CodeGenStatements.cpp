// The statement visits of the code generator: each writes its statement on the
// one output line, without indentation. The only optional whitespace is the
// debug-mode space after a statement, written once the node's listener bracket
// has ended.

#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace parser;

namespace {

// Ends the listener bracket, then writes the debug space.
template <class Bracket>
void endStatement(CodeGenImpl& gen, Bracket& bracket) {
  bracket.end();
  gen.writeDebugSpace();
}

// The return of the body of a function expression that an auxiliary fully
// inlined call calls: block, function expression, call.
bool isReturnOfAuxInlinedBody(const ReturnStatement* node) {
  const Node* block = node->parent;
  const Node* function = block != nullptr ? block->parent : nullptr;
  const Node* call = function != nullptr ? function->parent : nullptr;
  return isa<CallExpression>(call) &&
         global_annotation::isAuxFullInlineFuncCall(static_cast<const CallExpression*>(call));
}

bool isAuxInlinedCall(const Expression* init) {
  return isa<CallExpression>(init) && global_annotation::isAuxFullInlineFuncCall(init);
}

}  // namespace

void CodeGenImpl::visit(BlockStatement* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    writeBlock<true>(node);
  } else {
    writeBlock<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeBlock(BlockStatement* node) {
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  out << "{";
  for (auto& statement : node->body) visitNode(statement);
  out << "}";
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(EmptyStatement* /*node*/) { out << ";"; }

void CodeGenImpl::visit(ExpressionStatement* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    writeExpressionStatement<true>(node);
  } else {
    writeExpressionStatement<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeExpressionStatement(ExpressionStatement* node) {
  const int64_t before = getWritePosition();
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  visitNode(node->expression);
  // An expression that wrote nothing (an assignment to an eliminated variable)
  // leaves no statement behind. Where only names were written, a generator of chunks
  // does not know whether they are empty.
  if (emittedLog != nullptr && wroteOnlyPlaceholdersSince(before)) emittedLog->dependsOnNames = true;
  if (getWritePosition() != before) {
    out << ";";
    endStatement(*this, bracket);
  }
}

void CodeGenImpl::visit(ForHeaderStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  visitNode(node->expression);
  bracket.end();
}

void CodeGenImpl::visit(IfStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "if(";
  visitNode(node->test);
  out << ")";
  visitNode(node->consequent);
  if (node->alternate) {
    out << "else ";
    visitNode(node->alternate);
  }
}

void CodeGenImpl::visit(LabeledStatement* node) {
  if (node->label) visit(node->label.get());
  out << ":";
  visitNode(node->body);
}

void CodeGenImpl::visit(BreakStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  if (node->label) {
    out << "break ";
    visit(node->label.get());
  } else {
    out << "break";
  }
  out << ";";
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(ContinueStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  if (node->label) {
    out << "continue ";
    visit(node->label.get());
  } else {
    out << "continue";
  }
  out << ";";
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(WithStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "with(";
  visitNode(node->object);
  out << ")";
  visitNode(node->body);
}

void CodeGenImpl::visit(SwitchCase* node) {
  NodeGuard bracket = callNodeListener(node);
  if (node->test) {
    out << "case ";
    visitNode(node->test);
    out << ":";
  } else {
    out << "default:";
  }
  for (auto& statement : node->consequent) visitNode(statement);
}

void CodeGenImpl::visit(SwitchStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "switch(";
  visitNode(node->discriminant);
  out << "){";
  for (auto& switchCase : node->cases) {
    if (switchCase) visit(switchCase.get());
  }
  out << "}";
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(ReturnStatement* node) {
  // The inlined call writes the returned value itself.
  if (isReturnOfAuxInlinedBody(node)) return;
  if (nodeListener != nullptr) [[unlikely]] {
    writeReturn<true>(node);
  } else {
    writeReturn<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeReturn(ReturnStatement* node) {
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  if (node->argument) {
    out << "return(";
    visitNode(node->argument);
    out << ");";
  } else {
    out << "return;";
  }
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(ThrowStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "throw(";
  visitNode(node->argument);
  out << ");";
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(TryStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "try";
  if (node->block) visit(node->block.get());
  if (!node->handlers.empty() && node->handlers.front()) {
    CatchClause* handler = node->handlers.front().get();
    out << "catch(";
    // JavaScript needs a name even where the clause catches everything unnamed.
    if (handler->param) {
      visit(handler->param.get());
    } else {
      out << idGenerator.getUniqIdName();
    }
    out << ")";
    if (handler->body) visit(handler->body.get());
  }
  if (node->finalizer) {
    out << "finally";
    visit(node->finalizer.get());
  }
}

void CodeGenImpl::visit(WhileStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "while(";
  visitNode(node->test);
  out << ")";
  visitNode(node->body);
}

void CodeGenImpl::visit(DoWhileStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "do ";
  visitNode(node->body);
  out << "while(";
  visitNode(node->test);
  out << ");";
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(ForStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "for(";
  visitNode(node->init);
  out << ";";
  visitNode(node->test);
  out << ";";
  visitNode(node->update);
  out << ")";
  visitNode(node->body);
}

void CodeGenImpl::visit(ForInStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "for(";
  visitNode(node->left);
  out << " in ";
  visitNode(node->right);
  out << ")";
  visitNode(node->body);
}

void CodeGenImpl::visit(DebuggerStatement* node) {
  NodeGuard bracket = callNodeListener(node);
  out << "debugger;";
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(VariableStatement* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    writeVariableStatement<true>(node);
  } else {
    writeVariableStatement<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeVariableStatement(VariableStatement* node) {
  const bool field = declaresClassFields(node);
  bool staticField = false;
  if (field) {
    // Instance fields live in the constructor and on the prototype; only a static
    // field reached outside the class members is written here.
    if (classMembersFlag) return;
    // A static modifier is only ever written, never implied: the statement's wrappers
    // (or its stored entry) answer without making its whole set.
    if (!nodeModifiersManager.hasAnyModifier(node, {Modifiers::STATIC})) return;
    staticField = true;
  }
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  if (VariableDeclaration* declaration = node->declaration.get()) {
    // A declaration below the statement holds fields exactly when the statement does.
    writeVariableDeclaration<LISTENING>(
        declaration, declaration->parent == node ? field : astutils::declarations::ifClassField(declaration));
  }
  if (!staticField) out << ";";
  endStatement(*this, bracket);
}

void CodeGenImpl::visit(VariableDeclaration* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    writeVariableDeclaration<true>(node, astutils::declarations::ifClassField(node));
  } else {
    writeVariableDeclaration<false>(node, astutils::declarations::ifClassField(node));
  }
}

template <bool LISTENING>
void CodeGenImpl::writeVariableDeclaration(VariableDeclaration* node, bool field) {
  auto& declarators = node->declarators;
  if (declarators.empty()) return;
  const VariableDeclarator* first = declarators.front().get();
  // An IllegalExpression is the placeholder initialiser of a field that a transformation created.
  if (first != nullptr && isa<IllegalExpression>(first->init)) return;
  // Nothing is written without a used declarator; the first one is not asked again.
  size_t firstUsed = 0;
  while (firstUsed < declarators.size() &&
         (declarators[firstUsed] == nullptr || !isUsedNode(declarators[firstUsed].get()))) {
    ++firstUsed;
  }
  if (firstUsed == declarators.size()) return;
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  if (field && nodeutils::hasStaticModifier(node)) {
    for (auto& declarator : declarators) {
      if (!declarator) continue;
      std::shared_ptr<symbol_table::Symbol> symbol = astutils::node_symbols::getSymbolOfNode(declarator.get());
      if (symbol) generateVariable(symbol.get());
    }
    return;
  }
  // The statements of an inlined initialiser's body cannot stand inside a "var"
  // list: the list written so far is closed before them and opened again after.
  bool listOpen = false;
  for (size_t i = firstUsed; i < declarators.size(); ++i) {
    VariableDeclarator* declarator = declarators[i].get();
    if (i != firstUsed && (declarator == nullptr || !isUsedNode(declarator))) continue;
    if (isAuxInlinedCall(declarator->init.get())) {
      if (listOpen) {
        out << ";";
        listOpen = false;
      }
      generateAuxInlinedBody(declarator->init.get());
    }
    // A constant text each: its copy needs no test of its length.
    if (listOpen) {
      out << ',';
    } else {
      out << "var ";
    }
    listOpen = true;
    NodeBracket<LISTENING> declaratorBracket = bracketNode<LISTENING>(declarator);
    // The declarator's output name, also where its identifier was made as a
    // reference (a catch parameter turned into a variable).
    if (declarator->id) {
      NodeBracket<LISTENING> idBracket = bracketNode<LISTENING>(declarator->id.get());
      // At its declaration a declarator mostly has no record yet: one probe makes it.
      VariableNaming& naming = newVariableNaming(declarator);
      out << variableName(declarator, naming);
    }
    if (declarator->init) {
      out << "=";
      ExprOrderGuard order = setExprOrder(ExprOrder::Op::ASSIGN);
      visitNode(declarator->init);
    }
  }
}

void CodeGenImpl::visit(FunctionDeclaration* node) {
  if (!node->body) return;
  if (astutils::declarations::isPresentInDependencyGraph(node, nodeModifiersManager)) return;
  if (astutils::declarations::ifNonStaticStructMethod(node)) {
    if (!classMembersFlag) return;
    const global_annotation::StructPtr* owner = global_annotation::getStructSymbol(node);
    if (owner != nullptr && *owner) generatePrototypeMethod(node, (*owner)->asClass());
    return;
  }
  generateFunction(node);
}

void CodeGenImpl::visit(FunctionDeclarationLink* node) {
  if (!classMembersFlag || node->target == nullptr) return;
  Node* ancestor = node->parent;
  while (ancestor != nullptr && !isa<ClassDeclaration>(ancestor)) ancestor = ancestor->parent;
  if (ancestor == nullptr) return;
  std::shared_ptr<symbol_table::Class> classSymbol =
      astutils::node_symbols::getSymbolOfNode(static_cast<const ClassDeclaration*>(ancestor));
  if (classSymbol) generatePrototypeMethod(node->target, classSymbol.get());
}

void CodeGenImpl::visit(StatementModifier* node) { visitChildren(node); }

}  // namespace zorv::compiler

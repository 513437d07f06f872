/*
 * Prints a syntax tree as compact source-like text that tests can compare. The printer recurses
 * from print() through body(), which picks a form by node kind and calls print() again for the
 * children; optional notes on type, scope and symbol follow the node they describe. Names that
 * start with '<' are placeholders: they are marked while the text is built and numbered once it is
 * complete. Operator expressions get parentheses from the tree's shape, not from precedence, so
 * two differently nested trees do not look alike there.
 */
#include "support/TreePrinter.h"

#include <sstream>
#include <unordered_map>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {

using namespace parser;

namespace {

// Holds nothing but the options, so the text depends on the tree and its annotations alone. The
// recursion uses call stack in proportion to the depth of the tree.
class Printer {
 public:
  explicit Printer(TreePrintOpts options) : options(options) {}

  // Children go through here, directly or by way of list(), operand() or branch(), so that they
  // get their notes too. Null prints as nothing, which lets callers pass optional children without
  // a test of their own.
  std::string print(const Node* node) {
    if (node == nullptr) return "";
    std::string text = body(const_cast<Node*>(node));
    return text + extras(const_cast<Node*>(node));
  }

 private:
  // Notes come in a fixed order: type, scope, symbol. With types and scopes on, an expression x
  // that has neither prints as x{?}{scope=-}. The type and symbol notes are for expressions; the
  // scope note goes on every printed node.
  std::string extras(Node* node) {
    std::string text;
    if (options.types && dynamic_cast<Expression*>(node) != nullptr) {
      const compiler::ZorvType* type = compiler::global_annotation::getValidZorvType(node);
      text += "{" + (type != nullptr ? type->toString() : std::string("?")) + "}";
    }
    if (options.scopes) {
      // The node holds its scope weakly, so a scope that was never set and one that has since been
      // destroyed both print as "-".
      auto scope = node->scope.lock();
      text += "{scope=" + (scope ? scope->fqn : std::string("-")) + "}";
    }
    if (options.symbols) {
      if (auto* expression = dynamic_cast<Expression*>(node)) {
        auto symbol = compiler::global_annotation::getSymbolOfDecl(expression);
        if (symbol) text += "{-> " + symbol->fqn + "}";
      }
    }
    return text;
  }

  template <class T>
  std::string list(const std::vector<std::unique_ptr<T>>& nodes, const char* separator) {
    std::string text;
    // A null element prints as nothing but keeps its separator, so a three-element list with a
    // null in the middle and ", " between reads "1, , 2".
    for (size_t i = 0; i < nodes.size(); ++i) text += (i > 0 ? separator : "") + print(nodes[i].get());
    return text;
  }

  std::string body(Node* node) {
    // The casts below are unchecked and trust kindId to match the node's class. A new case must
    // cast to the class whose ID it names.
    switch (node->kindId) {
      case Program::ID:
        return list(static_cast<Program*>(node)->body, "\n");
      case Identifier::ID: {
        // An empty name stands for the variable it refers to (the code generator
        // names both alike): the declared name is printed.
        auto* identifier = static_cast<Identifier*>(node);
        if (identifier->name.empty()) {
          auto symbol = compiler::global_annotation::getSymbolOfDecl(identifier);
          // The declaring node may be absent or something other than a variable; either cast then
          // gives null and the empty name is printed as it stands.
          auto* declarator = symbol ? dynamic_cast<VariableDeclarator*>(dynamic_cast<Node*>(symbol->node)) : nullptr;
          if (declarator != nullptr && declarator->id) return name(declarator->id->name);
        }
        return name(identifier->name);
      }
      case IdentifierType::ID: {
        auto* type = static_cast<IdentifierType*>(node);
        const compiler::ZorvType* recorded = compiler::global_annotation::getValidZorvType(node);
        // A type named <FAKE> says nothing by itself, so the recorded type is printed in its
        // place. Without one the name goes through name() and is numbered like any other
        // placeholder.
        return type->name == "<FAKE>" && recorded != nullptr ? recorded->toString() : name(type->name);
      }
      case MemberedType::ID:
      case 81:  // NullableType
      case 82:  // ExistentType
      case ArrayType::ID:
      case CallbackType::ID:
      case GenericInstantiationType::ID: {
        // These types are printed from the type recorded on the node, not from their syntax, so
        // the text shows what analysis made of them. With nothing recorded, the node's kind
        // appears in angle brackets; it bypasses name() and is therefore not renumbered.
        const compiler::ZorvType* recorded = compiler::global_annotation::getValidZorvType(node);
        return recorded != nullptr ? recorded->toString() : "<" + node->getAstNodeName() + ">";
      }
      case LabeledStatement::ID: {
        auto* statement = static_cast<LabeledStatement*>(node);
        return print(statement->label.get()) + ": " + print(statement->body.get());
      }
      case WhileStatement::ID: {
        auto* statement = static_cast<WhileStatement*>(node);
        return "while (" + print(statement->test.get()) + ") " + print(statement->body.get());
      }
      case DoWhileStatement::ID: {
        auto* statement = static_cast<DoWhileStatement*>(node);
        return "do " + print(statement->body.get()) + " while (" + print(statement->test.get()) + ");";
      }
      case TryStatement::ID: {
        auto* statement = static_cast<TryStatement*>(node);
        std::string text = "try " + print(statement->block.get());
        if (!statement->handlers.empty()) text += " " + list(statement->handlers, " ");
        if (statement->finalizer) text += " finally " + print(statement->finalizer.get());
        return text;
      }
      case ForHeaderStatement::ID:
        return print(static_cast<ForHeaderStatement*>(node)->expression.get());
      case ForEachStatement::ID: {
        auto* statement = static_cast<ForEachStatement*>(node);
        std::string left = print(statement->left.get());
        // A variable statement prints its own semicolon, which has no place in a loop header: "var
        // x: T;" becomes "var x: T".
        if (!left.empty() && left.back() == ';') left.pop_back();
        return "foreach (" + left + " in " + print(statement->right.get()) + ") " + print(statement->body.get());
      }
      case ExternalDeclarator::ID: {
        auto* declarator = static_cast<ExternalDeclarator*>(node);
        std::string text = print(declarator->id.get());
        return declarator->init ? text + " = " + print(declarator->init.get()) : text;
      }
      case ExternalStatement::ID:
        return "external " + list(static_cast<ExternalStatement*>(node)->declarators, ", ") + ";";
      case ImportStatement::ID:
        return "import " + print(static_cast<ImportStatement*>(node)->expression.get()) + ";";
      case ExpressionModifier::ID: {
        auto* modifier = static_cast<ExpressionModifier*>(node);
        return to_string(modifier->modifier) + " " + print(modifier->wrapped.get());
      }
      case ParameterModifier::ID: {
        auto* modifier = static_cast<ParameterModifier*>(node);
        return to_string(modifier->modifier) + " " + print(modifier->wrapped.get());
      }
      case 43: {  // FunctionDeclarationLink
        auto* link = static_cast<FunctionDeclarationLink*>(node);
        // Only the target's name is printed, since the function itself belongs to another place in
        // the tree. A link without a target, or to a function without a name, prints "link ?;".
        FunctionDeclaration* target = link->target;
        return "link " + (target != nullptr && target->id ? print(target->id.get()) : std::string("?")) + ";";
      }
      case InterfaceDeclaration::ID: {
        auto* declaration = static_cast<InterfaceDeclaration*>(node);
        return "interface " + print(declaration->id.get()) + " { " + list(declaration->body, " ") + " }";
      }
      case EnumDeclaration::ID: {
        auto* declaration = static_cast<EnumDeclaration*>(node);
        return "enum " + print(declaration->id.get()) + " { " + list(declaration->enumerators, ", ") + " }";
      }
      case Enumerator::ID: {
        auto* enumerator = static_cast<Enumerator*>(node);
        std::string text = print(enumerator->id.get());
        return enumerator->value ? text + " = " + print(enumerator->value.get()) : text;
      }
      case SuperExpression::ID:
        return "super";
      case GroupExpression::ID:
        return "(" + print(static_cast<GroupExpression*>(node)->expression.get()) + ")";
      case RegExpLiteral::ID: {
        auto* literal = static_cast<RegExpLiteral*>(node);
        return "/" + literal->pattern + "/" + literal->flags;
      }
      case BlockStatement::ID: {
        auto* block = static_cast<BlockStatement*>(node);
        return block->body.empty() ? "{}" : "{ " + list(block->body, " ") + " }";
      }
      case EmptyStatement::ID:
        return ";";
      case ExpressionStatement::ID:
        return print(static_cast<ExpressionStatement*>(node)->expression.get()) + ";";
      case IfStatement::ID: {
        auto* statement = static_cast<IfStatement*>(node);
        std::string text = "if (" + print(statement->test.get()) + ") " + print(statement->consequent.get());
        if (statement->alternate) text += " else " + print(statement->alternate.get());
        return text;
      }
      case BreakStatement::ID: {
        auto* statement = static_cast<BreakStatement*>(node);
        return statement->label ? "break " + print(statement->label.get()) + ";" : "break;";
      }
      case ContinueStatement::ID: {
        auto* statement = static_cast<ContinueStatement*>(node);
        return statement->label ? "continue " + print(statement->label.get()) + ";" : "continue;";
      }
      case SwitchCase::ID: {
        auto* node2 = static_cast<SwitchCase*>(node);
        std::string head = node2->test ? "case " + print(node2->test.get()) + ":" : "default:";
        return node2->consequent.empty() ? head : head + " " + list(node2->consequent, " ");
      }
      case SwitchStatement::ID: {
        auto* statement = static_cast<SwitchStatement*>(node);
        return "switch (" + print(statement->discriminant.get()) + ") { " + list(statement->cases, " ") + " }";
      }
      case ReturnStatement::ID: {
        auto* statement = static_cast<ReturnStatement*>(node);
        return statement->argument ? "return " + print(statement->argument.get()) + ";" : "return;";
      }
      case ThrowStatement::ID:
        return "throw " + print(static_cast<ThrowStatement*>(node)->argument.get()) + ";";
      case CatchClause::ID: {
        auto* clause = static_cast<CatchClause*>(node);
        return "catch (" + print(clause->param.get()) + ") " + print(clause->body.get());
      }
      case ForStatement::ID: {
        auto* statement = static_cast<ForStatement*>(node);
        // A missing init starts out as ";", so back() has a character to look at and no second
        // semicolon is added. A loop with no init, test or update thus begins "for (; ; )", while
        // a declaration "var i = 0: T" gains its semicolon on the next line.
        std::string init = statement->init ? print(statement->init.get()) : ";";
        if (init.back() != ';') init += ';';  // a bare variable declaration
        return "for (" + init + " " + print(statement->test.get()) + "; " + print(statement->update.get()) + ") " +
               print(statement->body.get());
      }
      case ForInStatement::ID: {
        auto* statement = static_cast<ForInStatement*>(node);
        std::string left = print(statement->left.get());
        if (!left.empty() && left.back() == ';') left.pop_back();
        return "for (" + left + " in " + print(statement->right.get()) + ") " + print(statement->body.get());
      }
      case FormalParameter::ID: {
        auto* parameter = static_cast<FormalParameter*>(node);
        return std::string(parameter->isVariadic ? "..." : "") + print(parameter->id.get()) + ": " +
               print(parameter->type.get());
      }
      case VariableStatement::ID:
        return print(static_cast<VariableStatement*>(node)->declaration.get()) + ";";
      case VariableDeclaration::ID: {
        auto* declaration = static_cast<VariableDeclaration*>(node);
        std::string text = "var " + list(declaration->declarators, ", ") + ": ";
        // The type follows the whole list of declarators, as in "var a = 1, b: T". Testing for an
        // empty list or a null first declarator here keeps front() below from being used on
        // nothing; print() then copes with the null type.
        if (declaration->type || declaration->declarators.empty() || !declaration->declarators.front()) {
          return text + print(declaration->type.get());
        }
        // Without a type node (a temporary of the lowering) the declarator holds the declared type.
        const compiler::ZorvType* declared =
            compiler::global_annotation::getValidZorvType(declaration->declarators.front().get());
        return declared != nullptr ? text + declared->toString() : text;
      }
      case VariableDeclarator::ID: {
        auto* declarator = static_cast<VariableDeclarator*>(node);
        std::string text = print(declarator->id.get());
        return declarator->init ? text + " = " + print(declarator->init.get()) : text;
      }
      case StatementModifier::ID: {
        auto* modifier = static_cast<StatementModifier*>(node);
        // The prototype modifier gets a fixed word in angle brackets. It is not passed to name(),
        // so it stays readable when placeholders are renumbered.
        std::string word = modifier->modifier == Modifiers::PROTOTYPE ? "<prototype>" : to_string(modifier->modifier);
        return word + " " + print(modifier->wrapped.get());
      }
      case FunctionDeclaration::ID:
      case FunctionExpression::ID: {
        auto* function = dynamic_cast<Function*>(node);
        // This string hides the method name() for the rest of the case. The leading space belongs
        // to it, so an anonymous function prints as "function(" with no gap.
        std::string name = function->id ? " " + print(function->id.get()) : "";
        std::string text =
            "function" + name + "(" + list(function->params, ", ") + "): " + print(function->returnType.get());
        // A function without a body ends in a semicolon, which tells a bare declaration from one
        // with an empty body "{}".
        return function->body ? text + " " + print(function->body.get()) : text + ";";
      }
      case ConstructorDeclaration::ID: {
        auto* constructor = static_cast<ConstructorDeclaration*>(node);
        std::string text = "constructor(" + list(constructor->params, ", ") + ")";
        return constructor->body ? text + " " + print(constructor->body.get()) : text + ";";
      }
      case ClassDeclaration::ID: {
        auto* declaration = static_cast<ClassDeclaration*>(node);
        return "class " + print(declaration->id.get()) + " { " + list(declaration->body, " ") + " }";
      }
      case ModuleDeclaration::ID: {
        auto* declaration = static_cast<ModuleDeclaration*>(node);
        return "module " + print(declaration->id.get()) + " { " + list(declaration->body, " ") + " }";
      }
      case CastExpression::ID: {
        auto* cast = static_cast<CastExpression*>(node);
        // The operand is parenthesised whatever it is, so a cast of a sum reads "(T)(a + b)" and
        // cannot be taken for a sum whose left side is cast.
        return "(" + print(cast->type.get()) + ")(" + print(cast->expression.get()) + ")";
      }
      case ThisExpression::ID:
        return "this";
      case ArrayExpression::ID:
        return "[" + list(static_cast<ArrayExpression*>(node)->elements, ", ") + "]";
      case ObjectExpression::ID: {
        auto* object = static_cast<ObjectExpression*>(node);
        return object->properties.empty() ? "{}" : "{ " + list(object->properties, ", ") + " }";
      }
      case Property::ID: {
        auto* property = static_cast<Property*>(node);
        return print(property->key.get()) + ": " + print(property->value.get());
      }
      case SequenceExpression::ID:
        return "(" + list(static_cast<SequenceExpression*>(node)->expressions, ", ") + ")";
      case UnaryExpression::ID: {
        auto* unary = static_cast<UnaryExpression*>(node);
        const std::string& op = unary->opAsStr();
        // Operators spelled as words need a space before their operand: "typeof x" but "!x". The
        // first character decides, and the empty test guards reading it.
        bool word = !op.empty() && op[0] >= 'a' && op[0] <= 'z';
        // An operator operand is parenthesised: `!(a === b)`, not `!a === b`.
        return op + (word ? " " : "") + operand(unary->argument.get());
      }
      case BinaryExpression::ID: {
        auto* binary = static_cast<BinaryExpression*>(node);
        // Operator operands are parenthesised even where precedence would make it needless: a sum
        // whose right side is a product prints as "a + (b * c)". That shows the nesting a pass has
        // built without the reader having to work it out.
        return operand(binary->left.get()) + " " + binary->opAsStr() + " " + operand(binary->right.get());
      }
      case LogicalExpression::ID: {
        auto* logical = static_cast<LogicalExpression*>(node);
        return operand(logical->left.get()) + " " + logical->opAsStr() + " " + operand(logical->right.get());
      }
      case AssignmentExpression::ID: {
        auto* assignment = static_cast<AssignmentExpression*>(node);
        // Neither side is parenthesised, so a chained assignment reads "a = b = c".
        return print(assignment->left.get()) + " " + assignment->opAsStr() + " " + print(assignment->right.get());
      }
      case UpdateExpression::ID: {
        auto* update = static_cast<UpdateExpression*>(node);
        return update->prefix ? update->opAsStr() + print(update->argument.get())
                              : print(update->argument.get()) + update->opAsStr();
      }
      case ConditionalExpression::ID: {
        auto* conditional = static_cast<ConditionalExpression*>(node);
        // Parts use branch() rather than operand(), so a comparison stays bare while a nested
        // conditional is bracketed: "a === b ? (c ? d : e) : f".
        return branch(conditional->test.get()) + " ? " + branch(conditional->consequent.get()) + " : " +
               branch(conditional->alternate.get());
      }
      case NewExpression::ID: {
        auto* expression = static_cast<NewExpression*>(node);
        return "new " + print(expression->callee.get()) + "(" + list(expression->arguments, ", ") + ")";
      }
      case CallExpression::ID: {
        auto* call = static_cast<CallExpression*>(node);
        return print(call->callee.get()) + "(" + list(call->arguments, ", ") + ")";
      }
      case MemberExpression::ID: {
        auto* member = static_cast<MemberExpression*>(node);
        if (member->computed) return print(member->object.get()) + "[" + print(member->property.get()) + "]";
        std::string object = print(member->object.get());
        // A boxing left to the inliner is written as the construction it stands for.
        if (const auto* boxing = compiler::AstModifyHelper::deferredBoxingOf(*member)) {
          // The object's text, with any notes it carries, becomes the constructor's argument: x.p
          // prints as "new N(x).p" when the constructor's callee name is N. That name goes through
          // name(), so a placeholder is numbered along with the others.
          object =
              "new " + name(compiler::AstNodeCreator::calleeNameOf(*boxing->constructor()).str()) + "(" + object + ")";
        }
        return object + (member->safeNavigation ? "?." : ".") + print(member->property.get());
      }
      case GenericInstantiation::ID: {
        auto* instantiation = static_cast<GenericInstantiation*>(node);
        return print(instantiation->expression.get()) + "<" + list(instantiation->arguments, ", ") + ">";
      }
      case NullLiteral::ID:
        return "null";
      case UndefinedLiteral::ID:
        return "undefined";
      case StringLiteral::ID:
        return static_cast<StringLiteral*>(node)->raw;
      case CharLiteral::ID:
        return static_cast<CharLiteral*>(node)->raw;
      case NumericLiteral::ID:
        // The suffix is stored apart from the digits and has to be joined again, or literals that
        // differ in nothing else would print the same.
        return static_cast<NumericLiteral*>(node)->value + static_cast<NumericLiteral*>(node)->suffix;
      case BooleanLiteral::ID:
        return static_cast<BooleanLiteral*>(node)->value ? "true" : "false";
      case RawExpression::ID:
        return static_cast<RawExpression*>(node)->code;
      case 80:  // IllegalExpression
        return "<illegal>";
      default:
        // A kind without a case shows its class name in angle brackets and none of its children,
        // so a difference below such a node does not appear in the text. Add a case when a test
        // needs to see it.
        return "<" + node->getAstNodeName() + ">";
    }
  }

  // Operands that are themselves operator expressions are parenthesised.
  std::string operand(Node* node) {
    // The text already includes the node's notes, so with types on the parentheses close after
    // them: "(a{T} + b{T}{T})".
    std::string text = print(node);
    // Kinds not listed stay bare, among them calls, members and unary expressions. A group
    // expression is also left out because it prints parentheses of its own, and listing it would
    // double them.
    switch (node != nullptr ? node->kindId : 0) {
      case BinaryExpression::ID:
      case LogicalExpression::ID:
      case ConditionalExpression::ID:
      case AssignmentExpression::ID:
        return "(" + text + ")";
      default:
        return text;
    }
  }

  // Parts of a conditional: only conditionals and assignments are parenthesised.
  std::string branch(Node* node) {
    std::string text = print(node);
    // The null test must come first, since isa looks at the node. A null part stays empty text.
    bool nested = node != nullptr && (isa<ConditionalExpression>(node) || isa<AssignmentExpression>(node));
    return nested ? "(" + text + ")" : text;
  }

  // Placeholders are bracketed by control characters here and numbered in a
  // final pass over the whole text, so that the numbers follow the printed order
  // whatever order the operands of a concatenation were evaluated in.
  std::string name(const std::string& text) {
    // The empty test protects text[0]. With renumbering off no markers may be added, because
    // printTree() then skips the pass that removes them.
    if (!options.renumberPlaceholders || text.empty() || text[0] != '<') return text;
    return PLACEHOLDER_START + text + PLACEHOLDER_END;
  }

 public:
  static constexpr char PLACEHOLDER_START = '\x01';
  static constexpr char PLACEHOLDER_END = '\x02';

  // Replaces marked placeholders by t1, t2 and so on in order of first appearance, repeating the
  // number for a repeated name: marked <a>, <b>, <a> become t1, t2, t1. Text outside the markers
  // is copied unchanged. It depends on a start marker being followed by its end marker, which
  // name() provides by adding both together.
  static std::string numberPlaceholders(const std::string& text) {
    std::unordered_map<std::string, std::string> numbers;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != PLACEHOLDER_START) {
        out += text[i];
        continue;
      }
      const size_t end = text.find(PLACEHOLDER_END, i);
      // The key is the name between the markers, its angle brackets included. An empty value is
      // inserted first so that one lookup tells both whether the name is new and where its number
      // goes.
      auto [entry, added] = numbers.try_emplace(text.substr(i + 1, end - i - 1), "");
      // The map already contains the new entry at this point, so its size is the next number: the
      // first name gets t1, not t0.
      if (added) entry->second = "t" + std::to_string(numbers.size());
      out += entry->second;
      // Leaves i on the end marker; the loop's increment then steps past it, so neither marker
      // reaches the output.
      i = end;
    }
    return out;
  }

 private:
  TreePrintOpts options;
};

}  // namespace

// Numbering runs once over the finished text and starts afresh on each call. Two trees that differ
// just in their placeholder names therefore print alike, but t1 in one result has no link to t1 in
// another. To number several subtrees consistently, print them through a common parent.
std::string printTree(const parser::Node* node, TreePrintOpts options) {
  std::string text = Printer(options).print(node);
  return options.renumberPlaceholders ? Printer::numberPlaceholders(text) : text;
}

}  // namespace zorv::testing

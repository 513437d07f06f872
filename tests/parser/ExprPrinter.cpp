/*
 * Writes an expression tree as one line of text for tests to compare, with operators in front of
 * their bracketed operands in most forms. The functions print and body call each other down the
 * tree: body chooses the form by kindId, and print adds the mark for a null node and, if a source
 * text was given, the character range of an expression. Types, and node kinds without a form here,
 * are left to printTree, which is not handed that text.
 */
#include "ExprPrinter.h"

#include <optional>

#include "ParserTestUtil.h"

namespace zorv::parser::testing {

namespace {

// One printer serves one tree, as the line table it may hold belongs to a single source text.
class Printer {
 public:
  // A null text leaves the table empty, which switches ranges off for the whole tree. Otherwise
  // the table is built once here and used for each expression.
  explicit Printer(const std::string* text) {
    if (text != nullptr) lines.emplace(*text);
  }

  // The null test has to come before body, which reads kindId at once. With ranges on, a+b prints
  // as "+(a@0:1,b@2:3)@0:3": the operands are finished first, and the range of the whole follows
  // its closing bracket.
  std::string print(const Node* node) {
    if (node == nullptr) return "_";
    std::string out = body(node);
    // Nodes that do not derive from Expression stay unmarked even when a text was given.
    if (lines && dynamic_cast<const Expression*>(node) != nullptr) {
      const Span span = spanIn(*lines, node);
      out += "@" + std::to_string(span.first) + ":" + std::to_string(span.second);
    }
    return out;
  }

 private:
  // Null elements keep their place, since print turns them into "_": a, null and b give "a,_,b".
  // An empty list gives an empty string, so a call of f without arguments prints as "Call(f;)".
  template <class List>
  std::string list(const List& nodes, const char* separator = ",") {
    std::string out;
    bool first = true;
    for (const auto& node : nodes) {
      if (!first) out += separator;
      first = false;
      out += print(node.get());
    }
    return out;
  }

  // The node must not be null. Each static_cast depends on its case label, so a case that is
  // copied for a new kind needs both changed together.
  std::string body(const Node* node) {
    switch (node->kindId) {
      case Identifier::ID: {
        const auto* id = static_cast<const Identifier*>(node);
        // The dot marks a name that is not a reference, which separates a property name from a
        // variable of the same spelling: a.b prints as ".(a,.b)".
        return (id->isReference() ? "" : ".") + id->name;
      }
      case ThisExpression::ID:
        return "this";
      case SuperExpression::ID:
        return "super";
      case NullLiteral::ID:
        return "null";
      case UndefinedLiteral::ID:
        return "undefined";
      case BooleanLiteral::ID:
        return static_cast<const BooleanLiteral*>(node)->value ? "true" : "false";
      case NumericLiteral::ID:
        return static_cast<const NumericLiteral*>(node)->value;
      case StringLiteral::ID:
        return static_cast<const StringLiteral*>(node)->raw;
      case CharLiteral::ID:
        return "`" + static_cast<const CharLiteral*>(node)->value + "`";
      case RegExpLiteral::ID: {
        const auto* re = static_cast<const RegExpLiteral*>(node);
        return "/" + re->pattern + "/" + re->flags;
      }
      case GroupExpression::ID:
        return "(" + print(static_cast<const GroupExpression*>(node)->expression.get()) + ")";
      case SequenceExpression::ID:
        return "Seq(" + list(static_cast<const SequenceExpression*>(node)->expressions) + ")";
      case UnaryExpression::ID: {
        const auto* e = static_cast<const UnaryExpression*>(node);
        return e->opAsStr() + "(" + print(e->argument.get()) + ")";
      }
      case UpdateExpression::ID: {
        const auto* e = static_cast<const UpdateExpression*>(node);
        // The side of the operator tells the two forms apart: "++(a)" is the prefix form and
        // "(a)++" the postfix one.
        return e->prefix ? e->opAsStr() + "(" + print(e->argument.get()) + ")"
                         : "(" + print(e->argument.get()) + ")" + e->opAsStr();
      }
      // Binary, logical and assignment nodes share this shape, so only the operator tells them
      // apart. Nesting shows how operators group: a-b-c, grouped from the left, prints as
      // "-(-(a,b),c)".
      case BinaryExpression::ID: {
        const auto* e = static_cast<const BinaryExpression*>(node);
        return e->opAsStr() + "(" + print(e->left.get()) + "," + print(e->right.get()) + ")";
      }
      case LogicalExpression::ID: {
        const auto* e = static_cast<const LogicalExpression*>(node);
        return e->opAsStr() + "(" + print(e->left.get()) + "," + print(e->right.get()) + ")";
      }
      case AssignmentExpression::ID: {
        const auto* e = static_cast<const AssignmentExpression*>(node);
        return e->opAsStr() + "(" + print(e->left.get()) + "," + print(e->right.get()) + ")";
      }
      case ConditionalExpression::ID: {
        const auto* e = static_cast<const ConditionalExpression*>(node);
        return "?:(" + print(e->test.get()) + "," + print(e->consequent.get()) + "," + print(e->alternate.get()) + ")";
      }
      case CallExpression::ID: {
        const auto* e = static_cast<const CallExpression*>(node);
        return "Call(" + print(e->callee.get()) + ";" + list(e->arguments) + ")";
      }
      case NewExpression::ID: {
        const auto* e = static_cast<const NewExpression*>(node);
        return "New(" + print(e->callee.get()) + ";" + list(e->arguments) + ")";
      }
      case MemberExpression::ID: {
        const auto* e = static_cast<const MemberExpression*>(node);
        // The computed flag is tested first, so it decides the accessor even if safeNavigation is
        // set as well.
        const char* accessor = e->computed ? "[]" : e->safeNavigation ? "?." : ".";
        return std::string(accessor) + "(" + print(e->object.get()) + "," + print(e->property.get()) + ")";
      }
      case GenericInstantiation::ID: {
        const auto* e = static_cast<const GenericInstantiation*>(node);
        std::string out = "Inst(" + print(e->expression.get()) + ";";
        // The arguments are types and go to printTree, so list, which would call print, cannot be
        // used for them.
        for (size_t i = 0; i < e->arguments.size(); ++i) {
          out += (i > 0 ? "," : "") + printTree(e->arguments[i].get());
        }
        return out + ")";
      }
      case CastExpression::ID: {
        const auto* e = static_cast<const CastExpression*>(node);
        return "Cast(" + printTree(e->type.get()) + ";" + print(e->expression.get()) + ")";
      }
      // The readings appear in their stored order, so a test that compares the text also fixes
      // that order.
      case GlrForkExpression::ID:
        return "Fork[" + list(static_cast<const GlrForkExpression*>(node)->readings, " | ") + "]";
      case ArrayExpression::ID:
        return "[" + list(static_cast<const ArrayExpression*>(node)->elements) + "]";
      case ObjectExpression::ID:
        return "{" + list(static_cast<const ObjectExpression*>(node)->properties) + "}";
      case Property::ID: {
        const auto* p = static_cast<const Property*>(node);
        return print(p->key.get()) + ":" + print(p->value.get());
      }
      case FunctionExpression::ID: {
        const auto* f = static_cast<const FunctionExpression*>(node);
        // An absent name leaves its field empty instead of printing "_", and the semicolons stay,
        // so the fields can be told apart by position.
        return "Fn(" + printTree(f->returnType.get()) + ";" + (f->id ? print(f->id.get()) : "") + ";" +
               list(f->params) + ";" + print(f->body.get()) + ")";
      }
      case FormalParameter::ID: {
        const auto* p = static_cast<const FormalParameter*>(node);
        // The name is taken straight from the identifier, without print, so it gets neither the
        // leading dot nor a range.
        return (p->isVariadic ? "..." : "") + printTree(p->type.get()) + " " + p->id->name;
      }
      // Statements without a case in body go to printTree as a whole, so expressions inside them
      // get no range from this printer.
      case BlockStatement::ID:
        return "{" + list(static_cast<const BlockStatement*>(node)->body, " ") + "}";
      // The three modifier kinds print alike, and stacked ones nest from the outside in, as in
      // "public(static(...))".
      case StatementModifier::ID: {
        const auto* m = static_cast<const StatementModifier*>(node);
        return to_string(m->modifier) + "(" + print(m->wrapped.get()) + ")";
      }
      case ExpressionModifier::ID: {
        const auto* m = static_cast<const ExpressionModifier*>(node);
        return to_string(m->modifier) + "(" + print(m->wrapped.get()) + ")";
      }
      case ParameterModifier::ID: {
        const auto* m = static_cast<const ParameterModifier*>(node);
        return to_string(m->modifier) + "(" + print(m->wrapped.get()) + ")";
      }
      default:
        return printTree(node);
    }
  }

  std::optional<LineStarts> lines;  // of the text whose indices follow expressions
};

}  // namespace

// The text in rangesIn has to be the one the node was parsed from, or the indices will point at
// the wrong characters; null prints the tree without ranges.
std::string printExpr(const Node* node, const std::string* rangesIn) { return Printer(rangesIn).print(node); }

}  // namespace zorv::parser::testing

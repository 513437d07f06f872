/*
 * Turns a syntax tree into a compact one-line string, so that a test can compare a whole parse
 * with one literal. printNode switches on a node's kindId, casts it to the matching class and
 * recurses into the children. The helpers in the unnamed namespace build the shapes that several
 * kinds share and call back into printNode for the parts. parsed starts from source text instead:
 * it parses, prints the program, and turns a ParseError into text too, so good and bad sources are
 * checked in the same way. No state is kept between calls.
 */
#include "StatementPrinter.h"

#include <cctype>

#include "ParserTestUtil.h"

namespace zorv::parser::testing {

namespace {

// A template because the containers hold owning pointers to different node classes; each element
// only needs a get() that converts to a Node pointer. An empty container gives an empty string,
// and a null element prints as "null".
template <class List>
std::string list(const List& nodes, const char* separator) {
  std::string out;
  bool first = true;
  for (const auto& node : nodes) {
    // A flag, not out.empty(), decides on the separator: an element that prints as empty text
    // still counts, so the number of separators always shows the number of elements.
    if (!first) out += separator;
    first = false;
    out += printNode(node.get());
  }
  return out;
}

// Marks an absent part with "-", because printNode would give "null" for it, the same text as a
// null literal. So "for (;;) ;" prints as "For(-,-,-,;)".
std::string optional(const Node* node) { return node == nullptr ? "-" : printNode(node); }

// A null list means no generic parameters and prints nothing; a list that exists but is empty
// would still print "<>".
std::string generics(const GenericParameterList* params) {
  return params == nullptr ? "" : "<" + list(*params, ",") + ">";
}

// Serves declarations and expressions alike through their common base. For "void f() {}" it joins
// "#void", " f", "()" and "{}" into "Fn(#void f(){})"; without an id the parenthesis follows the
// return type directly, as in "Fn(#external(){})".
std::string function(const Function& fn) {
  std::string out = printNode(fn.returnType.get());
  if (fn.id) out += " " + fn.id->name;
  out += generics(fn.genericParams.get());
  out += "(" + list(fn.params, ",") + ")";
  if (fn.externalGenericParams) out += " where[" + list(*fn.externalGenericParams, ",") + "]";
  // No braces are added here: those around a body come from the BlockStatement case.
  if (fn.body) out += printNode(fn.body.get());
  return "Fn(" + out + ")";
}

// Classes and interfaces differ only in the kind word. The id must be set, as it is dereferenced
// unchecked.
std::string structure(const char* kind, const Structure& s) {
  std::string out = std::string(kind) + "(" + s.id->name + generics(s.genericParams.get());
  if (!s.inherits.empty()) out += ":" + list(s.inherits, ",");
  return out + "{" + list(s.body, " ") + "})";
}

// Shared by variable statements and bare loop declarations, which add their own wrapper. "int i =
// 0, j" becomes "#int;", then "i=0", then ",j".
std::string declarators(const VariableDeclaration& declaration) {
  std::string out = printNode(declaration.type.get()) + ";";
  for (size_t i = 0; i < declaration.declarators.size(); ++i) {
    const VariableDeclarator& d = *declaration.declarators[i];
    // The parentheses around both conditionals are needed: + binds tighter than ?:, so without
    // them the rest of the line would become part of a condition or a branch.
    out += (i > 0 ? "," : "") + d.id->name + (d.init ? "=" + printNode(d.init.get()) : "");
  }
  return out;
}

// The wrapped node may itself be a modifier, so "public static" nests as "public(static(...))",
// outermost word first.
template <class T>
std::string modifier(const T* node) {
  return to_string(node->modifier) + "(" + printNode(node->wrapped.get()) + ")";
}

std::string forEach(const char* kind, const ForEach& loop) {
  return std::string(kind) + "(" + printNode(loop.left.get()) + "," + printNode(loop.right.get()) + "," +
         printNode(loop.body.get()) + ")";
}

}  // namespace

// The casts below are unchecked, so they rely on kindId naming the node's real class. A new case
// must keep that pairing.
std::string printNode(const Node* node) {
  // Lets the cases pass on an unset child without a check. Where absence needs its own form, the
  // case must test the pointer before calling.
  if (node == nullptr) return "null";
  switch (node->kindId) {
    case Program::ID:
      return list(static_cast<const Program*>(node)->body, " ");
    case BlockStatement::ID:
      return "{" + list(static_cast<const BlockStatement*>(node)->body, " ") + "}";
    // Readings print in their stored order, so a test also fixes which reading comes first.
    // Statement and expression forks look alike; what surrounds and fills the brackets tells them
    // apart, as in "Var(#external;v=Fork[Cast(x,(+y)) | (G(x)+y)],w=1)".
    case GlrForkStatement::ID:
      return "Fork[" + list(static_cast<const GlrForkStatement*>(node)->readings, " | ") + "]";
    case GlrForkExpression::ID:
      return "Fork[" + list(static_cast<const GlrForkExpression*>(node)->readings, " | ") + "]";
    case ExpressionStatement::ID:
      return "Expr(" + printNode(static_cast<const ExpressionStatement*>(node)->expression.get()) + ")";
    case ForHeaderStatement::ID:
      return "Head(" + printNode(static_cast<const ForHeaderStatement*>(node)->expression.get()) + ")";
    // Goes straight to the inner declaration's parts, so "Decl" never shows up inside "Var".
    case VariableStatement::ID:
      return "Var(" + declarators(*static_cast<const VariableStatement*>(node)->declaration) + ")";
    case VariableDeclaration::ID:
      return "Decl(" + declarators(*static_cast<const VariableDeclaration*>(node)) + ")";
    case IfStatement::ID: {
      const auto* s = static_cast<const IfStatement*>(node);
      // A missing else is left out, not marked. "if (a) if (b) c; else d;" gives
      // "If(a,If(b,Expr(c),Expr(d)))", which shows that the else belongs to the inner if.
      return "If(" + printNode(s->test.get()) + "," + printNode(s->consequent.get()) +
             (s->alternate ? "," + printNode(s->alternate.get()) : "") + ")";
    }
    case WhileStatement::ID: {
      const auto* s = static_cast<const WhileStatement*>(node);
      return "While(" + printNode(s->test.get()) + "," + printNode(s->body.get()) + ")";
    }
    case DoWhileStatement::ID: {
      const auto* s = static_cast<const DoWhileStatement*>(node);
      // Body before test, in source order, the reverse of "While".
      return "Do(" + printNode(s->body.get()) + "," + printNode(s->test.get()) + ")";
    }
    case ForStatement::ID: {
      const auto* s = static_cast<const ForStatement*>(node);
      return "For(" + optional(s->init.get()) + "," + optional(s->test.get()) + "," + optional(s->update.get()) + "," +
             printNode(s->body.get()) + ")";
    }
    case ForInStatement::ID:
      return forEach("ForIn", *static_cast<const ForInStatement*>(node));
    case ForEachStatement::ID:
      return forEach("ForEach", *static_cast<const ForEachStatement*>(node));
    case LabeledStatement::ID: {
      const auto* s = static_cast<const LabeledStatement*>(node);
      return "Label(" + s->label->name + "," + printNode(s->body.get()) + ")";
    }
    case BreakStatement::ID: {
      const auto* s = static_cast<const BreakStatement*>(node);
      return s->label ? "Break(" + s->label->name + ")" : "Break";
    }
    case ContinueStatement::ID: {
      const auto* s = static_cast<const ContinueStatement*>(node);
      return s->label ? "Continue(" + s->label->name + ")" : "Continue";
    }
    case ReturnStatement::ID: {
      const auto* s = static_cast<const ReturnStatement*>(node);
      return s->argument ? "Return(" + printNode(s->argument.get()) + ")" : "Return";
    }
    case ThrowStatement::ID:
      return "Throw(" + printNode(static_cast<const ThrowStatement*>(node)->argument.get()) + ")";
    case WithStatement::ID: {
      const auto* s = static_cast<const WithStatement*>(node);
      return "With(" + printNode(s->object.get()) + "," + printNode(s->body.get()) + ")";
    }
    case DebuggerStatement::ID:
      return "Debugger";
    case SwitchStatement::ID: {
      const auto* s = static_cast<const SwitchStatement*>(node);
      return "Switch(" + printNode(s->discriminant.get()) + ";" + list(s->cases, " ") + ")";
    }
    case SwitchCase::ID: {
      const auto* c = static_cast<const SwitchCase*>(node);
      // A null test is what marks the default clause. A clause that falls straight through keeps
      // its semicolon with nothing after it: "case 1: case 2: b;" prints "Case(1;)
      // Case(2;Expr(b))".
      return c->test ? "Case(" + printNode(c->test.get()) + ";" + list(c->consequent, " ") + ")"
                     : "Default(" + list(c->consequent, " ") + ")";
    }
    case TryStatement::ID: {
      const auto* s = static_cast<const TryStatement*>(node);
      std::string out = "Try(" + printNode(s->block.get());
      if (!s->handlers.empty()) out += ";" + list(s->handlers, " ");
      if (s->finalizer) out += ";Finally(" + printNode(s->finalizer.get()) + ")";
      return out + ")";
    }
    case CatchClause::ID: {
      const auto* c = static_cast<const CatchClause*>(node);
      // A null parameter stands for the catch-all "catch (...)".
      return "Catch(" + (c->param ? printNode(c->param.get()) : std::string("...")) + ";" + printNode(c->body.get()) +
             ")";
    }
    case FunctionDeclaration::ID:
      return function(*static_cast<const FunctionDeclaration*>(node));
    case FunctionExpression::ID:
      return function(*static_cast<const FunctionExpression*>(node));
    case ClassDeclaration::ID:
      return structure("Class", *static_cast<const ClassDeclaration*>(node));
    case InterfaceDeclaration::ID:
      return structure("Interface", *static_cast<const InterfaceDeclaration*>(node));
    case ConstructorDeclaration::ID: {
      const auto* c = static_cast<const ConstructorDeclaration*>(node);
      return "Ctor((" + list(c->params, ",") + ")" + printNode(c->body.get()) + ")";
    }
    case ModuleDeclaration::ID: {
      const auto* m = static_cast<const ModuleDeclaration*>(node);
      return std::string(m->wrapsNestedModule ? "Module+(" : "Module(") + m->id->name + "{" + list(m->body, " ") + "})";
    }
    case EnumDeclaration::ID: {
      const auto* e = static_cast<const EnumDeclaration*>(node);
      // The underlying type is always printed, even if the source names none: "enum E {}" gives
      // "Enum(E:#int;)".
      return "Enum(" + e->id->name + ":" + printNode(e->underlyingType.get()) + ";" + list(e->enumerators, ",") + ")";
    }
    case Enumerator::ID: {
      const auto* e = static_cast<const Enumerator*>(node);
      return e->id->name + (e->value ? "=" + printNode(e->value.get()) : "");
    }
    case ExternalStatement::ID:
      return "Ext(" + list(static_cast<const ExternalStatement*>(node)->declarators, ",") + ")";
    case ExternalDeclarator::ID: {
      const auto* d = static_cast<const ExternalDeclarator*>(node);
      return d->id->name + (d->init ? "=" + printNode(d->init.get()) : "");
    }
    case ImportStatement::ID:
      return "Import(" + printNode(static_cast<const ImportStatement*>(node)->expression.get()) + ")";
    case ExportStatement::ID:
      return "Export(" + printNode(static_cast<const ExportStatement*>(node)->expression.get()) + ")";
    case ConversionRule::ID: {
      const auto* r = static_cast<const ConversionRule*>(node);
      return std::string("Conv(") + to_string(r->direction) + ";(" + list(r->params, ",") + ")" +
             printNode(r->body.get()) + ")";
    }
    case StatementModifier::ID:
      return modifier(static_cast<const StatementModifier*>(node));
    case ExpressionModifier::ID:
      return modifier(static_cast<const ExpressionModifier*>(node));
    case ParameterModifier::ID:
      return modifier(static_cast<const ParameterModifier*>(node));
    case FormalParameter::ID: {
      const auto* p = static_cast<const FormalParameter*>(node);
      // The type shows even where the source omits it: "catch (e)" has the parameter "#external
      // e".
      return (p->isVariadic ? "..." : "") + printNode(p->type.get()) + " " + p->id->name;
    }
    case GenericParameter::ID: {
      const auto* p = static_cast<const GenericParameter*>(node);
      return p->id->name + (p->constraints.empty() ? "" : ":" + list(p->constraints, "&"));
    }
    // Expressions.
    case Identifier::ID:
      return static_cast<const Identifier*>(node)->name;
    case NumericLiteral::ID:
      return static_cast<const NumericLiteral*>(node)->value + static_cast<const NumericLiteral*>(node)->suffix;
    case StringLiteral::ID:
      return static_cast<const StringLiteral*>(node)->raw;
    case CharLiteral::ID:
      return static_cast<const CharLiteral*>(node)->raw;
    case BooleanLiteral::ID:
      return static_cast<const BooleanLiteral*>(node)->value ? "true" : "false";
    case NullLiteral::ID:
      return "null";
    case UndefinedLiteral::ID:
      return "undefined";
    case ThisExpression::ID:
      return "this";
    case SuperExpression::ID:
      return "super";
    case BinaryExpression::ID: {
      const auto* e = static_cast<const BinaryExpression*>(node);
      const std::string& op = e->opAsStr();
      // Word operators need spaces, or "y in z" would print as "(yinz)". The first character is
      // enough to tell them apart, and the cast is there because isalpha is undefined for negative
      // char values.
      const bool word = std::isalpha(static_cast<unsigned char>(op[0])) != 0;  // "in", "instanceof"
      // The added parentheses expose how the operators were grouped: "a < b > c" prints
      // "((a<b)>c)".
      return "(" + printNode(e->left.get()) + (word ? " " + op + " " : op) + printNode(e->right.get()) + ")";
    }
    case LogicalExpression::ID: {
      const auto* e = static_cast<const LogicalExpression*>(node);
      return "(" + printNode(e->left.get()) + e->opAsStr() + printNode(e->right.get()) + ")";
    }
    case AssignmentExpression::ID: {
      const auto* e = static_cast<const AssignmentExpression*>(node);
      return "(" + printNode(e->left.get()) + e->opAsStr() + printNode(e->right.get()) + ")";
    }
    case UnaryExpression::ID: {
      const auto* e = static_cast<const UnaryExpression*>(node);
      return "(" + e->opAsStr() + printNode(e->argument.get()) + ")";
    }
    case UpdateExpression::ID: {
      const auto* e = static_cast<const UpdateExpression*>(node);
      return e->prefix ? "(" + e->opAsStr() + printNode(e->argument.get()) + ")"
                       : "(" + printNode(e->argument.get()) + e->opAsStr() + ")";
    }
    case ConditionalExpression::ID: {
      const auto* e = static_cast<const ConditionalExpression*>(node);
      return "(" + printNode(e->test.get()) + "?" + printNode(e->consequent.get()) + ":" +
             printNode(e->alternate.get()) + ")";
    }
    case MemberExpression::ID: {
      const auto* e = static_cast<const MemberExpression*>(node);
      // Tested first, since safeNavigation only chooses between the two dotted forms.
      if (e->computed) return printNode(e->object.get()) + "[" + printNode(e->property.get()) + "]";
      return printNode(e->object.get()) + (e->safeNavigation ? "?." : ".") + printNode(e->property.get());
    }
    case CallExpression::ID: {
      const auto* e = static_cast<const CallExpression*>(node);
      return printNode(e->callee.get()) + "(" + list(e->arguments, ",") + ")";
    }
    case NewExpression::ID: {
      const auto* e = static_cast<const NewExpression*>(node);
      return "new " + printNode(e->callee.get()) + "(" + list(e->arguments, ",") + ")";
    }
    case GroupExpression::ID:
      // The "G" keeps parentheses written in the source distinct from those the printer adds: "(x)
      // + y" read as a sum is "(G(x)+y)", and read as a cast it is "Cast(x,(+y))".
      return "G(" + printNode(static_cast<const GroupExpression*>(node)->expression.get()) + ")";
    case SequenceExpression::ID:
      return "Seq(" + list(static_cast<const SequenceExpression*>(node)->expressions, ",") + ")";
    case CastExpression::ID: {
      const auto* e = static_cast<const CastExpression*>(node);
      return "Cast(" + printNode(e->type.get()) + "," + printNode(e->expression.get()) + ")";
    }
    case GenericInstantiation::ID: {
      const auto* e = static_cast<const GenericInstantiation*>(node);
      return "Inst(" + printNode(e->expression.get()) + ";" + list(e->arguments, ",") + ")";
    }
    case ArrayExpression::ID:
      return "[" + list(static_cast<const ArrayExpression*>(node)->elements, ",") + "]";
    case ObjectExpression::ID:
      return "Obj(" + list(static_cast<const ObjectExpression*>(node)->properties, ",") + ")";
    case Property::ID: {
      const auto* p = static_cast<const Property*>(node);
      return printNode(p->key.get()) + ":" + printNode(p->value.get());
    }
    // A node kind without a case lands here with no compile error; the ";" of an empty statement
    // comes from here too.
    default:
      // Types and the statements printTree knows.
      return printTree(node);
  }
}

std::string parsed(const std::string& source, ParserOptions options) {
  // Set whatever the caller passes; options is a by-value copy, so the caller's set stays as it
  // was.
  options.set(ParserOpt::NO_SYMBOL_TABLE);
  try {
    // The temporary that owns the tree lives until the end of this full expression, so the raw
    // pointer is valid while printNode runs.
    return printNode(parse(source, "test.zorv", options).get());
  } catch (const ParseError& error) {
    return describe(error);
  }
}

}  // namespace zorv::parser::testing

/*
 * Turns syntax trees, node locations and parse errors into short comparable values, and prepares a
 * parser for tests that call its methods directly. printTree picks a format by kindId and recurses
 * through child nodes, with joined handling lists and varianceWord the variance prefixes and
 * suffixes. The spanIn overloads and describe read positions, while ParserOver's constructor puts
 * source, scope and decision map in place in that order.
 */
#include "ParserTestUtil.h"

#include <sstream>

namespace zorv::parser::testing {

namespace {

const char* varianceWord(VarianceKind variance) {
  switch (variance) {
    case VarianceKind::COVARIANCE:
      return "descend";
    case VarianceKind::CONTRAVARIANCE:
      return "ascend";
    default:
      return "";
  }
}

// The separator is added only once some text exists, so an empty list gives an empty string. A
// null element still shows up, as "null".
template <class List>
std::string joined(const List& nodes, const char* separator) {
  std::string out;
  for (const auto& node : nodes) {
    if (!out.empty()) out += separator;
    out += printTree(node.get());
  }
  return out;
}

}  // namespace

// Each static_cast relies on kindId naming the node's real class. Null is handled first, so
// callers may pass optional children without a check.
std::string printTree(const Node* node) {
  if (node == nullptr) return "null";
  switch (node->kindId) {
    case Program::ID:
      return joined(static_cast<const Program*>(node)->body, " ");
    case Identifier::ID:
      return static_cast<const Identifier*>(node)->name;
    case IdentifierType::ID: {
      const auto* type = static_cast<const IdentifierType*>(node);
      // Built-in is tested before member name, so a type that is both gets "#" and not ".".
      return (type->isBuiltIn() ? "#" : type->isMemberName() ? "." : "") + type->name;
    }
    case MemberedType::ID: {
      const auto* type = static_cast<const MemberedType*>(node);
      return "Mem(" + printTree(type->object.get()) + "," + printTree(type->member.get()) + ")";
    }
    case ArrayType::ID: {
      const auto* type = static_cast<const ArrayType*>(node);
      std::string out = "Arr(" + printTree(type->elementType.get()) + "," + std::to_string(type->dimensions);
      if (type->variance != VarianceKind::NONE) out += std::string(",") + varianceWord(type->variance);
      return out + ")";
    }
    // A void return with parameters int named a and an unnamed Foo, and variadicIndex 1, prints
    // "Cb(#void;#int a,Foo;v=1)".
    case CallbackType::ID: {
      const auto* type = static_cast<const CallbackType*>(node);
      std::string out = "Cb(" + printTree(type->returnType.get()) + ";";
      for (size_t i = 0; i < type->cbParams.size(); ++i) {
        if (i > 0) out += ",";
        out += printTree(type->cbParams[i].get());
        // Names are optional: the name list may be shorter than the parameter list or hold a null
        // entry, and then the type stands alone.
        if (i < type->cbParamNames.size() && type->cbParamNames[i]) out += " " + type->cbParamNames[i]->name;
      }
      out += ";v=" + std::to_string(type->variadicIndex);
      // A list that is present but empty prints ";[]", which keeps it distinct from an absent one.
      if (type->variadicIndices) {
        out += ";[";
        for (size_t i = 0; i < type->variadicIndices->size(); ++i) {
          out += (i > 0 ? "," : "") + std::to_string((*type->variadicIndices)[i]);
        }
        out += "]";
      }
      return out + ")";
    }
    case GenericInstantiationType::ID: {
      const auto* type = static_cast<const GenericInstantiationType*>(node);
      std::string out = "Gen(" + printTree(type->genericType.get()) + ";";
      for (size_t i = 0; i < type->arguments.size(); ++i) {
        if (i > 0) out += ",";
        // The variance list may also be shorter than the arguments; a missing entry prints like
        // NONE.
        if (i < type->variances.size() && type->variances[i] != VarianceKind::NONE) {
          out += std::string(varianceWord(type->variances[i])) + " ";
        }
        out += printTree(type->arguments[i].get());
      }
      return out + ")";
    }
    // These two labels are plain numbers, so they must stay equal to the kindId values of the
    // classes cast to below.
    case 81:  // NullableType
      return "Null(" + printTree(static_cast<const NullableType*>(node)->type.get()) + ")";
    case 82:  // ExistentType
      return "Ex(" + printTree(static_cast<const ExistentType*>(node)->type.get()) + ")";
    case BlockStatement::ID:
      return "{" + joined(static_cast<const BlockStatement*>(node)->body, " ") + "}";
    case EmptyStatement::ID:
      return ";";
    case DocComment::ID:
      return "Doc";
    case WrongStatement::ID:
      return "Wrong";
    case GlrForkStatement::ID:
      return "Fork[" + joined(static_cast<const GlrForkStatement*>(node)->readings, " | ") + "]";
    case ExpressionStatement::ID:
      return "Expr(" + printTree(static_cast<const ExpressionStatement*>(node)->expression.get()) + ")";
    // Only declared names are printed, not initializers. The statement must have a declaration,
    // but its type may be null: two names a and b then give "Var(null;a,b)".
    case VariableStatement::ID: {
      const VariableDeclaration* declaration = static_cast<const VariableStatement*>(node)->declaration.get();
      std::string out = "Var(" + printTree(declaration->type.get()) + ";";
      for (size_t i = 0; i < declaration->declarators.size(); ++i) {
        out += (i > 0 ? "," : "") + printTree(declaration->declarators[i]->id.get());
      }
      return out + ")";
    }
    // Children of such a node are left out, so two different trees under it can print alike.
    default:
      return node->getAstNodeName();
  }
}

Span spanIn(const LineStarts& lines, const Node* node) {
  if (!node->loc) return {LineStarts::NO_INDEX, LineStarts::NO_INDEX};
  return {lines.indexOf(node->loc.start()), lines.indexOf(node->loc.end())};
}

// Builds the line table anew for each call; for many nodes of one text, use the overload that
// takes a LineStarts.
Span spanIn(const std::string& text, const Node* node) { return spanIn(LineStarts(text), node); }

std::string describe(const ParseError& error) {
  if (error.line == ParseError::NO_POSITION) return error.text;
  std::ostringstream out;
  out << error.line << ":" << error.column << ": " << error.text;
  return out.str();
}

// Members initialize in declaration order, text before parser before global. The comma expression
// sets the source before pushing the global scope, and it names the member text because source has
// been moved from. Destruction runs in reverse, so the scope guard goes while the parser still
// exists.
ParserOver::ParserOver(std::string source, ParserOptions options)
    : text(std::move(source)),
      parser(std::make_shared<std::string>("test.zorv"), options),
      global((parser.setSource(text), parser.scopeManager.pushScope(ScopeManager::Type::GLOBAL))) {
  parser.glrDecisions.emplace_back();
}

}  // namespace zorv::parser::testing

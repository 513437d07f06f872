#include "parser/Parser.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

namespace {

// What a class and an interface declaration read alike.
struct StructureParts {
  std::unique_ptr<Identifier> name;
  std::vector<std::unique_ptr<Statement>> body;
  std::vector<std::unique_ptr<Type>> inherits;
  std::unique_ptr<GenericParameterList> generics;
};

// The keyword, the header (name, generic parameters, bases, where-constraints) and the
// body, read under a named scope of the given kind. The caller checks the placement.
StructureParts parseStructure(Parser& p, Kw keyword, ScopeManager::Type kind) {
  StructureParts parts;
  p.expectKeyword(keyword);
  parts.name = p.parseVariableIdentifier(false);
  parts.generics = p.parseGenericParams();
  parts.inherits = p.parseInherits();
  p.parseWhereSyntaxParamConstraints(&parts.generics, nullptr);
  // From here on the name reads as a type, in the body and after it.
  ScopeManager::Guard scope = p.scopeManager.pushNamedScope(kind, parts.name->name);
  p.expectPunctuator("{");
  {
    common::VarGuardCb<bool> docComments = p.lexer->shouldParseDocComment(p.parseDocComments);
    parts.body = p.parseStatementList();
  }
  p.expectPunctuator("}");
  return parts;
}

}  // namespace

std::vector<std::unique_ptr<Type>> Parser::parseInherits() {
  std::vector<std::unique_ptr<Type>> bases;
  if (!matchAndSkipPunctuator(":")) {
    return bases;
  }
  do {
    bases.push_back(parseTypeAnnotation(TypeAnnotationCase::INHERITANCE));
  } while (matchAndSkipPunctuator(","));
  return bases;
}

std::unique_ptr<ClassDeclaration> Parser::parseClassDeclaration() {
  if (!scopeManager.isClassAllowed()) {
    throwErrorAt(*lexer->lex(), ErrorMessages::ClassIsNotAllowedHere);
  }
  WrapTrackingFunction tracker(*this);
  StructureParts parts = parseStructure(*this, "class", ScopeManager::Type::CLASS);
  return tracker.close(delegate.createClassDeclaration(std::move(parts.name), std::move(parts.body),
                                                       std::move(parts.inherits), std::move(parts.generics)));
}

std::unique_ptr<InterfaceDeclaration> Parser::parseInterfaceDeclaration() {
  if (!scopeManager.isInterfaceAllowed()) {
    throwErrorAt(*lexer->lex(), ErrorMessages::InterfaceIsNotAllowedHere);
  }
  WrapTrackingFunction tracker(*this);
  StructureParts parts = parseStructure(*this, "interface", ScopeManager::Type::INTERFACE);
  return tracker.close(delegate.createInterfaceDeclaration(std::move(parts.name), std::move(parts.body),
                                                           std::move(parts.inherits), std::move(parts.generics)));
}

std::unique_ptr<ConstructorDeclaration> Parser::parseConstructorDeclaration() {
  if (!scopeManager.inClassScope()) {
    throwErrorAt(*lexer->lex(), ErrorMessages::ConstructorIsNotAllowedHere);
  }
  WrapTrackingFunction tracker(*this);
  expectIdentifier();  // the class's own name, which the node does not keep
  std::vector<std::unique_ptr<Parameter>> params = parseParams();
  std::unique_ptr<BlockStatement> body = parseFunctionSourceElements();
  return tracker.close(delegate.createConstructorDeclaration(std::move(params), std::move(body)));
}

}  // namespace zorv::parser

// The dictionary of the standard library, generic instantiation through the
// type utilities, and the declaration typer handed to the symbol finder.

#include "compiler/typesyntax/TypeCreator.h"

#include <utility>

#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/IDeclarationTyper.h"
#include "compiler/types/Callable.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

class DeclarationTyper final : public IDeclarationTyper {
 public:
  ZorvType typeOf(parser::FunctionDeclaration* function) const override { return TypeCreator::getTypeOfNode(function); }
  ZorvType typeOf(parser::ConstructorDeclaration* constructor) const override {
    return TypeCreator::getTypeOfNode(constructor);
  }
  ZorvType typeOf(parser::ConversionRule* rule) const override { return TypeCreator::getTypeOfNode(rule); }
};

}  // namespace

const IDeclarationTyper& TypeCreator::declarationTyper() {
  static const DeclarationTyper typer{};
  return typer;
}

ZorvType TypeCreator::createDict(const ZorvType& value, const GlobalSymbolFinder& finder) {
  return createDict(value, finder.getSystemDictionarySymbol());
}

ZorvType TypeCreator::instantiateGenericFunction(const ZorvType& f, GenericArgListPtr args, const ITypeUtils& utils) {
  if (f.getKind() != ZorvType::Kind::CALLABLE || !f.isGeneric()) return f;
  // Every part of f is kept (its return type unscreened); only the arguments are new.
  type::Callable::Builder builder;
  builder.setReturnType(f.getReturnType())
      .setParamTypes(f.getParamTypes(-1))
      .setParamNames(f.getParamNames())
      .setVariadicParamIndx(f.getVariadicParamIndx())
      .setGenericParams(f.getCallbackGenericParams())
      .setGenericArgs(std::move(args));
  const ZorvType instantiated(builder.build());
  const GenericArgsMapPtr map = utils.buildGenericArgsMap(instantiated);
  return utils.substituteGenericParamsByMap(instantiated, map);
}

}  // namespace zorv::compiler

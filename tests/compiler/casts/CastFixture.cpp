/*
 * Compiles one small module and builds from it the types that the cast tests refer to by name,
 * together with a checker working on the same symbols. The CastEnv constructor does all of this in
 * one pass: it stops if the module has errors, then fills the table from simple types to composed
 * ones, with later entries made from earlier ones. Lookups by type name or symbol name throw when
 * nothing is found, so a misspelt row fails with that name in the message. alternativesOf turns an
 * answer into a list of texts for comparison.
 */
#include "CastFixture.h"

#include <stdexcept>
#include <vector>

#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/BasicNodes.h"
#include "support/AnnotationTyping.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

// Null until an environment is created. Tests reach through it directly, so it has to be filled
// before the first of them runs.
std::unique_ptr<CastEnv> CastTest::env;

namespace {

using parser::VarianceKind;
using OptionalKind = ZorvType::OptionalKind;

// The classes are chosen for their relations. T of Holder is bound to Derived and U of Free is not
// bound; Ext has rules for both directions and ExtChild declares none. Circle reaches Named
// through Figure and Sized, while Ring inherits from Circle and also names Named itself, so one
// interface is reached by two paths.
const char* const SOURCE = R"(module M {
class Base { }
class Derived : Base { }
class Box<T> { }
class Holder<T : Derived> { }
class Free<U> { }
class Ext {
import(external e) { }
export(Ext value) { }
}
class ExtChild : Ext { }
interface Shape { }
class Square : Shape { }
interface Named { }
interface Sized : Named { }
abstract class Figure : Sized { }
class Circle : Figure, Shape { }
class Ring : Circle, Named { }
class Oval : Figure { }
class BaseBox : Box<Base>, Shape { }
class DerivedBox : Box<Derived>, Sized { }
enum Color { RED, GREEN }
}
)";

// The depth is the number of dimensions, so int with depth 2 is "int[][]".
ZorvType array(const ZorvType& element, uint32_t depth = 1, VarianceKind variance = VarianceKind::NONE) {
  return TypeCreator::createArrayType(element, depth, variance);
}

ZorvType function(const ZorvType& returnType, const std::vector<ZorvType>& params) {
  // Every parameter gets the same name, which keeps the list of names as long as the list of
  // types.
  return TypeCreator::createFunctionType(returnType, std::make_shared<const ZorvType::TypeList>(params),
                                         std::vector<std::string>(params.size(), "p"), -1);
}

// The order of the alternatives is significant to the tests, which is why "{int,long}" and
// "{long,int}" are both registered.
ZorvType multi(const std::vector<ZorvType>& alternatives) {
  return TypeCreator::createMultiChoice(ZorvType::MultiChoiceSet(alternatives.begin(), alternatives.end()));
}

}  // namespace

// The other members are built from front's finder. Members are initialised in the order of their
// declaration in the class, not in the order written here, so front must stay declared ahead of
// them.
CastEnv::CastEnv()
    : front(std::vector<testing::FrontEnd::Snippet>{{"main", SOURCE}}),
      wrappers(front.finder()),
      utils(ITypeUtils::create(front.finder(), wrappers)),
      checker(wrappers, front.finder(), *utils) {
  // The tests assume that the module links without errors; going on would blame the checker for a
  // mistake in the snippet.
  if (!front.log().getErrors().empty()) throw std::runtime_error("the cast fixture does not compile");
  testing::typeAnnotations(front.program("main"), front.finder());

  // Goes through symbol(), so a class missing from the module stops the construction with its
  // name.
  const auto structType = [&](const std::string& fqn) {
    return TypeCreator::createStruct(symbol(fqn)->asStructShared());
  };
  const auto instance = [&](const std::string& fqn, const ZorvType& arg, VarianceKind variance = VarianceKind::NONE) {
    return TypeCreator::createStructWithSingleGenericArg(symbol(fqn)->asStructShared(), arg, variance);
  };
  // The list holds addresses, which avoids copying the types. Each is registered under its own
  // printed form, so the rows must spell built-in types as toString() does.
  for (const ZorvType* builtIn :
       {&Types::EXTERNAL(), &Types::VOID(), &Types::NULL_T(), &Types::BOOLEAN(), &Types::STRING(), &Types::BYTE(),
        &Types::SIGNED_BYTE(), &Types::SHORT(), &Types::UNSIGNED_SHORT(), &Types::INT(), &Types::UNSIGNED_INT(),
        &Types::LONG(), &Types::UNSIGNED_LONG(), &Types::FLOAT(), &Types::DOUBLE(), &Types::CHAR(), &Types::AUTO()}) {
    named.emplace(builtIn->toString(), *builtIn);
  }
  named.emplace("ERROR", Types::ERROR());
  named.emplace("mixed array", Types::MIXED_ARRAY());
  named.emplace("mixed dict", Types::MIXED_DICT());
  for (const char* fqn : {"M.Base", "M.Derived", "M.Ext", "M.ExtChild", "M.Shape", "M.Square", "M.Free", "M.Named",
                          "M.Sized", "M.Figure", "M.Circle", "M.Ring", "M.Oval", "M.BaseBox", "M.DerivedBox"}) {
    // Cuts off the two characters "M.", so "M.Base" is registered as "Base". The System classes
    // below keep their full names.
    named.emplace(std::string(fqn).substr(2), structType(fqn));
  }
  for (const char* fqn : {"System.Object", "System.Integer32", "System.Integer16", "System.Double", "System.RegExp"}) {
    named.emplace(fqn, structType(fqn));
  }
  named.emplace("Color", TypeCreator::createEnum(symbol("M.Color")->asEnumShared()));
  // The type of the parameter T itself, not of an argument for it; at(0) throws if the class has
  // no parameters.
  named.emplace("Holder.T", astutils::symbols::getGenericParametersAsTypes(symbol("M.Holder").get()).at(0));
  named.emplace("Free.U", astutils::symbols::getGenericParametersAsTypes(symbol("M.Free").get()).at(0));

  // These references stay in use while more entries are added. That works for a standard map,
  // whose elements do not move on insertion, but would not for a container that relocates them.
  const ZorvType& base = named.at("Base");
  const ZorvType& derived = named.at("Derived");
  // Adds five entries for each name: int yields "int?", "int+", "int?+", "int[]" and "int[][]".
  // The entries below that look up "int?" or "int[]" depend on this loop having run.
  for (const char* name : {"int", "string", "long", "byte", "Base", "Derived"}) {
    const ZorvType& t = named.at(name);
    const std::string text = name;
    named.emplace(text + "?", TypeCreator::createOptional(t, OptionalKind::NULLABLE));
    named.emplace(text + "+", TypeCreator::createOptional(t, OptionalKind::EXISTENT));
    named.emplace(text + "?+", TypeCreator::createOptional(t, OptionalKind::NULLABLE_AND_EXISTENT));
    named.emplace(text + "[]", array(t));
    named.emplace(text + "[][]", array(t, 2));
  }
  // In the names, descend stands for covariance and ascend for contravariance.
  named.emplace("descend Base[]", array(base, 1, VarianceKind::COVARIANCE));
  named.emplace("ascend Derived[]", array(derived, 1, VarianceKind::CONTRAVARIANCE));
  named.emplace("int?[][]", array(named.at("int?"), 2));
  named.emplace("short?", TypeCreator::createOptional(Types::SHORT(), OptionalKind::NULLABLE));
  named.emplace("[]", TypeCreator::createEmptyArray(1));
  named.emplace("[][]", TypeCreator::createEmptyArray(2));
  named.emplace("Box<Base>", instance("M.Box", base));
  named.emplace("Box<Derived>", instance("M.Box", derived));
  named.emplace("Box<descend Base>", instance("M.Box", base, VarianceKind::COVARIANCE));
  named.emplace("Box<ascend Derived>", instance("M.Box", derived, VarianceKind::CONTRAVARIANCE));
  // The bare class without a type argument, distinct from the instances above.
  named.emplace("Box", structType("M.Box"));
  named.emplace("Array<external>", instance("System.Array", Types::EXTERNAL()));
  named.emplace("Array<string>", instance("System.Array", Types::STRING()));
  named.emplace("(Base)->void", function(Types::VOID(), {base}));
  named.emplace("(Derived)->void", function(Types::VOID(), {derived}));
  named.emplace("()->Base", function(base, {}));
  named.emplace("()->Derived", function(derived, {}));
  named.emplace("(int)->void", function(Types::VOID(), {Types::INT()}));
  named.emplace("(short)->void", function(Types::VOID(), {Types::SHORT()}));
  named.emplace("(long)->void", function(Types::VOID(), {Types::LONG()}));
  named.emplace("(int[])->string", function(Types::STRING(), {named.at("int[]")}));
  named.emplace("{}", TypeCreator::createEmptyDict());
  // Depth 2 is an empty dictionary within a dictionary, hence the doubled braces.
  named.emplace("{{}}", ZorvType::createEmptyDict(2));
  // Kept in a variable because it serves both as an entry and as the element type of the nested
  // dictionary.
  const ZorvType dictOfInt = TypeCreator::createDict(Types::INT(), front.finder());
  named.emplace("Dictionary<int>", dictOfInt);
  named.emplace("Dictionary<external>", TypeCreator::createDict(Types::EXTERNAL(), front.finder()));
  named.emplace("Dictionary<Dictionary<int>>", TypeCreator::createDict(dictOfInt, front.finder()));
  named.emplace("{int,long}", multi({Types::INT(), Types::LONG()}));
  named.emplace("{long,int}", multi({Types::LONG(), Types::INT()}));
  named.emplace("{string,int}", multi({Types::STRING(), Types::INT()}));
  named.emplace("{int?,long}", multi({named.at("int?"), Types::LONG()}));
}

// Unlike the operator of a standard map, this one adds nothing for an unknown name but throws.
const ZorvType& CastEnv::operator[](const std::string& name) const {
  const auto found = named.find(name);
  if (found == named.end()) throw std::out_of_range("no test type named " + name);
  return found->second;
}

// Turns the finder's null into an exception, so callers can use the result without a check.
std::shared_ptr<symbol_table::Symbol> CastEnv::symbol(const std::string& fqn) {
  auto found = front.finder().getSymbolByFqnOrNull(fqn);
  if (!found) throw std::out_of_range("no symbol " + fqn);
  return found;
}

// Gives the alternatives in the order of the type, which the tests rely on when they look at the
// first one.
std::vector<std::string> alternativesOf(const ZorvType& type) {
  std::vector<std::string> texts;
  // A type without alternatives counts as a list of one, so callers can treat both forms alike.
  if (type.getKind() != ZorvType::Kind::AMBIGUOUS_INTEGRAL) return {type.toString()};
  for (const ZorvType& alternative : type.splitMultiChoiceTypes()) texts.push_back(alternative.toString());
  return texts;
}

}  // namespace zorv::compiler

#pragma once

// Supplies the toString and join methods of values whose run-time form is a
// plain JavaScript value: typed arrays (System.Array<T>), dictionaries
// (System.Dictionary<T>), enumeration values (System.Enumeration<E>) and
// callbacks (System.Function<F>). Per type it picks a ready library function or
// generates a static method into the matching library class, and makes an
// instance method forwarding to it. Every answer is cached per type (structural
// equality); without the standard library every answer is an empty symbol.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class Expression;
class MemberExpression;
class SwitchStatement;
class StringLiteral;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Scope;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class AstModifyHelper;
class AstNodeCreator;
class GlobalSymbolFinder;
class SystemDictionaryInfo;
class WrapperManager;

class ToStringSpecializationGen {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  // What a generated static function produces.
  enum class Kind : uint32_t {
    TO_STRING = 0,  // (value): its text
    JOIN = 1,       // (value, separator): the element texts joined by the separator
  };

  // All four must outlive the generator.
  ToStringSpecializationGen(const GlobalSymbolFinder& finder, const WrapperManager& wrappers, AstModifyHelper& helper,
                            const SystemDictionaryInfo& dictionaries);
  ToStringSpecializationGen(const ToStringSpecializationGen&) = delete;
  ToStringSpecializationGen& operator=(const ToStringSpecializationGen&) = delete;
  ~ToStringSpecializationGen();

  // The instance toString method for the type of v in v.toString, or empty.
  SymbolPtr getToStringSpecializationFor(parser::MemberExpression* member);
  // The instance toString method for values of the type, or empty.
  SymbolPtr getToStringSpecializationFor(const ZorvType& type);
  // Adds the types under which getToStringSpecializationFor(type) may find or store
  // a method: the type's wrapper, then the wrapper of each one's first generic
  // argument, as the element converters ask for them (at times more than the
  // request reads). Two requests without a common type neither make nor reuse
  // each other's methods. False when the chain was cut short (keys incomplete).
  bool addRequestKeys(const ZorvType& type, std::vector<ZorvType>* keys) const;
  // The instance join method for v in v.join; for the separator-less join the
  // instance toString method.
  SymbolPtr getArrayJoinSpecializationFor(parser::MemberExpression* member);
  // The static toString (value) and join (value, separator) functions of a wrapper type.
  SymbolPtr getStaticToStringFor(const ZorvType& type);
  SymbolPtr getStaticJoinFor(const ZorvType& type);
  // JavaScript's own string conversion of a run-time value of the type gives its text.
  bool hasTrivialToString(const ZorvType& type) const;
  // A System.Array, System.Dictionary, System.Function or System.Enumeration
  // type with its generic arguments.
  bool hasSpecializedToString(const ZorvType& type) const;
  // The library's toString-with-converter helper of a container class; throws
  // std::out_of_range for any other class.
  SymbolPtr getToStringWithConverter(const std::shared_ptr<symbol_table::Class>& container) const;

 private:
  using WeakScopePtr = std::weak_ptr<symbol_table::Scope>;
  using TypeMap = std::unordered_map<ZorvType, SymbolPtr>;

  SymbolPtr createStaticToStringFor(const ZorvType& type, Kind kind);
  SymbolPtr tryToCreateNonCompositeStaticSpecializationFor(const ZorvType& type);
  SymbolPtr getStaticConverterFor(const ZorvType& element);
  SymbolPtr createEnumStaticToStringForType(const ZorvType& enumType);
  SymbolPtr createCallbackStaticToStringForType(const ZorvType& callableType);
  std::unique_ptr<parser::SwitchStatement> generateSwitchEnumToStringStmt(std::unique_ptr<parser::Expression> value,
                                                                          const ZorvType& enumType,
                                                                          const WeakScopePtr& scope);
  std::unique_ptr<parser::StringLiteral> generateSystemFunctionToStringResLiteral(const ZorvType& callableType,
                                                                                  const WeakScopePtr& scope);
  // The instance method of the wrapper type made from its static function, cached in the map.
  SymbolPtr instanceMethodFor(const ZorvType& wrapper, TypeMap& cache, Kind kind);

  SymbolPtr getSystemArrayToStringForCharSym() const;
  SymbolPtr getSystemArrayToStringWithConverterSym() const;
  SymbolPtr getSystemDictionaryToStringWithConverterSym() const;
  SymbolPtr getSystemArrayToStringTrivialSym() const;
  SymbolPtr getSystemDictionaryToStringTrivialSym() const;
  SymbolPtr getSystemArrayJoinForCharSym() const;
  SymbolPtr getSystemArrayJoinWithConverterSym() const;

  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  AstModifyHelper& astModifyHelper;
  AstNodeCreator& nodeCreator;
  const SystemDictionaryInfo& systemDictionaryInfo;
  SymbolPtr arrayJoinSym;
  TypeMap instanceToStringByType;
  TypeMap staticToStringByType;
  std::unordered_map<std::shared_ptr<symbol_table::Class>, SymbolPtr> toStringWithConverterByClass;
  TypeMap instanceJoinByType;
  TypeMap staticJoinByType;
  SymbolPtr arrayJoinWithConverterSym;
  SymbolPtr trivialStaticToStringSym;
  SymbolPtr trivialNullableStaticToStringSym;
  SymbolPtr charToStringSym;
  SymbolPtr nullableCharToStringSym;
  SymbolPtr extToStringSym;
  SymbolPtr arrayToStringTrivialSym;
  SymbolPtr dictionaryToStringTrivialSym;
};

}  // namespace zorv::compiler

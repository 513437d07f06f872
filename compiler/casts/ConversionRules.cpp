/*
 * Holds the conversion relations between primitive types and derives further tables from them. The
 * implicit relation is written by target, then inverted to find the targets of a source, and the
 * result is filtered and sorted by rank to give the ancestor table. The explicit relation runs the
 * other way, from source to targets, and is keyed by type text. Each accessor builds its table
 * inside a function-local static, so initialisation happens once even when several threads arrive
 * together, and the returned reference stays valid.
 */
#include "compiler/casts/ConversionRules.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "common/OrderMap.h"

namespace zorv::compiler {

namespace {

// Adds the target itself, so that every row contains its own key and the lists below need not
// repeat it.
std::unordered_set<ZorvType> row(const ZorvType& target, std::initializer_list<ZorvType> sources) {
  std::unordered_set<ZorvType> set(sources);
  set.insert(target);
  return set;
}

// Read each row as "target accepts these sources". The relation is neither symmetric nor closed
// under chaining: char accepts external, but external does not accept char; float accepts long and
// double accepts float, yet double reaches ulong only because its own row names it. A new
// conversion therefore has to be entered in every row where it should hold.
ImplicitRuleTable buildImplicitRules() {
  const ZorvType& external = Types::EXTERNAL();
  const ZorvType& boolean = Types::BOOLEAN();
  const ZorvType& string = Types::STRING();
  const ZorvType& byte = Types::BYTE();
  const ZorvType& sbyte = Types::SIGNED_BYTE();
  const ZorvType& shortT = Types::SHORT();
  const ZorvType& ushort = Types::UNSIGNED_SHORT();
  const ZorvType& intT = Types::INT();
  const ZorvType& uint = Types::UNSIGNED_INT();
  const ZorvType& longT = Types::LONG();
  const ZorvType& ulong = Types::UNSIGNED_LONG();
  const ZorvType& floatT = Types::FLOAT();
  const ZorvType& doubleT = Types::DOUBLE();
  const ZorvType& charT = Types::CHAR();
  const ZorvType& voidT = Types::VOID();
  const ZorvType& null = Types::NULL_T();

  ImplicitRuleTable table;
  table.emplace(external, row(external, {boolean, string, byte, doubleT, intT, shortT, sbyte, uint, ushort, voidT, null,
                                         Types::MIXED_ARRAY()}));
  table.emplace(byte, row(byte, {external}));
  table.emplace(sbyte, row(sbyte, {external}));
  table.emplace(charT, row(charT, {external}));
  table.emplace(doubleT,
                row(doubleT, {external, byte, sbyte, charT, floatT, intT, longT, shortT, uint, ulong, ushort}));
  table.emplace(floatT, row(floatT, {byte, sbyte, charT, intT, longT, shortT, uint, ulong, ushort}));
  table.emplace(intT, row(intT, {external, byte, sbyte, charT, shortT, ushort}));
  table.emplace(uint, row(uint, {external, byte, charT, ushort}));
  // The signed and unsigned rows differ on purpose of range: long accepts uint but not ulong,
  // while ulong accepts neither sbyte, short, int nor long.
  table.emplace(longT, row(longT, {byte, sbyte, charT, intT, shortT, uint, ushort}));
  table.emplace(ulong, row(ulong, {byte, charT, uint, ushort}));
  table.emplace(shortT, row(shortT, {external, byte, sbyte}));
  table.emplace(ushort, row(ushort, {external, byte, charT}));
  table.emplace(boolean, row(boolean, {external}));
  table.emplace(string, row(string, {external}));
  table.emplace(voidT, row(voidT, {}));
  table.emplace(null, row(null, {}));
  return table;
}

// Rows run from source to targets, opposite to the implicit table. Conversions that are already
// implicit are mostly absent: byte lists only bool, signed byte and char, since its way to int or
// double is in the implicit rules. When a rule moves between the two tables, its direction has to
// be turned round.
ExplicitRuleTable buildExplicitRules() {
  return {
      {"__UNARY__",
       {"external", "byte", "char", "double", "float", "int", "long", "short", "signed byte", "unsigned int",
        "unsigned long", "unsigned short"}},
      {"__UNARY_NOT__", {"external", "byte", "char", "int", "short", "signed byte", "unsigned short"}},
      {"bool", {"bool"}},
      {"string", {"string"}},
      {"void", {"void"}},
      {"signed byte", {"bool", "byte", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"byte", {"bool", "signed byte", "char"}},
      {"short", {"bool", "signed byte", "byte", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"unsigned short", {"bool", "signed byte", "byte", "short", "char"}},
      {"int", {"bool", "signed byte", "byte", "short", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"unsigned int", {"bool", "signed byte", "byte", "short", "unsigned short", "int", "char"}},
      {"long",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "unsigned long", "char"}},
      {"unsigned long",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "char"}},
      {"char", {"bool", "signed byte", "byte", "short"}},
      {"float",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "unsigned long",
        "char"}},
      {"double",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "unsigned long",
        "char", "float"}},
      {"external", {"void"}},
  };
}

}  // namespace

const ImplicitRuleTable& implicitRules() {
  static const ImplicitRuleTable table = buildImplicitRules();
  return table;
}

const ExplicitRuleTable& explicitRules() {
  static const ExplicitRuleTable table = buildExplicitRules();
  return table;
}

// For example, int in the row of double becomes double in the row of int. A type that appears only
// as a member, such as MIXED_ARRAY, gains a row of its own. The size passed to the constructor is
// just a starting bucket count.
ImplicitRuleTable invertRule(const ImplicitRuleTable& table) {
  ImplicitRuleTable inverted(table.size());
  for (const auto& [key, members] : table) {
    for (const ZorvType& member : members) {
      inverted[member].insert(key);
    }
  }
  return inverted;
}

const TypeRankMap& primitiveTypesCastOrder() {
  // The position in the list is the rank, from BYTE at 1 to STRING at 14, so inserting a type
  // shifts the rank of all those after it.
  static const TypeRankMap order = common::vectorToOrderMap(std::vector<ZorvType>{
      Types::BYTE(), Types::SIGNED_BYTE(), Types::SHORT(), Types::UNSIGNED_SHORT(), Types::INT(), Types::UNSIGNED_INT(),
      Types::DOUBLE(), Types::FLOAT(), Types::LONG(), Types::UNSIGNED_LONG(), Types::CHAR(), Types::EXTERNAL(),
      Types::BOOLEAN(), Types::STRING()});
  return order;
}

const TypeRankMap& primitiveTypesMultiChoiceOrder() {
  // This ranking differs from the cast order: INT comes first and BYTE is seventh. It must contain
  // double and every type in the integral list of primitiveAncestorTable, which looks the ranks up
  // with at().
  static const TypeRankMap order = common::vectorToOrderMap(std::vector<ZorvType>{
      Types::INT(), Types::UNSIGNED_INT(), Types::DOUBLE(), Types::FLOAT(), Types::LONG(), Types::UNSIGNED_SHORT(),
      Types::BYTE(), Types::SIGNED_BYTE(), Types::SHORT(), Types::UNSIGNED_LONG(), Types::CHAR()});
  return order;
}

// For int, the inverted rules give external, double, float, int and long. The filter drops
// external, float and int itself, and sorting leaves double (rank 3) before long (rank 5). For
// ulong only double remains.
const std::unordered_map<ZorvType, ZorvType::MultiChoiceSet>& primitiveAncestorTable() {
  static const std::unordered_map<ZorvType, ZorvType::MultiChoiceSet> table = [] {
    const std::vector<ZorvType> integral{Types::BYTE(),           Types::SIGNED_BYTE(),   Types::SHORT(),
                                         Types::UNSIGNED_SHORT(), Types::INT(),           Types::UNSIGNED_INT(),
                                         Types::LONG(),           Types::UNSIGNED_LONG(), Types::CHAR()};
    const TypeRankMap& rank = primitiveTypesMultiChoiceOrder();
    const ImplicitRuleTable targetsOf = invertRule(implicitRules());
    std::unordered_map<ZorvType, ZorvType::MultiChoiceSet> built;
    for (const ZorvType& source : integral) {
      std::vector<ZorvType> kept;
      const auto targets = targetsOf.find(source);
      if (targets != targetsOf.end()) {
        for (const ZorvType& target : targets->second) {
          const bool candidate =
              target == Types::DOUBLE() || std::find(integral.begin(), integral.end(), target) != integral.end();
          if (candidate && !(target == source)) kept.push_back(target);
        }
      }
      // Every candidate has its own rank, so the walk order of the set does not matter.
      std::sort(kept.begin(), kept.end(),
                [&](const ZorvType& a, const ZorvType& b) { return rank.at(a) < rank.at(b); });
      built.emplace(source, ZorvType::MultiChoiceSet(kept.begin(), kept.end()));
    }
    return built;
  }();
  return table;
}

}  // namespace zorv::compiler

#pragma once

// The fixed conversion tables between the primitive types and their two
// rankings. Each is built on first use and never changes afterwards.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

// Target type -> the source types that convert to it implicitly (itself included).
using ImplicitRuleTable = std::unordered_map<ZorvType, std::unordered_set<ZorvType>>;
// Source type text -> the texts of the target types it may also be cast to,
// besides its implicit conversions. "__UNARY__" and "__UNARY_NOT__" list the
// operand types of unary plus/minus and of '~'.
using ExplicitRuleTable = std::unordered_map<std::string, std::unordered_set<std::string>>;
// Type -> 1-based rank.
using TypeRankMap = std::unordered_map<ZorvType, uint32_t>;

const ImplicitRuleTable& implicitRules();
const ExplicitRuleTable& explicitRules();
// The opposite relation: every member M of a row K gives K in the row M.
ImplicitRuleTable invertRule(const ImplicitRuleTable& table);
// Used to rank primitive parameter types when overloads compete.
const TypeRankMap& primitiveTypesCastOrder();
// The preference order of the candidate types of an open integral literal.
const TypeRankMap& primitiveTypesMultiChoiceOrder();
// Each integral primitive type -> the integral types and double it converts to
// implicitly, itself excluded, by ascending multi-choice rank.
const std::unordered_map<ZorvType, ZorvType::MultiChoiceSet>& primitiveAncestorTable();

}  // namespace zorv::compiler

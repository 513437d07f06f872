#include "compiler/types/Base.h"

#include <unordered_map>

#include "common/StrictLookup.h"
#include "common/StringUtils.h"
#include "common/TypeNames.h"

namespace zorv::compiler::type {

namespace {

namespace names = common::type;

// Built before main from the type-name constants, which are initialised first.
const std::unordered_map<std::string, Base::Kind> KEYWORDS = {
    {names::EXTERNAL, Base::Kind::EXTERNAL},
    {names::VOID, Base::Kind::VOID},
    {names::NULL_T, Base::Kind::NULL_T},
    {names::STRING, Base::Kind::STRING},
    {names::BOOLEAN, Base::Kind::BOOLEAN},
    {names::BYTE, Base::Kind::BYTE},
    {names::SIGNED_BYTE, Base::Kind::SIGNED_BYTE},
    {names::SHORT, Base::Kind::SHORT},
    {names::UNSIGNED_SHORT, Base::Kind::UNSIGNED_SHORT},
    {names::INT, Base::Kind::INT},
    {names::UNSIGNED_INT, Base::Kind::UNSIGNED_INT},
    {names::LONG, Base::Kind::LONG},
    {names::UNSIGNED_LONG, Base::Kind::UNSIGNED_LONG},
    {names::FLOAT, Base::Kind::FLOAT},
    {names::DOUBLE, Base::Kind::DOUBLE},
    {names::CHAR, Base::Kind::CHAR},
    {names::AUTO, Base::Kind::AUTO},
    {names::QUESTION_MARK, Base::Kind::ANY},
    {names::ASTERISK, Base::Kind::CONSTRAINT_ANY},
    {names::ENUM_KEYWORD, Base::Kind::CONSTRAINT_ENUM},
    {names::FUNCTION_KEYWORD, Base::Kind::CONSTRAINT_FUNCTION},
};

const std::unordered_map<Base::Kind, std::string>& keywordTexts() {
  static const std::unordered_map<Base::Kind, std::string> texts = [] {
    auto reversed = common::swapKeysAndValues(KEYWORDS);
    reversed[Base::Kind::NONE] = "<NONE>";
    return reversed;
  }();
  return texts;
}

bool isBetween(Base::Kind kind, Base::Kind first, Base::Kind last) { return kind >= first && kind <= last; }

}  // namespace

Base::Base(const std::string& name) : kind(common::strictAt(KEYWORDS, name)) {}

bool Base::isKeyword(const std::string& name) { return KEYWORDS.count(name) != 0; }

const std::string& Base::toString() const { return common::strictAt(keywordTexts(), kind); }

bool Base::isPrimitive() const { return isBetween(kind, Kind::VOID, Kind::CHAR); }

bool Base::isAnySizeInteger() const {
  return isBetween(kind, Kind::BYTE, Kind::UNSIGNED_LONG) || kind == Kind::CHAR;
}

}  // namespace zorv::compiler::type

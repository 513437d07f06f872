#include <stdexcept>

#include "compiler/casts/IEnumUtils.h"

namespace zorv::compiler {

namespace {

class EnumUtilsImpl final : public IEnumUtils {
 public:
  void validateEnumerators(parser::EnumDeclaration*, ErrorLog&, ITypeChecker&, const TcUtils&) override {}
  void assignDefaultValues(parser::EnumDeclaration*) override {}
  const std::set<int64_t>& getValues(const parser::EnumDeclaration*) const override {
    throw std::out_of_range("unordered_map::at: key not found");
  }
  Maybe<Range> getRange(const parser::EnumDeclaration*) const override { return {}; }
  int64_t getEnumeratorValue(parser::Enumerator*) const override { throw std::out_of_range("no initialiser"); }
};

}  // namespace

IEnumUtils::~IEnumUtils() = default;

std::unique_ptr<IEnumUtils> IEnumUtils::create(const ITypeUtils&) { return std::make_unique<EnumUtilsImpl>(); }

}  // namespace zorv::compiler

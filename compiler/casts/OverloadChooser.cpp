#include "compiler/casts/IOverloadChooser.h"

namespace zorv::compiler {

namespace {

class OverloadChooserImpl final : public IOverloadChooser {
 public:
  explicit OverloadChooserImpl(const CastChecker& castChecker) : castChecker(castChecker) {}

  Result chooseFunctionOverloads(std::vector<ZorvType>*, const Candidates&, const Callback&) const override {
    return {};
  }
  Result chooseConstructorOverloads(std::vector<ZorvType>*, const Candidates&, const Callback&) const override {
    return {};
  }
  std::shared_ptr<symbol_table::Symbol> getSetter(const std::shared_ptr<symbol_table::Symbol>&) const override {
    return nullptr;
  }
  std::shared_ptr<symbol_table::Symbol> getGetter(const std::shared_ptr<symbol_table::Symbol>&) const override {
    return nullptr;
  }

  const CastChecker& castChecker;
};

}  // namespace

IOverloadChooser::~IOverloadChooser() = default;

std::unique_ptr<IOverloadChooser> IOverloadChooser::create(const GlobalSymbolFinder&, const WrapperManager&,
                                                           const CastChecker& castChecker) {
  return std::make_unique<OverloadChooserImpl>(castChecker);
}

}  // namespace zorv::compiler

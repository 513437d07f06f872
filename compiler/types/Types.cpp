#include <memory>
#include <vector>

#include "compiler/types/Base.h"
#include "compiler/types/Callable.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

namespace {

using BaseKind = type::Base::Kind;

// A callable of the given return type without parameters.
ZorvType noArgCallable(const ZorvType& returnType) {
  return ZorvType(type::Callable::Builder()
                      .setReturnType(returnType)
                      .setParamTypes(std::make_shared<const ZorvType::TypeList>())
                      .setParamNames({})
                      .setVariadicParamIndx(-1)
                      .build());
}

}  // namespace

// The words of the base types are their kinds' numbers, as ZorvType(type::Base) makes them.
constexpr detail::BuiltInTypes::BuiltInTypes() noexcept
    : values{
#define ZORV_KIND_VALUE(NAME) ZorvType(ZorvType::Kind::NAME, 0),
#define ZORV_BASE_VALUE(NAME) ZorvType(ZorvType::Kind::BASE, static_cast<uint32_t>(BaseKind::NAME)),
          ZORV_BUILT_IN_TYPES(ZORV_KIND_VALUE, ZORV_BASE_VALUE)
#undef ZORV_BASE_VALUE
#undef ZORV_KIND_VALUE
      } {
}

constinit detail::BuiltInTypes detail::builtInTypes;

const ZorvType& Types::VOID_NO_ARG_CB() {
  static const ZorvType value = noArgCallable(VOID());
  return value;
}

const ZorvType& Types::STRING_NO_ARG_CB() {
  static const ZorvType value = noArgCallable(STRING());
  return value;
}

}  // namespace zorv::compiler

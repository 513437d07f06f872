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

#define ZORV_KIND_SINGLETON(NAME)                      \
  const ZorvType& Types::NAME() {                      \
    static const ZorvType value(ZorvType::Kind::NAME); \
    return value;                                      \
  }
#define ZORV_BASE_SINGLETON(NAME)                            \
  const ZorvType& Types::NAME() {                            \
    static const ZorvType value{type::Base(BaseKind::NAME)}; \
    return value;                                            \
  }

ZORV_KIND_SINGLETON(NONE)
ZORV_KIND_SINGLETON(ERROR)
ZORV_KIND_SINGLETON(MODULE)
ZORV_KIND_SINGLETON(OVERLOAD)
ZORV_KIND_SINGLETON(LABEL)
ZORV_KIND_SINGLETON(MIXED_ARRAY)
ZORV_KIND_SINGLETON(MIXED_DICT)

ZORV_BASE_SINGLETON(EXTERNAL)
ZORV_BASE_SINGLETON(VOID)
ZORV_BASE_SINGLETON(NULL_T)
ZORV_BASE_SINGLETON(STRING)
ZORV_BASE_SINGLETON(BOOLEAN)
ZORV_BASE_SINGLETON(BYTE)
ZORV_BASE_SINGLETON(SIGNED_BYTE)
ZORV_BASE_SINGLETON(SHORT)
ZORV_BASE_SINGLETON(UNSIGNED_SHORT)
ZORV_BASE_SINGLETON(INT)
ZORV_BASE_SINGLETON(UNSIGNED_INT)
ZORV_BASE_SINGLETON(LONG)
ZORV_BASE_SINGLETON(UNSIGNED_LONG)
ZORV_BASE_SINGLETON(FLOAT)
ZORV_BASE_SINGLETON(DOUBLE)
ZORV_BASE_SINGLETON(CHAR)
ZORV_BASE_SINGLETON(AUTO)
ZORV_BASE_SINGLETON(ANY)
ZORV_BASE_SINGLETON(CONSTRAINT_ANY)

#undef ZORV_KIND_SINGLETON
#undef ZORV_BASE_SINGLETON

const ZorvType& Types::VOID_NO_ARG_CB() {
  static const ZorvType value = noArgCallable(VOID());
  return value;
}

const ZorvType& Types::STRING_NO_ARG_CB() {
  static const ZorvType value = noArgCallable(STRING());
  return value;
}

}  // namespace zorv::compiler

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/types/HashCache.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler::type {

// The payload of a CALLABLE type: return type, parameter types and names, the
// variadic parameter, and for a generic function its generic parameters and,
// once instantiated, its generic arguments. Made only through Builder.
class Callable : public GenericArgsHead {
 public:
  using TypeListPtr = ZorvType::TypeListPtr;
  using GenericArgListPtr = ZorvType::GenericArgListPtr;

  class Builder {
   public:
    Builder() = default;

    Builder& setReturnType(ZorvType type);
    Builder& setParamTypes(TypeListPtr types);
    Builder& setParamNames(std::vector<std::string> names);
    Builder& setVariadicParamIndx(int index);
    Builder& setGenericParams(TypeListPtr params);
    Builder& setGenericArgs(GenericArgListPtr args);
    // Takes every field of the node: the lists shared, the names copied.
    Builder& copyFrom(const Callable& callable);

    // The node, with the builder's fields moved in; one build per builder.
    std::shared_ptr<Callable> build();

   private:
    friend class Callable;

    ZorvType returnType;
    TypeListPtr paramTypes;
    std::vector<std::string> paramNames;
    int variadicParamIndx = -1;
    TypeListPtr genericParams;
    GenericArgListPtr genericArgs;
  };

  // Moves the builder's fields in; a missing parameter list becomes an empty one.
  explicit Callable(Builder& builder);
  Callable(const Callable&) = delete;
  Callable& operator=(const Callable&) = delete;
  Callable(Callable&& other) noexcept;
  Callable& operator=(Callable&& other) noexcept;
  ~Callable();

  const ZorvType& getReturnType() const { return returnType; }
  uint32_t getFormalParamsNumber() const { return static_cast<uint32_t>(paramTypes->size()); }
  const std::vector<std::string>& getParamNames() const { return paramNames; }
  int getVariadicParamIndx() const { return variadicParamIndx; }
  const TypeListPtr& getGenericParams() const { return genericParams; }

  // (n, n) for n parameters, (n - 1, 4294967295) with a variadic one.
  std::pair<uint32_t, uint32_t> getMinMaxArity() const;
  bool matchArity(uint32_t count) const;
  // The parameter types for count arguments, the variadic parameter repeated
  // (or left out) to fit; the declared list itself for count -1, without a
  // variadic parameter, or with too few arguments.
  TypeListPtr getParamTypes(int count) const;
  // The declared list when getParamTypes(count) answers with it, else null.
  const ZorvType::TypeList* declaredParamTypesFor(int count) const {
    return count == -1 || validVariadicIndx() == -1 || count < static_cast<int64_t>(paramTypes->size()) - 1
               ? paramTypes.get()
               : nullptr;
  }
  // Has generic parameters but no generic arguments.
  bool isGeneric() const;

  // Parameter names never count.
  bool operator==(const Callable& other) const;
  // Computed once, then cached; inline, so that a kept hash is read without a call.
  uint32_t hashCode() const {
    return hash.get([this] { return calcHashCode(); });
  }
  uint32_t calcHashCode() const;
  std::string toString() const;

 private:
  // The variadic index when it names a parameter, else -1.
  int validVariadicIndx() const {
    return variadicParamIndx >= 0 && static_cast<size_t>(variadicParamIndx) < paramTypes->size() ? variadicParamIndx
                                                                                                 : -1;
  }

  ZorvType returnType;
  TypeListPtr paramTypes;
  std::vector<std::string> paramNames;
  int variadicParamIndx;
  TypeListPtr genericParams;
  HashCache hash;
};

}  // namespace zorv::compiler::type

#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>

namespace zorv::common {

// Hash of an enumeration value: its numeric value.
struct EnumClassHash {
  // clang-format off
  template <typename E>
    requires std::is_enum_v<E>
  std::size_t operator()(E value) const noexcept {
    // clang-format on
    return static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(value));
  }
};

template <typename T>
concept HasHashCode = requires(const T& value) {
  { value.hashCode() } -> std::convertible_to<std::size_t>;
};

// Hash used by the containers of this folder: a value's own hashCode() when its
// type has one (the compiler's types), otherwise std::hash.
template <typename T>
struct DefaultHash {
  std::size_t operator()(const T& value) const {
    if constexpr (HasHashCode<T>) {
      return static_cast<std::size_t>(value.hashCode());
    } else {
      return std::hash<T>{}(value);
    }
  }
};

}  // namespace zorv::common

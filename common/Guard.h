#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace zorv::common {

// Owns one action and runs it when destroyed, unless it already ran through
// runAndClear(). Operations that change state temporarily return their undo
// step, and the caller keeps it in a Guard.
class Guard {
 public:
  Guard() = default;
  // From any callable without arguments, so that an operation returning a
  // Guard can return a lambda; an empty std::function makes an empty guard.
  // clang-format off
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Guard> && std::is_invocable_v<std::decay_t<F>&>)
  Guard(F&& action) : action(std::forward<F>(action)) {}
  // clang-format on

  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  Guard(Guard&& other) noexcept : action(std::move(other.action)) { other.action = nullptr; }

  // Exchanges the actions: the target's former action runs when the source is
  // destroyed (at once when the source is a temporary).
  Guard& operator=(Guard&& other) noexcept {
    std::swap(action, other.action);
    return *this;
  }

  // An action that throws here ends the program.
  ~Guard() {
    if (action) {
      action();
    }
  }

  // Runs the action now and forgets it. If it throws, the guard keeps it.
  void runAndClear() {
    if (action) {
      action();
      action = nullptr;
    }
  }

  bool isSet() const noexcept { return static_cast<bool>(action); }

 private:
  std::function<void()> action;
};

// Saves a variable's value and writes it back when destroyed.
template <typename T>
class VarGuard {
 public:
  VarGuard() = default;
  // Saves a copy of the variable's current value.
  explicit VarGuard(T* variable) : saved(*variable), variable(variable) {}
  // Saves the given value instead, so that a caller can move the current value
  // out: VarGuard(&labels, std::move(labels)).
  VarGuard(T* variable, T savedValue) : saved(std::move(savedValue)), variable(variable) {}

  VarGuard(const VarGuard&) = delete;
  VarGuard& operator=(const VarGuard&) = delete;

  VarGuard(VarGuard&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
      : saved(std::move(other.saved)), variable(std::exchange(other.variable, nullptr)) {}

  // Restores the target's own variable first, then takes over the other's.
  VarGuard& operator=(VarGuard&& other) noexcept(std::is_nothrow_move_assignable_v<T>) {
    if (this != &other) {
      restore();
      saved = std::move(other.saved);
      variable = std::exchange(other.variable, nullptr);
    }
    return *this;
  }

  ~VarGuard() { restore(); }

  // The value that will be written back.
  const T& getSaved() const noexcept { return saved; }

  // Writes the saved value back now; afterwards the guard does nothing.
  void restore() {
    if (variable != nullptr) {
      *std::exchange(variable, nullptr) = std::move(saved);
    }
  }

 private:
  T saved{};
  T* variable = nullptr;
};

// A VarGuard that, after writing the saved value back, reports through a
// callback whether that changed the variable. The callback is any callable, or a
// plain function of an owner object (a hook), which costs no std::function on the
// paths that make and move many guards.
template <typename T>
class VarGuardCb {
 public:
  using Callback = std::function<void(bool changed)>;
  using Hook = void (*)(void* owner, bool changed);

  VarGuardCb() = default;
  // Saves the variable's current value; the owner then sets the temporary value.
  VarGuardCb(T* variable, Callback onRestore) : saved(*variable), variable(variable), onRestore(std::move(onRestore)) {}
  // The same, reporting through hook(owner, changed).
  VarGuardCb(T* variable, Hook hook, void* owner) : saved(*variable), variable(variable), hook(hook), owner(owner) {}

  VarGuardCb(const VarGuardCb&) = delete;
  VarGuardCb& operator=(const VarGuardCb&) = delete;

  VarGuardCb(VarGuardCb&& other) noexcept
      : saved(std::move(other.saved)),
        variable(std::exchange(other.variable, nullptr)),
        hook(std::exchange(other.hook, nullptr)),
        owner(other.owner) {
    if (other.onRestore) {
      onRestore = std::move(other.onRestore);
      other.onRestore = nullptr;
    }
  }

  // Ends the target's own guard (restore and report), then takes over the other's.
  VarGuardCb& operator=(VarGuardCb&& other) {
    if (this != &other) {
      restore();
      saved = std::move(other.saved);
      variable = std::exchange(other.variable, nullptr);
      hook = std::exchange(other.hook, nullptr);
      owner = other.owner;
      onRestore = std::move(other.onRestore);
      other.onRestore = nullptr;
    }
    return *this;
  }

  // A callback that throws here ends the program.
  ~VarGuardCb() { restore(); }

  const T& getSaved() const noexcept { return saved; }

 private:
  void restore() {
    if (variable == nullptr) {
      return;
    }
    const bool changed = !(*variable == saved);
    *std::exchange(variable, nullptr) = saved;
    if (hook != nullptr) {
      hook(owner, changed);
    } else if (onRestore) {
      onRestore(changed);
    }
  }

  T saved{};
  T* variable = nullptr;
  Hook hook = nullptr;
  void* owner = nullptr;
  Callback onRestore;
};

// Runs an action on an object when destroyed, e.g. erasing an entry that was
// inserted for the guard's lifetime.
template <typename T>
class ObjGuard {
 public:
  using Action = std::function<void(T*)>;

  ObjGuard() = default;
  ObjGuard(T* object, Action action) : object(object), action(std::move(action)) {}

  ObjGuard(const ObjGuard&) = delete;
  ObjGuard& operator=(const ObjGuard&) = delete;

  ObjGuard(ObjGuard&& other) noexcept : object(std::exchange(other.object, nullptr)), action(std::move(other.action)) {
    other.action = nullptr;
  }

  // Runs the target's own action first, then takes over the other's.
  ObjGuard& operator=(ObjGuard&& other) {
    if (this != &other) {
      run();
      object = std::exchange(other.object, nullptr);
      action = std::move(other.action);
      other.action = nullptr;
    }
    return *this;
  }

  ~ObjGuard() { run(); }

 private:
  void run() {
    if (object == nullptr) {
      return;
    }
    T* target = std::exchange(object, nullptr);
    if (action) {
      action(target);
    }
  }

  T* object = nullptr;
  Action action;
};

}  // namespace zorv::common

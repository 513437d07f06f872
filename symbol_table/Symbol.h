#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/LinkedHashSet.h"
#include "common/OnVisitRes.h"
#include "symbol_table/NameIndex.h"
#include "symbol_table/NodeBase.h"

namespace zorv::symbol_table {

class Scope;
class Overloaded;
class GetterAndSetter;
class MemberedSymbol;
class Module;
class Enum;
class Struct;
class Class;
class Interface;

// The symbol of a declaration, shared by the scope that holds it and the nodes
// that refer to it; compared and hashed by address.
class Symbol : public std::enable_shared_from_this<Symbol> {
 public:
  enum class Kind : uint8_t {
    NONE = 0,
    ERROR = 1,
    TYPED = 2,
    MODULE = 3,
    CLASS = 4,
    INTERFACE = 5,
    ENUM = 6,
    GENERIC_PARAM = 7,
    OVERLOAD = 8,
    GETTER_AND_SETTER = 9,
    LABEL = 10,
  };

  // The functions of an overload set, in declaration order.
  using FuncSet = common::LinkedHashSet<std::shared_ptr<Symbol>>;

  Symbol(Kind kind, NodeBase* node);
  Symbol(Kind kind, NodeBase* node, const std::string& fqn);
  Symbol(const Symbol&) = delete;
  Symbol& operator=(const Symbol&) = delete;
  virtual ~Symbol();

  // Of an overload set only: the set shared across files when the link stage
  // made one, else the functions declared in this set.
  const FuncSet& getAllOverloadedFuncs() const;
  const FuncSet& getLocalOverloadedFuncs() const;

  // A typed declaration whose type is "external".
  bool isExternal() const { return kind == Kind::TYPED && node != nullptr && node->hasExternalType(); }

  // Unchecked conversions; callers test the kind first.
  Overloaded* asOverloaded();
  MemberedSymbol* asMembered();
  Module* asModule();
  Struct* asStruct();
  Class* asClass();
  Interface* asInterface();
  Enum* asEnum();
  GetterAndSetter* asGetterAndSetter();
  const GetterAndSetter* asGetterAndSetter() const;

  // Further owners of this symbol; throw bad_weak_ptr when no shared pointer owns it.
  std::shared_ptr<Symbol> asSymbolShared();
  std::shared_ptr<Module> asModuleShared();
  std::shared_ptr<Struct> asStructShared();
  std::shared_ptr<Class> asClassShared();
  std::shared_ptr<Interface> asInterfaceShared();
  std::shared_ptr<Enum> asEnumShared();

  Kind kind;
  // Whether the declaration is a property, remembered by the compiler once the
  // answer can no longer change: 0 not remembered, 1 no, 2 yes. Whoever points the
  // symbol at another node clears it. Atomic: the checks that run on several
  // threads may ask about one symbol at once (they all store the same answer).
  mutable std::atomic<uint8_t> propertyAnswer = 0;
  // Whether the declaration is emitted as a global object (a static method or a
  // static class field), remembered the same way and with the same values once the
  // modifiers of functions are cached; asked for each member the lowering, the dead
  // code removal and the code generator meet.
  mutable std::atomic<uint8_t> globalObjectAnswer = 0;
  // A variable whose reads the compiler replaces by its initialiser: set by the
  // linker on the symbol of each declarator it marks so, so that a read of any
  // other variable is told apart without looking up the declarator's records.
  bool forcedVariable = false;
  // A constructor whose whole work is to store one own parameter into a field: the
  // index of that parameter, after any the compiler added. Set with storedField.
  uint32_t storedFieldParam = 0;
  // That field, set by the compiler's optimisation marks; null for any other symbol.
  const Symbol* storedField = nullptr;
  std::string fqn;  // fully qualified, dot-separated name; empty until a scope sets it
  NodeBase* node;   // the declaring node, not owned; null for overload sets
};

// "NONE" ... "LABEL"; "<ERROR>" for a value outside the enumeration.
std::ostream& operator<<(std::ostream& os, Symbol::Kind kind);

// The functions, constructors or conversion rules of one name in one scope.
class Overloaded : public Symbol {
 public:
  explicit Overloaded(const std::string& fqn);
  ~Overloaded() override;

  FuncSet localFuncs;
  std::shared_ptr<FuncSet> allFuncs;  // shared by the parts of a module split over files
};

// A property's getter and setter, paired by the type checker.
class GetterAndSetter : public Symbol {
 public:
  GetterAndSetter(const std::shared_ptr<Symbol>& getter, const std::shared_ptr<Symbol>& setter);
  ~GetterAndSetter() override;

  std::shared_ptr<Symbol> getter;
  std::shared_ptr<Symbol> setter;
};

// A symbol that owns a member scope: module, class, interface or enumeration.
class MemberedSymbol : public Symbol {
 public:
  enum class IterateOverloadOpt : uint32_t {
    KEEP_SETS = 0,    // an overload set as itself
    LOCAL_FUNCS = 1,  // an overload set as its local functions
    ALL_FUNCS = 2,    // an overload set as its complete function set
  };

  // Becomes the scope's owner unless a module already owns it.
  MemberedSymbol(Kind kind, NodeBase* node, const std::shared_ptr<Scope>& scope);
  // Clears the scope's back pointer when it still points here.
  ~MemberedSymbol() override;

  // The member of that name, or null.
  std::shared_ptr<Symbol> lookupProperty(std::string_view name) const { return lookupProperty(NameKey(name)); }
  std::shared_ptr<Symbol> lookupProperty(const common::Name& name) const { return lookupProperty(NameKey(name)); }
  virtual std::shared_ptr<Symbol> lookupProperty(const NameKey& key) const;
  // Resolves a dotted member path whose first component is this symbol's name.
  virtual std::shared_ptr<Symbol> lookupMemberedProperty(const std::string& path) const;
  // The member in this symbol's own member scope only.
  std::shared_ptr<Symbol> lookupPropertyLocally(std::string_view name) const {
    return lookupPropertyLocally(NameKey(name));
  }
  std::shared_ptr<Symbol> lookupPropertyLocally(const common::Name& name) const {
    return lookupPropertyLocally(NameKey(name));
  }
  std::shared_ptr<Symbol> lookupPropertyLocally(const NameKey& key) const;
  // The members of the own scope, in the scope's order; never inherited ones.
  std::vector<std::shared_ptr<Symbol>> iterateOverMembers(IterateOverloadOpt opt) const;

  std::shared_ptr<Scope> scope;
};

class Module : public MemberedSymbol {
 public:
  Module(NodeBase* node, const std::shared_ptr<Scope>& scope);
  ~Module() override;

  // Both answer from mergedScope when the link stage set it.
  using MemberedSymbol::lookupProperty;
  std::shared_ptr<Symbol> lookupProperty(const NameKey& key) const override;
  std::shared_ptr<Symbol> lookupMemberedProperty(const std::string& path) const override;
  std::vector<std::shared_ptr<Symbol>> iterateOverAllMembers(IterateOverloadOpt opt) const;

  std::shared_ptr<Scope> mergedScope;  // the members of all files' parts
};

class Enum : public MemberedSymbol {
 public:
  Enum(NodeBase* node, const std::shared_ptr<Scope>& scope);
  ~Enum() override;
};

// A class or an interface: a membered symbol with an ordered list of bases.
class Struct : public MemberedSymbol {
 public:
  enum class VisitOpt : uint32_t {
    INCLUDE_SELF = 0,  // visit the starting struct first
  };
  using VisitOpts = common::EnumBitSet<VisitOpt>;

  struct VisitInfo {
    uint32_t depth;  // 0 for the starting struct, 1 for its direct bases, ...
    Struct* child;   // the struct whose base list led here; null for the start
  };

  using Callback = std::function<common::OnVisitRes(Struct*, const VisitInfo&)>;
  using ConstCallback = std::function<common::OnVisitRes(const Struct*, const VisitInfo&)>;

  Struct(Kind kind, NodeBase* node, const std::shared_ptr<Scope>& scope);
  ~Struct() override;

  // A class goes to the front and sets hasBaseClass; anything else is appended.
  void addBaseSymbol(Struct* base);
  void replaceBaseClass(Class* base);
  void rmBaseClass();
  // Precondition: hasBaseClass.
  std::shared_ptr<Class> getBaseClassShared() const;

  // Depth-first pre-order walk over the ancestors, each visited once; ends on cycles.
  void visitAllInheritance(VisitOpts options, const Callback& callback);
  void visitAllInheritance(VisitOpts options, const ConstCallback& callback) const;

  // The first struct of the walk (self included) that holds the member.
  using MemberedSymbol::lookupProperty;
  std::shared_ptr<Symbol> lookupProperty(const NameKey& key) const override;
  std::shared_ptr<Symbol> lookupMemberedProperty(const std::string& path) const override;

  // Whether target is an ancestor; interfaces are not expanded when it is a class.
  bool isChildOf(Struct* target) const;
  // The chain from this struct down to child, both included; empty when none.
  std::vector<const Struct*> getInheritChainToChild(const Struct* child) const;

  std::vector<Struct*> bases;  // not owned; the base class first when hasBaseClass
  bool hasBaseClass = false;

 private:
  template <class S, class F>
  static void _visitAllInheritance(S* self, VisitOpts options, const F& callback);
};

class Class : public Struct {
 public:
  Class(NodeBase* node, const std::shared_ptr<Scope>& scope);
  ~Class() override;
};

class Interface : public Struct {
 public:
  Interface(NodeBase* node, const std::shared_ptr<Scope>& scope);
  ~Interface() override;
};

inline Overloaded* Symbol::asOverloaded() { return static_cast<Overloaded*>(this); }
inline MemberedSymbol* Symbol::asMembered() { return static_cast<MemberedSymbol*>(this); }
inline Module* Symbol::asModule() { return static_cast<Module*>(this); }
inline Struct* Symbol::asStruct() { return static_cast<Struct*>(this); }
inline Class* Symbol::asClass() { return static_cast<Class*>(this); }
inline Interface* Symbol::asInterface() { return static_cast<Interface*>(this); }
inline Enum* Symbol::asEnum() { return static_cast<Enum*>(this); }
inline GetterAndSetter* Symbol::asGetterAndSetter() { return static_cast<GetterAndSetter*>(this); }
inline const GetterAndSetter* Symbol::asGetterAndSetter() const { return static_cast<const GetterAndSetter*>(this); }

}  // namespace zorv::symbol_table

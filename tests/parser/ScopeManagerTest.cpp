#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "parser/ScopeManager.h"

namespace zorv::parser {
namespace {

using S = ScopeManager::Type;

// The predicates' answers as letters, in the order
// expression var module interface class abstract import external function iteration switch.
std::string answers(const ScopeManager& m) {
  std::string out;
  for (bool b : {m.isExpressionAllowed(), m.isVarStatementAllowed(), m.isModuleAllowed(), m.isInterfaceAllowed(),
                 m.isClassAllowed(), m.isAbstractFuncAllowed(), m.isImportAllowed(), m.isExternalStatementAllowed(),
                 m.inFunctionBody(), m.inIteration(), m.inSwitch()}) {
    out += b ? '1' : '0';
  }
  return out;
}

TEST(ScopeManagerTest, PredicatesFollowTheContextStack) {
  const struct {
    std::vector<S> stack;  // bottom first, above GLOBAL
    bool labelled;
    const char* answers;
  } cases[] = {
      {{}, false, "11111011000"},
      {{}, true, "11000011000"},
      {{S::MODULE}, false, "00111001000"},
      {{S::CLASS}, false, "01001100000"},
      {{S::INTERFACE}, false, "00000100000"},
      {{S::FUNCTION}, false, "11000000100"},
      {{S::FUNCTION, S::OTHER}, false, "11000000100"},
      {{S::LOOP, S::SWITCH, S::OTHER}, false, "11000000011"},
      {{S::LOOP, S::FUNCTION, S::OTHER}, false, "11000000100"},
      {{S::FUNCTION, S::LOOP, S::OTHER}, false, "11000000110"},
  };
  for (const auto& c : cases) {
    ScopeManager m;
    std::vector<ScopeManager::Guard> guards;
    guards.push_back(m.pushScope(S::GLOBAL));
    for (S type : c.stack) {
      guards.push_back(type == S::MODULE || type == S::CLASS || type == S::INTERFACE ? m.pushNamedScope(type, "N")
                                                                                     : m.pushScope(type));
    }
    auto labelled = m.inLabelledStatement(c.labelled);
    EXPECT_EQ(answers(m), c.answers) << c.stack.size() << (c.labelled ? " labelled" : "");
  }
}

TEST(ScopeManagerTest, DeclaredObjectsAreFoundThroughEnclosingNames) {
  ScopeManager m;
  auto global = m.pushScope(S::GLOBAL);
  {
    auto a = m.pushNamedScope(S::MODULE, "A");
    auto x = m.pushNamedScope(S::CLASS, "X");
  }
  EXPECT_FALSE(m.isDeclaredObject("X"));
  EXPECT_TRUE(m.isDeclaredObject("A.X"));
  EXPECT_TRUE(m.isDeclaredObject("A"));
  {
    auto a = m.pushNamedScope(S::MODULE, "A");
    auto y = m.pushNamedScope(S::CLASS, "Y");
    EXPECT_TRUE(m.isDeclaredObject("X"));  // the sibling A.X
    EXPECT_TRUE(m.isDeclaredObject("Y"));  // itself, as A.Y rather than A.Y.Y
    { auto z = m.pushNamedScope(S::CLASS, "Z"); }
    EXPECT_TRUE(m.isDeclaredObject("Z"));  // the nested A.Y.Z
    EXPECT_FALSE(m.isDeclaredObject("W"));
    EXPECT_EQ(m.getParentClassName(), "Y");
    auto block = m.pushScope(S::OTHER);
    EXPECT_EQ(m.getParentClassName(), "");
  }
  {
    auto m1 = m.pushNamedScope(S::MODULE, "M");
    auto m2 = m.pushNamedScope(S::MODULE, "N");
    auto c = m.pushNamedScope(S::CLASS, "C");
  }
  EXPECT_TRUE(m.isDeclaredObject("M.N.C"));
  EXPECT_TRUE(m.isDeclaredObject("M.N"));
  EXPECT_FALSE(m.isDeclaredObject("C"));
  EXPECT_FALSE(m.isDeclaredObject("N"));
  {
    // A sibling whose qualified name is the longest declared one: lookups stop only
    // past that length.
    auto module = m.pushNamedScope(S::MODULE, "M");
    auto sibling = m.pushNamedScope(S::CLASS, "LongSibling");
  }
  {
    auto module = m.pushNamedScope(S::MODULE, "M");
    auto q = m.pushNamedScope(S::CLASS, "Q");
    EXPECT_TRUE(m.isDeclaredObject("LongSibling"));  // M.LongSibling
    EXPECT_FALSE(m.isDeclaredObject("LongSiblings"));
  }
  EXPECT_TRUE(m.scopeTypes.size() == 1 && m.namedScopes.empty());
}

// The last parts of the declared names answer mayBeDeclared, also for a last part
// that several qualified names share and for names declared outside any entry; the
// longest qualified name bounds the lookups.
TEST(ScopeManagerTest, LastPartsAndLengthsOfDeclaredNames) {
  ScopeManager m;
  auto global = m.pushScope(S::GLOBAL);
  {
    auto a = m.pushNamedScope(S::MODULE, "A");
    auto x = m.pushNamedScope(S::CLASS, "X");
  }
  {
    auto b = m.pushNamedScope(S::MODULE, "Bee");
    auto x = m.pushNamedScope(S::CLASS, "X");
  }
  m.declareObject("P.Q.Rest");
  m.declareObject("Solo");
  const struct {
    const char* simple;
    bool may;
  } cases[] = {{"A", true},  {"Bee", true}, {"X", true},   {"Rest", true}, {"Solo", true},
               {"Q", false}, {"P", false},  {"Be", false}, {"", false},    {"Bee.X", false}};
  for (const auto& c : cases) EXPECT_EQ(m.mayBeDeclared(c.simple), c.may) << c.simple;
  EXPECT_TRUE(m.isDeclaredObject("A.X"));
  EXPECT_TRUE(m.isDeclaredObject("Bee.X"));
  EXPECT_TRUE(m.isDeclaredObject("P.Q.Rest"));
  EXPECT_EQ(m.longestDeclaredObject(), std::string("P.Q.Rest").size());
}

// Enough names to grow the set of declared names several times, each declared twice:
// every one is found afterwards, a name declared again changes no answer and leaves
// the signature as it was, and names never declared stay unknown.
TEST(ScopeManagerTest, ManyDeclaredNamesAreFoundAndCountedOnce) {
  ScopeManager m;
  auto global = m.pushScope(S::GLOBAL);
  constexpr int COUNT = 1000;
  for (int i = 0; i < COUNT; ++i) {
    const std::string name = "Name" + std::to_string(i);
    m.declareObject("M" + std::to_string(i % 7) + "." + name);
    const uint64_t before = m.namesSignature();
    m.declareObject("M" + std::to_string(i % 7) + "." + name);
    EXPECT_EQ(m.namesSignature(), before) << name;
  }
  EXPECT_EQ(m.declaredObjects.size(), static_cast<size_t>(COUNT));
  for (int i = 0; i < COUNT; ++i) {
    const std::string name = "Name" + std::to_string(i);
    EXPECT_TRUE(m.mayBeDeclared(name)) << name;
    EXPECT_TRUE(m.isDeclaredObject("M" + std::to_string(i % 7) + "." + name)) << name;
    EXPECT_FALSE(m.isDeclaredObject("M" + std::to_string((i + 1) % 7) + "." + name)) << name;
    EXPECT_FALSE(m.isDeclaredObject(name)) << name;
  }
  for (const char* absent : {"Name1000", "Name", "ame1", "M0", "", "M0.Name1."}) {
    EXPECT_FALSE(m.isDeclaredObject(absent)) << absent;
    EXPECT_FALSE(m.mayBeDeclared(absent)) << absent;
  }
}

// The parent class's name is the simple name of the innermost named entry while a
// class is on top, and empty otherwise; the view and the copy agree.
TEST(ScopeManagerTest, ParentClassNameOnlyDirectlyInsideAClass) {
  ScopeManager m;
  auto global = m.pushScope(S::GLOBAL);
  EXPECT_EQ(m.parentClassName(), "");
  auto module = m.pushNamedScope(S::MODULE, "M");
  EXPECT_EQ(m.parentClassName(), "");
  auto outer = m.pushNamedScope(S::CLASS, "Outer");
  EXPECT_EQ(m.parentClassName(), "Outer");
  {
    auto dotted = m.pushNamedScope(S::CLASS, "N.Inner");
    EXPECT_EQ(m.parentClassName(), "Inner");
    EXPECT_EQ(m.getParentClassName(), "Inner");
    auto function = m.pushScope(S::FUNCTION);
    EXPECT_EQ(m.parentClassName(), "");
  }
  auto interface = m.pushNamedScope(S::INTERFACE, "I");
  EXPECT_EQ(m.parentClassName(), "");
}

TEST(ScopeManagerTest, GuardsPopWhatIsOnTopAndMovedFromGuardsNothing) {
  ScopeManager m;
  auto global = m.pushScope(S::GLOBAL);
  {
    ScopeManager::Guard first = m.pushNamedScope(S::CLASS, "C");
    ScopeManager::Guard moved(std::move(first));
    EXPECT_EQ(m.scopeTypes.size(), 2u);
  }
  EXPECT_EQ(m.scopeTypes.size(), 1u);
  EXPECT_TRUE(m.namedScopes.empty());
}

TEST(ScopeManagerTest, FlagsAndLabelsComeBackWithTheirGuards) {
  ScopeManager m;
  {
    auto noIn = m.allowIn(false);
    EXPECT_FALSE(m.allowInFlag);
    EXPECT_TRUE(noIn.getSaved());
  }
  EXPECT_TRUE(m.allowInFlag);
  {
    auto outer = m.labelSetInsert("outer");
    {
      auto body = m.labelSet({});
      EXPECT_TRUE(m.labels.empty());
      auto inner = m.labelSetInsert("inner");
      EXPECT_EQ(m.labels, (std::set<std::string>{"inner"}));
    }
    EXPECT_EQ(m.labels, (std::set<std::string>{"outer"}));
  }
  EXPECT_TRUE(m.labels.empty());
}

TEST(ScopeManagerTest, AFreshManagerReplacesEverything) {
  ScopeManager m;
  auto global = m.pushScope(S::GLOBAL);
  auto c = m.pushNamedScope(S::CLASS, "C");
  m.allowInFlag = false;
  m = ScopeManager();
  EXPECT_TRUE(m.scopeTypes.empty());
  EXPECT_TRUE(m.declaredObjects.empty());
  EXPECT_TRUE(m.allowInFlag);
  // The guards of the replaced stack pop nothing that is not there.
}

TEST(ScopeManagerTest, TypesPrintTheirNames) {
  std::ostringstream out;
  out << S::GLOBAL << " " << S::MODULE << " " << S::CLASS << " " << S::INTERFACE << " " << S::FUNCTION << " " << S::LOOP
      << " " << S::SWITCH << " " << S::OTHER << " " << static_cast<S>(8);
  EXPECT_EQ(out.str(), "GLOBAL MODULE CLASS INTERFACE FUNCTION LOOP SWITCH OTHER <ERROR>");
}

}  // namespace
}  // namespace zorv::parser

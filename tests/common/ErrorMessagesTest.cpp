/*
 * Pins the content of the error and warning message tables: which codes they hold, the exact text
 * of some irregular templates, the shape of the texts and the set of "@key" placeholders they use.
 * A regex-based helper serves as an independent model for the placeholder scanner of
 * zorv::compiler, which has the same name and is therefore called fully qualified. Adding,
 * removing or rewording a template can require new counts, lengths or key lists below.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ErrorMessages.h"

namespace {

using zorv::compiler::errorMessages;
using zorv::compiler::MessageTable;
using zorv::compiler::warningMessages;

// Collects the distinct keys without their "@": capture group 1 holds the name alone, and the set
// drops repeats and sorts by byte value. For "`@b' and `@a' and `@b'" the result is {a, b}. The
// match is greedy, so "@fqn1" yields fqn1 and not fqn.
std::set<std::string> placeholderKeys(const std::string& text) {
  static const std::regex key("@([A-Za-z0-9_]+)");
  std::set<std::string> keys;
  // A default-constructed sregex_iterator is the end marker. The iterator refers into text and
  // key, so both must outlive the loop.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it) {
    keys.insert((*it)[1]);
  }
  return keys;
}

TEST(ErrorMessagesTest, TablesHoldExactlyTheCataloguedCodes) {
  EXPECT_EQ(errorMessages().size(), 194u);
  std::set<uint32_t> warnings;
  for (const auto& [code, text] : warningMessages()) warnings.insert(code);
  // Code 0 is in both tables, so it is left out of the next loop, which requires the other warning
  // codes to be absent from the errors.
  EXPECT_EQ(warnings, (std::set<uint32_t>{0, 13, 14, 15, 16, 17}));

  for (uint32_t code : {13u, 14u, 15u, 16u, 17u}) EXPECT_FALSE(errorMessages().contains(code)) << code;
  for (uint32_t code : {6u, 108u, 121u, 5002u}) {
    EXPECT_FALSE(errorMessages().contains(code)) << code;
    EXPECT_FALSE(warningMessages().contains(code)) << code;
  }
  for (uint32_t code : {0u, 1u, 5u, 104u, 162u, 261u, 5000u, 5107u, 5207u, 7003u}) {
    EXPECT_TRUE(errorMessages().contains(code)) << code;
  }
  EXPECT_THROW((void)errorMessages().at(6), std::out_of_range);
}

// Texts with irregular quoting, as the catalogue lists them.
TEST(ErrorMessagesTest, TemplatesAreStoredByteForByte) {
  // The table is held by reference, so a row reads the real table and not a copy; code 0 needs
  // this column because both tables have it.
  struct Case {
    const MessageTable& table;
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {errorMessages(), 0, "@text"},
      {errorMessages(), 1, "`@symbol' has not been declared"},
      {errorMessages(), 162, "@Class_or_Interface `@className' cannot inherit from itself"},
      {errorMessages(), 301, "No main file provided. Please provide a \"main file\" as the application entry point"},
      {errorMessages(), 5056,
       "System.Array<T>.sort()' can only sort classes implementing 'IComparable<T>'. Please implement "
       "'IComparable<T>' for `@class' or use 'System.Array<T>.sort(Comparison(T element1, T element2) "
       "comparator)"},
      {warningMessages(), 0, "@text"},
      {warningMessages(), 16,
       "Symbol `@fqn1` shadows `@fqn2' and `@fqn2` may be inaccessible. Try renaming one of the symbols to "
       "resolve the collision"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.table.at(c.code), c.text) << c.code;
}

TEST(ErrorMessagesTest, TemplatesArePrintableSingleLines) {
  size_t longest = 0;
  uint32_t longestCode = 0;
  for (const MessageTable* table : {&errorMessages(), &warningMessages()}) {
    for (const auto& [code, text] : *table) {
      // ASSERT rather than EXPECT, because back() on an empty string is undefined.
      ASSERT_FALSE(text.empty()) << code;
      // Accepts 0x20 to 0x7e. A byte above 0x7f fails either way: as a negative value where char
      // is signed, as too large a one where it is not.
      EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << code;
      EXPECT_NE(text.back(), '.') << code;
      EXPECT_NE(text.back(), ' ') << code;
      if (text.size() > longest) {
        longest = text.size();
        longestCode = code;
      }
    }
  }
  EXPECT_EQ(longest, 264u);
  EXPECT_EQ(longestCode, 5206u);
}

// ErrorLog fills "@key" by a plain search, so the keys a template names must
// not begin with one another; all keys together are the catalogue's 66.
TEST(ErrorMessagesTest, PlaceholderKeysAreTheCataloguedOnesAndNeverPrefixEachOther) {
  std::set<std::string> all;
  for (const MessageTable* table : {&errorMessages(), &warningMessages()}) {
    for (const auto& [code, text] : *table) {
      auto keys = placeholderKeys(text);
      for (const auto& a : keys) {
        for (const auto& b : keys) {
          // Pairs are visited both ways round, so testing b against a is enough. A template with
          // both fqn and fqn1 would fail, since filling "@fqn" would also hit the start of
          // "@fqn1"; the two may occur in different templates. Equal keys are skipped because a
          // string begins with itself.
          if (a != b) {
            EXPECT_FALSE(b.starts_with(a)) << code << ": " << a << " / " << b;
          }
        }
      }
      all.insert(keys.begin(), keys.end());
    }
  }
  // Keys are case-sensitive: methodFQN and methodFqn are two entries. Comparing whole sets reports
  // a key that has appeared as well as one that has gone.
  const std::set<std::string> expected = {"arg",
                                          "args",
                                          "argumentVariant1",
                                          "argumentVariant2",
                                          "childMethodOrGetterOrSetter",
                                          "childSignature",
                                          "class",
                                          "Class_or_Interface",
                                          "classFQN",
                                          "className",
                                          "constraint",
                                          "containerType",
                                          "enumerator",
                                          "enumType",
                                          "expect",
                                          "export_or_import",
                                          "fqn",
                                          "fqn1",
                                          "fqn2",
                                          "fqnChild",
                                          "fqnParent",
                                          "funcFqn",
                                          "genericArgType",
                                          "genericFqn",
                                          "genericParam",
                                          "inheritFQN",
                                          "interface",
                                          "interfaceName",
                                          "iterableType",
                                          "keyword",
                                          "member",
                                          "method_getter_or_setter",
                                          "method_or_property",
                                          "methodFQN",
                                          "methodFqn",
                                          "methodOrGetterOrSetter",
                                          "methodSignature",
                                          "modifier",
                                          "module",
                                          "name",
                                          "nonInterfaceName",
                                          "nonOptionalType1",
                                          "nullOrExists",
                                          "objectType",
                                          "operator",
                                          "param",
                                          "parent",
                                          "parentAccessModifier",
                                          "parentMethodOrGetterOrSetter",
                                          "parentSignature",
                                          "path",
                                          "received",
                                          "signature",
                                          "signature1",
                                          "signature2",
                                          "symbol",
                                          "text",
                                          "type",
                                          "type1",
                                          "type2",
                                          "typeChild",
                                          "typeParent",
                                          "types",
                                          "underlyingType",
                                          "value",
                                          "virtualModifier"};
  EXPECT_EQ(all, expected);
}

// The keys ErrorLog checks a raise site against, for every template and for
// the edges of the key syntax.
TEST(ErrorMessagesTest, PlaceholderKeysOfTheCheckMatchTheTemplates) {
  // Copies the views into strings so the result no longer depends on text and can be compared with
  // the vectors below.
  const auto keysOf = [](std::string_view text) {
    std::vector<std::string> keys;
    for (std::string_view key : zorv::compiler::placeholderKeys(text)) keys.emplace_back(key);
    return keys;
  };
  for (const MessageTable* table : {&errorMessages(), &warningMessages()}) {
    for (const auto& [code, text] : *table) {
      const std::set<std::string> expected = placeholderKeys(text);
      // Comparing vectors and not sets checks order and repeats too: the scanner must return its
      // keys sorted and distinct, as the set's iteration gives them.
      EXPECT_EQ(keysOf(text), std::vector<std::string>(expected.begin(), expected.end())) << code;
    }
  }
  // An "@" with no key character after it names nothing, so in "@@b" the first is passed over and
  // the second starts the key. A key ends at the first character outside letters, digits and
  // underscore, as at the dot after x_1. X comes before x_1 because upper-case letters have lower
  // byte values.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"no keys", {}},
      {"@", {}},
      {"a @ b@", {}},
      {"@@b", {"b"}},
      {"`@b' and `@a' and `@b'", {"a", "b"}},
      {"@x_1.@X(@y)", {"X", "x_1", "y"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(keysOf(text), expected) << text;
}

}  // namespace

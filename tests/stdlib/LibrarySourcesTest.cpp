// Parses the standard library's sources as the build stores them and compares each
// file's top-level layout (imports, externals, modules and the classes in them) with
// the layout that the compiler's name lookups rely on.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "parser/Parser.h"
#include "parser/ast/Nodes.h"

namespace zorv::parser {
namespace {

// Binary mode keeps the bytes as stored, with no line-ending translation. A file that can't be
// opened raises a runtime_error, which the ParseError handler in parseLibraryFile doesn't catch,
// so it ends the running test instead of counting as a syntax error.
std::string readLibraryFile(const std::string& name) {
  const std::string path = std::string(ZORV_SOURCE_DIR) + "/stdlib/src/" + name + ".zorv";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parses with the standard-library option; a syntax error fails the test with its text.
std::unique_ptr<Program> parseLibraryFile(const std::string& name) {
  try {
    // The second argument is a path relative to the source root, while the text itself is read
    // through ZORV_SOURCE_DIR.
    return parse(readLibraryFile(name), "stdlib/src/" + name + ".zorv", ParserOptions{ParserOpt::STD_LIB});
  } catch (const ParseError& error) {
    // ADD_FAILURE records the failure without returning, which a function with a return value
    // needs; the null result tells the caller that there is no tree to inspect.
    ADD_FAILURE() << name << ": " << error.text;
    return nullptr;
  }
}

// Recurses into both sides of a member access, so `System.Exceptions` becomes "System" + "." +
// "Exceptions". Any other kind of expression gives "?", which shows up as a mismatch in the layout
// comparison.
std::string dottedName(const Expression* expression) {
  if (auto* id = dynamic_cast<const Identifier*>(expression)) return id->name;
  if (auto* member = dynamic_cast<const MemberExpression*>(expression)) {
    return dottedName(member->object.get()) + "." + dottedName(member->property.get());
  }
  return "?";
}

// Prints a type as it is written, without resolving names: `System.Exception` keeps its qualifier.
// Generic arguments recurse, so `IComparable<Enumeration<T>>` comes back whole. Kinds not handled
// here, and a null pointer, give "?".
std::string typeText(const Type* type) {
  if (auto* id = dynamic_cast<const IdentifierType*>(type)) return id->name;
  if (auto* member = dynamic_cast<const MemberedType*>(type)) {
    return typeText(member->object.get()) + "." + member->member->name;
  }
  if (auto* generic = dynamic_cast<const GenericInstantiationType*>(type)) {
    std::string text = typeText(generic->genericType.get()) + "<";
    for (size_t i = 0; i < generic->arguments.size(); ++i) {
      text += (i ? ", " : "") + typeText(generic->arguments[i].get());
    }
    return text + ">";
  }
  return "?";
}

// A null list means a declaration without generic parameters and adds nothing to its name. The
// first constraint follows ": " and later ones " && ", so T with the constraint `*` gives "<T: *>"
// and T without constraints gives "<T>".
std::string genericParamsText(const GenericParameterList* params) {
  if (!params) return "";
  std::string text = "<";
  for (size_t i = 0; i < params->size(); ++i) {
    const GenericParameter& param = *(*params)[i];
    text += (i ? ", " : "") + param.id->name;
    for (size_t c = 0; c < param.constraints.size(); ++c) {
      text += (c ? " && " : ": ") + typeText(param.constraints[c].get());
    }
  }
  return text + ">";
}

// Declared ahead because outline and bodyOutline call each other: a module prints its body, and a
// body prints the declarations in it.
std::string outline(const Statement* statement);

// A module body: declarations in order; runs of functions and of externals are counted.
std::string bodyOutline(const std::vector<std::unique_ptr<Statement>>& body) {
  std::vector<std::string> items;
  size_t functions = 0;
  size_t externals = 0;
  // Ends the current run and resets both counters. At most one of them is above zero here, since
  // each branch below flushes the other kind before it counts; this keeps the runs in source
  // order. With both at zero nothing is added.
  auto flush = [&] {
    if (functions) items.push_back(std::to_string(functions) + " functions");
    if (externals) items.push_back(std::to_string(externals) + " externals");
    functions = externals = 0;
  };
  for (const auto& statement : body) {
    // Modifiers are peeled off only to classify the statement. Functions and externals are
    // therefore counted whatever their modifiers, while other declarations go to outline still
    // wrapped, so that theirs are printed.
    const Statement* inner = statement.get();
    while (auto* modifier = dynamic_cast<const StatementModifier*>(inner)) inner = modifier->wrapped.get();
    if (dynamic_cast<const FunctionDeclaration*>(inner)) {
      if (externals) flush();
      ++functions;
    } else if (auto* ext = dynamic_cast<const ExternalStatement*>(inner)) {
      if (functions) flush();
      // Counts declared names, not statements: one statement declaring two names adds 2.
      externals += ext->declarators.size();
    } else {
      flush();
      items.push_back(outline(statement.get()));
    }
  }
  // A run that reaches the end of the body has no later statement to flush it. Without this call a
  // module of five functions would print "{ }" instead of "{ 5 functions }".
  flush();
  std::string text = "{";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? "; " : " ") + items[i];
  return text + " }";
}

// Turns one statement into one line of layout text. Modifiers are collected from the outermost
// wrapper inwards, which gives "public final class ..." for a class wrapped first in `public` and
// then in `final`.
std::string outline(const Statement* statement) {
  std::string modifiers;
  while (auto* modifier = dynamic_cast<const StatementModifier*>(statement)) {
    modifiers += to_string(modifier->modifier) + " ";
    statement = modifier->wrapped.get();
  }
  if (auto* import = dynamic_cast<const ImportStatement*>(statement)) {
    return modifiers + "import " + dottedName(import->expression.get());
  }
  // An external outside a module is listed by name, as in "external console,window,print"; only
  // those inside a module body are reduced to a count.
  if (auto* ext = dynamic_cast<const ExternalStatement*>(statement)) {
    std::string text = modifiers + "external ";
    for (size_t i = 0; i < ext->declarators.size(); ++i) text += (i ? "," : "") + ext->declarators[i]->id->name;
    return text;
  }
  if (auto* module = dynamic_cast<const ModuleDeclaration*>(statement)) {
    // A dotted name is a chain of nested declarations; its modifiers may stand on any link.
    std::string name = module->id->name;
    // Follows the links of a dotted name, so `System.Encoding` prints as one module. A module
    // written inside the braces of another is not joined to the name; it reaches bodyOutline as an
    // ordinary item, as in "module System.Encoding { module URI { ... } }". A link that wraps
    // another must have a first statement, because front() on an empty body is undefined.
    while (module->wrapsNestedModule) {
      const Statement* next = module->body.front().get();
      while (auto* modifier = dynamic_cast<const StatementModifier*>(next)) {
        modifiers += to_string(modifier->modifier) + " ";
        next = modifier->wrapped.get();
      }
      module = dynamic_cast<const ModuleDeclaration*>(next);
      // The cast gives null when the wrapped statement is not a module. Returning a text here
      // avoids using that null pointer and lets the layout comparison report the file.
      if (!module) return "malformed module " + name;
      name += "." + module->id->name;
    }
    return modifiers + "module " + name + " " + bodyOutline(module->body);
  }
  // Classes and interfaces share the Structure base, so name, generic parameters and supertypes
  // are printed by the same code and only the keyword differs.
  const Structure* structure = nullptr;
  std::string keyword;
  if (auto* cls = dynamic_cast<const ClassDeclaration*>(statement)) {
    structure = cls;
    keyword = "class ";
  } else if (auto* iface = dynamic_cast<const InterfaceDeclaration*>(statement)) {
    structure = iface;
    keyword = "interface ";
  }
  if (structure) {
    std::string text = modifiers + keyword + structure->id->name + genericParamsText(structure->genericParams.get());
    // The first supertype is introduced by " : " and the following ones by ", ".
    for (size_t i = 0; i < structure->inherits.size(); ++i) {
      text += (i ? ", " : " : ") + typeText(structure->inherits[i].get());
    }
    return text;
  }
  if (auto* enumeration = dynamic_cast<const EnumDeclaration*>(statement)) {
    return modifiers + "enum " + enumeration->id->name + " : " + typeText(enumeration->underlyingType.get());
  }
  // Any other statement prints its node name, so an unexpected declaration changes the layout text
  // instead of vanishing from it.
  return modifiers + statement->getAstNodeName();
}

// Joins the top-level statements in source order with " | ", the separator that the expected
// layouts use.
std::string programOutline(const Program& program) {
  std::string text;
  for (size_t i = 0; i < program.body.size(); ++i) text += (i ? " | " : "") + outline(program.body[i].get());
  return text;
}

// Builds the expected layout of System/Exceptions, whose classes differ only in name. The order of
// the names matters, because bodyOutline keeps declaration order; a class added to the library
// file needs its name at the same place here.
std::string exceptionsOutline() {
  const char* const names[] = {"AssertError",
                               "NegativeArraySizeException",
                               "IndexOutOfBoundsException",
                               "KeyUnavailableException",
                               "OutOfRangeException",
                               "InvalidRegExpFlagException",
                               "IllegalArgumentException",
                               "UnsupportedException",
                               "CastException",
                               "InvalidDateException",
                               "InvalidNumberException",
                               "InvalidBooleanException",
                               "IntegerOutOfRangeException",
                               "DoubleOutOfRangeException",
                               "InvalidURIException",
                               "InvalidStringException",
                               "InvalidUTF8Exception",
                               "InvalidUTF16Exception",
                               "InvalidUTF32Exception"};
  std::string text = "import System | module System.Exceptions {";
  for (size_t i = 0; i < std::size(names); ++i) {
    text += std::string(i ? "; " : " ") + "public class " + names[i] + " : System.Exception";
  }
  return text + " } | protected module System.Internal { 8 functions }";
}

// The layout shared by the final classes that are comparable with themselves. ("Boolean", false)
// gives "module System { public final class Boolean : IComparable<Boolean> }"; true puts "import
// Externals | " in front.
std::string wrapperOutline(const std::string& name, bool importsExternals) {
  return std::string(importsExternals ? "import Externals | " : "") + "module System { public final class " + name +
         " : IComparable<" + name + "> }";
}

// The name is the path below stdlib/src without its extension. The layout must equal the result of
// programOutline character by character, separators and counts included.
struct LibraryFile {
  std::string name;
  std::string layout;
};

// Stored order: the compiler appends the programs in this order.
const std::vector<LibraryFile>& libraryFiles() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for both the size check and the loop.
  static const std::vector<LibraryFile> files = {
      {"Externals/DOM", "module Externals.DOM { 380 externals }"},
      {"Externals/JS", "module Externals.JS { 28 externals }"},
      {"Externals/Time", "module Externals.Time { 4 externals }"},
      {"System/Encoding/Base64", "import System | module System.Encoding { final class Base64 }"},
      {"System/Encoding/URI",
       "import Externals | import System | module System.Encoding { module URI { 4 functions } }"},
      {"System/Encoding/UTF8", "import Externals | import System | module System.Encoding { final class UTF8 }"},
      {"System/Encoding/UTF16", "import Externals | import System | module System.Encoding { final class UTF16 }"},
      {"System/Encoding/UTF32", "import Externals | import System | module System.Encoding { final class UTF32 }"},
      {"System/Time/TimeUnits", "module System.Time { module TimeUnits { 5 functions } }"},
      {"System/Array",
       "import Externals | import System.Exceptions | module System { public final class Array<T: *> }"},
      {"System/Assert", "import System | module System.Assert { 2 functions }"},
      {"System/Benchmark", "import Externals | module System { class Benchmark }"},
      {"System/Boolean", wrapperOutline("Boolean", false)},
      {"System/BoxedExternal", "module System { class BoxedExternal }"},
      {"System/Character", wrapperOutline("Character", true)},
      {"System/Console", "external console,window,print | import Externals.JS | module System { final class Console }"},
      {"System/Date", wrapperOutline("Date", true)},
      {"System/Dictionary", "module System { public final class Dictionary<T: *> }"},
      {"System/Double", wrapperOutline("Double", true)},
      {"System/Enumeration", "module System { public final class Enumeration<T: enum> : IComparable<Enumeration<T>> }"},
      {"System/Exception", "module System { class Exception }"},
      {"System/Exceptions", exceptionsOutline()},
      {"System/Function", "module System { public final class Function<T: function> }"},
      {"System/IComparable", "module System { enum Comparison : int; interface IComparable<T: *> }"},
      {"System/Inner", "import Externals | import System.Exceptions | module System { private class Inner }"},
      {"System/Integer8", wrapperOutline("Integer8", true)},
      {"System/Integer16", wrapperOutline("Integer16", true)},
      {"System/Integer32", wrapperOutline("Integer32", true)},
      {"System/Math", "import Externals | module System { public final class Math }"},
      {"System/Object", "module System { class Object }"},
      {"System/Queue",
       "import System | import System.Exceptions | import Externals | module System { public final class Queue<T: *> "
       "}"},
      {"System/RegExp", "import Externals | module System { public final class RegExp }"},
      {"System/Stack", "import System.Exceptions | module System { public final class Stack<T: *> }"},
      {"System/String", wrapperOutline("String", true)},
      {"System/UInteger8", wrapperOutline("UInteger8", true)},
      {"System/UInteger16", wrapperOutline("UInteger16", true)},
      {"System/UInteger32", wrapperOutline("UInteger32", true)},
  };
  return files;
}

TEST(LibrarySourcesTest, EveryFileParsesWithTheLayoutTheCompilerLooksUp) {
  // Catches an entry dropped from or added to the table by accident; a deliberate change to the
  // list must change this number too.
  ASSERT_EQ(libraryFiles().size(), 37u);
  for (const LibraryFile& file : libraryFiles()) {
    auto program = parseLibraryFile(file.name);
    // parseLibraryFile has already recorded the failure, so the loop goes on and the remaining
    // files are still compared.
    if (!program) continue;
    EXPECT_EQ(programOutline(*program), file.layout) << file.name;
  }
}

// The host names: each declared once per module, one per statement in the DOM module,
// and only the global object of the core module computed.
TEST(LibrarySourcesTest, ExternalModulesDeclareEachHostNameOnce) {
  for (const char* name : {"Externals/DOM", "Externals/JS", "Externals/Time"}) {
    auto program = parseLibraryFile(name);
    ASSERT_TRUE(program);
    // These files start directly with their module, without imports, so the first statement is the
    // outer `Externals` link and the first statement of its body is the module that holds the
    // names.
    auto* module = dynamic_cast<const ModuleDeclaration*>(program->body.front().get());
    ASSERT_TRUE(module && module->wrapsNestedModule) << name;
    module = dynamic_cast<const ModuleDeclaration*>(module->body.front().get());
    ASSERT_TRUE(module) << name;
    // Created anew for each file: a name may appear in two of the modules, but not twice in one.
    std::set<std::string> seen;
    std::vector<std::string> initialised;
    for (const auto& statement : module->body) {
      auto* ext = dynamic_cast<const ExternalStatement*>(statement.get());
      ASSERT_TRUE(ext) << name;
      EXPECT_EQ(ext->declarators.size(), 1u) << name;
      for (const auto& declarator : ext->declarators) {
        // insert reports false in `second` when the name is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(seen.insert(declarator->id->name).second) << name << ": " << declarator->id->name;
        if (declarator->init) initialised.push_back(declarator->id->name);
      }
    }
    if (std::string(name) == "Externals/JS") {
      // Comparing the whole list fails both when another name gains an initialiser and when
      // `global` loses its own.
      EXPECT_EQ(initialised, std::vector<std::string>{"global"});
    } else {
      EXPECT_TRUE(initialised.empty()) << name;
    }
  }
}

}  // namespace
}  // namespace zorv::parser

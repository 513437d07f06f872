// Default values of types and the prologue that takes the parameters of a function
// with a variadic parameter from `arguments`.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GeneratorFixture.h"
#include "compiler/codegen/Converter.h"
#include "compiler/codegen/OutputBuffer.h"
#include "compiler/types/Callable.h"
#include "compiler/types/StructObj.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/BasicNodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

// Checks the default value that a Converter gives for a type, both as a returned string and as
// text written to a buffer, and the prologue that reads parameters from `arguments`. Helpers build
// a function type and a list of writers from the same parameter count, and the whole output is
// compared. The converters share one static generator, which has to outlive them because they are
// built from its parts.
Converter makeConverter() {
  static testing::EmptyGenerator generator;
  return Converter(generator.impl->idGenerator, *generator.impl);
}

// The class symbol is made once and shared, while each call wraps it in a new StructObj.
ZorvType classType() {
  static auto symbol = std::make_shared<symbol_table::Class>(nullptr, symbol_table::Scope::createLonelyScope());
  return ZorvType(ZorvType::Kind::STRUCT, std::make_shared<type::StructObj>(symbol));
}

TEST(Converter, DefaultValues) {
  const Converter converter = makeConverter();
  // The integer types up to 32 bits come with the operation that brings a number into their range,
  // such as 0&255 for a byte, while the long types are a plain 0. An empty text means that the
  // type has no default to write.
  const struct {
    ZorvType type;
    std::string text;
  } cases[] = {
      {Types::MIXED_ARRAY(), "[]"},  {TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE), "[]"},
      {Types::STRING(), "\"\""},     {Types::BOOLEAN(), "false"},
      {Types::INT(), "0|0"},         {Types::UNSIGNED_INT(), "0>>>0"},
      {Types::BYTE(), "0&255"},      {Types::SIGNED_BYTE(), "0<<24>>24"},
      {Types::SHORT(), "0<<16>>16"}, {Types::UNSIGNED_SHORT(), "0&65535"},
      {Types::CHAR(), "0&65535"},    {Types::LONG(), "0"},
      {Types::UNSIGNED_LONG(), "0"}, {Types::FLOAT(), "0"},
      {Types::DOUBLE(), "0"},        {Types::VOID(), "void 0"},
      {classType(), "null"},         {Types::EXTERNAL(), ""},
      {Types::VOID_NO_ARG_CB(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(converter.getDefaultValue(c.type), c.text);
    // The buffer starts with a letter so that the check also shows that the default is appended
    // and the text before it stays.
    std::string written = "x";
    OutputBuffer out(written);
    converter.insertDefaultValue(c.type, out);
    EXPECT_EQ(written, "x" + c.text);
  }
}

// A function of the given return type whose parameters are named p0, p1, ... and
// whose parameter `variadic` is the variadic one.
ZorvType functionType(const ZorvType& returnType, size_t count, int variadic) {
  // All parameters are ints, the variadic one too, so the rows differ only in return type, count,
  // position and offset.
  auto params = std::make_shared<ZorvType::TypeList>();
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    params->push_back(Types::INT());
    names.push_back("p" + std::to_string(i));
  }
  return ZorvType(type::Callable::Builder()
                      .setReturnType(returnType)
                      .setParamTypes(params)
                      .setParamNames(names)
                      .setVariadicParamIndx(variadic)
                      .build());
}

// The writers write "<a>", "<b>", ... so that the test sees where each writer ran,
// apart from the output names a, b, ... .
std::string prologue(const ZorvType& type, size_t count, unsigned offset) {
  std::string text;
  OutputBuffer out(text);
  std::vector<std::function<void()>> writers;
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    const std::string name(1, static_cast<char>('a' + i));
    // The name is captured by copy because it ends with the loop pass; out is captured by
    // reference, so the writers must run before this function returns.
    writers.emplace_back([&out, name] { out << '<' << name << '>'; });
    names.push_back(name);
  }
  makeConverter().genExtractionParamsForVariadicParmFunc(writers, names, type, offset, out);
  return text;
}

TEST(Converter, VariadicPrologue) {
  // In the last row two parameters are not variadic and the offset is 2, so fewer than 4 arguments
  // return early; a is arguments[2], and b starts at 3. Parameters after the variadic one are
  // popped from its array, last first: with 1, 2, 3, 4 in "first of three", c is 4, b is 3 and a
  // keeps 1, 2. A class result returns bare, although its default is "null".
  const struct {
    const char* name;
    ZorvType returnType;
    size_t count;
    int variadic;
    unsigned offset;
    std::string text;
  } cases[] = {
      {"alone", Types::INT(), 1, 0, 0, "var <a>=[].slice.call(arguments, 0);"},
      {"alone with offset", Types::INT(), 1, 0, 2, "var <a>=[].slice.call(arguments, 2);"},
      {"last, int result", Types::INT(), 2, 1, 0,
       "if(arguments.length<1)return 0|0;var <a>=arguments[0],<b>=[].slice.call(arguments, 1);"},
      {"void result", Types::VOID(), 2, 1, 0,
       "if(arguments.length<1)return void 0;var <a>=arguments[0],<b>=[].slice.call(arguments, 1);"},
      {"string result", Types::STRING(), 2, 1, 0,
       "if(arguments.length<1)return \"\";var <a>=arguments[0],<b>=[].slice.call(arguments, 1);"},
      {"class result", classType(), 2, 1, 0,
       "if(arguments.length<1)return;var <a>=arguments[0],<b>=[].slice.call(arguments, 1);"},
      {"external result", Types::EXTERNAL(), 2, 1, 0,
       "if(arguments.length<1)return;var <a>=arguments[0],<b>=[].slice.call(arguments, 1);"},
      {"first of three", Types::EXTERNAL(), 3, 0, 0,
       "if(arguments.length<2)return;var <a>=[].slice.call(arguments, 0),<c>=a.pop(),<b>=a.pop();"},
      {"middle, offset 2", Types::EXTERNAL(), 3, 1, 2,
       "if(arguments.length<4)return;var <a>=arguments[2],<b>=[].slice.call(arguments, 3),<c>=b.pop();"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prologue(functionType(c.returnType, c.count, c.variadic), c.count, c.offset), c.text);
  }
}

TEST(Converter, EmptyWriterIsRefused) {
  std::string text;
  OutputBuffer out(text);
  // Holds one empty std::function; calling it throws bad_function_call. Names and type also
  // describe one parameter, so the writer is all that differs from a normal call.
  const std::vector<std::function<void()>> writers(1);
  EXPECT_THROW(
      makeConverter().genExtractionParamsForVariadicParmFunc(writers, {"a"}, functionType(Types::VOID(), 1, 0), 0, out),
      std::bad_function_call);
}

}  // namespace
}  // namespace zorv::compiler

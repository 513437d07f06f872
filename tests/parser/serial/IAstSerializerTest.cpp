/*
 * Checks the IAstSerializer interface as its callers see it: trees are serialized to a stream and
 * deserialized from it through the object that create returns, then compared with the originals in
 * printed form and in their parent links. The last test looks at the timing lines that an option
 * writes to stderr.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "ArchiveFixture.h"
#include "parser/ast/Nodes.h"
#include "parser/serial/IAstSerializer.h"

namespace zorv::parser {
namespace {

using testing::buildArchiveTree;
using testing::parentFaults;
using testing::printTree;

IAstSerializer::Programs twoTrees() {
  IAstSerializer::Programs programs;
  programs.push_back(buildArchiveTree());
  programs.push_back(buildArchiveTree());
  return programs;
}

TEST(IAstSerializerTest, DeserializeRestoresEveryParentLink) {
  const auto programs = twoTrees();
  std::stringstream stream;
  auto serializer = IAstSerializer::create({});
  serializer->serialize(programs, stream);
  auto loaded = serializer->deserialize(stream);

  ASSERT_EQ(loaded.size(), 2u);
  for (auto& program : loaded) {
    // Both trees come from the same builder, so either loaded program can be held against the
    // first original.
    EXPECT_EQ(printTree(program.get()), printTree(programs[0].get()));
    EXPECT_EQ(program->parent, nullptr);
    EXPECT_EQ(parentFaults(program.get()), std::vector<std::string>{});
  }
}

// The visitor's walk leaves out the parameter names of a callback type; the reader
// gives them their parent all the same.
TEST(IAstSerializerTest, CallbackParameterNamesGetTheirParent) {
  IAstSerializer::Programs programs;
  programs.push_back(std::make_unique<Program>());
  auto statement = std::make_unique<ExpressionStatement>();
  auto cast = std::make_unique<CastExpression>();
  auto callback = std::make_unique<CallbackType>();
  callback->cbParams.push_back(std::make_unique<IdentifierType>());
  callback->cbParams.push_back(std::make_unique<IdentifierType>());
  // Two parameters, but one name and one null: giving the names their parent has to pass over the
  // absent entry.
  callback->cbParamNames.push_back(std::make_unique<Identifier>());
  callback->cbParamNames.push_back(nullptr);
  cast->type = std::move(callback);
  cast->expression = std::make_unique<ThisExpression>();
  statement->expression = std::move(cast);
  programs[0]->body.push_back(std::move(statement));

  std::stringstream stream;
  auto serializer = IAstSerializer::create({});
  serializer->serialize(programs, stream);
  auto loaded = serializer->deserialize(stream);
  ASSERT_EQ(loaded.size(), 1u);
  // The casts are unchecked and rely on the statement, cast and callback built above.
  auto* loadedCast =
      static_cast<CastExpression*>(static_cast<ExpressionStatement*>(loaded[0]->body[0].get())->expression.get());
  auto* loadedCallback = static_cast<CallbackType*>(loadedCast->type.get());
  EXPECT_EQ(loadedCallback->parent, loadedCast);
  EXPECT_EQ(loadedCallback->cbParams[1]->parent, loadedCallback);
  ASSERT_NE(loadedCallback->cbParamNames[0], nullptr);
  EXPECT_EQ(loadedCallback->cbParamNames[0]->parent, loadedCallback);
}

TEST(IAstSerializerTest, TimingLinesOnlyWithTheOption) {
  const auto programs = twoTrees();
  // The first group is the label; the measured number differs from run to run, so it is matched
  // but not compared.
  const std::regex line(R"(([A-Za-z ]+) took: [0-9.e+-]+ms\.)");
  auto labels = [&](const std::string& text) {
    std::vector<std::string> result;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) result.push_back((*it)[1]);
    return result;
  };

  std::stringstream stream;
  auto timed = IAstSerializer::create({IAstSerializer::Opt::MEASURE_TIME});
  ::testing::internal::CaptureStderr();
  timed->serialize(programs, stream);
  timed->deserialize(stream);
  // This ends the first capture, which must happen before the second begins: Google Test allows
  // one stderr capture at a time.
  const std::string timedOutput = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(labels(timedOutput), (std::vector<std::string>{"Serialization", "Deserialization"})) << timedOutput;
  // Two line ends for two labels show that no further lines were written.
  EXPECT_EQ(std::count(timedOutput.begin(), timedOutput.end(), '\n'), 2);

  std::stringstream quietStream;
  auto quiet = IAstSerializer::create({});
  ::testing::internal::CaptureStderr();
  quiet->serialize(programs, quietStream);
  quiet->deserialize(quietStream);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace zorv::parser

/*
 * Connects the fixture's own members to a real code generator through its builder, starting from
 * an empty module table.
 */
#include "GeneratorFixture.h"

#include "compiler/typesyntax/TypeCreator.h"

namespace zorv::testing {

// The finder is initialised first because wrappers, modifiers and multiImpl are constructed from
// it.
EmptyGenerator::EmptyGenerator(compiler::DceResult dceResult, bool debugMode,
                               compiler::ICodeGen::INodeListener* listener)
    : finder(compiler::ModuleTable{}, false, compiler::TypeCreator::declarationTyper()),
      wrappers(finder),
      modifiers(finder),
      multiImpl(finder) {
  auto builder = compiler::ICodeGen::IBuilder::create();
  builder->setOutput(written)
      .setReservedNames(&reserved)
      .setFileScopeNames(&fileScope)
      .setDebugMode(debugMode)
      .setDependencyGraph(graph)
      .setNodeListener(listener)
      .setDceResult(std::move(dceResult))
      .setGlobalSymbolFinder(finder)
      .setWrapperManager(wrappers)
      .setNodeModifiersManager(modifiers)
      .setMultiImplInterfaceInfo(multiImpl);
  generator = builder->build();
  // The cast is unchecked and relies on build() returning a CodeGenImpl; generator keeps
  // ownership, so impl is valid only while generator holds that object.
  impl = static_cast<compiler::CodeGenImpl*>(generator.get());
}

}  // namespace zorv::testing

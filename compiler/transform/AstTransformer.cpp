/*
 * Runs the tree passes of a compilation in a fixed order, in one group before dead-code
 * elimination and one after it. The passes share a modify helper and a set of queries owned by a
 * holder, and hand their findings on through locals such as hints, refSites, methodValues and
 * bodies, so a pass cannot be moved ahead of the one that fills its input. While tasks may run on
 * several threads, scopes and guards switch the shared caches to a mode for concurrent reading and
 * switch them back at the end. The holder can be taken away after the passes, and the raw helper
 * pointers then depend on its new owner.
 */
#include <utility>

#include "common/Guard.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/casts/CompilationServices.h"
#include "compiler/dce/Dce.h"
#include "compiler/dce/MultiImplInterfaceInfo.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/generators/IConversionGenerator.h"
#include "compiler/generators/IInternalFuncGenerator.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/generators/ToStringSpecializationGen.h"
#include "compiler/link/FileTypes.h"
#include "compiler/passes/AstTransformPreprocess.h"
#include "compiler/passes/BodySummary.h"
#include "compiler/passes/ExprToSplitMarker.h"
#include "compiler/passes/FuncSpecializedRefReplacer.h"
#include "compiler/passes/IAstSplitter.h"
#include "compiler/passes/ICoercionInserter.h"
#include "compiler/passes/IExpressionReducer.h"
#include "compiler/passes/IFieldsInitializationInserter.h"
#include "compiler/passes/IMainAstTransformPhase.h"
#include "compiler/passes/IMultiImplInterfaceCodeGenerator.h"
#include "compiler/passes/INullableTransformer.h"
#include "compiler/passes/IOverloadConstructorsTransformer.h"
#include "compiler/passes/IRttiInserter.h"
#include "compiler/passes/ITransformationMarker.h"
#include "compiler/passes/OptInliner.h"
#include "compiler/passes/OptimizationMarker.h"
#include "compiler/passes/PostDceAstTransformer.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/transform/IAstTransformer.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// Keeps references and raw pointers to the services, so it owns just the helpers holder, the
// listener, the task runner and the last post-elimination pass object.
class AstTransformerImpl final : public IAstTransformer {
 public:
  // Initialisation follows the declaration order of the members, and three steps rely on it.
  // onThreads tests the runTasks parameter before that parameter is moved from; finder, wrappers,
  // modifiers and typeUtils are set before the holder is built from them; and the two helper
  // pointers are read out of the holder once it exists.
  AstTransformerImpl(const CompilationServices& services, DirectedGraph<symbol_table::Symbol*>* dependencyGraph,
                     Dce& dce, StepListener stepListener, TaskRunner runTasks, const bool* debugLayout)
      : stepListener(std::move(stepListener)),
        debugLayout(debugLayout),
        onThreads(runTasks != nullptr),
        runTasks(std::move(runTasks)),
        finder(&services.finder()),
        wrappers(services.wrappers()),
        modifiers(services.modifiers()),
        fileTypes(services.fileTypes()),
        typeUtils(services.typeUtils()),
        enumUtils(services.enumUtils()),
        castChecker(services.castChecker()),
        dce(dce),
        helpersHolder(
            std::make_unique<AstTransformerHelpersHolder>(finder, modifiers, wrappers, typeUtils, dependencyGraph)),
        transformUtils(helpersHolder->getTransformUtils()),
        modifyHelper(helpersHolder->getModifyHelper()) {}

  // The objects of the operation are locals in creation order, so that they are
  // destroyed in reverse order on return and on an exception alike.
  std::unique_ptr<MultiImplInterfaceInfo> transform(Programs* programs) override {
    const GlobalSymbolFinder& S = *finder;
    AstModifyHelper& H = *modifyHelper;
    const AstTransformUtils& U = *transformUtils;

    step("main program");
    // Stays on until the implicit casts are inserted, since the arithmetic expressions made up to
    // then need their operand types recorded for later readers.
    H.getNodeCreator().recordOperandTypes(true);
    const Maybe<parser::Program*> mainProgram = fileTypes.getMainProgram();
    step("internal holders");
    // Can add a program to the list, so it comes before the preprocessing: the passes from there
    // on walk the extended list.
    H.createInternalFreeFunctionsContainers(programs, mainProgram);
    step("preprocess");
    // Filled by the preparation and read by collectCodeInfo below.
    Dce::CodeInfoHints hints;
    // The call sites found while preparing are kept here until specializeMethodCalls, which needs
    // generators that do not exist yet at this point.
    FuncSpecializedRefReplacer::Sites refSites;
    {
      // The programs are prepared on several threads: meanwhile the modifiers cache is only read.
      const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
      // The result is assigned to a variable outside the block, so it outlives the read-only
      // scope, which ends as soon as the tasks are done.
      refSites = AstTransformPreprocess::prepare(*programs, S, modifiers, H, &hints, runTasks);
    }
    step("code information");
    Dce::CodeInfo codeInfo = dce.collectCodeInfo(mainProgram, *programs, &hints);
    step("multi-implemented interfaces");
    std::unique_ptr<MultiImplInterfaceInfo> result = codeInfo.takeMultiImplInterfaceInfo();
    // Replaces a missing result by a fresh object, so the code generator near the end can take
    // result.get() and the caller receives a non-null pointer.
    if (!result) result = std::make_unique<MultiImplInterfaceInfo>(S);
    step("string conversions");
    ToStringSpecializationGen toStringGen(S, wrappers, H, codeInfo.getSystemDictionaryInfo());
    step("type information helper");
    // Without a debugLayout pointer the last argument is true; with one, it is the value pointed
    // to at this moment, not at construction.
    auto rtti = IRttiGeneratorHelper::create(S, wrappers, modifiers, typeUtils, H, toStringGen,
                                             debugLayout == nullptr || *debugLayout);
    step("closure generator");
    auto closures = IClosureGenerator::create(S, modifiers, typeUtils, H);
    step("internal-function generator");
    auto internalFuncs = IInternalFuncGenerator::create(S, H);
    step("specialized references");
    FuncSpecializedRefReplacer(S, wrappers, H, toStringGen, *internalFuncs).specializeMethodCalls(refSites);
    step("implicit casts and split marks");
    // Filled while the casts are inserted and handed to the transformation marker, three passes
    // later.
    MethodValueSummary methodValues;
    ExprToSplitMarker::insertCastsAndMark(*programs, modifiers, S, U, H, *closures, methodValues, runTasks);
    // No later step reads the operand types of the arithmetic expressions it makes.
    H.getNodeCreator().recordOperandTypes(false);
    step("split");
    // Kept as a local and not a temporary, because the nullable transformer below is built with
    // the same splitter.
    auto splitter = IAstSplitter::create(H, modifiers);
    {
      // The programs are split on several threads: meanwhile the modifiers cache is only read.
      const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
      splitter->split(*programs, runTasks);
    }
    step("conversion generator");
    auto conversions = IConversionGenerator::create(S, wrappers, typeUtils, castChecker, H, *rtti, enumUtils);
    step("coercions");
    auto coercions = ICoercionInserter::create(typeUtils, H, *conversions);
    // One summary goes through the coercions, the nullable transformer and the transformation
    // marker, so those three must stay in this order.
    BodySummary bodies;
    coercions->insert(*programs, bodies, modifiers, runTasks);
    step("nullable types");
    INullableTransformer::create(S, H, modifiers, U, *splitter)->transform(*programs, bodies, modifiers, runTasks);
    step("transformation marks");
    ITransformationMarker::create(S, modifiers, *closures)->mark(*programs, bodies, methodValues, runTasks);
    step("main lowering");
    {
      auto phase = IMainAstTransformPhase::create(S, wrappers, modifiers, typeUtils, castChecker, U, H, *rtti,
                                                  *closures, *internalFuncs, *conversions);
      // Both branches lower the same programs. Sharing the caches is set up just when a task
      // runner was given; the serial branch passes none and leaves the caches in their normal
      // mode.
      if (onThreads) {
        // The programs are lowered on several threads: meanwhile the caches of the
        // modifiers and of the wrappers are only read, the type utilities' are locked
        // and the unsafe casts are shared.
        const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
        wrappers.shareCaches(true);
        typeUtils.shareCaches(true);
        H.setUnsafeCastsShared(true);
        // Undoes the three switches in the reverse of the order they were set, on an exception
        // too. Being declared after readOnly, it runs before the modifiers cache becomes writable
        // again.
        const common::Guard unshared([&] {
          H.setUnsafeCastsShared(false);
          typeUtils.shareCaches(false);
          wrappers.shareCaches(false);
        });
        phase->transform(*programs, runTasks);
      } else {
        phase->transform(*programs);
      }
    }
    step("type information edits");
    // Comes after the lowering, which was given this generator, and before the marks and the
    // inlining look at the trees.
    rtti->finish();
    step("optimization marks");
    OptimizationMarker::mark(*programs, modifiers, *conversions, runTasks);
    step("inlining");
    // The functions returned by the inliner are the ones whose parameter conversions are inserted
    // next, so that step cannot run before the inlining.
    const std::vector<parser::Node*> functions =
        OptInliner::doInline(*programs, S, modifiers, typeUtils, H, codeInfo.getSystemDictionaryInfo(), runTasks);
    step("parameter conversions");
    {
      // The conversions run on several threads: meanwhile the modifiers cache is only
      // read, and answers not in it are computed without being stored.
      const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
      coercions->insertParamsConversions(functions, runTasks);
    }
    step("conversion edits");
    // The coercion inserter was built on this generator, so the edits are finished once its last
    // use, the parameter conversions, is over.
    conversions->finish();
    step("type information");
    IRttiInserter::create(S, modifiers, *rtti)->insert(*programs, runTasks);
    step("bridge methods");
    IMultiImplInterfaceCodeGenerator::create(S, typeUtils, result.get(), H, *rtti)->generate(*programs);
    step("string folding");
    IExpressionReducer::create(S, H)->reduce(*programs, runTasks);
    // Both notes go to the Dce object that outlives this call, because rtti is destroyed on return
    // and a later elimination could no longer ask it.
    if (rtti->markedOriginalInstanceof()) dce.noteOriginalInstanceofMarks();
    dce.noteLoweringNames(H.getFakeIdGen().made());
    // The listener hears this name before the locals are destroyed; their destruction follows with
    // the return.
    step("release");
    return result;
  }

  // Uses the helpers through raw pointers, so if takeHelpersHolder was called earlier, the
  // holder's new owner must still keep it alive here.
  void transformAfterDce(Programs* programs, DceResult* dceResult) override {
    step("class merging");
    // The new pass object replaces the old one, which is destroyed at the assignment.
    postDceTransformer =
        std::make_unique<PostDceAstTransformer>(*finder, modifiers, typeUtils, *modifyHelper, *dceResult);
    // The pass object is a member and not a local, so it survives this call until the next one
    // replaces it or the transformer is destroyed.
    postDceTransformer->transform(*programs, runTasks);
    step("overloaded constructors");
    IOverloadConstructorsTransformer::create(*modifyHelper, dceResult)
        ->transform(*programs, fileTypes.getMainProgram());
    step("field initialisation");
    IFieldsInitializationInserter::create(modifiers, *modifyHelper, *dceResult)->insert(*programs, runTasks);
  }

  // Moves the ownership out but leaves transformUtils and modifyHelper pointing at the same
  // objects, which is why they are stored apart from the holder.
  std::unique_ptr<AstTransformerHelpersHolder> takeHelpersHolder() override { return std::move(helpersHolder); }

 private:
  void step(std::string_view name) const {
    if (stepListener) stepListener(name);
  }

  const StepListener stepListener;
  // A pointer and not a value, so the caller may still change the setting between create and
  // transform.
  const bool* const debugLayout;
  // Whether the tasks run on several threads: the main lowering then walks the
  // programs as tasks.
  const bool onThreads;
  // Empty at one thread: every step then takes its serial walk.
  const TaskRunner runTasks;
  GlobalSymbolFinder* finder;
  const WrapperManager& wrappers;
  // Not const: a step that runs on several threads makes its cache read-only meanwhile.
  NodeModifiersManager& modifiers;
  const IFileTypes& fileTypes;
  const ITypeUtils& typeUtils;
  const IEnumUtils& enumUtils;
  const CastChecker& castChecker;
  Dce& dce;
  // Declared after the services it is built from and before postDceTransformer, which refers to
  // the modify helper and is therefore destroyed first.
  std::unique_ptr<AstTransformerHelpersHolder> helpersHolder;
  // Stay valid as long as whoever holds the holder keeps it.
  AstTransformUtils* transformUtils;
  AstModifyHelper* modifyHelper;
  std::unique_ptr<PostDceAstTransformer> postDceTransformer;
};

}  // namespace

// The modify helper receives *transformUtils, so the queries must be built first; the declaration
// order of the two members in the class ensures it.
AstTransformerHelpersHolder::AstTransformerHelpersHolder(GlobalSymbolFinder* finder,
                                                         const NodeModifiersManager& modifiers,
                                                         const WrapperManager& wrappers, const ITypeUtils& typeUtils,
                                                         DirectedGraph<symbol_table::Symbol*>* dependencyGraph)
    : transformUtils(std::make_unique<AstTransformUtils>(*finder, wrappers, modifiers)),
      modifyHelper(std::make_unique<AstModifyHelper>(finder, modifiers, wrappers, typeUtils, *transformUtils,
                                                     dependencyGraph)) {}

// Resets the helper before the queries it refers to, so the order is spelled out and does not hang
// on the order of the members. The body also sits where both types are complete, which unique_ptr
// needs to delete them.
AstTransformerHelpersHolder::~AstTransformerHelpersHolder() {
  modifyHelper.reset();
  transformUtils.reset();
}

std::unique_ptr<IAstTransformer> IAstTransformer::create(const CompilationServices& services,
                                                         DirectedGraph<symbol_table::Symbol*>* dependencyGraph,
                                                         Dce& dce, StepListener stepListener, TaskRunner runTasks,
                                                         const bool* debugLayout) {
  return std::make_unique<AstTransformerImpl>(services, dependencyGraph, dce, std::move(stepListener),
                                              std::move(runTasks), debugLayout);
}

}  // namespace zorv::compiler

#pragma once

// The JavaScript code generator: it writes the one-line program of a compilation
// into a string, assembled through its builder. A node listener follows the output
// node by node (the source-map builder is one).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/TaskRunner.h"
#include "compiler/codegen/ExprOrder.h"

namespace zorv::parser {
class Node;
class Program;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class CompilationServices;
class DceResult;
class ErrorLog;
class GlobalSymbolFinder;
class MultiImplInterfaceInfo;
class NodeModifiersManager;
class OutputBuffer;
class WrapperManager;

class ICodeGen {
 public:
  using SymbolGraph = DirectedGraph<symbol_table::Symbol*>;

  // Told when generation starts and ends, and before the first and after the last
  // character of every node that an emitter brackets.
  class INodeListener {
   public:
    virtual ~INodeListener();
    virtual void onStart(const ICodeGen& codeGen) = 0;
    virtual void onFinish(const ICodeGen& codeGen) = 0;
    virtual void onNodeBefore(parser::Node* node) = 0;
    virtual void onNodeAfter(parser::Node* node) = 0;
  };

  class IBuilder {
   public:
    using Programs = std::vector<std::unique_ptr<parser::Program>>;

    static std::unique_ptr<IBuilder> create();
    virtual ~IBuilder();

    // The generator appends the program to text, which must outlive it.
    virtual IBuilder& setOutput(std::string& text) = 0;
    virtual IBuilder& setReservedNames(std::unordered_set<std::string>* names) = 0;
    virtual IBuilder& setFileScopeNames(std::unordered_set<std::string>* names) = 0;
    virtual IBuilder& setDebugMode(bool debugMode) = 0;
    virtual IBuilder& setCompactDebugMode() = 0;
    virtual IBuilder& setMainProgram(parser::Program* program) = 0;
    virtual IBuilder& setPrograms(const Programs& programs) = 0;
    virtual IBuilder& setDependencyGraph(const SymbolGraph& graph) = 0;
    virtual IBuilder& setNodeListener(INodeListener* listener) = 0;
    virtual IBuilder& setDceResult(DceResult&& result) = 0;
    virtual IBuilder& setGlobalSymbolFinder(const GlobalSymbolFinder& finder) = 0;
    virtual IBuilder& setWrapperManager(const WrapperManager& wrapperManager) = 0;
    virtual IBuilder& setNodeModifiersManager(const NodeModifiersManager& modifiersManager) = 0;
    // The finder, the wrapper manager and the modifiers manager of the record.
    virtual IBuilder& setServices(const CompilationServices& services) = 0;
    virtual IBuilder& setErrorLog(ErrorLog& errorLog) = 0;
    virtual IBuilder& setMultiImplInterfaceInfo(const MultiImplInterfaceInfo& info) = 0;
    // With two threads or more, the output is written in chunks on the runner's tasks
    // and joined in order, the same text as when one thread writes it all.
    virtual IBuilder& setTaskRunner(const common::TaskRunner& runner, size_t threads) = 0;

    // A new generator from the settings; the builder stays usable.
    virtual std::unique_ptr<ICodeGen> build() = 0;
  };

  // Tells the listener of the end of its node when destroyed, unless it ended before
  // (end()) or has no listener. Two words, made for every bracketed node.
  class NodeGuard {
   public:
    NodeGuard() = default;
    NodeGuard(INodeListener* listener, parser::Node* node) : listener(listener), node(node) {}
    NodeGuard(NodeGuard&& other) noexcept : listener(other.listener), node(other.node) { other.listener = nullptr; }
    NodeGuard(const NodeGuard&) = delete;
    NodeGuard& operator=(const NodeGuard&) = delete;
    // Ends the target's own node first, then takes over the other's.
    NodeGuard& operator=(NodeGuard&& other) noexcept {
      if (this != &other) {
        end();
        listener = other.listener;
        node = other.node;
        other.listener = nullptr;
      }
      return *this;
    }
    ~NodeGuard() { end(); }

    // Tells the listener now; afterwards the guard does nothing.
    void end() {
      if (listener != nullptr) {
        INodeListener* const told = listener;
        listener = nullptr;
        told->onNodeAfter(node);
      }
    }
    bool isSet() const noexcept { return listener != nullptr; }

   private:
    INodeListener* listener = nullptr;
    parser::Node* node = nullptr;
  };

  // Writes ")" to its output when destroyed; an empty one writes nothing.
  class ParenGuard {
   public:
    ParenGuard() = default;
    explicit ParenGuard(OutputBuffer& out) : out(&out) {}
    ParenGuard(ParenGuard&& other) noexcept : out(other.out) { other.out = nullptr; }
    ParenGuard(const ParenGuard&) = delete;
    ParenGuard& operator=(const ParenGuard&) = delete;
    ParenGuard& operator=(ParenGuard&&) = delete;
    ~ParenGuard() {
      if (out != nullptr) close();
    }

    bool isSet() const noexcept { return out != nullptr; }

   private:
    void close();

    OutputBuffer* out = nullptr;
  };

  // Restores the precedence context it replaced when it is destroyed.
  class ExprOrderGuard {
   public:
    ExprOrderGuard(ExprOrder::Op& order, bool& wrapEqual, ExprOrder::Op newOrder, bool newWrapEqual)
        : order(&order), wrapEqual(&wrapEqual), previousOrder(order), previousWrapEqual(wrapEqual) {
      order = newOrder;
      wrapEqual = newWrapEqual;
    }
    ExprOrderGuard(ExprOrderGuard&& other) noexcept;
    ExprOrderGuard(const ExprOrderGuard&) = delete;
    ExprOrderGuard& operator=(const ExprOrderGuard&) = delete;
    ExprOrderGuard& operator=(ExprOrderGuard&&) = delete;
    ~ExprOrderGuard() {
      if (order != nullptr) {
        *order = previousOrder;
        *wrapEqual = previousWrapEqual;
      }
    }

   private:
    ExprOrder::Op* order;
    bool* wrapEqual;
    ExprOrder::Op previousOrder;
    bool previousWrapEqual;
  };

  virtual ~ICodeGen();

  // Writes the whole program; called once.
  virtual void generate() = 0;
  // 1-based; 3 once the header is written.
  virtual uint32_t getCurrentLine() const = 0;
  // 0-based, in UTF-16 units since the start of the current line.
  virtual int64_t getCurrentColumn() const = 0;
  // The write position as a mark that columnOfMark turns into the column: cheaper to
  // take than the column, for a listener that notes many positions and reads their
  // columns at the end. Marks grow with the output, and a later mark never gives an
  // earlier column. By default the mark is the column itself.
  virtual int64_t getCurrentMark() const { return getCurrentColumn(); }
  // The column of a mark taken on the current line; converting marks in ascending
  // order costs the least.
  virtual int64_t columnOfMark(int64_t mark) const { return mark; }
  // Emits one node; null writes nothing.
  virtual void visitNode(parser::Node* node) = 0;
  // With a listener: tells it of the node now and returns a guard that tells it of the
  // node's end; without one an empty guard.
  virtual NodeGuard callNodeListener(parser::Node* node) = 0;
  // What the generator writes through; its text lands in the builder's output.
  virtual OutputBuffer& getOutput() = 0;
  // The Object.create fallback's name; empty when the program needs none.
  virtual const std::string& getObjectCreateFuncName() const = 0;
  virtual std::string getThisName() const = 0;
  [[nodiscard]] virtual ExprOrderGuard setExprOrder(ExprOrder::Op order) = 0;
  [[nodiscard]] virtual ExprOrderGuard setExprOrderWrappingEqual(ExprOrder::Op order, bool wrapEqual) = 0;
  // Writes "(" and returns a guard writing ")" when an expression of the given order
  // needs parentheses in the current context; otherwise an empty guard.
  [[nodiscard]] virtual ParenGuard wrapByGroupExprIfNeeded(ExprOrder::Op order) = 0;
};

}  // namespace zorv::compiler

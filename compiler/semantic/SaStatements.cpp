// Formal parameters, labels, and the order of the catch clauses of a try
// statement: the catch-all clause last, no clause hidden by an earlier one for
// a base class, no two clauses for one type.

#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/semantic/SemanticAnalysisImpl.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// Catch types with the clauses that catch them, in the order the types first appear.
class SeenCatchTypes {
 public:
  struct Entry {
    ZorvType type;
    ErrorLog::Locations clauses;
  };

  void add(const ZorvType& type, const parser::SourceLocation& clause) {
    auto [at, added] = index.emplace(type, entries.size());
    if (added) entries.push_back({type, {}});
    entries[at->second].clauses.push_back(clause);
  }
  const std::vector<Entry>& inOrder() const { return entries; }

 private:
  std::vector<Entry> entries;
  std::unordered_map<ZorvType, size_t> index;
};

bool isStruct(const ZorvType& type) { return type.getKind() == ZorvType::Kind::STRUCT; }

}  // namespace

bool SemanticAnalysisImpl::visitRes(parser::FormalParameter* node) {
  checkDeclaration(node, node->id.get());
  checkRedeclaration(node, node->id.get());
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::LabeledStatement* node) {
  checkShadowing(node, node->label.get(), node->scope.get());
  visitChildren(node);
  return true;
}

bool SemanticAnalysisImpl::visitRes(parser::TryStatement* node) {
  visitChildren(node);
  SeenCatchTypes seen;
  const size_t count = node->handlers.size();
  for (size_t i = 0; i < count; ++i) {
    parser::CatchClause* clause = node->handlers[i].get();
    if (clause == nullptr) continue;
    if (!clause->param) {
      if (i + 1 != count) errorLog->error(ErrorCode::CatchAllNotLast, {clause->getLoc()});
      continue;
    }
    const parser::Type* typeNode = clause->param->type.get();
    const ZorvType& type = typeNode != nullptr ? global_annotation::getZorvType(typeNode) : Types::NONE();
    if (type.getKind() == ZorvType::Kind::ERROR) continue;
    // Only classes and interfaces hide one another; external types and
    // constrained generic parameters take part in the duplicate check alone.
    if (isStruct(type)) {
      for (const auto& earlier : seen.inOrder()) {
        if (isStruct(earlier.type) && earlier.type.isBaseOf(type)) {
          const std::string parent = earlier.type.toString();
          const std::string child = type.toString();
          errorLog->error(ErrorCode::HiddenCatchClause, {clause->getLoc(), earlier.clauses.front()},
                          {{"typeParent", parent}, {"typeChild", child}});
          break;
        }
      }
    }
    seen.add(type, clause->getLoc());
  }
  for (const auto& entry : seen.inOrder()) {
    if (entry.clauses.size() >= 2)
      errorLog->error(ErrorCode::DuplicateCatchClause, entry.clauses, {{"type", entry.type.toString()}});
  }
  return true;
}

}  // namespace zorv::compiler

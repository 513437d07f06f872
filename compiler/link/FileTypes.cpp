/*
 * Sorts programs into kinds by their top-level statements and picks the main one from those kinds.
 * classify must run first: it fills the map of kinds and then chooses from it, and the queries
 * only read what it stored.
 */
#include "compiler/link/FileTypes.h"

#include <ostream>
#include <unordered_map>

#include "common/StrictLookup.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {
namespace {

using parser::Program;
using parser::Statement;

class FileTypesImpl final : public IFileTypes {
 public:
  explicit FileTypesImpl(Options options) : mainFileRequired(!options.test(Option::MAIN_FILE_OPTIONAL)) {}

  void classify(ErrorLog& log, const Programs& programs) override {
    // The kinds of all programs must be recorded before the choice below, which reads them back
    // from the map.
    for (const auto& program : programs) types[program.get()] = kindOf(*program);
    chooseMainProgram(log, programs);
  }

  Type getType(const Program* program) const override { return common::strictAt(types, program); }
  Maybe<Program*> getMainProgram() const override { return mainProgram; }
  // The null test matters when no main program was chosen: a null argument would otherwise equal
  // mainProgram and count as main.
  bool isMainProgram(const Program* program) const override { return program != nullptr && program == mainProgram; }

  bool isAllowedInModuleFile(Statement* statement) const override {
    Statement* inner = astutils::declarations::getModified(statement);
    if (inner == nullptr) return false;
    switch (inner->kindId) {
      case parser::ModuleDeclaration::ID:
      case parser::ExternalStatement::ID:
      case parser::ImportStatement::ID:
      case parser::EmptyStatement::ID:
        return true;
      default:
        return false;
    }
  }

 private:
  static bool hasInitialisedDeclarator(const parser::ExternalStatement& statement) {
    for (const auto& declarator : statement.declarators) {
      if (declarator && declarator->init) return true;
    }
    return false;
  }

  // A module declaration anywhere makes a module file; other code makes a main
  // file; initialised externals count only while nothing else was seen.
  Type kindOf(const Program& program) const {
    Type kind = Type::EMPTY;
    for (const auto& entry : program.body) {
      Statement* statement = astutils::declarations::getModified(entry.get());
      if (statement == nullptr) continue;
      switch (statement->kindId) {
        case parser::ModuleDeclaration::ID:
          // Returns at once, since nothing after or before a module declaration can change the
          // kind.
          return Type::MODULE;
        case parser::ExternalStatement::ID:
          // Only an EMPTY file is raised here, so code seen earlier keeps the file MAIN.
          if (kind == Type::EMPTY && hasInitialisedDeclarator(*static_cast<parser::ExternalStatement*>(statement))) {
            kind = Type::INIT_EXTERNAL_DECL;
          }
          break;
        case parser::ImportStatement::ID:
        case parser::EmptyStatement::ID:
          break;
        default:
          // Keeps looping, because a module declaration further down still turns the file into a
          // module file.
          kind = Type::MAIN;
      }
    }
    return kind;
  }

  // A main file beats initialised externals, and those beat an empty file. For files of kinds
  // EMPTY, INIT_EXTERNAL_DECL, MAIN, MAIN the candidates go from the first file to the second,
  // then to the third, then to the third and fourth, which reports SeveralMainFiles.
  void chooseMainProgram(ErrorLog& log, const Programs& programs) {
    std::vector<Program*> candidates;
    Type best = Type::EMPTY;
    for (const auto& entry : programs) {
      Program* program = entry.get();
      switch (types.at(program)) {
        case Type::MAIN:
          if (best != Type::MAIN) candidates.clear();
          candidates.push_back(program);
          best = Type::MAIN;
          break;
        case Type::INIT_EXTERNAL_DECL:
          // Only the first such file becomes a candidate, so several of them are no error.
          if (best == Type::EMPTY) {
            candidates = {program};
            best = Type::INIT_EXTERNAL_DECL;
          }
          break;
        case Type::EMPTY:
          // best stays EMPTY, so a later file of a stronger kind still replaces this one.
          if (candidates.empty()) candidates.push_back(program);
          break;
        case Type::MODULE:
          break;
      }
    }
    if (candidates.empty()) {
      // Happens when there are no programs or only module files; mainProgram then stays as it was.
      if (mainFileRequired) log.error(ErrorCode::NoMainFile, {});
      return;
    }
    // With several main files the first in program order is still chosen, besides the error.
    mainProgram = candidates.front();
    if (candidates.size() > 1) {
      ErrorLog::Locations locations;
      for (Program* program : candidates) locations.push_back(program->getLoc());
      log.error(ErrorCode::SeveralMainFiles, locations);
    }
  }

  bool mainFileRequired;
  std::unordered_map<const Program*, Type> types;
  Program* mainProgram = nullptr;
};

}  // namespace

IFileTypes::~IFileTypes() = default;

std::unique_ptr<IFileTypes> IFileTypes::create(Options options) { return std::make_unique<FileTypesImpl>(options); }

std::ostream& operator<<(std::ostream& out, IFileTypes::Type type) {
  switch (type) {
    case IFileTypes::Type::MODULE:
      return out << "MODULE";
    case IFileTypes::Type::MAIN:
      return out << "MAIN";
    case IFileTypes::Type::INIT_EXTERNAL_DECL:
      return out << "INIT_EXTERNAL_DECL";
    case IFileTypes::Type::EMPTY:
      return out << "EMPTY";
  }
  return out << "<ERROR>";
}

}  // namespace zorv::compiler

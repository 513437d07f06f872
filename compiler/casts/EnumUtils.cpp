/*
 * Checks the enumerators of an enumeration, records their values and later writes out the values
 * left implicit. Validation types names and initialisers through the caller's typer, keeps a
 * running value for enumerators without an initialiser, and annotates each enumerator with the
 * enumeration type or ERROR. assignDefaultValues reads those annotations, so it has to run after
 * validation. The same validation can run dry, to learn whether a declaration has faults without
 * logging or recording them. Records are keyed by the declaration's address and are written under
 * a mutex.
 */
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/InternalError.h"
#include "common/StrictLookup.h"
#include "compiler/casts/IEnumUtils.h"
#include "compiler/casts/IEnumeratorTyper.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using parser::EnumDeclaration;
using parser::Enumerator;
using parser::Expression;
using parser::NumericLiteral;
using parser::UnaryExpression;

// The types an enumerator may be initialised with; the underlying types whose
// range is checked are the same six.
const std::unordered_set<ZorvType>& integerTypes() {
  static const std::unordered_set<ZorvType> types{Types::SIGNED_BYTE(),    Types::BYTE(), Types::SHORT(),
                                                  Types::UNSIGNED_SHORT(), Types::INT(),  Types::UNSIGNED_INT()};
  return types;
}

// A numeric literal under any chain of unary plus and minus signs.
bool isSignedNumericLiteral(Expression* expression) {
  // Looks through nested signs, so - + 5 passes, while ~5 or a sign without an argument does not.
  while (isa<UnaryExpression>(expression)) {
    auto* unary = static_cast<UnaryExpression*>(expression);
    if (unary->op != UnaryExpression::Op::PLUS && unary->op != UnaryExpression::Op::MINUS) return false;
    if (!unary->argument) return false;
    expression = unary->argument.get();
  }
  return isa<NumericLiteral>(expression);
}

// The value after v; the largest value is followed by the smallest.
int64_t next(int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) + 1); }

class EnumUtilsImpl final : public IEnumUtils {
 public:
  EnumUtilsImpl() : syntaxTreeDelegate({parser::SyntaxTreeDelegate::Options::LINK_PARENTS}) {}

  void validateEnumerators(EnumDeclaration* declaration, ErrorLog& errorLog, IEnumeratorTyper& typer) override;
  bool isFaultless(EnumDeclaration* declaration, IEnumeratorTyper& typer) override;
  void assignDefaultValues(EnumDeclaration* declaration) override;

  // An entry exists only after validateEnumerators has finished for this declaration; a dry run
  // adds none.
  const std::set<int64_t>& getValues(const EnumDeclaration* declaration) const override {
    return common::strictAt(values, declaration);
  }
  // Empty when the declaration was not validated, has no valid values, or has gaps between them:
  // 1, 2, 4 gives no range.
  Maybe<Range> getRange(const EnumDeclaration* declaration) const override {
    auto found = ranges.find(declaration);
    if (found == ranges.end()) return {};
    return found->second;
  }
  // An enumerator written without an initialiser has a value here only after assignDefaultValues
  // has run.
  int64_t getEnumeratorValue(Enumerator* enumerator) const override {
    if (!enumerator->value) common::internalError("enumerator without value");
    return astutils::expressions::getNumericLiteralValue(enumerator->value.get());
  }

 private:
  // A literal holding value: a negative value is unary minus over the literal
  // of its magnitude. Every node made gets the scope and the type.
  // validateEnumerators, or its dry run without a log; false after a fault.
  bool validate(EnumDeclaration* declaration, ErrorLog* errorLog, IEnumeratorTyper& typer);
  std::unique_ptr<Expression> makeValueLiteral(int64_t value, const std::weak_ptr<symbol_table::Scope>& scope,
                                               const ZorvType& type);

  parser::SyntaxTreeDelegate syntaxTreeDelegate;
  // The records are written by the type check, whose threads validate the enumerations
  // declared in function bodies; they are read after it.
  std::mutex recording;
  std::unordered_map<const EnumDeclaration*, std::set<int64_t>> values;
  std::unordered_map<const EnumDeclaration*, Range> ranges;
};

void EnumUtilsImpl::validateEnumerators(EnumDeclaration* declaration, ErrorLog& errorLog, IEnumeratorTyper& typer) {
  validate(declaration, &errorLog, typer);
}

// The scan comes before the dry run so that a non-constant initialiser anywhere ends the check
// before the typer has been called for any enumerator.
bool EnumUtilsImpl::isFaultless(EnumDeclaration* declaration, IEnumeratorTyper& typer) {
  for (const auto& enumerator : declaration->enumerators) {
    if (enumerator && enumerator->value && !isSignedNumericLiteral(enumerator->value.get())) return false;
  }
  return validate(declaration, nullptr, typer);
}

// Without a log (a dry run), nothing is reported or recorded, and the first fault ends
// the run.
bool EnumUtilsImpl::validate(EnumDeclaration* declaration, ErrorLog* errorLog, IEnumeratorTyper& typer) {
  const ZorvType* recordedUnderlying =
      declaration->underlyingType ? global_annotation::getValidZorvType(declaration->underlyingType.get()) : nullptr;
  const ZorvType underlyingType = recordedUnderlying ? *recordedUnderlying : Types::ERROR();
  // A missing, ERROR or other underlying type turns the range check off instead of reporting each
  // enumerator.
  const bool checkRange = integerTypes().contains(underlyingType);
  const auto symbol = astutils::node_symbols::getSymbolOfNode(declaration);
  const ZorvType enumType = symbol ? TypeCreator::createEnum(symbol) : Types::ERROR();
  const bool dry = errorLog == nullptr;
  if (dry && enumType.getKind() == ZorvType::Kind::ERROR) return false;

  bool faultless = true;
  // Starting at -1 makes the first implicit enumerator 0: A, B = 5, C gives 0, 5, 6.
  int64_t running = -1;
  std::set<int64_t> valueSet;
  for (auto& enumerator : declaration->enumerators) {
    if (!enumerator) continue;
    if (enumerator->id) typer.typeName(enumerator->id);

    ZorvType enumeratorType = enumType;
    if (!enumerator->value) {
      running = next(running);
    } else if (!isSignedNumericLiteral(enumerator->value.get())) {
      if (dry) return false;
      faultless = false;
      errorLog->error(ErrorCode::NonConstantEnumerator, {enumerator->value->getLoc()});
      // The initialiser is typed even though it was refused. The continue leaves the running value
      // alone, so after A = 3 and a refused B, an implicit C gets 4.
      typer.typeInitialiser(enumerator->value);
      global_annotation::insertType(enumerator.get(), Types::ERROR());
      continue;
    } else {
      const ZorvType initialiserType = typer.typeInitialiser(enumerator->value);
      // The initialiser's own rule has reported an ERROR type.
      if (initialiserType.getKind() == ZorvType::Kind::ERROR) {
        if (dry) return false;
        faultless = false;
        global_annotation::insertType(enumerator.get(), Types::ERROR());
        continue;
      }
      // Reduced first, because an integer literal's type may still be a choice between several
      // candidates.
      if (!integerTypes().contains(initialiserType.reduceToSingleType())) {
        if (dry) return false;
        faultless = false;
        errorLog->error(ErrorCode::EnumeratorValueType, {enumerator->value->getLoc()},
                        {{"type", initialiserType.toString()}});
        global_annotation::insertType(enumerator.get(), Types::ERROR());
        continue;
      }
      running = astutils::expressions::getNumericLiteralValue(enumerator->value.get());
    }

    // Applies to implicit values as well, which can leave the range by counting past its end. An
    // out-of-range value stays in running but is not added to the set.
    if (checkRange && !typer.isValueInRange(running, underlyingType)) {
      if (dry) return false;
      faultless = false;
      const auto enumeratorSymbol =
          astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>(enumerator.get()));
      const std::string name = enumeratorSymbol ? enumeratorSymbol->fqn
                               : enumerator->id ? enumerator->id->name.str()
                                                : "";
      errorLog->error(ErrorCode::EnumeratorOutOfRange, {enumerator->getLoc()},
                      {{"value", std::to_string(running)}, {"enumerator", name}, {"type", underlyingType.toString()}});
      enumeratorType = Types::ERROR();
    } else if (!dry) {
      // Equal values collapse into one entry, so the set may be smaller than the number of
      // enumerators.
      valueSet.insert(running);
    }
    if (!dry) global_annotation::insertType(enumerator.get(), enumeratorType);
  }
  if (dry) return true;

  // Taken only now, so that threads do not wait for each other while enumerators are being typed.
  const std::lock_guard<std::mutex> lock(recording);
  // Distinct values have no gaps when largest minus smallest equals their count less one: 3, 4, 5
  // gives 2 and 2, but 1, 2, 4 gives 3 and 2. The subtraction is unsigned because the span of two
  // int64_t values can overflow a signed one. The empty test must stay first, as an empty set has
  // no element to read.
  if (!valueSet.empty() &&
      static_cast<uint64_t>(*valueSet.rbegin()) - static_cast<uint64_t>(*valueSet.begin()) == valueSet.size() - 1) {
    ranges.try_emplace(declaration, Range{*valueSet.begin(), *valueSet.rbegin()});
  }
  // Comes after the range test because it moves the set away. try_emplace keeps the first record
  // if a declaration is validated again.
  values.try_emplace(declaration, std::move(valueSet));
  return faultless;
}

// Gives each valid enumerator without an initialiser a literal of the underlying type, and does
// nothing when that type is absent or ERROR. Since existing values are kept, a second call adds
// nothing.
void EnumUtilsImpl::assignDefaultValues(EnumDeclaration* declaration) {
  if (!declaration->underlyingType) return;
  const ZorvType underlyingType = global_annotation::getExistingZorvType(declaration->underlyingType.get());
  if (underlyingType.getKind() == ZorvType::Kind::ERROR) return;

  int64_t running = -1;
  for (auto& enumerator : declaration->enumerators) {
    if (!enumerator) continue;
    const ZorvType::Kind kind = global_annotation::getZorvType(enumerator.get()).getKind();
    if (kind == ZorvType::Kind::NONE || kind == ZorvType::Kind::ERROR) continue;
    if (enumerator->value) {
      // A written value restarts the count, so the next implicit enumerator gets this value plus
      // one.
      running = astutils::expressions::getNumericLiteralValue(enumerator->value.get());
      continue;
    }
    running = next(running);
    enumerator->value = makeValueLiteral(running, enumerator->scope, underlyingType);
    // The new expression was attached by plain assignment, so its link back to the enumerator is
    // set here.
    syntaxTreeDelegate.setParent(enumerator.get(), enumerator->value.get());
  }
}

// For -3 this makes the literal 3 and puts a minus over it; zero and positive values stay plain
// literals. The lowest int64_t has the magnitude 9223372036854775808, which only the unsigned type
// can hold, hence the subtraction from 0 in uint64_t.
std::unique_ptr<Expression> EnumUtilsImpl::makeValueLiteral(int64_t value,
                                                            const std::weak_ptr<symbol_table::Scope>& scope,
                                                            const ZorvType& type) {
  // The magnitude as unsigned text, so that the lowest value has one too.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::unique_ptr<Expression> literal = syntaxTreeDelegate.createNumericLiteral(std::to_string(magnitude));
  literal->scope = scope;
  global_annotation::insertType(literal.get(), type);
  if (value >= 0) return literal;
  std::unique_ptr<Expression> negated =
      syntaxTreeDelegate.createUnaryExpression(UnaryExpression::Op::MINUS, std::move(literal));
  // The sign is a node of its own, so it needs the scope and type as much as the literal beneath
  // it.
  negated->scope = scope;
  global_annotation::insertType(negated.get(), type);
  return negated;
}

}  // namespace

IEnumUtils::~IEnumUtils() = default;

std::unique_ptr<IEnumUtils> IEnumUtils::create(const ITypeUtils&) { return std::make_unique<EnumUtilsImpl>(); }

}  // namespace zorv::compiler

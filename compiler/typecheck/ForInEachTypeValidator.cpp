/*
 * Checks the left side of 'in', for-in and for-each against the container on the right, and gives
 * an 'auto' left side its type. The two key forms pack their nodes into InSides and share
 * checkKey, which picks a rule by container type and returns whether the pair is accepted.
 * For-each has its own rule, based on whether the element type casts implicitly to the left type,
 * and answers with NONE or with whatever the error log returns. Deduced types, and the element
 * type of a dict container, are recorded on the nodes along the way.
 */
#include "compiler/casts/CastChecker.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/IForInEachTypeValidator.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

using Kind = ZorvType::Kind;

// The two sides of one 'in' construct and where an element type is recorded.
template <class N>
struct InSides {
  parser::Node* left;
  // Read only to place the error about a right side that is no container.
  parser::Node* container;
  N* owner;
};

// Lets an error be logged even when the construct has no node on that side.
parser::SourceLocation locationOf(const parser::Node* node) {
  return node != nullptr ? node->getLoc() : parser::SourceLocation::FAKE_LOCATION;
}

// The left side takes the type; a declared loop variable's 'auto' node with it.
void typeLeftAs(parser::Node* left, const ZorvType& type) {
  if (left == nullptr) return;
  global_annotation::insertType(left, type);
  if (auto* declaration = parser::dyn_cast<parser::VariableDeclaration>(left); declaration && declaration->type) {
    global_annotation::insertType(declaration->type.get(), type);
  }
}

class ForInEachTypeValidatorImpl final : public IForInEachTypeValidator {
 public:
  ForInEachTypeValidatorImpl(const GlobalSymbolFinder& globalSymbolFinder, const WrapperManager& wrapperManager,
                             const CastChecker& castChecker, ErrorLog& errorLog)
      : globalSymbolFinder(globalSymbolFinder),
        wrapperManager(wrapperManager),
        castChecker(castChecker),
        errorLog(errorLog) {}

  bool validateInOperator(const ZorvType& leftType, const ZorvType& containerType,
                          parser::BinaryExpression* expression) override {
    return checkKey(leftType, containerType,
                    InSides<parser::BinaryExpression>{expression->left.get(), expression->right.get(), expression});
  }

  bool validateForIn(const ZorvType& leftType, const ZorvType& containerType,
                     parser::ForInStatement* statement) override {
    return checkKey(leftType, containerType,
                    InSides<parser::ForInStatement>{statement->left.get(), statement->right.get(), statement});
  }

  ZorvType validateForEach(const ZorvType& leftType, const ZorvType& containerType,
                           parser::ForEachStatement* statement) override;

 private:
  // Both rules ask this before isDictLike, so a type satisfying both counts as an array: its keys
  // are int and no dict element type is recorded.
  bool isArrayLike(const ZorvType& type) const {
    return type.getKind() == Kind::MIXED_ARRAY || type.getKind() == Kind::EMPTY_ARRAY || type.isNonEmptyTypedArray() ||
           globalSymbolFinder.isSystemArray(type);
  }

  template <class N>
  bool checkKey(const ZorvType& leftType, const ZorvType& containerType, const InSides<N>& sides);
  template <class N>
  bool checkExternalKey(const ZorvType& leftType, const InSides<N>& sides);
  // Returns false so that a caller can log and reject in one statement; expected is the type name
  // put into the message.
  bool raiseKeyMismatch(const parser::Node* left, const char* expected) {
    errorLog.error(ErrorCode::InLeftSideType, {locationOf(left)}, {{"type", expected}});
    return false;
  }

  // All four are held by reference and must outlive the validator.
  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  const CastChecker& castChecker;
  ErrorLog& errorLog;
};

template <class N>
bool ForInEachTypeValidatorImpl::checkKey(const ZorvType& leftType, const ZorvType& containerType,
                                          const InSides<N>& sides) {
  // The error behind an ERROR operand has been reported.
  if (containerType.getKind() == Kind::ERROR || leftType.getKind() == Kind::ERROR) return false;
  if (containerType.isExternalOrExternalFunc()) return checkExternalKey(leftType, sides);
  if (isArrayLike(containerType)) {
    // The keys of an array are its indexes.
    if (leftType.isAuto()) {
      typeLeftAs(sides.left, Types::INT());
      return true;
    }
    // A multi-choice left type passes when int is one of its choices, and its recorded type is
    // left alone here. A plain string over an array fails, with "int" as the expected type.
    if (leftType.isExternal() || leftType == Types::INT() || leftType.hasTypeAsMultiChoice(Types::INT())) return true;
    return raiseKeyMismatch(sides.left, "int");
  }
  // This wider test comes after the array test, so arrays keep int keys, and before the dict test,
  // so a multi-choice container with an external-like choice follows the external rule and gets no
  // dict element type.
  if (containerType.isExternalLike() || containerType.hasExternalLikeAsMultiChoice()) {
    return checkExternalKey(leftType, sides);
  }
  if (wrapperManager.isDictLike(containerType)) {
    if (!leftType.isAuto() && !leftType.isExternal() && leftType != Types::STRING()) {
      return raiseKeyMismatch(sides.left, "string");
    }
    // Recorded whether or not the key was 'auto', since a string key says nothing about the
    // values. A mismatched key has already returned, leaving the owner without an element type.
    annotation::setSystemDictElementType(sides.owner, wrapperManager.getDictElType(containerType));
    if (leftType.isAuto()) typeLeftAs(sides.left, Types::STRING());
    return true;
  }
  errorLog.error(ErrorCode::InRightSideNotContainer, {locationOf(sides.container)});
  return false;
}

// An 'auto' key becomes external here, not string as for a dict. An int key, fine over an array,
// is rejected.
template <class N>
bool ForInEachTypeValidatorImpl::checkExternalKey(const ZorvType& leftType, const InSides<N>& sides) {
  if (leftType.isAuto()) {
    typeLeftAs(sides.left, Types::EXTERNAL());
    return true;
  }
  if (leftType.isExternal() || leftType == Types::STRING()) return true;
  return raiseKeyMismatch(sides.left, "string");
}

// NONE means accepted, even when 'auto' was deduced: the deduced type is found on the left node,
// not in the return value.
ZorvType ForInEachTypeValidatorImpl::validateForEach(const ZorvType& leftType, const ZorvType& containerType,
                                                     parser::ForEachStatement* statement) {
  parser::Node* left = statement->left.get();
  // Unlike the key rule there is no exit for ERROR operands: an ERROR
  // container is reported as no container.
  if (containerType.isExternalOrExternalFunc()) {
    if (leftType.isAuto()) {
      typeLeftAs(left, Types::EXTERNAL());
      return Types::NONE();
    }
    // The cast runs from element to left side, because each step stores an element into the loop
    // variable.
    if (castChecker.isImplicit(Types::EXTERNAL(), leftType)) return Types::NONE();
    return errorLog.error(ErrorCode::ForEachElementNotFromExternal, {locationOf(left)});
  }

  const bool arrayLike = isArrayLike(containerType);
  if (arrayLike || wrapperManager.isDictLike(containerType)) {
    // A dict type is reduced to a single type before its kind is compared, while an array's kind
    // is read directly.
    const bool empty = arrayLike ? containerType.getKind() == Kind::EMPTY_ARRAY
                                 : containerType.reduceToSingleType().getKind() == Kind::EMPTY_DICT;
    // Leaving here also means that no element type is looked up for an empty container.
    if (empty) {
      // Nothing to iterate, so nothing to check, unless a type must be deduced.
      if (!leftType.isAuto()) return Types::NONE();
      return errorLog.error(arrayLike ? ErrorCode::AutoFromEmptyArray : ErrorCode::AutoFromEmptyContainer,
                            {locationOf(left)});
    }
    // The elements of an external[] literal are external.
    const ZorvType element = !arrayLike ? wrapperManager.getDictElType(containerType)
                             : containerType.getKind() == Kind::MIXED_ARRAY
                                 ? Types::EXTERNAL()
                                 : wrapperManager.getArrayElType(containerType);
    // For an external[] literal and an int variable, this asks whether external casts implicitly
    // to int. An 'auto' variable skips the question, as it takes the element type itself.
    if (!leftType.isAuto() && !castChecker.isImplicit(element, leftType)) {
      return errorLog.error(ErrorCode::ForEachElementType, {locationOf(left)},
                            {{"underlyingType", element.toString()}, {"containerType", containerType.toString()}});
    }
    // Runs only after the cast check has passed, so a rejected statement gets no element type.
    if (!arrayLike) annotation::setSystemDictElementType(statement, element);
    if (leftType.isAuto()) typeLeftAs(left, element);
    return Types::NONE();
  }
  return errorLog.error(ErrorCode::InRightSideNotContainer, {locationOf(statement->right.get())});
}

}  // namespace

// The implementation class is local to this file, so other code obtains it through this factory
// and sees only the interface.
std::unique_ptr<IForInEachTypeValidator> IForInEachTypeValidator::create(const GlobalSymbolFinder& globalSymbolFinder,
                                                                         const WrapperManager& wrapperManager,
                                                                         const CastChecker& castChecker,
                                                                         ErrorLog& errorLog) {
  return std::make_unique<ForInEachTypeValidatorImpl>(globalSymbolFinder, wrapperManager, castChecker, errorLog);
}

}  // namespace zorv::compiler

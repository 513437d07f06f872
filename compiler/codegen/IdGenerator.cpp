/*
 * Makes the identifiers of the generated program: short names counted off in sequence, and
 * readable names derived from source names, with '$' added on a clash. Both draw on shared sets of
 * reserved and file-scope names, while names from the sequence are recognised by their position
 * instead of being stored there. Names tied to a declaration or type are cached, so asking again
 * gives the same one. Since names depend on the order of calls, a generator given a request list
 * files requests in place of making sequence names.
 */
#include "compiler/codegen/IdGenerator.h"

#include <algorithm>
#include <functional>

#include "common/TypeNames.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsMangling.h"
#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

// As the largest value it is never below nextShortName, so handedOutAt answers false for it
// without a special case.
constexpr uint64_t NOT_SHORT = UINT64_MAX;
// Longer names lie beyond any position the sequence reaches.
constexpr size_t MAX_SHORT_NAME_LENGTH = 10;

// The position of the name in the short-name sequence ("a" 0, "Z" 51, "aa" 52,
// ...: bijective base 52 over a-z then A-Z), or NOT_SHORT for any other name.
uint64_t shortNamePosition(const std::string& name) {
  // Ten letters give at most about 1.5e17, so the arithmetic below can't overflow 64 bits.
  if (name.empty() || name.size() > MAX_SHORT_NAME_LENGTH) return NOT_SHORT;
  uint64_t value = 0;
  for (const char c : name) {
    uint64_t digit;
    if (c >= 'a' && c <= 'z') {
      digit = static_cast<uint64_t>(c - 'a') + 1;
    } else if (c >= 'A' && c <= 'Z') {
      digit = static_cast<uint64_t>(c - 'A') + 27;
    } else {
      return NOT_SHORT;
    }
    // Digits run from 1 to 52, with no zero, so "a" and "aa" differ. "ab" gives 1 * 52 + 2 = 54,
    // and position 53 after the final subtraction.
    value = value * 52 + digit;
  }
  return value - 1;
}

}  // namespace

bool IdGenerator::MultipleImplInterfaceStatement::operator==(const MultipleImplInterfaceStatement& other) const {
  return method == other.method && receiverType == other.receiverType;
}

// Hashes the same two fields that operator== compares, which must stay so for equal keys to meet.
// Narrowing the pointer's hash can only add collisions, and those the comparison resolves.
size_t IdGenerator::MultipleImplInterfaceStatementHash::operator()(const MultipleImplInterfaceStatement& key) const {
  unsigned int seed = 31;
  common::hashCombine(&seed, static_cast<unsigned int>(std::hash<parser::FunctionDeclaration*>{}(key.method)));
  common::hashCombine(&seed, key.receiverType.hashCode());
  return seed;
}

IdGenerator::IdGenerator(const GlobalSymbolFinder& globalSymbolFinder, const NodeModifiersManager& nodeModifiersManager,
                         const MultiImplInterfaceInfo& multiImplInterfaceInfo,
                         std::unordered_set<std::string>* reservedNames,
                         std::unordered_set<std::string>* fileScopeNames, NameRequests* requests)
    : requests(requests),
      globalSymbolFinder(globalSymbolFinder),
      nodeModifiersManager(nodeModifiersManager),
      multiImplInterfaceInfo(multiImplInterfaceInfo),
      reservedNames(reservedNames),
      fileScopeNames(fileScopeNames) {
  // With a request list the shared sets are left untouched here, and no reserved positions are
  // queued.
  if (requests != nullptr) return;
  const auto& words = parser::nodeutils::getJavaScriptReservedWord();
  reservedNames->insert(words.begin(), words.end());
  // Runs after the reserved words are added so that they are queued too: "do" lies at 4 * 52 + 15
  // - 1 = 222, and the sequence must step over it. Names that arrive later through reserve are
  // queued by reserveNotHandedOut.
  for (const std::string& name : *reservedNames) {
    if (const uint64_t position = shortNamePosition(name); position != NOT_SHORT) reservedAhead.push(position);
  }
}

IdGenerator::~IdGenerator() = default;

// Needs a request list; callers test for one first. The returned text is what the list gives for
// the request, not a name taken from the sequence.
const std::string& IdGenerator::deferred(NameRequest::Kind kind, void* subject, const ZorvType* receiverType) {
  NameRequest request(kind);
  request.subject = subject;
  if (receiverType != nullptr) request.receiverType = *receiverType;
  return requests->add(std::move(request));
}

// A hint to the processor that changes no result: it loads the subject and, for the kinds listed,
// the place in the cache where that kind of name is looked up.
void IdGenerator::prefetch(const NameRequest& request) const {
  using Kind = NameRequest::Kind;
  if (request.subject == nullptr) return;
  __builtin_prefetch(request.subject);
  const auto* node = static_cast<const parser::Node*>(request.subject);
  switch (request.kind) {
    case Kind::NAME_CLASS:
    case Kind::NAME_EXTERNAL:
    case Kind::NAME_VARIABLE:
    case Kind::NAME_PARAMETER:
    case Kind::NAME_FUNCTION_EXPRESSION:
    case Kind::NAME_FUNCTION:
    case Kind::NAME_METHOD:
      declarationNameCache.prefetch(node);
      return;
    case Kind::FQN_MODULE:
    case Kind::FQN_CLASS:
    case Kind::FQN_CONSTRUCTOR:
    case Kind::FQN_EXTERNAL:
    case Kind::FQN_VARIABLE:
      fqnCache.prefetch(node);
      return;
    case Kind::FQN_FUNCTION:
    case Kind::FQN_METHOD:
      methodBodyNameCache.prefetch(node);
      return;
    default:
      return;
  }
}

void IdGenerator::reserveForDeclarations(size_t count) {
  declarationNameCache.reserve(count);
  // Qualified names, method bodies' names and file-level names go to a few of the
  // declarations: about a sixth, a sixth and a twentieth in the programs measured.
  fqnCache.reserve(count / 8);
  methodBodyNameCache.reserve(count / 8);
  fileScopedNameCache.reserve(count / 16);
}

// The cache holds a pointer to the text kept in cachedTexts, so that text must stay in place as
// long as the cache is used.
const std::string& IdGenerator::record(NameCache& cache, const parser::Node* node, std::string text) {
  const std::string& kept = cachedTexts.add(std::move(text));
  cache.emplace(node, &kept);
  return kept;
}

// "a" becomes "b", "z" becomes "A", "aZ" becomes "ba" and "Z" becomes "aa". The empty start value
// becomes "a".
void IdGenerator::advanceShortName() {
  // Counts in bijective base 52 over a-z then A-Z: the last letter runs fastest;
  // when every letter wraps, the name grows by one letter.
  for (size_t i = lastShortName.size(); i-- > 0;) {
    char& letter = lastShortName[i];
    if (letter == 'Z') {
      letter = 'a';
      continue;
    }
    letter = letter == 'z' ? 'A' : static_cast<char>(letter + 1);
    return;
  }
  lastShortName.push_back('a');
}

// The name and its position advance together: after a call lastShortName is the name at
// nextShortName - 1. The result refers to that buffer, which the next call overwrites, so a caller
// that keeps the name must copy it.
const std::string& IdGenerator::takeShortName() {
  advanceShortName();
  const uint64_t position = nextShortName++;
  // Mostly no reserved name lies at or before the position: the name is free.
  if (reservedAhead.empty() || reservedAhead.top() > position) return lastShortName;
  return takeShortNameAt(position);
}

// The slow path, entered with lastShortName already at the given position. It steps on until the
// name is not reserved.
const std::string& IdGenerator::takeShortNameAt(uint64_t position) {
  for (;;) {
    while (!reservedAhead.empty() && reservedAhead.top() < position) reservedAhead.pop();
    // A position noted ahead may have left the set since; the set decides.
    if (reservedAhead.empty() || reservedAhead.top() != position || !reservedNames->contains(lastShortName)) {
      return lastShortName;
    }
    // Positions are added in ascending order, which the binary search in handedOutAt relies on.
    // Without this entry a skipped name would count as handed out.
    passedOver.push_back(position);
    advanceShortName();
    position = nextShortName++;
  }
}

std::string IdGenerator::getUniqIdName() {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::UNIQ_ID, nullptr, nullptr);
  return takeShortName();
}

const std::string& IdGenerator::recordShortName(NameCache& cache, const parser::Node* node) {
  const std::string& kept = cachedTexts.add(takeShortName());
  cache.emplace(node, &kept);
  return kept;
}

bool IdGenerator::handedOut(const std::string& name) const { return handedOutAt(shortNamePosition(name)); }

// Positions below the counter were either given out or passed over, so two numbers and a short
// list replace a set of the short names made.
bool IdGenerator::handedOutAt(uint64_t position) const {
  return position < nextShortName && !std::binary_search(passedOver.begin(), passedOver.end(), position);
}

bool IdGenerator::isReserved(const std::string& name) const { return reservedNames->contains(name) || handedOut(name); }

// Differs from isReserved in the set it asks; a name from the sequence counts as taken in both.
bool IdGenerator::isTakenAtFileScope(const std::string& name) const {
  return fileScopeNames->contains(name) || handedOut(name);
}

void IdGenerator::reserve(const std::string& name) {
  const uint64_t position = shortNamePosition(name);
  // A short name handed out is reserved by the record already.
  if (handedOutAt(position)) return;
  reserveNotHandedOut(name, position);
}

// The caller must have ruled out that the sequence gave the name out. Positions already behind the
// counter need no queueing, as the sequence never returns to them, and a name already in the set
// isn't queued again.
void IdGenerator::reserveNotHandedOut(const std::string& name, uint64_t position) {
  if (reservedNames->insert(name).second && position != NOT_SHORT && position >= nextShortName) {
    reservedAhead.push(position);
  }
}

std::string IdGenerator::getTmpVarName() { return getUniqIdName(); }

// Appends '$' until the name is free: with "f" and "f$" reserved the result is "f$$". The result
// is reserved before returning, so a second call with the same name gives another one. Nothing is
// cached here.
std::string IdGenerator::genUniqNameBased(const std::string& name, parser::Node* node) {
  std::string result = name;
  while (isReserved(result)) result += '$';
  if (astutils::declarations::ifParentScopeIsFile(node)) fileScopeNames->insert(result);
  reserve(result);
  return result;
}

std::string IdGenerator::getMangledOverloadedSymbolName(parser::FunctionDeclaration* function) {
  return genUniqNameBased(astutils::mangling::getMangledFunctionName(function), function);
}

// The first call for a declaration settles its name, and later calls return the recorded one
// whatever name they pass. A free source name is kept as it is; otherwise '$' is put in front
// until the insertion into fileScopeNames succeeds.
template <class Decl>
const std::string& IdGenerator::_getMangledFileScopedSymbolName(Decl* declaration, const std::string& name) {
  if (const std::string* found = recorded(fileScopedNameCache, declaration)) return *found;
  // Most names are free: the insertion that takes one is its test too, and the
  // source name itself is recorded without a copy. Its sequence position is found once.
  const uint64_t position = shortNamePosition(name);
  // The sequence is asked first because its names aren't put into fileScopeNames: the insertion
  // alone would accept a name already given out. The order also avoids inserting a name that is
  // then rejected.
  if (!handedOutAt(position) && fileScopeNames->insert(name).second) {
    reserveNotHandedOut(name, position);
    // No copy is made, so the passed name must outlive the cache; the callers below pass the text
    // held by the tree.
    return recordLasting(fileScopedNameCache, declaration, name);
  }
  std::string result = '$' + name;
  while (handedOut(result) || !fileScopeNames->insert(result).second) result.insert(result.begin(), '$');
  const std::string& kept = record(fileScopedNameCache, declaration, std::move(result));
  reserve(kept);
  return kept;
}

// The template's body is in this source file, so a further declaration type used from elsewhere
// needs its own instantiation here.
template const std::string& IdGenerator::_getMangledFileScopedSymbolName(parser::ExternalDeclarator*,
                                                                         const std::string&);
template const std::string& IdGenerator::_getMangledFileScopedSymbolName(parser::FunctionDeclaration*,
                                                                         const std::string&);
template const std::string& IdGenerator::_getMangledFileScopedSymbolName(parser::ClassDeclaration*, const std::string&);

namespace {

// The declaration's source name as the tree holds it, which outlives the generator.
template <class Decl>
const std::string& ownName(const Decl* declaration) {
  // Static, so that the returned reference stays valid for a declaration without an id.
  static const std::string none;
  return declaration->id ? declaration->id->name.str() : none;
}

}  // namespace

std::string IdGenerator::getMangledFileScopedSymbolName(parser::ExternalDeclarator* declarator) {
  return _getMangledFileScopedSymbolName(declarator, ownName(declarator));
}

std::string IdGenerator::getMangledFileScopedSymbolName(parser::FunctionDeclaration* function) {
  return _getMangledFileScopedSymbolName(function, ownName(function));
}

std::string IdGenerator::getMangledFileScopedSymbolName(parser::ClassDeclaration* declaration) {
  return _getMangledFileScopedSymbolName(declaration, ownName(declaration));
}

// The name is made on first use and then reused, so a program that never asks for it takes no
// position in the sequence.
std::string IdGenerator::getCachedHasOwnPropertyName() {
  if (requests != nullptr) [[unlikely]]
    return deferred(NameRequest::Kind::HAS_OWN_PROPERTY, nullptr, nullptr);
  if (hasOwnPropertyName.empty()) hasOwnPropertyName = getUniqIdName();
  return hasOwnPropertyName;
}

// The caller's cache decides what is shared: the same type looked up in two caches gets two names.
std::string IdGenerator::getFromExternalConvertFuncName(const ZorvType& type,
                                                        std::unordered_map<ZorvType, std::string>& cache) {
  if (auto found = cache.find(type); found != cache.end()) return found->second;
  std::string name = getUniqIdName();
  cache.emplace(type, name);
  return name;
}

std::string IdGenerator::getAbiName(global_annotation::NameType nameType) {
  if (requests != nullptr) [[unlikely]] {
    NameRequest request(NameRequest::Kind::NAME_TYPE);
    request.nameType = static_cast<uint32_t>(nameType);
    return requests->add(std::move(request));
  }
  // The lookup creates an empty entry for a new name type, and empty means that no name was made
  // yet.
  std::string& name = nameTypeNames[nameType];
  if (name.empty()) name = getUniqIdName();
  return name;
}

void IdGenerator::addHostName(const std::string& name) {
  hostNames.insert(name);
  // Length and first byte go into bit masks as a quick filter. They can only rule a name out; a
  // name that passes still has to be found in hostNames.
  hostNameLengths |= uint64_t{1} << lengthBit(name);
  if (!name.empty()) {
    const auto first = static_cast<unsigned char>(name[0]);
    // The 256 byte values are spread over 64-bit words: 'a' is 97, so it sets bit 33 of word 1.
    hostNameFirstBytes[first >> 6U] |= uint64_t{1} << (first & 63U);
  }
  // Entering the name in both sets keeps later generated names away from it, at file scope and
  // below.
  reserve(name);
  fileScopeNames->insert(name);
}

// A name that is no host name comes back as the argument itself, so the result then lives only as
// long as the argument.
const std::string& IdGenerator::hostSafeName(const std::string& name) {
  if (!mayBeHostName(name) || !hostNames.contains(name)) return name;
  if (auto found = hostNameSubstitutes.find(name); found != hostNameSubstitutes.end()) return found->second;
  // One name for all declarations named so: they keep the scoping they have in
  // the source. It is free in every scope, since no source name or name made so
  // far is taken.
  std::string result = "$" + name;
  while (isReserved(result) || isTakenAtFileScope(result)) result.insert(result.begin(), '$');
  // Must happen before the text is moved into the map below, as both sets need it.
  reserve(result);
  fileScopeNames->insert(result);
  return hostNameSubstitutes.emplace(name, std::move(result)).first->second;
}

}  // namespace zorv::compiler

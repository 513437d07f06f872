/*
 * Tests the syntax-tree helpers on small trees built by hand, with no source text parsed. The
 * builder functions create nodes, hand ownership to the parent and set the parent pointer, because
 * many of the tested helpers walk upwards from a node to what encloses it. Tests keep raw pointers
 * to inner nodes while a local object owns the whole tree, then compare the results with those
 * pointers, with printed text or with positions. Operator classification, source locations,
 * statement ranges and the reserved word set are checked in the same way, largely through tables
 * of cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"

namespace {

using namespace zorv::parser;

// Puts child into slot and links it to parent; returns the child.
template <class Slot, class C>
C* adopt(Node* parent, Slot& slot, std::unique_ptr<C> child) {
  // The raw pointer is taken before the move, since child is null afterwards. Unlike append, this
  // dereferences child without a check, so child must not be null.
  C* raw = child.get();
  child->parent = parent;
  slot = std::move(child);
  return raw;
}

template <class T, class C>
C* append(Node* parent, std::vector<std::unique_ptr<T>>& list, std::unique_ptr<C> child) {
  // A null child is still pushed. That lets a list keep an empty entry at its position, which
  // callback parameter names depend on.
  C* raw = child.get();
  if (child) child->parent = parent;
  list.push_back(std::move(child));
  return raw;
}

std::unique_ptr<IdentifierType> typeName(const std::string& name) {
  auto t = std::make_unique<IdentifierType>();
  t->name = name;
  return t;
}

std::unique_ptr<Identifier> ident(const std::string& name) {
  auto id = std::make_unique<Identifier>();
  id->name = name;
  return id;
}

template <class Wrapper>
std::unique_ptr<Wrapper> wrapType(std::unique_ptr<Type> inner) {
  auto t = std::make_unique<Wrapper>();
  adopt(t.get(), t->type, std::move(inner));
  return t;
}

std::unique_ptr<ArrayType> arrayOf(std::unique_ptr<Type> element, uint32_t dimensions) {
  auto t = std::make_unique<ArrayType>();
  adopt(t.get(), t->elementType, std::move(element));
  t->dimensions = dimensions;
  return t;
}

std::unique_ptr<MemberedType> memberOf(std::unique_ptr<Type> object, const std::string& member) {
  auto t = std::make_unique<MemberedType>();
  adopt(t.get(), t->object, std::move(object));
  auto m = typeName(member);
  // The member part is marked as a member name, while the leftmost name of a chain stays unmarked.
  // Chains therefore nest to the left: A.B.C is memberOf(memberOf(A, B), C).
  m->setMemberName(true);
  adopt(t.get(), t->member, std::move(m));
  return t;
}

std::unique_ptr<GenericInstantiationType> generic(std::unique_ptr<Type> base, std::vector<std::unique_ptr<Type>> args) {
  auto t = std::make_unique<GenericInstantiationType>();
  adopt(t.get(), t->genericType, std::move(base));
  for (auto& a : args) append(t.get(), t->arguments, std::move(a));
  return t;
}

// The list is filled by push_back because a braced initializer would have to copy the move-only
// pointers. A null second argument is dropped, so the result has one entry or two.
std::vector<std::unique_ptr<Type>> types(std::unique_ptr<Type> a, std::unique_ptr<Type> b = nullptr) {
  std::vector<std::unique_ptr<Type>> list;
  list.push_back(std::move(a));
  if (b) list.push_back(std::move(b));
  return list;
}

// A callback type returning ret with the given (type, name) parameters; an
// empty name leaves the name entry absent.
std::unique_ptr<CallbackType> callback(const std::string& ret, std::vector<std::pair<std::string, std::string>> params,
                                       int32_t variadicIndex = -1) {
  auto t = std::make_unique<CallbackType>();
  adopt(t.get(), t->returnType, typeName(ret));
  // Both lists grow by one entry per parameter, so index i in cbParamNames belongs to index i in
  // cbParams even when the name is null.
  for (const auto& [type, name] : params) {
    append(t.get(), t->cbParams, typeName(type));
    append(t.get(), t->cbParamNames, name.empty() ? nullptr : ident(name));
  }
  // With the default of -1 no parameter is variadic; otherwise this is the index of the parameter
  // printed with "...".
  t->variadicIndex = variadicIndex;
  return t;
}

std::unique_ptr<Parameter> param(const std::string& type, const std::string& name, bool variadic = false) {
  auto p = std::make_unique<FormalParameter>();
  adopt(p.get(), p->type, typeName(type));
  // An empty name leaves id null, which is how an unnamed parameter is represented.
  if (!name.empty()) adopt(p.get(), p->id, ident(name));
  p->isVariadic = variadic;
  return p;
}

std::unique_ptr<Parameter> modified(Modifiers m, std::unique_ptr<Parameter> inner) {
  auto p = std::make_unique<ParameterModifier>();
  p->modifier = m;
  adopt(p.get(), p->wrapped, std::move(inner));
  return p;
}

// The default path is evaluated on each call, so two locations made without a path start from
// separate string objects with equal text. Pass one shared path when the locations should refer to
// the same object.
NodeLocation at(uint32_t line, uint32_t column, uint32_t endLine, uint32_t endColumn,
                std::shared_ptr<std::string> path = std::make_shared<std::string>("f.zorv"), bool stdLib = false) {
  return NodeLocation({line, column}, {endLine, endColumn}, SourceFiles::add(std::move(path), stdLib));
}

TEST(NodeUtilsTest, TypeAnnotationsPrintAsWritten) {
  auto variadicTwice = callback("void", {{"int", ""}, {"string", "s"}, {"bool", ""}});
  variadicTwice->variadicIndex = 0;
  // Two variadic positions need the index list as well as variadicIndex. With {0, 2} the first and
  // third parameters get "..." and the second does not.
  variadicTwice->variadicIndices = std::make_unique<std::vector<uint32_t>>(std::vector<uint32_t>{0, 2});

  struct Case {
    std::unique_ptr<Type> type;
    const char* text;
  };
  // A plain array is used because Case holds a unique_ptr and cannot be copied out of a braced
  // list into a vector. An array with zero dimensions prints as its bare element type, and generic
  // arguments are joined by a comma without a space, unlike callback parameters.
  Case cases[] = {
      {typeName("int"), "int"},
      {memberOf(memberOf(typeName("A"), "B"), "C"), "A.B.C"},
      {arrayOf(wrapType<NullableType>(typeName("Foo")), 2), "Foo?[][]"},
      {wrapType<ExistentType>(typeName("T")), "T+"},
      {arrayOf(typeName("int"), 0), "int"},
      {callback("void", {{"int", "a"}, {"string", "rest"}}, 1), "void(int a, ...string rest)"},
      {callback("int", {{"int", ""}, {"int", ""}}), "int(int, int)"},
      {std::move(variadicTwice), "void(...int, string s, ...bool)"},
      {callback("void", {}), "void()"},
      {generic(typeName("Map"), types(typeName("string"), typeName("int"))), "Map<string,int>"},
      {generic(typeName("List"), {}), "List<>"},
      {generic(memberOf(typeName("S"), "Box"), types(arrayOf(typeName("int"), 1))), "S.Box<int[]>"},
  };
  for (auto& c : cases) EXPECT_EQ(nodeutils::annotationTypeToString(c.type.get()), c.text);
  EXPECT_EQ(nodeutils::annotationTypeToString(nullptr), "");
}

TEST(NodeUtilsTest, FunctionTextsJoinReturnTypeNameAndParameters) {
  std::vector<std::unique_ptr<Parameter>> params;
  params.push_back(param("int", "a"));
  // Two modifiers are nested around one parameter to show that the walk goes through several
  // layers. The printed text omits FINAL and PUBLIC but keeps the type, the name and the variadic
  // mark of the innermost parameter.
  params.push_back(modified(Modifiers::FINAL, modified(Modifiers::PUBLIC, param("string", "rest", true))));
  params.push_back(param("bool", ""));
  auto ret = typeName("int");

  // The space before the name appears only when a return type and a name are both present:
  // "int(...)" without a name, "int f(...)" with both and "f()" without a return type.
  EXPECT_EQ(nodeutils::functionToString("", nullptr, params), "(int a, ...string rest, bool)");
  EXPECT_EQ(nodeutils::functionToString("", ret.get(), params), "int(int a, ...string rest, bool)");
  EXPECT_EQ(nodeutils::functionToString("f", ret.get(), params), "int f(int a, ...string rest, bool)");
  EXPECT_EQ(nodeutils::functionToString("f", nullptr, {}), "f()");
  EXPECT_EQ(nodeutils::functionTypeToString(std::shared_ptr<Type>(typeName("void")), params),
            "void(int a, ...string rest, bool)");
  EXPECT_EQ(nodeutils::parameterTypeToString(params[1]), "...string");
  EXPECT_EQ(nodeutils::getFormalParameter(params[1].get())->id->name, "rest");

  FunctionExpression anonymous;
  adopt(&anonymous, anonymous.returnType, typeName("void"));
  append(&anonymous, anonymous.params, param("int", "x"));
  EXPECT_EQ(nodeutils::lookups::funcSignatureAsString(&anonymous), "void(int x)");
  // Giving the same expression an id changes its signature from "void(int x)" to "void g(int x)".
  // No symbol table is involved, so the name is the plain one.
  adopt(&anonymous, anonymous.id, ident("g"));
  EXPECT_EQ(nodeutils::lookups::funcSignatureAsString(&anonymous), "void g(int x)");
}

// A member chain object.p1.p2...; "[]" entries make a computed access with an
// identifier in brackets, "?" prefixes a safe-navigation access.
std::unique_ptr<Expression> chain(Identifier** first, const std::string& object,
                                  const std::vector<std::string>& props) {
  auto id = ident(object);
  id->setReference(true);
  *first = id.get();
  std::unique_ptr<Expression> e = std::move(id);
  // Each round makes the expression so far the object of a new member access. The first property
  // thus ends up nearest to the head and the last one at the root; for b and c the tree is
  // ((a.b).c).
  for (const auto& p : props) {
    auto member = std::make_unique<MemberExpression>();
    adopt(member.get(), member->object, std::move(e));
    std::string name = p;
    if (name.starts_with("[")) {
      member->computed = true;
      // Dropping both brackets leaves the inner text: "[c]" has length 3, so substr(1, 1) gives
      // "c". Even "[0]" becomes an identifier named 0, not a number literal.
      name = name.substr(1, name.size() - 2);
    } else if (name.starts_with("?")) {
      member->safeNavigation = true;
      name = name.substr(1);
    }
    adopt(member.get(), member->property, ident(name));
    e = std::move(member);
  }
  return e;
}

TEST(NodeUtilsTest, MemberedNamesStopAtComputedAccess) {
  struct Case {
    std::vector<std::string> props;
    const char* name;
  };
  // The name is collected upwards from a and stops at the first computed access, so a.b[c].d gives
  // "a.b" and d is not picked up again. Safe navigation does not stop it and is written as a plain
  // dot.
  const Case cases[] = {
      {{}, "a"}, {{"b", "c"}, "a.b.c"}, {{"b", "[c]", "d"}, "a.b"}, {{"?b", "c"}, "a.b.c"}, {{"[0]"}, "a"},
  };
  for (const auto& c : cases) {
    Identifier* first = nullptr;
    auto e = chain(&first, "a", c.props);
    EXPECT_EQ(nodeutils::getFullMemberedNonComputedId(first), c.name);
    // The cast selects the call that takes a Named pointer, which has to give the same name as the
    // call with the concrete type.
    EXPECT_EQ(nodeutils::getFullMemberedNonComputedId(static_cast<const Named*>(first)), c.name);
    EXPECT_EQ(nodeutils::getFirstObjectId(e.get()), first);
    EXPECT_EQ(nodeutils::isMemberedId(c.name), std::string(c.name).find('.') != std::string::npos);
  }
}

TEST(NodeUtilsTest, MemberedTypeNamesPassOverGenericInstantiation) {
  // (A<int>).B.C, asked from A
  auto base = typeName("A");
  // The pointer is saved before base is moved into the tree. The node itself stays where it is, so
  // the pointer remains valid while t owns it.
  IdentifierType* a = base.get();
  auto t = memberOf(memberOf(generic(std::move(base), types(typeName("int"))), "B"), "C");
  // The walk up passes the generic instantiation and leaves its arguments out of the name. The
  // walk down from t goes through the same node and must arrive at A again.
  EXPECT_EQ(nodeutils::getFullMemberedNonComputedId(a), "A.B.C");
  EXPECT_EQ(nodeutils::getFullMemberedNonComputedId(static_cast<const Named*>(a)), "A.B.C");
  EXPECT_EQ(nodeutils::getBaseIdOfMemberedType(t.get()), a);

  // An array ends the walk upwards.
  auto element = typeName("E");
  IdentifierType* e = element.get();
  auto array = memberOf(arrayOf(std::move(element), 1), "X");
  EXPECT_EQ(nodeutils::getFullMemberedNonComputedId(e), "E");

  auto lone = typeName("Solo");
  EXPECT_EQ(nodeutils::getFullMemberedNonComputedId(lone.get()), "Solo");
  // A lone name is its own base, since there is no member access to descend through.
  EXPECT_EQ(nodeutils::getBaseIdOfMemberedType(lone.get()), lone.get());

  auto nullable = wrapType<NullableType>(typeName("N"));
  auto existent = wrapType<ExistentType>(typeName("N"));
  auto cb = callback("void", {});
  // An array blocks the way down just as it blocks the way up, so the base of E[].X is null.
  // Nullable, existent and callback types have no base name either, even where a plain name sits
  // directly inside.
  EXPECT_EQ(nodeutils::getBaseIdOfMemberedType(array.get()), nullptr);
  EXPECT_EQ(nodeutils::getBaseIdOfMemberedType(arrayOf(typeName("int"), 1).get()), nullptr);
  EXPECT_EQ(nodeutils::getBaseIdOfMemberedType(nullable.get()), nullptr);
  EXPECT_EQ(nodeutils::getBaseIdOfMemberedType(existent.get()), nullptr);
  EXPECT_EQ(nodeutils::getBaseIdOfMemberedType(cb.get()), nullptr);
}

// A class body member: modifiers (first written outermost) around decl.
// Modifier i gets the location (1, 10*i) to (1, 10*i+6); decl starts at (1, 50).
template <class D>
struct Modified {
  std::unique_ptr<Statement> outermost;
  D* decl = nullptr;
  std::vector<StatementModifier*> wrappers;  // in written order

  Modified(std::vector<Modifiers> modifiers, std::unique_ptr<D> declaration) {
    // Replaces whatever location the caller gave the declaration, so later expectations can count
    // on a start of (1, 50) and an end of (3, 1).
    declaration->loc = at(1, 50, 3, 1);
    decl = declaration.get();
    std::unique_ptr<Statement> inner = std::move(declaration);
    // Wrapping runs from the last modifier to the first so that the first written becomes the
    // outermost. For PUBLIC, STATIC the static wrapper is made first at (1, 10), then the public
    // one at (1, 0) around it. Testing i before decrementing it keeps the unsigned counter from
    // wrapping on an empty list.
    for (size_t i = modifiers.size(); i-- > 0;) {
      auto w = std::make_unique<StatementModifier>();
      w->modifier = modifiers[i];
      w->loc = at(1, static_cast<uint32_t>(10 * i), 1, static_cast<uint32_t>(10 * i + 6));
      adopt(w.get(), w->wrapped, std::move(inner));
      // Wrappers are created from the inside out, so inserting at the front restores the written
      // order and wrappers[i] matches modifiers[i].
      wrappers.insert(wrappers.begin(), w.get());
      inner = std::move(w);
    }
    // With no modifiers this is the declaration itself. Either way it owns the chain, so decl and
    // wrappers stay valid only as long as this object holds it.
    outermost = std::move(inner);
  }
};

std::unique_ptr<FunctionDeclaration> function(const std::string& name) {
  auto f = std::make_unique<FunctionDeclaration>();
  adopt(f.get(), f->returnType, typeName("void"));
  adopt(f.get(), f->id, ident(name));
  return f;
}

TEST(NodeUtilsTest, ModifiersAreFoundThroughTheWrapperChain) {
  Modified<FunctionDeclaration> ps({Modifiers::PUBLIC, Modifiers::STATIC}, function("f"));
  EXPECT_EQ(nodeutils::getLastAccessModifierNode(ps.decl), ps.wrappers[0]);
  EXPECT_TRUE(nodeutils::hasStaticModifier(static_cast<Declaration*>(ps.decl)));
  EXPECT_TRUE(nodeutils::hasModifier(static_cast<Declaration*>(ps.decl), Modifiers::PUBLIC));
  EXPECT_FALSE(nodeutils::hasModifier(static_cast<Declaration*>(ps.decl), Modifiers::FINAL));
  EXPECT_EQ(nodeutils::getModifierNode(ps.decl, Modifiers::STATIC), ps.wrappers[1]);
  EXPECT_EQ(nodeutils::getModifierNode(ps.decl, Modifiers::VIRTUAL), nullptr);

  Modified<FunctionDeclaration> pp({Modifiers::PUBLIC, Modifiers::PRIVATE}, function("g"));
  // With two access modifiers the later written one is returned, which is the inner wrapper
  // nearest to the declaration.
  EXPECT_EQ(nodeutils::getLastAccessModifierNode(pp.decl), pp.wrappers[1]);

  Modified<ClassDeclaration> none({}, std::make_unique<ClassDeclaration>());
  EXPECT_EQ(nodeutils::getLastAccessModifierNode(none.decl), nullptr);
  EXPECT_FALSE(nodeutils::hasStaticModifier(static_cast<Declaration*>(none.decl)));

  EXPECT_TRUE(nodeutils::isAccessModifier(Modifiers::PUBLIC));
  EXPECT_TRUE(nodeutils::isAccessModifier(Modifiers::PRIVATE));
  EXPECT_FALSE(nodeutils::isAccessModifier(Modifiers::STATIC));
  EXPECT_FALSE(nodeutils::isAccessModifier(Modifiers::PROTOTYPE));
}

TEST(NodeUtilsTest, VariableAndExternalDeclaratorsUseTheirStatementsChain) {
  auto statement = std::make_unique<VariableStatement>();
  auto* declaration = adopt(statement.get(), statement->declaration, std::make_unique<VariableDeclaration>());
  adopt(declaration, declaration->type, typeName("int"));
  auto declarator = std::make_unique<VariableDeclarator>();
  declarator->loc = at(1, 60, 1, 65);
  auto* x = append(declaration, declaration->declarators, std::move(declarator));
  adopt(x, x->id, ident("x"));
  // The modifiers wrap the statement, not the declaration or the declarator, so a lookup from x
  // must climb through both before it meets a wrapper. Moving the statement transfers ownership
  // only, so declaration and x still point to live nodes.
  Modified<VariableStatement> vars({Modifiers::PRIVATE, Modifiers::STATIC}, std::move(statement));

  EXPECT_TRUE(nodeutils::hasStaticModifier(vars.decl));
  EXPECT_TRUE(nodeutils::hasStaticModifier(declaration));
  EXPECT_TRUE(nodeutils::hasStaticModifier(x));
  EXPECT_EQ(nodeutils::getModifierNode(declaration, Modifiers::PRIVATE), vars.wrappers[0]);
  EXPECT_EQ(nodeutils::getModifierNode(x, Modifiers::STATIC), vars.wrappers[1]);
  // The start comes from the static wrapper at (1, 10), but the end is that of x at (1, 65). The
  // statement's own end at (3, 1) plays no part.
  EXPECT_EQ(nodeutils::getLocationWithModifier(x, Modifiers::STATIC).start, (Position{1, 10}));
  EXPECT_EQ(nodeutils::getLocationWithModifier(x, Modifiers::STATIC).end, (Position{1, 65}));

  // A declaration in a for-loop head has no statement and so no modifiers.
  ForStatement loop;
  auto* head = adopt(&loop, loop.init, std::make_unique<VariableDeclaration>());
  auto* y = append(head, head->declarators, std::make_unique<VariableDeclarator>());
  y->loc = at(2, 5, 2, 6);
  EXPECT_EQ(nodeutils::getModifierNode(head, Modifiers::STATIC), nullptr);
  EXPECT_EQ(nodeutils::getModifierNode(y, Modifiers::STATIC), nullptr);
  // With no modifier to widen to, the declarator keeps its own start.
  EXPECT_EQ(nodeutils::getLocationWithModifier(y, Modifiers::STATIC).start, (Position{2, 5}));

  auto externals = std::make_unique<ExternalStatement>();
  // An external declarator hangs directly under its statement, without a declaration node in
  // between, so the climb is one step shorter than for a variable.
  auto* e = append(externals.get(), externals->declarators, std::make_unique<ExternalDeclarator>());
  Modified<ExternalStatement> ext({Modifiers::STATIC}, std::move(externals));
  EXPECT_TRUE(nodeutils::hasStaticModifier(e));
  EXPECT_FALSE(nodeutils::hasModifier(e, Modifiers::PUBLIC));
}

TEST(NodeUtilsTest, LocationsWidenToTheChosenModifiers) {
  Modified<FunctionDeclaration> f({Modifiers::PUBLIC, Modifiers::STATIC, Modifiers::FINAL}, function("f"));
  using Set = zorv::common::EnumBitSet<Modifiers>;
  struct Case {
    const char* name;
    SourceLocation loc;
    Position start;
  };
  // The wrappers start at columns 0, 10 and 20. Widening moves only the start: for the set of
  // FINAL and STATIC the outermost match wins, giving column 10 rather than 20. If nothing
  // matches, the declaration's start at column 50 remains.
  const Case cases[] = {
      {"all modifiers", nodeutils::getLocationWithModifiers(f.decl), {1, 0}},
      {"static", nodeutils::getLocationWithModifier(f.decl, Modifiers::STATIC), {1, 10}},
      {"access", nodeutils::getLocationWithAccessModifier(f.decl), {1, 0}},
      {"outermost of set",
       nodeutils::getLocWithAllAvailableModifiers(f.decl, Set{Modifiers::FINAL, Modifiers::STATIC}),
       {1, 10}},
      {"none of set", nodeutils::getLocWithAllAvailableModifiers(f.decl, Set{Modifiers::VIRTUAL}), {1, 50}},
      {"missing modifier", nodeutils::getLocationWithModifier(f.decl, Modifiers::ABSTRACT), {1, 50}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.loc.start, c.start) << c.name;
    EXPECT_EQ(c.loc.end, (Position{3, 1})) << c.name;
    EXPECT_EQ(c.loc.path, f.decl->getLoc().path) << c.name;
  }

  Modified<FunctionDeclaration> bare({}, function("g"));
  EXPECT_EQ(nodeutils::getLocationWithModifiers(bare.decl), bare.decl->getLoc());
  EXPECT_EQ(nodeutils::getLocationWithAccessModifier(bare.decl), bare.decl->getLoc());

  // A wrapper without a location contributes the fake start.
  f.wrappers[0]->loc.reset();
  EXPECT_TRUE(nodeutils::getLocationWithModifiers(f.decl).isFake());

  // A declaration without a location gives the fake location.
  f.decl->loc.reset();
  EXPECT_TRUE(nodeutils::getLocationWithModifiers(f.decl).isFake());
  // The static wrapper still has its location at (1, 10), so the fake result here comes from the
  // missing location of the declaration alone.
  EXPECT_TRUE(nodeutils::getLocationWithModifier(f.decl, Modifiers::STATIC).isFake());
  EXPECT_TRUE(nodeutils::getLocByValue(f.decl).isFake());
}

TEST(NodeUtilsTest, SortingAndStdLibTest) {
  auto path = std::make_shared<std::string>("f.zorv");
  std::vector<SourceLocation> locs = {at(3, 0, 3, 1, path).get(), at(1, 9, 1, 10, path).get(),
                                      at(1, 2, 9, 9, path).get(), SourceLocation::FAKE_LOCATION};
  std::vector<SourceLocation*> ptrs = {&locs[0], &locs[1], &locs[2], &locs[3]};
  // Sorting the pointers must come before sorting the values. It leaves locs untouched, whereas
  // the second sort changes which location each slot holds and would invalidate the expected
  // pointer order.
  nodeutils::sortLocations(ptrs);
  EXPECT_EQ(ptrs, (std::vector<SourceLocation*>{&locs[2], &locs[1], &locs[0], &locs[3]}));
  nodeutils::sortLocations(locs);
  EXPECT_EQ(locs[0].start, (Position{1, 2}));
  EXPECT_EQ(locs[1].start, (Position{1, 9}));
  EXPECT_EQ(locs[2].start, (Position{3, 0}));
  EXPECT_TRUE(locs[3].isFake());

  Identifier n;
  // A node without a location, or with a location whose path is null, counts as a library node.
  // With a path the flag decides: the same text "f.zorv" gives false or true depending on it.
  EXPECT_TRUE(nodeutils::isStdLibNode(&n));
  n.loc = at(1, 0, 1, 1, nullptr);
  EXPECT_TRUE(nodeutils::isStdLibNode(&n));
  n.loc = at(1, 0, 1, 1);
  EXPECT_FALSE(nodeutils::isStdLibNode(&n));
  n.loc = at(1, 0, 1, 1, std::make_shared<std::string>("f.zorv"), true);
  EXPECT_TRUE(nodeutils::isStdLibNode(&n));
}

// Each program is a list of statement spans in lines (0: no location); the ranges are
// written "program:begin-end".
TEST(NodeUtilsTest, StatementRangesCutProgramsIntoRunsOfLines) {
  struct Case {
    std::vector<std::vector<uint32_t>> programs;
    size_t count;
    size_t linesPerRange;
    std::string ranges;
  };
  // A run closes once its lines reach linesPerRange: with 5 lines each and a limit of 10,
  // statements 0 and 1 form one run and 2 and 3 the next. The end index is exclusive. A limit of 0
  // puts each statement in a run of its own.
  const std::vector<Case> cases = {
      {{{5, 5, 5, 5}}, 1, 10, "0:0-2 0:2-4"},
      {{{5, 5, 5}}, 1, 10, "0:0-2 0:2-3"},         // the program's end closes a short run
      {{{30, 1, 1}}, 1, 10, "0:0-1 0:1-3"},        // a long statement is a run alone
      {{{0, 0, 0}}, 1, 2, "0:0-2 0:2-3"},          // no location counts one line
      {{{3}, {}, {3, 3}}, 3, 100, "0:0-1 2:0-2"},  // no run crosses programs; none is empty
      {{{3}, {3, 3}}, 1, 1, "0:0-1"},              // only the first count programs
      {{{1, 1}}, 1, 0, "0:0-1 0:1-2"},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<Program>> programs;
    uint32_t line = 1;
    for (const std::vector<uint32_t>& spans : c.programs) {
      auto program = std::make_unique<Program>();
      for (uint32_t lines : spans) {
        auto statement = std::make_unique<EmptyStatement>();
        if (lines > 0) statement->loc = at(line, 0, line + lines - 1, 1);
        line += lines;
        append(program.get(), program->body, std::move(statement));
      }
      programs.push_back(std::move(program));
    }
    std::string written;
    for (const nodeutils::StatementRange& range : nodeutils::statementRanges(programs, c.count, c.linesPerRange)) {
      // A range refers to its program by pointer, so the number to print is found by comparing
      // addresses in the input list.
      size_t index = 0;
      while (programs[index].get() != range.program) ++index;
      if (!written.empty()) written += ' ';
      written += std::to_string(index) + ':' + std::to_string(range.begin) + '-' + std::to_string(range.end);
    }
    // c refers to an element inside the vector, so the pointer difference is the index of the
    // case.
    EXPECT_EQ(written, c.ranges) << "case " << (&c - cases.data());
  }
}

TEST(NodeUtilsTest, OperatorClasses) {
  using B = BinaryExpression::Op;
  using A = AssignmentExpression::Op;
  // The loop covers the enumeration only while its values are contiguous from 0 and IN is the last
  // one. An operator added after IN would not be checked here.
  for (uint32_t v = 0; v <= static_cast<uint32_t>(B::IN); ++v) {
    const B op = static_cast<B>(v);
    const std::string& text = to_string(op);
    EXPECT_EQ(nodeutils::isArithmeticOperator(op),
              text.size() == 1 && std::string("+-*/%").find(text) != std::string::npos)
        << text;
    // The expected class is derived from the text. The prefix ">>" also takes in ">>>", while "<",
    // "<=", ">" and ">=" match neither prefix.
    EXPECT_EQ(nodeutils::isBitWiseOperator(op),
              text == "&" || text == "|" || text == "^" || text.starts_with("<<") || text.starts_with(">>"))
        << text;
    EXPECT_EQ(nodeutils::isEqualOperator(op), text == "==" || text == "!=" || text == "===" || text == "!==") << text;
    EXPECT_EQ(nodeutils::isCmpOperator(op),
              nodeutils::isEqualOperator(op) || text == "<" || text == ">" || text == "<=" || text == ">=")
        << text;
  }
  // Each compound assignment maps to the binary operator it applies.
  for (uint32_t v = 1; v <= static_cast<uint32_t>(A::USHR_ASSIGN); ++v) {
    const A op = static_cast<A>(v);
    EXPECT_EQ(to_string(nodeutils::getBinaryOperatorFromAssignment(op)) + "=", to_string(op));
    EXPECT_EQ(nodeutils::isArithmeticOperator(op),
              nodeutils::isArithmeticOperator(nodeutils::getBinaryOperatorFromAssignment(op)));
    EXPECT_EQ(nodeutils::isBitWiseOperator(op),
              nodeutils::isBitWiseOperator(nodeutils::getBinaryOperatorFromAssignment(op)));
  }
  EXPECT_EQ(nodeutils::getBinaryOperatorFromAssignment(A::SHL_ASSIGN), B::SHL);
  EXPECT_EQ(nodeutils::getBinaryOperatorFromAssignment(A::COALESCE_ASSIGN), B::COALESCE);
  // Plain assignment applies no binary operator and yields ADD as a fallback. It must still not
  // count as arithmetic, so the classification cannot simply go through this mapping.
  EXPECT_EQ(nodeutils::getBinaryOperatorFromAssignment(A::ASSIGN), B::ADD);
  EXPECT_FALSE(nodeutils::isArithmeticOperator(A::ASSIGN));
  EXPECT_FALSE(nodeutils::isArithmeticOperator(A::COALESCE_ASSIGN));
  EXPECT_FALSE(nodeutils::isBitWiseOperator(A::COALESCE_ASSIGN));
}

TEST(NodeUtilsTest, ReservedWords) {
  const auto& words = nodeutils::getJavaScriptReservedWord();
  // Equal addresses show that repeated calls return the same set instead of building a new one.
  EXPECT_EQ(&words, &nodeutils::getJavaScriptReservedWord());
  // Adding or removing a word means changing this number too. Matching is by whole word and exact
  // case, so "Promise" is found and "promise" is not.
  EXPECT_EQ(words.size(), 189u);
  for (const char* w : {"Promise", "propertyIsEnum", "arguments", "eval", "then", "window", "onload"}) {
    EXPECT_TRUE(words.contains(w)) << w;
  }
  for (const char* w : {"location", "propertyIsEnumerable", "promise", "Eval", ""}) {
    EXPECT_FALSE(words.contains(w)) << w;
  }
}

TEST(NodeUtilsTest, ConstructorAndFunctionNames) {
  ClassDeclaration cls;
  adopt(&cls, cls.id, ident("Point"));
  // The constructor gets no name of its own here. The expected "Point" is reached through the
  // parent pointer that append sets to the class.
  auto* ctor = append(&cls, cls.body, std::make_unique<ConstructorDeclaration>());
  EXPECT_EQ(nodeutils::getConstructorClassName(ctor), "Point");
  EXPECT_EQ(nodeutils::getFunctionName(ctor), "Point");
  auto f = function("move");
  EXPECT_EQ(nodeutils::getFunctionName(f.get()), "move");
}

}  // namespace

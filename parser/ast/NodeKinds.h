/*
 * Generates code through the preprocessor: a caller passes the name of a six-parameter macro to
 * the table, which calls it once per node kind, and the ZORV_PP helpers take the tuple columns
 * apart inside that macro. ZORV_PP_FOR_EACH_IN yields one piece of code per entry, while
 * ZORV_PP_FIRST_IN and ZORV_PP_REST_IN separate the first entry from the others. The IDs run
 * without gaps from 0 to 82 but not in row order, as 81 and 82 stand between 3 and 4, so a row's
 * position can't replace its ID. The count is a separate literal that has to grow with the table.
 */
#pragma once

// The one list of the 83 node kinds, in the order of the visitor's visit
// operations. Every per-kind operation (kind ID, accept, clone, parent linking,
// visitChildren, the factory's setParentForChildren) is expanded from it.
//
// V(Class, ID, BASES, COPIED, LINKED, WALKED)
//   BASES:  the direct bases, the family first, then the mixin if any.
//   COPIED: the node's own fields, in declared order, that a copy takes over; fields
//           of the mixins (Named, Symboled, Function, Structure, ForEach, Modifier,
//           GenericInstantiationArguments) are copied by the mixin itself.
//   LINKED: the children that get the node as parent, in linking order, when the
//           factory makes the node or a copy is made.
//   WALKED: the children that visitChildren visits, in visiting order. How a child is
//           reached follows from its declared type: an Expression or Statement slot
//           through visitNode, a Type or Parameter (or a link target) through accept,
//           a concrete class directly through its visit operation.
#define ZORV_AST_NODE_KINDS(V)                                                                                         \
  V(Program, 0, (Node), (body, symbolTable, path), (body), (body))                                                     \
  V(Identifier, 1, (Expression, Named), (), (), ())                                                                    \
  V(IdentifierType, 2, (Type, Named), (), (), ())                                                                      \
  V(MemberedType, 3, (Type), (object, member), (object, member), (object, member))                                     \
  V(NullableType, 81, (Type), (type), (type), (type))                                                                  \
  V(ExistentType, 82, (Type), (type), (type), (type))                                                                  \
  V(ArrayType, 4, (Type), (elementType, dimensions, variance), (elementType), (elementType))                           \
  V(CallbackType, 5, (Type), (returnType, cbParams, cbParamNames, variadicIndex, variadicIndices),                     \
    (returnType, cbParams, cbParamNames), (returnType, cbParams))                                                      \
  V(GenericInstantiationType, 6, (Type, GenericInstantiationArguments), (genericType), (genericType, arguments),       \
    (genericType, arguments))                                                                                          \
  V(BlockStatement, 7, (Statement), (body), (body), (body))                                                            \
  V(FormalParameter, 8, (Parameter, Symboled), (type, id, isVariadic), (type, id), (type, id))                         \
  V(GenericParameter, 9, (Node, Symboled), (id, constraints), (id, constraints), (id, constraints))                    \
  V(DocComment, 10, (Statement), (text), (), ())                                                                       \
  V(EmptyStatement, 11, (Statement), (), (), ())                                                                       \
  V(WrongStatement, 12, (Statement), (), (), ())                                                                       \
  V(ExpressionStatement, 13, (Statement), (expression), (expression), (expression))                                    \
  V(ForHeaderStatement, 14, (Statement), (expression), (expression), (expression))                                     \
  V(IfStatement, 15, (Statement), (test, consequent, alternate), (test, consequent, alternate),                        \
    (test, consequent, alternate))                                                                                     \
  V(LabeledStatement, 16, (Statement, Symboled), (label, body), (label, body), (label, body))                          \
  V(BreakStatement, 17, (Statement), (label), (label), (label))                                                        \
  V(ContinueStatement, 18, (Statement), (label), (label), (label))                                                     \
  V(WithStatement, 19, (Statement), (object, body), (object, body), (object, body))                                    \
  V(SwitchCase, 20, (Node), (test, consequent), (test, consequent), (test, consequent))                                \
  V(SwitchStatement, 21, (Statement), (discriminant, cases), (discriminant, cases), (discriminant, cases))             \
  V(ReturnStatement, 22, (Statement), (argument), (argument), (argument))                                              \
  V(ThrowStatement, 23, (Statement), (argument), (argument), (argument))                                               \
  V(CatchClause, 24, (Node), (param, body), (param, body), (param, body))                                              \
  V(TryStatement, 25, (Statement), (block, handlers, finalizer), (block, handlers, finalizer),                         \
    (block, handlers, finalizer))                                                                                      \
  V(WhileStatement, 26, (Statement), (test, body), (test, body), (test, body))                                         \
  V(DoWhileStatement, 27, (Statement), (body, test), (body, test), (body, test))                                       \
  V(ForStatement, 28, (Statement), (init, test, update, body), (init, test, update, body), (init, test, update, body)) \
  V(ForInStatement, 29, (Statement, ForEach), (), (left, right, body), (left, right, body))                            \
  V(ForEachStatement, 30, (Statement, ForEach), (), (left, right, body), (left, right, body))                          \
  V(DebuggerStatement, 31, (Statement), (), (), ())                                                                    \
  V(GlrForkStatement, 32, (Statement), (readings), (readings), (readings))                                             \
  V(EnumDeclaration, 33, (Declaration, Symboled), (id, underlyingType, enumerators),                                   \
    (id, underlyingType, enumerators), (id, underlyingType, enumerators))                                              \
  V(Enumerator, 34, (Statement, Symboled), (id, value), (id, value), (id, value))                                      \
  V(InterfaceDeclaration, 35, (Declaration, Structure), (), (id, body, inherits, genericParams), (asStructure()))      \
  V(ClassDeclaration, 36, (Declaration, Structure), (), (id, body, inherits, genericParams), (asStructure()))          \
  V(ConstructorDeclaration, 37, (Declaration, Symboled), (params, body), (params, body), (params, body))               \
  V(StatementModifier, 38, (Statement, Modifier<Statement>), (), (wrapped), (wrapped))                                 \
  V(ExpressionModifier, 39, (Expression, Modifier<Expression>), (), (wrapped), (wrapped))                              \
  V(ParameterModifier, 40, (Parameter, Modifier<Parameter>), (), (wrapped), (wrapped))                                 \
  V(ModuleDeclaration, 41, (Declaration, Symboled), (wrapsNestedModule, id, body), (id, body), (id, body))             \
  V(FunctionDeclaration, 42, (Declaration, Function), (), (returnType, id, params, genericParams, body),               \
    (returnType, id, params, genericParams, body))                                                                     \
  V(FunctionDeclarationLink, 43, (Declaration), (target), (), (target))                                                \
  V(VariableDeclarator, 44, (Node, Symboled), (id, init), (id, init), (id, init))                                      \
  V(VariableDeclaration, 45, (Declaration), (declarators, type), (declarators, type), (declarators, type))             \
  V(VariableStatement, 46, (Statement), (declaration), (declaration), (declaration))                                   \
  V(ExternalDeclarator, 47, (Node, Symboled), (id, init), (id, init), (id, init))                                      \
  V(ExternalStatement, 48, (Statement), (declarators), (declarators), (declarators))                                   \
  V(ImportStatement, 49, (Statement), (expression), (expression), (expression))                                        \
  V(ExportStatement, 50, (Statement), (expression), (expression), (expression))                                        \
  V(ConversionRule, 51, (Declaration, Symboled), (direction, params, body), (params, body), (params, body))            \
  V(GenericInstantiation, 52, (Expression, GenericInstantiationArguments), (expression), (expression, arguments),      \
    (expression, arguments))                                                                                           \
  V(CastExpression, 53, (Expression), (type, expression), (type, expression), (type, expression))                      \
  V(ThisExpression, 54, (Expression), (), (), ())                                                                      \
  V(SuperExpression, 55, (Expression), (), (), ())                                                                     \
  V(ArrayExpression, 56, (Expression), (elements), (elements), (elements))                                             \
  V(Property, 57, (Node), (kind, key, value), (key, value), (key, value))                                              \
  V(ObjectExpression, 58, (Expression), (properties), (properties), (properties))                                      \
  V(FunctionExpression, 59, (Expression, Function), (), (returnType, id, params, body),                                \
    (returnType, id, params, body))                                                                                    \
  V(GroupExpression, 60, (Expression), (expression), (expression), (expression))                                       \
  V(SequenceExpression, 61, (Expression), (expressions), (expressions), (expressions))                                 \
  V(UnaryExpression, 62, (Expression), (op, argument), (argument), (argument))                                         \
  V(BinaryExpression, 63, (Expression), (op, left, right), (left, right), (left, right))                               \
  V(AssignmentExpression, 64, (Expression), (op, left, right), (left, right), (right, left))                           \
  V(UpdateExpression, 65, (Expression), (op, argument, prefix), (argument), (argument))                                \
  V(LogicalExpression, 66, (Expression), (op, left, right), (left, right), (left, right))                              \
  V(ConditionalExpression, 67, (Expression), (test, alternate, consequent), (test, consequent, alternate),             \
    (test, consequent, alternate))                                                                                     \
  V(NewExpression, 68, (Expression), (callee, arguments), (callee, arguments), (callee, arguments))                    \
  V(CallExpression, 69, (Expression), (callee, arguments), (callee, arguments), (callee, arguments))                   \
  V(MemberExpression, 70, (Expression), (object, property, computed, safeNavigation), (object, property),              \
    (object, property))                                                                                                \
  V(NullLiteral, 71, (Literal), (), (), ())                                                                            \
  V(UndefinedLiteral, 72, (Literal), (), (), ())                                                                       \
  V(RegExpLiteral, 73, (Literal), (pattern, flags), (), ())                                                            \
  V(StringLiteral, 74, (Literal), (value, raw), (), ())                                                                \
  V(CharLiteral, 75, (Literal), (value, raw), (), ())                                                                  \
  V(NumericLiteral, 76, (Literal), (value, suffix), (), ())                                                            \
  V(BooleanLiteral, 77, (Literal), (value), (), ())                                                                    \
  V(RawExpression, 78, (Expression), (code), (), ())                                                                   \
  V(GlrForkExpression, 79, (Expression), (readings), (readings), (readings))                                           \
  V(IllegalExpression, 80, (Expression), (), (), ())

// The number of node kinds.
#define ZORV_AST_NODE_KIND_COUNT 83

// ZORV_PP_FOR_EACH_IN(M, (a, b, c)) expands to M(a) M(b) M(c); an empty tuple to nothing.
#define ZORV_PP_PARENS ()
// Rescans its argument, because one scan advances ZORV_PP_FOR_EACH_STEP by only one entry. Three
// nested calls on each of three levels end in 3 * 3 * 3 = 27 calls of ZORV_PP_EXPAND1, while the
// longest tuples in the table have five entries. In a list that outlasts the scans, the leftover
// ZORV_PP_FOR_EACH_AGAIN () stays in the output as ordinary tokens.
#define ZORV_PP_EXPAND(...) ZORV_PP_EXPAND3(ZORV_PP_EXPAND3(ZORV_PP_EXPAND3(__VA_ARGS__)))
// The levels need distinct names because a macro isn't expanded again inside its own rescanned
// result. Nesting one name in its own argument is fine, since arguments are expanded before they
// are substituted.
#define ZORV_PP_EXPAND3(...) ZORV_PP_EXPAND2(ZORV_PP_EXPAND2(ZORV_PP_EXPAND2(__VA_ARGS__)))
// Works from the inside out: each layer scans the result of the one it encloses. Longer tuples
// would need more nested calls or another level; a fourth call here gives 3 * 3 * 4 = 36 calls at
// the bottom.
#define ZORV_PP_EXPAND2(...) ZORV_PP_EXPAND1(ZORV_PP_EXPAND1(ZORV_PP_EXPAND1(__VA_ARGS__)))
// Returning the argument unchanged is enough: the scan that follows the substitution is the whole
// effect.
#define ZORV_PP_EXPAND1(...) __VA_ARGS__
// Without arguments __VA_OPT__ (C++20) drops the body, so M isn't applied to an empty entry;
// ThisExpression, with () in its last three columns, depends on this. M can't use ZORV_PP_FOR_EACH
// itself, since the name is disabled while its own result is being expanded.
#define ZORV_PP_FOR_EACH(M, ...) __VA_OPT__(ZORV_PP_EXPAND(ZORV_PP_FOR_EACH_STEP(M, __VA_ARGS__)))
// Emits M for the first entry and prepares the step for the rest. A direct call of itself would be
// blocked as recursion, so it writes ZORV_PP_FOR_EACH_AGAIN, which isn't yet followed by a
// parenthesis in this scan and stays, while ZORV_PP_PARENS becomes (). For (a, b, c) the first
// scan leaves M(a) ZORV_PP_FOR_EACH_AGAIN () (M, b, c), and the next one handles b. After c,
// __VA_OPT__ drops the tail and the chain ends.
#define ZORV_PP_FOR_EACH_STEP(M, a, ...) M(a) __VA_OPT__(ZORV_PP_FOR_EACH_AGAIN ZORV_PP_PARENS(M, __VA_ARGS__))
// A later scan sees the () behind this name and puts ZORV_PP_FOR_EACH_STEP in its place, which
// then takes the waiting (M, b, c) as its argument list.
#define ZORV_PP_FOR_EACH_AGAIN() ZORV_PP_FOR_EACH_STEP
// Written directly before a tuple, it becomes a call that strips the parentheses: ZORV_PP_UNPAREN
// (a, b) gives a, b. An entry with a comma outside parentheses would count as two, as angle
// brackets don't protect commas; Modifier<Statement> has none.
#define ZORV_PP_UNPAREN(...) __VA_ARGS__
// Even a single entry needs its parentheses: with a bare body, M would receive the text
// ZORV_PP_UNPAREN body.
#define ZORV_PP_FOR_EACH_IN(M, tuple) ZORV_PP_FOR_EACH_IN_(M, ZORV_PP_UNPAREN tuple)
// ZORV_PP_UNPAREN is expanded while the arguments of this extra step are prepared, so the commas
// it sets free already separate arguments when ZORV_PP_FOR_EACH is called.
#define ZORV_PP_FOR_EACH_IN_(M, ...) ZORV_PP_FOR_EACH(M, __VA_ARGS__)

// ZORV_PP_FIRST_IN((a, b)) expands to a.
#define ZORV_PP_FIRST_IN(tuple) ZORV_PP_FIRST_IN_(ZORV_PP_UNPAREN tuple)
// Arguments are split at commas before they are expanded. In a direct call ZORV_PP_HEAD would
// therefore take the whole ZORV_PP_UNPAREN (a, b) as its first parameter and give back both
// entries; here a, b is substituted first and then split by the rescan.
#define ZORV_PP_FIRST_IN_(...) ZORV_PP_HEAD(__VA_ARGS__)
// A one-entry tuple works too, since C++20 lets a call omit the variadic part with its comma:
// (Node) gives Node.
#define ZORV_PP_HEAD(a, ...) a

// ZORV_PP_REST_IN((a, b)) expands to (b), ZORV_PP_REST_IN((a)) to ().
#define ZORV_PP_REST_IN(tuple) ZORV_PP_REST_IN_(ZORV_PP_UNPAREN tuple)
// Takes the same detour as ZORV_PP_FIRST_IN_; in a direct call the whole tuple would land in the
// first parameter and the result would be ().
#define ZORV_PP_REST_IN_(...) ZORV_PP_TAIL(__VA_ARGS__)
// The new parentheses make the result a tuple again, fit for ZORV_PP_FOR_EACH_IN: (Expression,
// Named) gives (Named), and (Statement) gives (), which yields no code.
#define ZORV_PP_TAIL(a, ...) (__VA_ARGS__)

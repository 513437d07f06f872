/*
 * Checks how parseTypeAnnotation turns source text into a type tree, which token it leaves unread,
 * what range the nodes get and which errors it raises. Tables give a source and its expected tree
 * as printed text, and a ParserOver built for each reading holds the parser and its lexer. Several
 * tests read one source twice, with tokens queued by lookahead and without, or at different
 * nesting depths, and require equal results, so that the shorter readings cannot drift from the
 * general steps. These tests also check that nestingDepth is back at its starting value after the
 * call.
 */
#include <gtest/gtest.h>

#include <string>

#include "ParserTestUtil.h"

namespace zorv::parser {
namespace {

using Case = Parser::TypeAnnotationCase;
using testing::errorOf;
using testing::ParserOver;
using testing::printTree;

struct TypeCase {
  // The place where the annotation stands changes the result for the same text: `external` is a
  // type for PARAMETER and CAST but an error for VARIABLE and INHERITANCE.
  Case annotationCase;
  const char* source;
  // Printed form of the tree. "#" marks a built-in word, Arr holds element and dimensions, Gen
  // holds base and arguments, and Cb holds return type, parameters and, after "v=", the index of
  // the variadic parameter. So "void(int, ...string rest)" ends in v=1, and v=-1 means that no
  // parameter is variadic.
  const char* tree;
  const char* next;  // the value of the first token after the annotation
};

// The annotation read from the source, then the token it left.
std::string readType(Case annotationCase, const std::string& source, ParserOptions options = {}) {
  ParserOver over(source, options);
  std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(annotationCase);
  // peek leaves the token in the lexer; it shows exactly where the annotation stopped.
  const Lexer::TokenPtr next = over.parser.lexer->peek();
  // The end of the input is spelled out, so that a row expecting it cannot be confused with one
  // whose next token has an empty value.
  return printTree(type.get()) + " | " + (next->type == Token::Type::EndOfFile ? "<eof>" : std::string(next.value()));
}

// Only a sign that departs from the word's default shows in the tree: "signed int" and "unsigned
// byte" print as plain #int and #byte, while "unsigned int" and "signed byte" keep their sign.
// Postfix order does not matter for nullable and existent: "int?+" and "int+?" both give
// Ex(Null(#int)).
TEST(TypeAnnotationTest, AnnotationsBuildTheirTrees) {
  const TypeCase cases[] = {
      // base words
      {Case::VARIABLE, "int x", "#int", "x"},
      {Case::VARIABLE, "Foo x", "Foo", "x"},
      {Case::VARIABLE, "unsigned int", "#unsigned int", "<eof>"},
      {Case::VARIABLE, "signed int", "#int", "<eof>"},
      {Case::VARIABLE, "unsigned byte", "#byte", "<eof>"},
      {Case::VARIABLE, "signed byte", "#signed byte", "<eof>"},
      // arrays and nullable postfixes
      {Case::VARIABLE, "int[][] a", "Arr(#int,2)", "a"},
      {Case::VARIABLE, "int[]?[]", "Arr(Null(Arr(#int,1)),1)", "<eof>"},
      {Case::VARIABLE, "int?[]", "Arr(Null(#int),1)", "<eof>"},
      {Case::VARIABLE, "int? ?", "Null(#int)", "?"},
      {Case::VARIABLE, "int??", "#int", "??"},
      {Case::VARIABLE, "int?+", "Ex(Null(#int))", "<eof>"},
      {Case::VARIABLE, "int+?", "Ex(Null(#int))", "<eof>"},
      {Case::VARIABLE, "Foo+ x", "Ex(Foo)", "x"},
      // generic arguments and members
      {Case::VARIABLE, "Foo<int>.Bar<string>", "Gen(Mem(Gen(Foo;#int),.Bar);#string)", "<eof>"},
      {Case::VARIABLE, "Foo<>", "Gen(Foo;)", "<eof>"},
      {Case::VARIABLE, "List<List<int>> x", "Gen(List;Gen(List;#int))", "x"},
      {Case::VARIABLE, "List<int> >> x", "Gen(List;#int)", ">>"},
      {Case::VARIABLE, "Map<string, descend Animal>", "Gen(Map;#string,descend Animal)", "<eof>"},
      {Case::VARIABLE, "List<ascend Animal>", "Gen(List;ascend Animal)", "<eof>"},
      {Case::VARIABLE, "List<descend descend Animal[]>", "Gen(List;descend Arr(Animal,1,descend))", "<eof>"},
      {Case::VARIABLE, "Foo.default", "Mem(Foo,.default)", "<eof>"},
      {Case::VARIABLE, "Foo.null.true", "Mem(Mem(Foo,.null),.true)", "<eof>"},
      // variance before an array
      {Case::VARIABLE, "descend Animal[]", "Arr(Animal,1,descend)", "<eof>"},
      {Case::VARIABLE, "ascend Animal[][]?", "Null(Arr(Animal,2,ascend))", "<eof>"},
      // callback types
      {Case::PARAMETER, "void(int, string)", "Cb(#void;#int,#string;v=-1)", "<eof>"},
      {Case::PARAMETER, "int[](string)", "Cb(Arr(#int,1);#string;v=-1)", "<eof>"},
      {Case::PARAMETER, "void(int)[]", "Arr(Cb(#void;#int;v=-1),1)", "<eof>"},
      {Case::PARAMETER, "void()", "Cb(#void;;v=-1)", "<eof>"},
      {Case::PARAMETER, "void(int a, string)", "Cb(#void;#int a,#string;v=-1)", "<eof>"},
      {Case::PARAMETER, "void(int, ...string rest)", "Cb(#void;#int,#string rest;v=1)", "<eof>"},
      {Case::PARAMETER, "void(...int a, ...int b)", "Cb(#void;#int a,#int b;v=0;[0,1])", "<eof>"},
      {Case::PARAMETER, "void(external)", "Cb(#void;#external;v=-1)", "<eof>"},
      {Case::PARAMETER, "void(int)?", "Null(Cb(#void;#int;v=-1))", "<eof>"},
      // the words var, external and function
      {Case::VARIABLE, "var x", "#external", "x"},
      {Case::VARIABLE, "var[]", "#external", "["},
      {Case::FUNCTION_RETURN, "function f", "#external", "f"},
      {Case::VARIABLE, "function(int)", "Cb(#external;#int;v=-1)", "<eof>"},
      {Case::PARAMETER, "external x", "#external", "x"},
      {Case::CAST, "external", "#external", "<eof>"},
      // a return type stops before the parameters of its function
      {Case::FUNCTION_RETURN, "int (x) { }", "#int", "("},
      {Case::FUNCTION_RETURN, "int(x) y", "Cb(#int;x;v=-1)", "y"},
  };
  for (const auto& c : cases) {
    // The source is streamed into the message because the rows carry no names; without it a
    // failure would not tell which row broke.
    EXPECT_EQ(readType(c.annotationCase, c.source), std::string(c.tree) + " | " + c.next) << c.source;
  }
}

// Columns in the messages count from 1, unlike those of node locations, which count from 0. In "
// external(int)" the word stands at offset 2, so the message begins with "1:3".
struct ErrorCase {
  Case annotationCase;
  const char* source;
  const char* error;  // "line:column: text"
};

// The position is that of the token at fault, which need not be the last one read: "unsigned
// float" is reported at `float`, column 10, but "descend Animal" at the variance word, column 1,
// although only the missing array after the name makes it wrong.
TEST(TypeAnnotationTest, FaultyAnnotationsRaiseTheirMessages) {
  // A small change of text can select another message. `var` as a cast gets the hint about
  // 'external', but "var(" in the same place is just an unexpected token. A lone `external` for a
  // variable is refused with the list of its places, while `external[]` for a parameter is refused
  // at the bracket, column 9.
  const ErrorCase cases[] = {
      {Case::VARIABLE, "unsigned float",
       "1:10: Line 1: Illegal type. `float' cannot be used on `unsigned'. Expected `byte`, `short`, `int`, or `long`"},
      {Case::VARIABLE, "unsigned unsigned int", "1:10: Line 1: Unexpected token unsigned"},
      {Case::VARIABLE, "signed x", "1:8: Line 1: Unexpected identifier"},
      {Case::VARIABLE, "5", "1:1: Line 1: Unexpected number"},
      {Case::VARIABLE, "if", "1:1: Line 1: Unexpected token if"},
      {Case::VARIABLE, "", "0:1: Line 0: Unexpected end of input"},  // an empty text has no line 1
      {Case::VARIABLE, "Foo<int><string>", "1:9: Line 1: Unexpected token <"},
      {Case::VARIABLE, "List<int,>", "1:10: Line 1: Unexpected token >"},
      {Case::VARIABLE, "List<int", "1:9: Line 1: Unexpected end of input"},
      {Case::VARIABLE, "descend Animal", "1:1: Line 1: Unexpected token descend"},
      {Case::VARIABLE, "descend List<int>[]", "1:1: Line 1: Unexpected token descend"},
      {Case::VARIABLE, "int[", "1:5: Line 1: Unexpected end of input"},
      {Case::VARIABLE, "int[5]", "1:5: Line 1: Unexpected number"},
      {Case::VARIABLE, "Foo.'s'", "1:5: Line 1: Unexpected string"},
      // var
      {Case::PARAMETER, "var", "1:1: Line 1: Unexpected token var"},
      {Case::FUNCTION_RETURN, "var f", "1:1: Line 1: Unexpected token var"},
      {Case::PARAMETER, "void(var)", "1:6: Line 1: Unexpected token var"},
      {Case::CAST, "var", "1:1: Line 1: `var' cannot be used here. Did you mean to use 'external' instead?"},
      {Case::CONVERSION_RULE_PARAMETER, "var x",
       "1:1: Line 1: `var' cannot be used here. Did you mean to use 'external' instead?"},
      {Case::CAST, "var(", "1:1: Line 1: Unexpected token var"},
      // external
      {Case::VARIABLE, "external",
       "1:1: Line 1: `external` can be used only as a statement or as the type for function parameters, class "
       "conversions, or `alias`"},
      {Case::VARIABLE, "external x",
       "1:1: Line 1: `external` can be used only as a statement or as the type for function parameters, class "
       "conversions, or `alias`"},
      {Case::INHERITANCE, "external",
       "1:1: Line 1: `external` can be used only as a statement or as the type for function parameters, class "
       "conversions, or `alias`"},
      {Case::PARAMETER, "external[]",
       "1:9: Line 1: `external` cannot be used for arrays. `external` implicitly accepts arrays"},
      {Case::PARAMETER, "  external(int)",
       "1:3: Line 1: `external` can be used only as a statement or as the type for function parameters, class "
       "conversions, or `alias`"},
      // function
      {Case::VARIABLE, "function", "1:1: Line 1: `function` can be used only as return type"},
      {Case::VARIABLE, "function f", "1:1: Line 1: `function` can be used only as return type"},
      {Case::GENERIC, "function?", "1:1: Line 1: `function` can be used only as return type"},
      {Case::CAST, "function", "1:1: Line 1: `function' cannot be used here. Did you mean to use 'external' instead?"},
      {Case::VARIABLE, "function(int)[]",
       "1:14: Line 1: Type `function` cannot be used for arrays. Type `function` implicitly accepts arrays"},
      {Case::FUNCTION_RETURN, "function[]",
       "1:9: Line 1: Type `function` cannot be used for arrays. Type `function` implicitly accepts arrays"},
      // members after postfixes
      {Case::VARIABLE, "Foo[].Bar",
       "1:6: Line 1: Invalid type annotation. Array types cannot specify a member when used as a type"},
      {Case::VARIABLE, "Foo? .Bar",
       "1:6: Line 1: Invalid type annotation. Nullable or Existent types cannot specify a member when used as a "
       "type"},
      {Case::PARAMETER, "void(int).Bar",
       "1:10: Line 1: Invalid type annotation. Callback types cannot specify a member when used as a type."},
      // errors on a later line keep that line's columns
      {Case::VARIABLE, "unsigned\n   float",
       "2:4: Line 2: Illegal type. `float' cannot be used on `unsigned'. Expected `byte`, `short`, `int`, or `long`"},
  };
  for (const auto& c : cases) {
    // First reading, with nothing queued beforehand, so the parser fetches its tokens as it goes.
    EXPECT_EQ(errorOf([&] { readType(c.annotationCase, c.source); }), c.error) << c.source;
    // The same with the first two tokens queued, where a word before a name is told
    // from the queue.
    ParserOver over(c.source);
    // The argument is an index from 0, so 1 queues two tokens. The call stands outside errorOf: a
    // row whose first two tokens the lexer itself rejects would break the test here instead of
    // being compared.
    over.parser.lexer->lookahead(1);
    // Calls the parser directly rather than through readType, so the error has to come from the
    // annotation itself and not from the peek that follows it there.
    EXPECT_EQ(errorOf([&] { over.parser.parseTypeAnnotation(c.annotationCase); }), c.error) << c.source;
  }
}

// The text that raises an error by default is read to the end here: the error goes into
// tolerantErrors, and the type comes back without its variance word. The stored text lacks the
// "line:column: " prefix that errorOf shows.
TEST(TypeAnnotationTest, AVarianceErrorIsRecordedInTolerantMode) {
  ParserOver over("descend Animal x", ParserOptions{ParserOpt::TOLERANT});
  std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(Case::VARIABLE);
  EXPECT_EQ(printTree(type.get()), "Animal");
  // Has to stop the test on failure, since the next line indexes the first element.
  ASSERT_EQ(over.parser.tolerantErrors.size(), 1u);
  EXPECT_EQ(over.parser.tolerantErrors[0].text, "Line 1: Unexpected token descend");
}

// Offsets count from 0 and the end is exclusive. In "  descend Animal[]?  x" the variance word
// starts at 2, the name covers 10 to 16, "[]" ends at 18 and "?" at 19. Both wrappers therefore
// start at 2, at the variance word, while the element type keeps only its own word.
TEST(TypeAnnotationTest, WrappersStartWhereTheAnnotationStarts) {
  ParserOver over("  descend Animal[]?  x");
  std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(Case::VARIABLE);
  // Guards the casts below: static_cast checks nothing, so a tree of another shape must end the
  // test before its nodes are used as these types.
  ASSERT_EQ(printTree(type.get()), "Null(Arr(Animal,1,descend))");
  const auto* nullable = static_cast<const NullableType*>(type.get());
  const auto* array = static_cast<const ArrayType*>(nullable->type.get());
  const Node* name = array->elementType.get();
  EXPECT_EQ(over.span(nullable), std::make_pair(2u, 19u));
  EXPECT_EQ(over.span(array), std::make_pair(2u, 18u));
  EXPECT_EQ(over.span(name), std::make_pair(10u, 16u));
  // A Position holds a line counted from 1 and a column counted from 0. The text has one line, so
  // the columns equal the offsets above.
  EXPECT_EQ(array->getLoc().start, (Position{1, 2}));
  EXPECT_EQ(array->getLoc().end, (Position{1, 18}));
}

// "?+" yields two nodes but cannot be divided between them, so both end at 10, behind the "+".
// Only the generic type inside ends earlier, at 8.
TEST(TypeAnnotationTest, ExistentOverNullableFromOneTokenSharesItsRange) {
  ParserOver over("Foo<int>?+");
  std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(Case::VARIABLE);
  const auto* existent = static_cast<const ExistentType*>(type.get());
  const Node* nullable = existent->type.get();
  const Node* generic = static_cast<const NullableType*>(nullable)->type.get();
  EXPECT_EQ(over.span(existent), std::make_pair(0u, 10u));
  EXPECT_EQ(over.span(nullable), std::make_pair(0u, 10u));
  EXPECT_EQ(over.span(generic), std::make_pair(0u, 8u));
}

// In "int[](string s) x" the callback begins with its return type at 0, not at the parenthesis at
// 5, and ends behind ")" at 15.
TEST(TypeAnnotationTest, ACallbackTypeSpansFromItsReturnType) {
  ParserOver over("int[](string s) x");
  std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(Case::PARAMETER);
  const auto* callback = static_cast<const CallbackType*>(type.get());
  EXPECT_EQ(over.span(callback), std::make_pair(0u, 15u));
  EXPECT_EQ(over.span(callback->cbParamNames[0].get()), std::make_pair(13u, 14u));
  // A parameter name inside a callback type only labels the parameter, so it must not count as a
  // reference to a variable.
  EXPECT_FALSE(callback->cbParamNames[0]->isReference());
}

TEST(TypeAnnotationTest, AnUntypedParameterGetsAnEmptyExternalRangeAtTheNextToken) {
  ParserOver over("a,   b");
  // Two calls consume "a" and the comma, which makes "b" at offset 5 the next token. The created
  // type gets the empty range 5 to 5, and "b" must still be unread afterwards.
  over.parser.lexer->lex();
  over.parser.lexer->lex();
  std::unique_ptr<Type> type = over.parser.createEmptyRangeExternalTypeAnnotation();
  EXPECT_EQ(printTree(type.get()), "#external");
  EXPECT_EQ(over.span(type.get()), std::make_pair(5u, 5u));
  EXPECT_EQ(over.parser.lexer->peek().value(), "b");
}

// The calls share one lexer and depend on their order: each starts at the token the one before it
// left. A reader that consumed a token it did not recognise would make the later expectations
// fail.
TEST(TypeAnnotationTest, SmallReadersConsumeOnlyWhatTheyRead) {
  ParserOver over(". ... x");
  EXPECT_FALSE(over.parser.parseVariadicPrefixIfExist());
  EXPECT_EQ(over.parser.lexer->peek().value(), ".");
  // Drops the single "." that the variadic check refused, which brings "..." to the front.
  over.parser.lexer->lex();
  EXPECT_TRUE(over.parser.parseVariadicPrefixIfExist());
  // The next token is "x", not a variance word, so the result is NONE with a null token, and "x"
  // stays for the identifier read below.
  const Parser::VarianceWord none = over.parser.parseVarianceKind();
  EXPECT_EQ(none.kind, VarianceKind::NONE);
  EXPECT_EQ(none.token, nullptr);
  // The argument decides whether the identifier counts as a reference, as the last expectation
  // shows.
  std::unique_ptr<Identifier> name = over.parser.parseVariableIdentifier(true);
  EXPECT_EQ(name->name, "x");
  EXPECT_TRUE(name->isReference());
}

TEST(TypeAnnotationTest, AOneWordTypeBeforeANameSpansItsWordAndCountsTheWrapperLevel) {
  const struct {
    Case annotationCase;
    const char* source;
    const char* tree;
    uint32_t start;
    uint32_t end;
    uint32_t line;
  } cases[] = {
      {Case::VARIABLE, "int x", "#int", 0, 3, 1},
      {Case::PARAMETER, "  Foo  bar", "Foo", 2, 5, 1},
      {Case::FUNCTION_RETURN, "string s", "#string", 0, 6, 1},
      {Case::VARIABLE, "/* c */\ndouble\n d", "#double", 8, 14, 2},
      {Case::INHERITANCE, "auto a", "#auto", 0, 4, 1},
  };
  // Read as the lexer first meets them and with the word and the name already queued,
  // as a declaration's reader leaves them.
  for (const bool queued : {false, true}) {
    for (const auto& c : cases) {
      ParserOver over(c.source);
      if (queued) {
        over.parser.lexer->lookahead(1);
      }
      std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(c.annotationCase);
      EXPECT_EQ(printTree(type.get()), c.tree) << c.source << " queued=" << queued;
      EXPECT_EQ(over.span(type.get()), std::make_pair(c.start, c.end)) << c.source;
      EXPECT_EQ(type->loc.start().line, c.line) << c.source;
      // The name after the type must still be unread; a reading that looks at it to decide may not
      // consume it.
      EXPECT_EQ(over.parser.lexer->peek()->type, Token::Type::Identifier) << c.source;
      EXPECT_EQ(over.parser.nestingDepth, 0u) << c.source;
    }
  }
  // The type's level and the level of what follows its base must both fit; an array
  // postfix takes two more (its own and its nullable check).
  const struct {
    // Each source is tried at the last depth where it fits and at the first where it does not.
    // With a limit of 500, "int x" needs two levels, so it passes at 498 and fails at 499; "int[]
    // x" needs four, so it passes at 496 and fails at 497.
    const char* source;
    unsigned levels;
  } limits[] = {{"int x", 2}, {"Foo x", 2}, {"int[] x", 4}};
  for (const auto& limit : limits) {
    for (const unsigned depth :
         {Parser::MAX_NESTING_DEPTH - limit.levels, Parser::MAX_NESTING_DEPTH - limit.levels + 1}) {
      for (const bool queued : {false, true}) {
        ParserOver over(limit.source);
        if (queued) {
          over.parser.lexer->lookahead(1);
        }
        // Setting the depth directly stands in for hundreds of enclosing constructs.
        over.parser.nestingDepth = depth;
        const std::string error = errorOf([&] { over.parser.parseTypeAnnotation(Case::VARIABLE); });
        // Reaching the limit exactly is allowed; only going beyond it is an error.
        const bool fails = depth + limit.levels > Parser::MAX_NESTING_DEPTH;
        EXPECT_EQ(error.find("Nesting is too deep") != std::string::npos, fails) << limit.source << ": " << error;
        // Holds for the failing depths too: levels entered before the error must be given back
        // while it passes through the parser.
        EXPECT_EQ(over.parser.nestingDepth, depth) << limit.source;
      }
    }
  }
}

// A word and array postfixes before a name are read without the general steps, out of
// the nesting limit; four levels from it (all the general steps take) they run. Both
// must build the same tree with the same ranges and stop at the name.
TEST(TypeAnnotationTest, AWordWithArrayPostfixesBeforeANameReadsAsTheGeneralStepsDo) {
  // Each source needs at least one array postfix, because the reader below casts the result to
  // ArrayType without a check.
  const char* const sources[] = {"int[] x", "  Foo [ ]\n[ ]  x", "string[][][] s", "/* c */ T[]/* d */ t", "auto[] a"};
  for (const char* source : sources) {
    // Puts the tree, the ranges of the array and its element, and the next token into one string,
    // so that a single comparison covers them all.
    const auto read = [&](unsigned depth) {
      ParserOver over(source);
      over.parser.nestingDepth = depth;
      over.parser.lexer->peek();  // as the reader of a declaration has: the word is queued
      std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(Case::PARAMETER);
      const auto* array = static_cast<const ArrayType*>(type.get());
      const Node* element = array->elementType.get();
      const auto span = [&over](const Node* node) {
        const SourceLocation loc = node->getLoc();
        const testing::Span indices = over.span(node);
        return std::to_string(indices.first) + "-" + std::to_string(indices.second) + " " +
               std::to_string(loc.start.line) + ":" + std::to_string(loc.start.column) + "-" +
               std::to_string(loc.end.line) + ":" + std::to_string(loc.end.column);
      };
      EXPECT_EQ(over.parser.nestingDepth, depth) << source;
      return printTree(type.get()) + " " + span(array) + " " + span(element) + " | " +
             std::string(over.parser.lexer->peek().value());
    };
    // Four levels below the limit the general steps still just fit, so this gives a tree to
    // compare with and not an error. One level further down is the nearest depth for the shorter
    // reading, and 0 is the ordinary case.
    const std::string general = read(Parser::MAX_NESTING_DEPTH - 4);
    EXPECT_EQ(read(Parser::MAX_NESTING_DEPTH - 5), general) << source;
    EXPECT_EQ(read(0), general) << source;
  }
  // The loop only proves that the readings agree with each other; this line fixes what one of them
  // must be. Blanks and line breaks inside or between the brackets do not change the count of
  // dimensions.
  EXPECT_EQ(readType(Case::VARIABLE, "  Foo [ ]\n[ ]  x"), "Arr(Foo,2) | x");
}

// A type word, maybe with "?", before a queued token that continues no type is read
// without the general steps; read where nothing is queued yet, the general steps run. Both must build the
// same tree with the same ranges and stop at the same token.
TEST(TypeAnnotationTest, AWordBeforeATokenThatEndsTheTypeReadsAsTheGeneralStepsDo) {
  const struct {
    Case annotationCase;
    const char* source;
    // Must be a tree that prints without a space, since the check below cuts the result at its
    // first space. A variance word in the tree would be cut off.
    const char* tree;
    const char* next;
  } cases[] = {
      {Case::INHERITANCE, "Shape {", "Shape", "{"},
      {Case::INHERITANCE, " /* c */ Base\n  , Other", "Base", ","},
      {Case::PARAMETER, "Foo)", "Foo", ")"},
      {Case::VARIABLE, "int;", "#int", ";"},
      {Case::VARIABLE, "string> x", "#string", ">"},
      {Case::VARIABLE, "Foo = 1", "Foo", "="},
      // tokens that end no type in one mode or are read otherwise in the other
      {Case::VARIABLE, "int >= x", "#int", ">="},
      {Case::VARIABLE, "Foo == b", "Foo", "=="},
      {Case::VARIABLE, "Foo>> x", "Foo", ">>"},
      {Case::VARIABLE, "Foo<int>;", "Gen(Foo;#int)", ";"},
      {Case::VARIABLE, "Foo? {", "Null(Foo)", "{"},
      {Case::VARIABLE, "int? x", "Null(#int)", "x"},
      {Case::VARIABLE, " Record /* c */ ?\n note = null", "Null(Record)", "note"},
      {Case::PARAMETER, "string?)", "Null(#string)", ")"},
      {Case::VARIABLE, "int? [] x", "Arr(Null(#int),1)", "x"},
      {Case::VARIABLE, "int?= x", "Null(#int)", "="},
      {Case::VARIABLE, "Foo ?? x", "Foo", "??"},
      {Case::VARIABLE, "Foo.Bar,", "Mem(Foo,.Bar)", ","},
      {Case::FUNCTION_RETURN, "int (x) { }", "#int", "("},
  };
  for (const auto& c : cases) {
    const auto read = [&](bool queued) {
      ParserOver over(c.source);
      // Queues the word and the token behind it. For "Foo? {" these are "Foo" and "?", so the
      // brace is not queued yet when the parse begins.
      if (queued) over.parser.lexer->lookahead(1);
      std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(c.annotationCase);
      const SourceLocation loc = type->getLoc();
      const testing::Span indices = over.span(type.get());
      EXPECT_EQ(over.parser.nestingDepth, 0u) << c.source;
      return printTree(type.get()) + " " + std::to_string(indices.first) + "-" + std::to_string(indices.second) + " " +
             std::to_string(loc.start.line) + ":" + std::to_string(loc.start.column) + "-" +
             std::to_string(loc.end.line) + ":" + std::to_string(loc.end.column) + " | " +
             std::string(over.parser.lexer->peek().value());
    };
    // The unqueued reading is the reference. It is checked against the table first, then the
    // queued one against it, so the ranges need no columns in the table. For "Shape {" the string
    // is "Shape 0-5 1:0-1:5 | {".
    const std::string general = read(false);
    EXPECT_EQ(general.substr(0, general.find(' ')), c.tree) << c.source;
    // Skips the three characters of the separator to reach the next token.
    EXPECT_EQ(general.substr(general.find(" | ") + 3), c.next) << c.source;
    EXPECT_EQ(read(true), general) << c.source;
  }
}

// A function expression's head of primitive words and a name's instantiation with
// primitive type arguments before a name, all queued, are read without the general
// steps; read where nothing is queued yet, they run. At every depth near the nesting
// limit both must build the same tree with the same ranges and stop at the same token,
// or fail alike.
TEST(TypeAnnotationTest, QueuedShapesOfPrimitiveWordsReadAsTheGeneralStepsDo) {
  const struct {
    Case annotationCase;
    const char* source;
    const char* read;  // what the general steps give far from the limit
  } cases[] = {
      {Case::FUNCTION_RETURN, "int(int v) { }", "#int 0-3 1:0-1:3 | ("},
      {Case::FUNCTION_RETURN, "bool ( ) {", "#bool 0-4 1:0-1:4 | ("},
      {Case::FUNCTION_RETURN, " /* c */ string\n (string s, int v, bool b) { return s; }", "#string 9-15 1:9-1:15 | ("},
      {Case::FUNCTION_RETURN, "void(double d){}", "#void 0-4 1:0-1:4 | ("},
      // shapes left to the general steps: a name's type, an unnamed one, no body
      {Case::FUNCTION_RETURN, "int(Foo v) { }", "#int 0-3 1:0-1:3 | ("},
      {Case::FUNCTION_RETURN, "int(int) {", "#int 0-3 1:0-1:3 | ("},
      {Case::FUNCTION_RETURN, "int(int v) + 1", "Ex(Cb(#int;#int v;v=-1)) 0-12 1:0-1:12 | "},
      {Case::FUNCTION_RETURN, "int(int v)[] x", "Arr(Cb(#int;#int v;v=-1),1) 0-12 1:0-1:12 | x"},
      {Case::FUNCTION_RETURN, "int(int v) ;", "Cb(#int;#int v;v=-1) 0-10 1:0-1:10 | ;"},
      {Case::FUNCTION_RETURN, "int(int v, (x)) {", "error 1:12: Line 1: Unexpected token ("},
      // only a return type stops before the list
      {Case::PARAMETER, "int(int v) { }", "Cb(#int;#int v;v=-1) 0-10 1:0-1:10 | {"},
      {Case::VARIABLE, "Box<int> numbers", "Gen(Box;#int) 0-8 1:0-1:8 | numbers"},
      {Case::VARIABLE, "Map<string, bool> m = 1", "Gen(Map;#string,#bool) 0-17 1:0-1:17 | m"},
      {Case::GENERIC, " /* c */ Dictionary\n < int\n> counts", "Gen(Dictionary;#int) 9-28 1:9-3:1 | counts"},
      {Case::PARAMETER, "Box<int>x", "Gen(Box;#int) 0-8 1:0-1:8 | x"},
      // shapes left to the general steps: a variance word, a name as argument, no name
      {Case::VARIABLE, "descend<int> x", "error 1:8: Line 1: Unexpected token <"},
      {Case::VARIABLE, "ascend<int> x", "error 1:7: Line 1: Unexpected token <"},
      {Case::VARIABLE, "Box<Foo> x", "Gen(Box;Foo) 0-8 1:0-1:8 | x"},
      {Case::VARIABLE, "Box<int[]> x", "Gen(Box;Arr(#int,1)) 0-10 1:0-1:10 | x"},
      {Case::VARIABLE, "Box<int>> x", "Gen(Box;#int) 0-8 1:0-1:8 | >"},
      {Case::VARIABLE, "Box<int> = x", "Gen(Box;#int) 0-8 1:0-1:8 | ="},
      {Case::VARIABLE, "Box<int>? x", "Null(Gen(Box;#int)) 0-9 1:0-1:9 | x"},
      {Case::VARIABLE, "Box<int>.Inner x", "Mem(Gen(Box;#int),.Inner) 0-14 1:0-1:14 | x"},
      {Case::VARIABLE, "Box<>x", "Gen(Box;) 0-5 1:0-1:5 | x"},
  };
  for (const auto& c : cases) {
    const auto read = [&](bool queued, unsigned depth) {
      ParserOver over(c.source);
      // Queues thirteen tokens. The longest head, with three parameters, has its opening brace as
      // the twelfth, so the whole shape up to the body is in the queue.
      if (queued) over.parser.lexer->lookahead(12);
      over.parser.nestingDepth = depth;
      // Filled inside the lambda, since errorOf hands back only the error text. If the parse
      // raises, it stays empty and the error is returned instead.
      std::string out;
      const std::string error = errorOf([&] {
        std::unique_ptr<Type> type = over.parser.parseTypeAnnotation(c.annotationCase);
        const SourceLocation loc = type->getLoc();
        const testing::Span indices = over.span(type.get());
        out = printTree(type.get()) + " " + std::to_string(indices.first) + "-" + std::to_string(indices.second) + " " +
              std::to_string(loc.start.line) + ":" + std::to_string(loc.start.column) + "-" +
              std::to_string(loc.end.line) + ":" + std::to_string(loc.end.column) + " | " +
              std::string(over.parser.lexer->peek().value());
      });
      EXPECT_EQ(over.parser.nestingDepth, depth) << c.source;
      // errorOf answers "no error" when nothing was raised, so an error and a tree can be compared
      // as the same kind of string.
      return error == "no error" ? out : "error " + error;
    };
    EXPECT_EQ(read(false, 0), c.read) << c.source;
    EXPECT_EQ(read(true, 0), c.read) << c.source;
    // Walks from the limit itself down to eight levels below it. Whether a source fits depends on
    // its shape, so the two readings are compared with each other and not with the table: both
    // must succeed or both must give the same message at the same position.
    for (unsigned below = 0; below <= 8; ++below) {
      const unsigned depth = Parser::MAX_NESTING_DEPTH - below;
      EXPECT_EQ(read(true, depth), read(false, depth)) << c.source << " " << below << " levels below the limit";
    }
  }
}

// Without the limit, input like this could drive the recursion until the stack runs out. The row
// of "(" needs no limit, because a type cannot start with a parenthesis and the first one is
// already refused.
TEST(TypeAnnotationTest, DeeplyNestedTypesStopWithAParseError) {
  const struct {
    std::string source;
    const char* error;
  } cases[] = {
      {[] {
         std::string s;
         // The brackets are left open on purpose: the depth error has to come long before the end
         // of the input, where the missing ">" would be noticed.
         for (int i = 0; i < 100000; ++i) s += "List<";
         return s + "int";
       }(),
       "Nesting is too deep: more than 500 levels"},
      {[] {
         std::string s = "int";
         // No bracket encloses another here, but each postfix wraps the type before it, so the
         // tree grows just as deep as with nested arguments.
         for (int i = 0; i < 100000; ++i) s += "[]?";
         return s;
       }(),
       "Nesting is too deep: more than 500 levels"},
      {std::string(100000, '('), "Unexpected token ("},
      {[] {
         std::string s = "void";
         for (int i = 0; i < 100000; ++i) s += "(void";
         return s;
       }(),
       "Nesting is too deep: more than 500 levels"},
  };
  for (const auto& c : cases) {
    const std::string error = errorOf([&] { readType(Case::PARAMETER, c.source); });
    // Searches for a part of the message, because the position in front of it depends on where the
    // limit was reached.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace zorv::parser

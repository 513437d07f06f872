#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/Guard.h"
#include "parser/ParseError.h"
#include "parser/ast/SourceLocation.h"
#include "parser/lexer/Scanner.h"
#include "parser/lexer/Token.h"

namespace zorv::parser {

class Node;
class Lexer;

// A token of a lexer, which keeps every token it scanned until the parser releases
// the text behind it, with that lexer, which reads the token's texts.
class TokenPtr {
 public:
  TokenPtr() = default;
  TokenPtr(const Token* token, const Lexer* owner) : token(token), owner(owner) {}
  const Token* get() const { return token; }
  const Lexer* lexer() const { return owner; }
  const Token* operator->() const { return token; }
  const Token& operator*() const { return *token; }
  explicit operator bool() const { return token != nullptr; }
  bool operator==(const TokenPtr& other) const { return token == other.token; }
  bool operator==(std::nullptr_t) const { return token == nullptr; }

  // The token's texts and positions (see Lexer).
  std::string_view value() const;
  std::string_view rawValue() const;
  Scanner::CodePos start() const;
  Scanner::CodePos end() const;

 private:
  const Token* token = nullptr;
  const Lexer* owner = nullptr;
};

// Turns one file's text into tokens on demand. Every token scanned stays in an
// array until the parser releases the text behind it, the main lane's found again by
// the offset it was scanned from, so that backtracking and lookahead read a text once. The parser looks ahead through
// a lane of these tokens, in text order: the tokens of the whole text, or their
// generic-mode reading, and elsewhere a lane per pair of modes. It consumes them one
// by one by moving the lane's head and backtracks by restoring saved states, which
// moves the head back where the lane covers the place. Indices count UTF-16 code
// units, lines count from 1.
class Lexer : public Scanner {
 public:
  using TokenPtr = parser::TokenPtr;

  // Returned by the escape scanners when a hexadecimal digit is missing.
  static constexpr char32_t INVALID_CHAR = 0xFFFFFFFF;

  struct Pos {
    Scanner::CodePos pos;
    uint32_t lineNumber = 0;
    uint32_t lineStart = 0;
    bool operator==(const Pos& o) const {
      return pos == o.pos && lineNumber == o.lineNumber && lineStart == o.lineStart;
    }
  };

  // A snapshot to backtrack to. Compared by position and generic mode only.
  struct State {
    Scanner::CodePos pos;
    uint32_t lineNumber = 0;
    uint32_t lineStart = 0;
    bool genericMode = false;
    bool operator==(const State& o) const { return pos == o.pos && genericMode == o.genericMode; }
    bool operator!=(const State& o) const { return !(*this == o); }
    bool operator<(const State& o) const { return pos < o.pos || (pos == o.pos && !genericMode && o.genericMode); }
  };

  // Records the source range of a node: opened at its first token, ended after its last.
  // Held by value by the code that tracks a node, so that tracking allocates nothing
  // until the node gets its location.
  class Marker {
   public:
    // Both indices unset.
    explicit Marker(Lexer& lexer) : lexer(lexer) {}
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;

    // Starts the range at the current position, with no end yet; call skipComment()
    // first so that it starts at the next token rather than at the white space before it.
    void open() {
      startPosition = lexer.positionAt(&startIndex);
      endIndex = NO_INDEX;
      endPosition = startPosition;
    }
    // Sets the end of the range to the current position (the end of the last consumed token).
    void end() { endPosition = lexer.positionAt(&endIndex); }
    // Gives the node a location of the start and end positions only: no path, no
    // std-lib flag.
    void apply(Node* node, SourceFileId file) const;

    static constexpr uint32_t NO_INDEX = 0xFFFFFFFF;
    uint32_t startIndex = NO_INDEX;
    uint32_t endIndex = NO_INDEX;
    Position startPosition;
    Position endPosition;
    Lexer& lexer;
  };

  // Scans a text that outlives the lexer, without a copy.
  explicit Lexer(const std::string& text);
  // Scans a text that it keeps.
  explicit Lexer(std::string&& text);

  // ---- Token texts ----
  // The word or punctuator as written (an identifier with its escapes decoded), a
  // string's or char's decoded value; empty for numbers, doc comments and the end.
  std::string_view value(const Token& token) const {
    // Words and punctuators without a stored text are their source text.
    constexpr unsigned SOURCE_TEXT_TYPES = 1u << static_cast<unsigned>(Token::Type::BooleanLiteral) |
                                           1u << static_cast<unsigned>(Token::Type::Identifier) |
                                           1u << static_cast<unsigned>(Token::Type::Keyword) |
                                           1u << static_cast<unsigned>(Token::Type::NullLiteral) |
                                           1u << static_cast<unsigned>(Token::Type::UndefinedLiteral) |
                                           1u << static_cast<unsigned>(Token::Type::Punctuator);
    if (token.text == Token::NO_TEXT && (SOURCE_TEXT_TYPES >> static_cast<unsigned>(token.type) & 1u) != 0)
      return sourceText(token.startOffset, token.endOffset);
    return storedValue(token);
  }
  // A string literal as written (a triple-quoted one rewritten as a plain one), a char
  // literal between its backquotes, a doc comment's text; empty for other tokens.
  std::string_view rawValue(const Token& token) const;
  // A number in decimal fixed notation; empty for other tokens.
  std::string_view numericValue(const Token& token) const;
  LiteralText literalText(const Token& token) const;
  // Positions of the token's first character and of the one after it.
  Scanner::CodePos startPos(const Token& token) const { return codePosAt(token.startOffset, token.startIndex); }
  Scanner::CodePos endPos(const Token& token) const { return codePosAt(token.endOffset, token.endIndex); }
  // A token that is no token of this text: a punctuator of no kind, "<unscannable>".
  const Token& unscannableToken() const { return unscannable; }
  // Queued tokens point into the text they were scanned from, and the mode guards
  // refer to this object, so a lexer is neither copied nor moved.
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // The token n places ahead (0 = next); tokens never move, so the pointer stays valid
  // until the text behind it is released.
  TokenPtr lookahead(unsigned n) { return {tokenAhead(n), this}; }
  const Token* tokenAhead(unsigned n) {
    const size_t at = cur->head + n;
    return at < cur->items.size() ? cur->items[at] : scanAhead(n);
  }
  // The queued tokens from the next one on, queuedCount() of them; valid until a
  // lookahead scans or the lane changes.
  const Token* const* queuedTokens() const { return cur->items.data() + cur->head; }
  // The tokens known to follow the current position in the current modes, which
  // lookahead gives without scanning.
  size_t queuedCount() const { return cur->items.size() - cur->head; }
  TokenPtr peek() { return lookahead(0); }
  // True when lookahead(n) is known to throw: scanning past the queued tokens failed
  // from the same place in the same modes. Lookahead predicates ask this first, so a
  // text that cannot be scanned costs them one failed scan, not one per question.
  bool isKnownUnscannable(unsigned n) const {
    return n >= queuedCount() && failedScan.from != nullptr && failedScan.from == scanStart() &&
           failedScan.genericMode == genericMode && failedScan.docCommentMode == docCommentMode;
  }
  // Consumes the next token: the lane's head moves past it and the lexer to its end,
  // a place the lexer works out only when it is asked for (see settle()).
  TokenPtr lex() {
    Lane& l = *cur;
    if (l.head < l.items.size()) [[likely]] {
      const Token* token = l.items[l.head];
      if (token->type != Token::Type::EndOfFile) [[likely]] {
        ++l.head;
        standAt(token, false);
        return {token, this};
      }
    }
    return lexPastQueue();
  }
  // Scans one token at the current position without touching the queue.
  TokenPtr advance() { return {scanToken(), this}; }
  const Token* scanToken();
  // scanToken after skipComment: the lexer stands where the token starts.
  const Token* scanTokenHere() {
    settle();
    if (pos.codePointsLeft == 0) [[unlikely]]
      return makeToken(Token::Type::EndOfFile, pos);
    return scanTokenBeforeEnd();
  }
  TokenPtr createEOF();
  // The position moved other than by consuming a token: the lane's head is found
  // again from it.
  void resetLookaheads() { sync(); }

  // The current position, its UTF-16 index, the line it is on and the index where that
  // line starts.
  Scanner::CodePos position() const {
    if (standing == nullptr) return pos;
    return standingAtStart ? startPos(*standing) : endPos(*standing);
  }
  uint32_t index() const {
    if (standing == nullptr) return pos.index;
    return standingAtStart ? standing->startIndex : standing->endIndex;
  }
  // True where no character follows the current position.
  bool atEnd() const { return offset() == text.size(); }
  uint32_t currentLine() const { return standing == nullptr ? lineNumber : standing->lineNumber; }
  // index(), and the line and column of the current position, deciding once where
  // they are read from.
  Position positionAt(uint32_t* at) const {
    if (standing == nullptr) {
      *at = pos.index;
      return {lineNumber, pos.index - lineStart};
    }
    *at = standingAtStart ? standing->startIndex : standing->endIndex;
    return {standing->lineNumber, *at - standing->lineStart};
  }
  uint32_t currentLineStart() const { return standing == nullptr ? lineStart : standing->lineStart; }
  Pos curPos() const { return {position(), currentLine(), currentLineStart()}; }
  bool isTokenOnNextLine(const Token* token) const { return token->lineNumber > currentLine(); }
  // Moves the lexer back to a position that curPos() gave.
  void restorePosition(const Pos& at);
  State getCurState() const { return {position(), currentLine(), currentLineStart(), genericMode}; }
  // Whether the lexer stands at the start of the token, where getCurState() gives the
  // token's start and line with the current mode.
  bool standsAtStartOf(const Token& token) const { return standing == &token && standingAtStart; }
  void restoreState(const State& state);

  // Set a scanning mode for the lifetime of the returned guard. A change of a mode,
  // on entry and on restore, turns to the lane of the modes now in force.
  common::VarGuardCb<bool> inGenericMode(bool on);
  common::VarGuardCb<bool> shouldParseDocComment(bool on);

  // Reads the text at the current position as a regular expression; the lane's head
  // is found again after it.
  std::shared_ptr<RegExpToken> lexAsRegExpToken() { return scanRegExp(); }

  // The parser goes back before the current position no more, and holds no token that
  // ends before it: the tokens behind it are freed. Were it to go back all the same, the
  // text there would be scanned again.
  void releaseBehind();

  [[noreturn]] void throwError(const Token& token, const std::string& message) const;
  [[noreturn]] void throwError(const Pos& at, const std::string& message) const;
  [[noreturn]] void throwError(int offset, const std::string& message) const;
  ParseError genError(const Token& token, const std::string& message) const;
  ParseError genError(const Pos& at, const std::string& message) const;
  ParseError genError(int offset, const std::string& message) const;

  // ---- Token scanning ----
  // Moves over white space, line terminators and comments, counting lines.
  void skipComment();
  // skipComment, but to the start of the next token where the lane or the main lane
  // holds it: the lane was scanned from here, as was the main lane.
  void skipToNextToken() {
    const Lane& l = *cur;
    if (l.head < l.items.size()) [[likely]] {
      const Token& first = *l.items[l.head];
      if (first.startOffset == offset()) return;
      // A token within one line starts on the line it ends on.
      if (first.lineStart <= first.startIndex) {
        standAt(&first, true);
        return;
      }
    }
    settle();
    skipToUnqueuedToken();
  }
  // Ends a line after the terminator c was consumed (CR LF counts once); returns the new line start.
  uint32_t handleNewLine(char32_t c, std::string* out);
  // An identifier, keyword or literal word; scanWord reads words of plain ASCII
  // letters and digits and hands escapes and non-ASCII letters to scanIdentifier.
  Token* scanWord();
  Token* scanIdentifier();
  // Moves over an identifier without escapes; false, having moved nowhere, at an escape.
  bool skipPlainIdentifier();
  std::string getEscapedIdentifier();
  char32_t scanHexEscape(char32_t prefix);
  char32_t scanSingleHexEscape(char32_t prefix);
  Token* scanPunctuator();

  // ---- Literal scanning ----
  Token* scanNumericLiteral();
  Token* scanHexLiteral(Scanner::CodePos start);
  Token* scanOctalLiteral(Scanner::CodePos start);
  Token::Suffix scanNumericSuffix();
  Token* scanStringLiteral();
  static std::string stringValueToRawValue(const std::string& value);
  std::shared_ptr<RegExpToken> scanRegExp();
  void testRegExpFlags(const std::string& flags) const;
  Token* scanDocCommentLiteral();
  // c after the digits of a decimal integer ends it: no digit (after a leading zero),
  // fraction, exponent, suffix or identifier character (an escape or a non-ASCII
  // letter) follows. NUL ends it.
  // Where the number at p ends when it is written in its own decimal fixed notation: a
  // decimal integer, or one with a fraction of digits whose last is no zero ("0.5",
  // "12.25"), ended as a decimal integer is; null for any other number. NUL ends it.
  static const char* endOfFixedNumber(const char* p) {
    const char* end = p + 1;
    if (*p != '0') {
      while (*end >= '0' && *end <= '9') ++end;
    }
    if (*end == '.' && end[1] >= '0' && end[1] <= '9') {
      const char* fraction = end + 1;
      while (*fraction >= '0' && *fraction <= '9') ++fraction;
      if (fraction[-1] == '0') return nullptr;
      end = fraction;
    }
    return endsDecimalInteger(*end) ? end : nullptr;
  }
  // endOfFixedNumber for a decimal number of no zero value whose fraction ends in a zero
  // ("1.0", "2.50"), ended as a decimal integer is; null for any other number. Its
  // fixed notation is its text without the zeros that end it, and without the point
  // where they are the whole fraction.
  static const char* endOfZeroEndedFraction(const char* p) {
    const char* end = p + 1;
    bool nonZero = *p != '0';
    if (nonZero) {
      while (*end >= '0' && *end <= '9') ++end;
    }
    if (*end != '.' || end[1] < '0' || end[1] > '9') return nullptr;
    const char* fraction = end + 1;
    while (*fraction >= '0' && *fraction <= '9') nonZero |= *fraction++ != '0';
    if (fraction[-1] != '0' || !nonZero) return nullptr;
    return endsDecimalInteger(*fraction) ? fraction : nullptr;
  }
  // The text of a number whose value is its source text less the zeros that end its
  // fraction (see endOfZeroEndedFraction).
  static constexpr uint32_t TRIMMED_NUMBER_TEXT = Token::NO_TEXT - 2;
  static bool endsDecimalInteger(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && !((b | 0x20) >= 'a' && (b | 0x20) <= 'z') && !(b >= '0' && b <= '9') && b != '$' && b != '_' &&
           b != '.' && b != '\\';
  }

  bool genericMode = false;     // ">" never joins a longer punctuator
  bool docCommentMode = false;  // "/**" opens a doc-comment token

 private:
  // The position, its line and the next character, which the scanners read and move,
  // are up to date only while `standing` is null; the reads from outside go through
  // position(), index(), currentLine() and currentLineStart().
  using Scanner::nextChar;
  using Scanner::pos;
  using Scanner::restorePos;
  uint32_t lineNumber = 1;
  uint32_t lineStart = 0;
  // Consuming a token and moving to the start of the next one only note the token
  // (the one the lexer stands at the end or, standingAtStart, at the start of), so
  // that the position is built only where it is read; settle() builds it. A token
  // that spans lines is never stood at the start of: it holds the line it ends on.
  const Token* standing = nullptr;
  bool standingAtStart = false;
  void standAt(const Token* token, bool atStart) {
    standing = token;
    standingAtStart = atStart;
  }
  // Brings the position, line and next character up to date; every member that reads
  // or moves them starts with it.
  void settle() {
    if (standing != nullptr) settleStanding();
  }
  void settleStanding();
  // The byte offset of the current position.
  uint32_t offset() const {
    if (standing == nullptr) return static_cast<uint32_t>(pos.ptr - text.data());
    return standingAtStart ? standing->startOffset : standing->endOffset;
  }
  // The rest of construction, once the scanner holds the text.
  void start();
  common::VarGuardCb<bool> switchMode(bool* mode, bool on);
  // The tokens of one pair of modes in text order, each scanned from where the one
  // before it ends (the first from `from`), and the head: the index of the next token
  // to consume. A lane stays when the modes change or the parser backtracks: the head
  // moves to the place, and the lane starts afresh from a place it does not cover.
  struct Lane {
    std::vector<const Token*> items;
    size_t head = 0;
    uint32_t from = 0;  // byte offset the first token was scanned from
  };
  // The tokens of the whole text outside the doc-comment mode, from its start: the main
  // lane outside generic mode, each token scanned once from where the one before it
  // ends, and its reading in generic mode, the same tokens but for those that the
  // generic mode splits ("a >>= b" reads "a > > = b"). The parser reads them wherever
  // it stands where one of their tokens starts or ends; other places (inside a split
  // token, after a regular expression that ends inside one, doc-comment mode) take
  // the lanes below.
  Lane mainLane;
  Lane genericLane;
  // For each main token read into the generic lane, the index there of its first piece,
  // and one more entry: where the next one goes. The lane starts at the main token of
  // index genericBase, the main lane's first one unless it started afresh further on.
  std::vector<uint32_t> genericAt{0};
  size_t genericBase = 0;
  // sync starts the generic lane afresh at a main token more than this many tokens past
  // those it holds, rather than read the ones between into it.
  static constexpr size_t GENERIC_GAP = 64;
  // Empties the generic lane; it goes on from the main token of index k.
  void restartGenericAt(size_t k);
  // The offset where a scan at the end of the main lane failed; it grows no more there.
  uint32_t mainFailedAt = NO_OFFSET;
  // The generic lane ends with a token that is no piece of a main token (a scan past
  // the end of the main lane went further than it did): it reads no more main tokens.
  bool genericDetached = false;
  static constexpr uint32_t NO_OFFSET = 0xFFFFFFFFu;
  // Scans main tokens until the main lane holds index `want` or ends; a failing scan
  // stops it without an error: the parser meets it if it reads that far.
  void growMain(size_t want);
  // Scans main tokens from the current position until the main lane holds `goal` or
  // ends with the end of the text. Plain words, punctuators and ASCII white space are
  // scanned in place; the rest goes through skipComment and scanTokenHere.
  void scanMainRun(size_t goal, size_t& from);
  // Reads main tokens into the generic lane until it holds index `want`, or the main
  // tokens before index `upTo`.
  void growGeneric(size_t want, size_t upTo);
  // Grows the main lane until it reaches the byte offset or ends.
  void reachMain(uint32_t off);
  // The index of the lane's token that a scan from the byte offset gives, the lane's
  // size for its end, or NO_INDEX where the lane does not serve from there.
  static size_t findInLane(const Lane& lane, uint32_t off);
  static constexpr size_t NO_INDEX = ~size_t{0};
  // By doc-comment mode, then generic mode: the places the lanes above do not serve.
  Lane lanes[4];
  // The lane of the modes in force, set by sync(), which every change of a mode calls.
  Lane* cur = &mainLane;
  // The head is the next token from the current position; false after a failed scan
  // left the lexer where the lane may not reach (the head then stands at the lane's
  // end), until the next lookahead finds the place.
  bool synced = true;
  // Moves the head to the current position, or starts the lane afresh there.
  void sync();
  // lookahead(n) beyond the lane's end, or before the head is found: scans up to it.
  const Token* scanAhead(unsigned n);
  // Scans up to KEPT_RUN tokens outside generic mode from where the lane ends, moving
  // the lexer nowhere, and adds them to the lane up to the first that the lane reads
  // otherwise or a place the main lane serves from; false when it added none. A
  // failing scan ends the run without an error: the parser meets it if it reads that far.
  bool keepRun();
  // Moves the lexer to where the last queued token ends, if any is queued.
  void moveToQueueEnd();
  static constexpr unsigned KEPT_RUN = 128;
  static constexpr size_t KEPT_AHEAD = 32;
  // releaseBehind frees no fewer main tokens at a time, so that moving the tokens ahead
  // to the front of the lanes costs little for each one freed.
  static constexpr size_t RELEASE_RUN = 4096;
  // advance(), or the token that an earlier scan from the same place in the same
  // modes gave: backtracking reads the same text again and again.
  const Token* advanceRemembered();
  // skipToNextToken where no token is queued or the next one spans lines.
  void skipToUnqueuedToken();
  // skipToNextToken where the first token (if any) does not start here.
  void moveToToken(const Token* first);
  // The main lane's token that a scan from the byte offset gives in the current modes,
  // or null: a scan from the start of a main token or from the end of the one before it
  // gives that token, but for a doc comment between them in doc-comment mode.
  const Token* keptTokenAt(uint32_t offset) const {
    const size_t c = findInLane(mainLane, offset);
    if (c >= mainLane.items.size()) return nullptr;
    const Token& token = *mainLane.items[c];
    if (docCommentMode && token.afterDocComment && token.startOffset != offset) return nullptr;
    return genericMode && !readsAlikeInBothModes(token) ? nullptr : &token;
  }
  // Moves past a token taken from the array, as scanning it would have.
  const Token* takeKept(const Token* token);
  // value() of the other tokens.
  std::string_view storedValue(const Token& token) const;
  // lex() where the next token is not queued or is the end of the text.
  TokenPtr lexPastQueue();
  // Moves the lexer to where the token ends, on the line it ends on (endPos without
  // building a position first: the end of the text stays where it is).
  void moveToEnd(const Token& token) {
    moveTo(token.endOffset, token.endIndex);
    lineNumber = token.lineNumber;
    lineStart = token.lineStart;
  }
  // Moves the position (not the line) to the byte offset at the UTF-16 index.
  void moveTo(uint32_t offset, uint32_t index) {
    pos.ptr = text.data() + offset;
    pos.index = index;
    const uint32_t before = astralOffsets.empty() ? index : index - astralBefore(offset);
    pos.codePointsLeft = codePoints - before;
    saveNextCharBeforeNul();
  }

  // The values of the tokens whose text is not their source text.
  struct StoredText {
    std::string value;  // a number's digits for a number
    std::string raw;    // a string literal's rewritten raw value, or empty
  };
  // Every token scanned and not released, in blocks that never move, so that a token
  // stays where it is, and the texts stored for them, in a deque, so that a view of
  // one stays valid while more are added. The blocks are not initialised: each slot
  // is written as its token is made.
  class TokenArray {
   public:
    TokenArray() = default;
    TokenArray(const TokenArray&) = delete;
    TokenArray& operator=(const TokenArray&) = delete;
    ~TokenArray();
    Token& push() {
      if (free == blockEnd) [[unlikely]]
        addBlock();
      return *::new (static_cast<void*>(free++)) Token;
    }
    // The free slots of the last block, from the one returned up to `end`, for tokens
    // that the caller writes whole; at least one.
    Token* slots(const Token*& end) {
      if (free == blockEnd) [[unlikely]]
        addBlock();
      end = blockEnd;
      return free;
    }
    // The slots before `upTo` were written, in text order.
    void took(Token* upTo) {
      if (upTo != free) reached(upTo[-1].endOffset);
      free = upTo;
    }
    // A token pushed ends at the byte offset.
    void reached(uint32_t endOffset) { furthest = std::max(furthest, endOffset); }
    Token& back() { return free[-1]; }
    // Stores the text of the token pushed last; returns its number.
    uint32_t storeText(std::string&& value, std::string&& raw) {
      texts.push_back({std::move(value), std::move(raw)});
      return nextText++;
    }
    const StoredText& text(uint32_t number) const { return texts[number - firstText]; }
    // Frees the full blocks, oldest first, up to the first that holds a token ending
    // after the byte offset, and the texts of their tokens.
    void releaseBefore(uint32_t offset);

   private:
    static constexpr size_t BLOCK = 1024;
    void addBlock();
    struct Block {
      Token* tokens;        // BLOCK of them, from std::allocator<Token>
      uint32_t firstText;   // the number of the first text stored for one of them
      uint32_t endsBy = 0;  // no token of it ends after it, once it is full
    };
    std::deque<Block> blocks;
    // The greatest end offset of the tokens pushed so far: a bound of the last block's
    // that needs no pass over its tokens when it is full.
    uint32_t furthest = 0;
    Token* free = nullptr;  // the next slot of the last block
    Token* blockEnd = nullptr;
    std::deque<StoredText> texts;
    uint32_t firstText = 0;  // the number of the first text in `texts`
    uint32_t nextText = 0;   // the number of the next text stored
  };
  TokenArray tokens;
  uint32_t storeText(std::string value, std::string raw = {}) {
    return tokens.storeText(std::move(value), std::move(raw));
  }
  // The value of the token that is no token of this text.
  static constexpr uint32_t UNSCANNABLE_TEXT = Token::NO_TEXT - 1;
  Token unscannable;
  // The text's code points and the byte offsets of those that take two UTF-16 code units,
  // from which a position is rebuilt from a byte offset and an index.
  uint32_t codePoints = 0;
  std::vector<uint32_t> astralOffsets;
  Scanner::CodePos codePosAt(uint32_t offset, uint32_t index) const {
    CodePos at;
    at.ptr = text.data() + offset;
    at.end = text.data() + text.size();
    at.index = index;
    // Code points before the offset: its UTF-16 units less one for each pair among them.
    const uint32_t before = astralOffsets.empty() ? index : index - astralBefore(offset);
    at.codePointsLeft = codePoints - before;
    return at;
  }
  uint32_t astralBefore(uint32_t offset) const;
  std::string_view sourceText(uint32_t from, uint32_t to) const {
    return std::string_view(text.data() + from, to - from);
  }
  bool passedDocComment = false;  // set by skipComment when it passes a doc comment

  // The tokens scanned lately, each in the slot of its starting offset and mode, so
  // the memory stays the same whatever the size of the text.
  struct RememberedToken {
    const char* from = nullptr;  // where the token starts, after white space and comments
    uint32_t lineNumber = 0;
    uint32_t lineStart = 0;
    bool docCommentMode = false;
    const Token* token = nullptr;
    // A scan that failed: its error, and where the lexer stood when it was raised.
    std::shared_ptr<const ParseError> error;
    Pos failedAt;
  };
  // Where scanning past the queued tokens starts: after the last one, or here.
  const char* scanStart() const { return text.data() + (queuedCount() == 0 ? offset() : cur->items.back()->endOffset); }
  struct FailedScan {
    const char* from = nullptr;
    bool genericMode = false;
    bool docCommentMode = false;
  };
  FailedScan failedScan;
  // True when the token is scanned the same in the generic and the normal mode.
  bool readsAlikeInBothModes(const Token& token) const;
  static constexpr size_t REMEMBERED_TOKENS = 1024;
  std::vector<RememberedToken> rememberedTokens;
  // Some slot may hold a token: releaseBehind passes over the slots only then.
  bool tokensRemembered = false;
  Token* makeToken(Token::Type type, Scanner::CodePos start);
  // scanTokenHere where a character follows.
  const Token* scanTokenBeforeEnd();
  // skipComment past the ASCII white space before a token: comments, non-ASCII white
  // space and the rest, character by character.
  void skipCommentsAndSpace();
  // Appends a token that starts there and ends at the current position.
  Token& pushToken(Token::Type type, TokenKind kind, uint32_t startOffset, uint32_t startIndex) {
    Token& token = tokens.push();
    token.type = type;
    token.kind = kind;
    token.suffix = Token::Suffix::None;
    token.octal = false;
    token.afterDocComment = false;
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.startOffset = startOffset;
    token.startIndex = startIndex;
    token.endOffset = static_cast<uint32_t>(pos.ptr - text.data());
    token.endIndex = pos.index;
    token.text = Token::NO_TEXT;
    tokens.reached(token.endOffset);
    return token;
  }
  // Moves to `to` over ASCII characters only, each one code point and one UTF-16 unit.
  void moveOverAscii(const char* to) {
    const auto n = static_cast<uint32_t>(to - pos.ptr);
    pos.ptr = to;
    pos.index += n;
    pos.codePointsLeft -= n;
    saveNextChar();
  }
  [[noreturn]] void throwIllegal(int offset = 0) const;
};

inline std::string_view TokenPtr::value() const { return owner->value(*token); }
inline std::string_view TokenPtr::rawValue() const { return owner->rawValue(*token); }
inline Scanner::CodePos TokenPtr::start() const { return owner->startPos(*token); }
inline Scanner::CodePos TokenPtr::end() const { return owner->endPos(*token); }

std::ostream& operator<<(std::ostream& os, const Lexer::State& state);

// Out-parameter of the parser's lookahead predicates: the number of tokens matched,
// and the generic-mode guard that must stay in force while the caller uses them.
struct GuardedTokenNum {
  explicit GuardedTokenNum(unsigned* tokenNum) : tokenNum(tokenNum) {}
  GuardedTokenNum(const GuardedTokenNum&) = delete;
  GuardedTokenNum& operator=(const GuardedTokenNum&) = delete;

  // Stores n; only the first guard handed over is kept, a later one ends at once
  // with the argument, restoring what it changed.
  void setTokenAndGuard(unsigned n, common::VarGuardCb<bool>&& g) {
    *tokenNum = n;
    if (!holdsGuard) {
      guard = std::move(g);
      holdsGuard = true;
    }
  }

  unsigned* tokenNum;
  common::VarGuardCb<bool> guard;  // ends with this object, restoring the mode

 private:
  bool holdsGuard = false;
};

}  // namespace zorv::parser

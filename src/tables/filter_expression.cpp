/*
 * Compiles a filter text into a flat array of nodes and tests MemTable rows against it. Parse
 * tokenizes the text, and a recursive-descent parser appends nodes to the expression's array, with
 * children referred to by index and the root's index kept in root_. Bind must come next: it
 * resolves field names to the table's columns, prepares text literals (folded, read as a number,
 * read as a date) and rejects literals that a numeric field compares against but that cannot be
 * read as a number. Until Bind succeeds, Matches answers false. Matches then walks the nodes for
 * one row, turning fields and literals into Operands and comparing them with loose typing between
 * text, numbers and booleans.
 */
#include "tables/filter_expression.h"

#include <cctype>
#include <optional>

#include "tables/collation.h"
#include "tables/memtable.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/numbers.h"

namespace mirvo::tables {

enum class CompareOp { Eq, Ne, Lt, Gt, Le, Ge };

struct FilterExpression::Node {
  enum class Kind { Or, And, Not, Compare, IsNull, Like, Field, Literal };
  enum class LiteralKind { Null, Number, Text, Bool };

  Kind kind = Kind::Literal;
  // Indices into the same node array, -1 when unused. Not keeps its operand in left; IsNull uses
  // only left.
  int left = -1;
  int right = -1;
  std::vector<int> operands;  // Or, And: every operand of the chain, in order
  CompareOp op = CompareOp::Eq;
  bool negate = false;  // IS NOT NULL, NOT LIKE

  // Field
  std::string name;
  // Filled in by Bind: the table column, its type and storage, and whether values come from
  // ValueAt rather than from stored cells.
  int field = -1;
  FieldType type = FieldType::Unknown;
  Storage storage = Storage::None;
  bool calculated = false;

  // Literal
  LiteralKind literal = LiteralKind::Null;
  double number = 0;
  bool boolean = false;
  std::string text;  // a text literal, or a number literal as written

  // Prepared by Bind for the fields the literal meets.
  std::string folded;               // text folded for comparisons that ignore case
  std::optional<double> as_date;    // text literal read as a date
  std::optional<double> as_number;  // text literal read as a number
};

namespace {

using Node = FilterExpression::Node;

enum class Tok { End, Name, String, Number, Op, LParen, RParen };

struct Token {
  Tok kind = Tok::End;
  std::string text;
  size_t pos = 0;
};

// Bytes from 0x80 up count as name characters, so UTF-8 names such as Czech field names need no
// brackets.
bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// Positions in the message are one-based.
Status SyntaxError(size_t pos, std::string_view what) {
  return Status::Error("Chybný filtr (znak " + std::to_string(pos + 1) + "): " + std::string(what));
}

Result<std::vector<Token>> Tokenize(std::string_view s) {
  // Splits the text into tokens, each carrying its start position for error messages; whitespace
  // only separates tokens.
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    Token t;
    t.pos = i;
    if (c == '(' || c == ')') {
      t.kind = c == '(' ? Tok::LParen : Tok::RParen;
      ++i;
    } else if (c == '\'') {
      t.kind = Tok::String;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\'') {
          // A doubled quote inside a string stands for one quote: 'it''s' reads as it's.
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            t.text += '\'';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        t.text += s[i++];
      }
      if (!closed) return SyntaxError(t.pos, "neukončený řetězec");
    } else if (c == '[') {
      t.kind = Tok::Name;
      // Everything up to the first ']' is the name, spaces included; a ']' cannot be part of a
      // bracketed name.
      const size_t end = s.find(']', i + 1);
      if (end == std::string_view::npos) return SyntaxError(t.pos, "chybí ']'");
      t.text = std::string(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      t.kind = Tok::Number;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) t.text += s[i++];
      // A point or comma is taken only when a digit follows, so in "1." the number stops before
      // the dot and the dot then fails as an unexpected character.
      if (i + 1 < s.size() && (s[i] == '.' || s[i] == ',') &&
          std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
        t.text += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) t.text += s[i++];
      }
    } else if (IsNameStart(c)) {
      t.kind = Tok::Name;
      while (i < s.size() && IsNameChar(s[i])) t.text += s[i++];
    } else if (c == '=' || c == '<' || c == '>' || c == '!' || c == '-') {
      // '-' becomes its own token. It only forms a negative number literal in ParseOperand and
      // never acts as a comparison operator.
      t.kind = Tok::Op;
      t.text = std::string(1, c);
      ++i;
      if (i < s.size() && ((c == '<' && (s[i] == '>' || s[i] == '=')) ||
                           (c == '>' && s[i] == '=') || (c == '!' && s[i] == '='))) {
        t.text += s[i++];
      }
      // '!' is accepted only as part of '!='.
      if (t.text == "!") return SyntaxError(t.pos, "neočekávaný znak '!'");
    } else {
      return SyntaxError(i, "neočekávaný znak '" + std::string(1, c) + "'");
    }
    tokens.push_back(std::move(t));
  }
  // The End token is always appended, with the text length as its position, so Peek and Take never
  // run past the vector.
  Token end;
  end.pos = s.size();
  tokens.push_back(end);
  return tokens;
}

// Parentheses and NOTs inside one another. Filter texts come from data, and the parser and the
// evaluator recurse once per level; no filter of the program nests more than a few levels.
constexpr int kMaxNesting = 100;

// Precedence from loosest to tightest is OR, then AND, then NOT, then a single comparison, IS
// [NOT] NULL or [NOT] LIKE between two operands. Nodes go into the borrowed array of the
// expression being built, and each method returns the index of its subtree.
class Parser {
 public:
  Parser(std::vector<Token> tokens, std::vector<Node>& nodes)
      : tokens_(std::move(tokens)), nodes_(nodes) {}

  // The whole token list must be consumed; the first leftover token is reported at its position.
  Result<int> ParseAll() {
    auto root = ParseOr();
    if (!root) return root;
    if (Peek().kind != Tok::End) return SyntaxError(Peek().pos, "nadbytečný text");
    return root;
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  bool PeekKeyword(std::string_view kw) const {
    return Peek().kind == Tok::Name && text::AsciiUpper(Peek().text) == kw;
  }
  bool PeekKeywordAt(size_t offset, std::string_view kw) const {
    const size_t at = pos_ + offset;
    return at < tokens_.size() && tokens_[at].kind == Tok::Name &&
           text::AsciiUpper(tokens_[at].text) == kw;
  }
  // At the End token the position stops advancing, so taking past the end keeps returning End.
  const Token& Take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

  int Add(Node node) {
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size() - 1);
  }
  int AddBinary(Node::Kind kind, int left, int right) {
    Node n;
    n.kind = kind;
    n.left = left;
    n.right = right;
    return Add(std::move(n));
  }

  // Counts one level of nesting for as long as it lives.
  class Level {
   public:
    explicit Level(int& depth) : depth_(depth) { ++depth_; }
    ~Level() { --depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    bool TooDeep() const { return depth_ > kMaxNesting; }

   private:
    int& depth_;
  };
  Status TooDeep() const { return SyntaxError(Peek().pos, "výraz je vnořen příliš hluboko"); }

  Result<int> ParseOr() { return ParseChain("OR", Node::Kind::Or, &Parser::ParseAnd); }
  Result<int> ParseAnd() { return ParseChain("AND", Node::Kind::And, &Parser::ParseUnary); }

  // Operands read by `operand`, joined by `keyword` into one node that holds them all, so that a
  // chain of any length costs no depth.
  Result<int> ParseChain(std::string_view keyword, Node::Kind kind,
                         Result<int> (Parser::*operand)()) {
    auto first = (this->*operand)();
    // A single operand is returned as it is. Only two or more operands make a chain node, so "A
    // AND B AND C" becomes one And node with three operands.
    if (!first || !PeekKeyword(keyword)) return first;
    Node chain;
    chain.kind = kind;
    chain.operands.push_back(*first);
    while (PeekKeyword(keyword)) {
      Take();
      auto next = (this->*operand)();
      if (!next) return next;
      chain.operands.push_back(*next);
    }
    return Add(std::move(chain));
  }

  Result<int> ParseUnary() {
    if (PeekKeyword("NOT")) {
      // Each NOT counts a level before recursing, so a run of NOTs deeper than kMaxNesting fails
      // with an error instead of exhausting the stack.
      const Level level(depth_);
      if (level.TooDeep()) return TooDeep();
      Take();
      auto inner = ParseUnary();
      if (!inner) return inner;
      return AddBinary(Node::Kind::Not, *inner, -1);
    }
    return ParseCompare();
  }

  Result<int> ParseCompare() {
    auto left = ParseOperand();
    if (!left) return left;
    const Token& t = Peek();
    // A '-' is not consumed here; it stays unread and ParseAll reports it as surplus text.
    // Comparisons do not chain either: in "A = 1 = 2" the second '=' is surplus too.
    if (t.kind == Tok::Op && t.text != "-") {
      Take();
      Node n;
      n.kind = Node::Kind::Compare;
      if (t.text == "=")
        n.op = CompareOp::Eq;
      else if (t.text == "<>" || t.text == "!=")
        n.op = CompareOp::Ne;
      else if (t.text == "<")
        n.op = CompareOp::Lt;
      else if (t.text == ">")
        n.op = CompareOp::Gt;
      else if (t.text == "<=")
        n.op = CompareOp::Le;
      else
        n.op = CompareOp::Ge;
      auto right = ParseOperand();
      if (!right) return right;
      n.left = *left;
      n.right = *right;
      return Add(std::move(n));
    }
    if (PeekKeyword("IS")) {
      Take();
      Node n;
      n.kind = Node::Kind::IsNull;
      if (PeekKeyword("NOT")) {
        Take();
        n.negate = true;
      }
      if (!PeekKeyword("NULL")) return SyntaxError(Peek().pos, "za IS se čeká NULL");
      Take();
      n.left = *left;
      return Add(std::move(n));
    }
    // NOT before LIKE needs one token of look-ahead, because otherwise a NOT here would be left
    // unread.
    if (PeekKeyword("LIKE") || (PeekKeyword("NOT") && PeekKeywordAt(1, "LIKE"))) {
      Node n;
      n.kind = Node::Kind::Like;
      if (PeekKeyword("NOT")) {
        Take();
        n.negate = true;
      }
      Take();
      auto right = ParseOperand();
      if (!right) return right;
      n.left = *left;
      n.right = *right;
      return Add(std::move(n));
    }
    return left;
  }

  Result<int> ParseOperand() {
    const Token t = Take();
    Node n;
    switch (t.kind) {
      case Tok::LParen: {
        const Level level(depth_);
        if (level.TooDeep()) return TooDeep();
        // Parentheses restart at OR, so the inner part may be a condition. Used as an operand of a
        // comparison, such a condition evaluates as null.
        auto inner = ParseOr();
        if (!inner) return inner;
        if (Peek().kind != Tok::RParen) return SyntaxError(Peek().pos, "chybí ')'");
        Take();
        return inner;
      }
      case Tok::String:
        n.literal = Node::LiteralKind::Text;
        n.text = t.text;
        return Add(std::move(n));
      case Tok::Number:
        return AddNumber(t.text, false, t.pos);
      case Tok::Op:
        // A minus counts only directly before a number token: "-5" is a literal, while "-x" is an
        // error.
        if (t.text == "-" && Peek().kind == Tok::Number) return AddNumber(Take().text, true, t.pos);
        return SyntaxError(t.pos, "neočekávaný operátor '" + t.text + "'");
      case Tok::Name: {
        // Bracketed names are Name tokens too, so they go through the same keyword checks: [True]
        // reads as a boolean literal and [AND] is rejected.
        const std::string upper = text::AsciiUpper(t.text);
        if (upper == "TRUE" || upper == "FALSE") {
          n.literal = Node::LiteralKind::Bool;
          n.boolean = upper == "TRUE";
          return Add(std::move(n));
        }
        // A default Node is a null literal.
        if (upper == "NULL") return Add(std::move(n));
        if (upper == "AND" || upper == "OR" || upper == "NOT" || upper == "IS" || upper == "LIKE") {
          return SyntaxError(t.pos, "neočekávané slovo " + t.text);
        }
        n.kind = Node::Kind::Field;
        n.name = t.text;
        return Add(std::move(n));
      }
      case Tok::RParen:
        return SyntaxError(t.pos, "neočekávaná ')'");
      case Tok::End:
        break;
    }
    return SyntaxError(t.pos, "neočekávaný konec výrazu");
  }

  Result<int> AddNumber(const std::string& spelling, bool negative, size_t pos) {
    auto value = text::ParseNumber(spelling);
    if (!value) return SyntaxError(pos, "neplatné číslo " + spelling);
    Node n;
    n.literal = Node::LiteralKind::Number;
    n.number = negative ? -*value : *value;
    // The spelling keeps the sign, so the text fallback in CompareOperands compares "-5" rather
    // than "5".
    n.text = negative ? "-" + spelling : spelling;
    return Add(std::move(n));
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::vector<Node>& nodes_;
};

// --- Evaluation -------------------------------------------------------------------------------

struct Operand {
  // One side of a comparison for one row. text views the literal's text, the table's raw text, or
  // `owned`.
  enum class T { Null, Number, Text, Bool } t = T::Null;
  double number = 0;
  bool boolean = false;
  std::string_view text;
  bool is_date = false;  // from a date/time field
  const Node* literal = nullptr;
  std::string owned;  // text of a calculated field
};

// ASCII text is lowercased directly; any other text goes through ICU case folding.
std::string Fold(std::string_view s) {
  if (text::IsAscii(s)) {
    return text::AsciiLower(s);
  }
  return FoldCase(s);
}

int Sign(double a, double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareText(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool Apply(CompareOp op, int c) {
  switch (op) {
    case CompareOp::Eq:
      return c == 0;
    case CompareOp::Ne:
      return c != 0;
    case CompareOp::Lt:
      return c < 0;
    case CompareOp::Gt:
      return c > 0;
    case CompareOp::Le:
      return c <= 0;
    case CompareOp::Ge:
      return c >= 0;
  }
  return false;
}

// Case is ignored, so "TRUE", "True" and "1" read as true. Any other text reads as neither true
// nor false.
std::optional<bool> TextAsBool(std::string_view s) {
  const std::string f = Fold(s);
  if (f == "true" || f == "1") return true;
  if (f == "false" || f == "0") return false;
  return std::nullopt;
}

// Number read from a text operand: prepared for a literal, parsed for a field.
std::optional<double> TextAsNumber(const Operand& o, bool want_date) {
  // Literals reuse what Bind prepared, while field text is parsed again for each row. When the
  // other side is a date field, the date reading is tried first and the plain number is the
  // fallback.
  if (o.literal != nullptr) {
    if (want_date && o.literal->as_date) return o.literal->as_date;
    return o.literal->as_number;
  }
  if (want_date) {
    if (auto d = ParseDateTimeText(o.text)) return d;
  }
  return text::ParseNumber(o.text);
}

// Compares two operands; nullopt when they cannot be compared (a null, or text that is no number
// against a number).
std::optional<int> CompareOperands(const Operand& a, const Operand& b, bool ci) {
  using T = Operand::T;
  // A null on either side makes every operator false, <> included.
  if (a.t == T::Null || b.t == T::Null) return std::nullopt;
  if (a.t == T::Text && b.t == T::Text) {
    // Texts compare by bytes, not by Czech collation. With ci both sides are folded first;
    // literals use the folded form Bind prepared.
    if (!ci) return CompareText(a.text, b.text);
    const std::string fa = a.literal != nullptr ? a.literal->folded : Fold(a.text);
    const std::string fb = b.literal != nullptr ? b.literal->folded : Fold(b.text);
    return CompareText(fa, fb);
  }
  auto number_of = [](const Operand& o) {
    return o.t == T::Bool ? (o.boolean ? 1.0 : 0.0) : o.number;
  };
  // Numbers and booleans compare as numbers, a boolean counting as 1 or 0, so TRUE = 1 holds.
  if (a.t != T::Text && b.t != T::Text) return Sign(number_of(a), number_of(b));
  // One side is text, the other a number or boolean.
  const bool text_left = a.t == T::Text;
  const Operand& text_side = text_left ? a : b;
  const Operand& other = text_left ? b : a;
  std::optional<double> n;
  // Against a boolean, text must read as true, false, 1 or 0 in any case; other text cannot be
  // compared.
  if (other.t == T::Bool) {
    auto bv = TextAsBool(text_side.text);
    if (bv) n = *bv ? 1.0 : 0.0;
  } else {
    // Example: a text field holding "12" compared with 5 reads as 12 and compares greater.
    n = TextAsNumber(text_side, other.is_date);
  }
  if (!n) {
    // A text field against a number literal that it does not hold as a number: compare the
    // texts, so that TYP=2 still finds "2" and never "x".
    if (other.literal != nullptr && other.literal->literal == Node::LiteralKind::Number) {
      const int c = CompareText(text_side.text, other.literal->text);
      return text_left ? c : -c;
    }
    return std::nullopt;
  }
  const int c = Sign(*n, number_of(other));
  // The comparison was made text-first, so the result is flipped when the text was on the right.
  return text_left ? c : -c;
}

// LIKE with % (any run) and _ (one character), over UTF-8 characters.
bool LikeMatch(std::string_view s, std::string_view p) {
  // Gives the length of the UTF-8 character at i from its lead byte. A continuation or stray byte,
  // or a character cut off by the end of the text, counts as one byte.
  auto char_len = [](std::string_view t, size_t i) -> size_t {
    const auto c = static_cast<unsigned char>(t[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return i + n <= t.size() ? n : 1;
  };
  size_t si = 0, pi = 0;
  size_t star_p = std::string_view::npos, star_s = 0;
  // Matches greedily while remembering the last '%'. On a mismatch, the '%' absorbs one more
  // character of s and matching resumes right after it. Example: "abcbd" against "a%bd" first
  // matches b at index 1 and fails at c. It then retries from index 2, and finally from index 3,
  // where "bd" matches.
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '%') {
      star_p = ++pi;
      star_s = si;
      continue;
    }
    if (pi < p.size()) {
      const size_t sl = char_len(s, si);
      if (p[pi] == '_') {
        si += sl;
        pi += char_len(p, pi);
        continue;
      }
      const size_t pl = char_len(p, pi);
      if (sl == pl && s.compare(si, sl, p.substr(pi, pl)) == 0) {
        si += sl;
        pi += pl;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    star_s += char_len(s, star_s);
    si = star_s;
    pi = star_p;
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

}  // namespace

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;

// The parser fills the new expression's node array in place, and root_ records the index it
// returns.
Result<std::unique_ptr<FilterExpression>> FilterExpression::Parse(std::string_view text) {
  auto tokens = Tokenize(text);
  if (!tokens) return tokens.status();
  std::unique_ptr<FilterExpression> expr(new FilterExpression());
  // A list holding only the End token means the text was blank or whitespace.
  if (tokens->size() == 1) return SyntaxError(0, "prázdný výraz");
  Parser parser(std::move(*tokens), expr->nodes_);
  auto root = parser.ParseAll();
  if (!root) return root.status();
  expr->root_ = *root;
  return expr;
}

Status FilterExpression::Bind(const MemTable& table, bool case_insensitive) {
  // Cleared first, so a failed Bind leaves Matches answering false instead of using half-bound
  // nodes.
  bound_ = false;
  case_insensitive_ = case_insensitive;
  for (Node& n : nodes_) {
    if (n.kind == Node::Kind::Field) {
      // Binding again to another table overwrites these fields, so one parsed expression can be
      // bound to another table.
      n.field = table.FieldIndex(n.name);
      if (n.field < 0) return Status::Error("Chybný filtr: neznámé pole " + n.name + ".");
      const FieldDef& def = table.Field(n.field);
      n.type = def.type;
      n.storage = StorageOf(def.type);
      n.calculated = def.kind == FieldKind::Calculated;
    } else if (n.kind == Node::Kind::Literal && n.literal == Node::LiteralKind::Text) {
      // Prepared once here, so evaluation does not fold or parse the literal again for each row.
      n.folded = Fold(n.text);
      n.as_number = text::ParseNumber(n.text);
      n.as_date = ParseDateTimeText(n.text);
    }
  }
  // A text literal compared with a numeric or date field must read as one.
  for (const Node& n : nodes_) {
    if (n.kind != Node::Kind::Compare) continue;
    const Node& l = nodes_[static_cast<size_t>(n.left)];
    const Node& r = nodes_[static_cast<size_t>(n.right)];
    for (int side = 0; side < 2; ++side) {
      const Node& f = side == 0 ? l : r;
      const Node& lit = side == 0 ? r : l;
      if (f.kind != Node::Kind::Field || lit.kind != Node::Kind::Literal ||
          lit.literal != Node::LiteralKind::Text || !IsNumericStorage(f.storage)) {
        continue;
      }
      // A date-time field accepts a literal that reads either as a date or as a number. Other
      // numeric fields need a number, so a number field compared with 'abc' fails here instead of
      // matching no row. LIKE operands are not checked.
      if (IsDateTimeType(f.type) ? !lit.as_date && !lit.as_number : !lit.as_number) {
        return Status::Error("Chybný filtr: '" + lit.text + "' není " +
                             (IsDateTimeType(f.type) ? "datum" : "číslo") + " pro pole " + f.name +
                             ".");
      }
    }
  }
  bound_ = true;
  return Status::Ok();
}

namespace {

Operand Evaluate(const std::vector<Node>& nodes, const Node& n, const MemTable& table,
                 uint32_t row) {
  Operand o;
  if (n.kind == Node::Kind::Literal) {
    o.literal = &n;
    switch (n.literal) {
      case Node::LiteralKind::Null:
        break;
      case Node::LiteralKind::Number:
        o.t = Operand::T::Number;
        o.number = n.number;
        break;
      case Node::LiteralKind::Text:
        o.t = Operand::T::Text;
        o.text = n.text;
        break;
      case Node::LiteralKind::Bool:
        o.t = Operand::T::Bool;
        o.boolean = n.boolean;
        break;
    }
    return o;
  }
  if (n.kind != Node::Kind::Field) return o;  // conditions are not operands
  (void)nodes;
  o.is_date = IsDateTimeType(n.type);
  // Calculated fields come from ValueAt as a variant. A value of none of the listed types reads as
  // empty text for text or byte storage, and as null otherwise.
  if (n.calculated) {
    const Value v = table.ValueAt(row, n.field);
    if (const auto* s = std::get_if<std::string>(&v)) {
      o.t = Operand::T::Text;
      o.owned = *s;
      o.text = o.owned;
    } else if (const auto* i = std::get_if<int64_t>(&v)) {
      o.t = Operand::T::Number;
      o.number = static_cast<double>(*i);
    } else if (const auto* d = std::get_if<double>(&v)) {
      o.t = Operand::T::Number;
      o.number = *d;
    } else if (const auto* b = std::get_if<bool>(&v)) {
      o.t = Operand::T::Bool;
      o.boolean = *b;
    } else if (n.storage == Storage::Text || n.storage == Storage::Bytes) {
      o.t = Operand::T::Text;
    }
    return o;
  }
  const bool null = table.IsNullAt(row, n.field);
  // Null numbers and booleans stay Null operands and so fail every comparison. Null texts compare
  // as empty, so a text field = '' also finds them.
  switch (n.storage) {
    case Storage::Text:
    case Storage::Bytes:
      o.t = Operand::T::Text;  // a null text reads as empty text
      if (!null) o.text = table.RawTextAt(row, n.field);
      break;
    case Storage::Bool:
      if (!null) {
        o.t = Operand::T::Bool;
        o.boolean = table.NumberAt(row, n.field) != 0;
      }
      break;
    case Storage::Int32:
    case Storage::Int64:
    case Storage::Double:
      if (!null) {
        o.t = Operand::T::Number;
        o.number = table.NumberAt(row, n.field);
      }
      break;
    case Storage::None:
      break;
  }
  return o;
}

bool Condition(const std::vector<Node>& nodes, int index, const MemTable& table, uint32_t row,
               bool ci) {
  const Node& n = nodes[static_cast<size_t>(index)];
  switch (n.kind) {
    case Node::Kind::Or:
      // Or and And stop at the first operand that decides the result.
      for (int operand : n.operands)
        if (Condition(nodes, operand, table, row, ci)) return true;
      return false;
    case Node::Kind::And:
      for (int operand : n.operands)
        if (!Condition(nodes, operand, table, row, ci)) return false;
      return true;
    case Node::Kind::Not:
      return !Condition(nodes, n.left, table, row, ci);
    case Node::Kind::Compare: {
      const Operand a = Evaluate(nodes, nodes[static_cast<size_t>(n.left)], table, row);
      const Operand b = Evaluate(nodes, nodes[static_cast<size_t>(n.right)], table, row);
      const auto c = CompareOperands(a, b, ci);
      return c && Apply(n.op, *c);
    }
    case Node::Kind::IsNull: {
      const Node& operand = nodes[static_cast<size_t>(n.left)];
      bool null = true;
      if (operand.kind == Node::Kind::Field) {
        // IS NULL reads the stored null flag, so it tells a null text from an empty one even
        // though comparisons do not.
        null = operand.calculated ? IsNullValue(table.ValueAt(row, operand.field))
                                  : table.IsNullAt(row, operand.field);
      } else if (operand.kind == Node::Kind::Literal) {
        null = operand.literal == Node::LiteralKind::Null;
      } else {
        // A condition used as the operand is never null.
        null = false;
      }
      // Inequality with negate turns IS NULL into IS NOT NULL.
      return null != n.negate;
    }
    case Node::Kind::Like: {
      const Operand a = Evaluate(nodes, nodes[static_cast<size_t>(n.left)], table, row);
      const Operand b = Evaluate(nodes, nodes[static_cast<size_t>(n.right)], table, row);
      // A null on either side makes NOT LIKE false as well as LIKE.
      if (a.t == Operand::T::Null || b.t == Operand::T::Null) return false;
      auto as_text = [](const Operand& o) -> std::string {
        if (o.t == Operand::T::Text) return std::string(o.text);
        if (o.t == Operand::T::Bool) return o.boolean ? "True" : "False";
        // Numbers and booleans are matched by their text, so a number field can be tested with
        // LIKE '12%'.
        return text::FormatNumber(o.number);
      };
      std::string s = as_text(a);
      std::string p = as_text(b);
      if (ci) {
        s = Fold(s);
        p = Fold(p);
      }
      return LikeMatch(s, p) != n.negate;
    }
    case Node::Kind::Field:
    case Node::Kind::Literal: {
      // A bare operand as a condition: a true boolean or a non-zero number.
      const Operand o = Evaluate(nodes, n, table, row);
      if (o.t == Operand::T::Bool) return o.boolean;
      if (o.t == Operand::T::Number) return o.number != 0;
      return false;
    }
  }
  return false;
}

}  // namespace

bool FilterExpression::Matches(const MemTable& table, uint32_t row) const {
  // An unbound expression, or one without a root, matches no row.
  if (!bound_ || root_ < 0) return false;
  return Condition(nodes_, root_, table, row, case_insensitive_);
}

}  // namespace mirvo::tables

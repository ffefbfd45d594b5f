// Parses a stage source into patterns, expands the timeline into events and encodes them.
#include "StageCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace stagec {

namespace {

// Turns source text into stage data in three passes of one Compiler object: Parse, Resolve and
// Expand, in that order, since each fills in what the next one reads. Expressions are checked and
// put into postfix form during parsing, but get values only in expansion, when parameters and
// repeat counters have numbers. Statements are tied to events or patterns once the source has been
// read in full, so a pattern may be used above its definition. The first fault stops the work, and
// false returns carry it back to Run, which adds the source name and line.
constexpr int64_t MaxFrame = 10000000;  // about three days of play
// Limits the total of placed events and also the count of a single repeat.
constexpr size_t MaxEvents = 1000000;

// Statements are told apart by these words alone, so none of them may name a pattern, a parameter,
// a repeat counter or an action.
const char* const Reserved[] = {"pattern", "stage", "end", "at", "repeat", "every", "as", "length"};

// The casts to unsigned char are needed because the character tests are undefined for negative
// values, which bytes above 0x7F can be as plain char.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

bool IsReserved(const std::string& s) {
  for (const char* r : Reserved) {
    if (s == r) return true;
  }
  return false;
}

// An expression in postfix order.
struct Node {
  // Number uses value; Name and Binary use text. Evaluate recognises an operator by its spelling
  // and takes any it does not list as ">", so a new operator must be added there as well as in the
  // parser.
  enum Kind { Number, Name, Negate, Binary } kind;
  int64_t value = 0;
  std::string text;  // the name or the operator
};
using Expr = std::vector<Node>;

// Recursive descent with one method per precedence level, loosest first. An operator is emitted
// after both its operands, so "2+3*4" becomes 2 3 4 * +. Blanks are not skipped: an expression is
// a single word of the line. The parser holds references to its inputs and never rewinds pos_, so
// an object serves one Parse while those strings live.
class ExprParser {
 public:
  ExprParser(const std::string& source, const std::vector<std::string>& names)
      : s_(source), names_(names) {}

  bool Parse(Expr* out, std::string* error) {
    out_ = out;
    bool ok = Comparison();
    // The grammar stops at the first character it cannot use, so leftovers are an error: "3)"
    // parses as 3 and then fails on ")".
    if (ok && pos_ != s_.size()) ok = Fail("unexpected '" + s_.substr(pos_) + "'");
    if (!ok) *error = "in '" + s_ + "': " + error_;
    return ok;
  }

 private:
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  bool Accept(const char* op) {
    const std::string o(op);
    if (s_.compare(pos_, o.size(), o) != 0) return false;
    pos_ += o.size();
    return true;
  }
  void Emit(const char* op) { out_->push_back({Node::Binary, 0, op}); }

  bool Comparison() {
    if (!Additive()) return false;
    for (;;) {
      // Two-character operators come first. With "<" ahead of "<=", the text "n<=4" would lose its
      // "<" and then fail on "=4".
      static const char* const ops[] = {"==", "!=", "<=", ">=", "<", ">"};
      const char* found = nullptr;
      for (const char* op : ops) {
        if (Accept(op)) {
          found = op;
          break;
        }
      }
      if (!found) return true;
      if (!Additive()) return false;
      // Comparisons chain from the left on results of 1 or 0: "5>3>1" is (5>3)>1, that is 1>1,
      // which gives 0.
      Emit(found);
    }
  }
  bool Additive() {
    if (!Term()) return false;
    for (;;) {
      const char* op = Accept("+") ? "+" : Accept("-") ? "-" : nullptr;
      if (!op) return true;
      if (!Term()) return false;
      // Emitting inside the loop makes equal operators group from the left: "10-4-3" becomes 10 4
      // - 3 -, which is 3, not 9.
      Emit(op);
    }
  }
  bool Term() {
    if (!Unary()) return false;
    for (;;) {
      const char* op = Accept("*") ? "*" : Accept("/") ? "/" : Accept("%") ? "%" : nullptr;
      if (!op) return true;
      if (!Unary()) return false;
      Emit(op);
    }
  }
  // Signs bind tighter than "*", and Term calls this for its right operand too, so "2*-3" is
  // accepted without parentheses.
  bool Unary() {
    if (Accept("-")) {
      if (!Unary()) return false;
      out_->push_back({Node::Negate, 0, "-"});
      return true;
    }
    if (Accept("+")) return Unary();
    return Primary();
  }
  bool Primary() {
    if (pos_ >= s_.size()) return Fail("a value is missing");
    const char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      // Parentheses restart at the loosest level, so a comparison can be used as a number inside
      // arithmetic.
      if (!Comparison()) return false;
      if (!Accept(")")) return Fail("')' is missing");
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      int base = 10;
      if (s_.compare(pos_, 2, "0x") == 0 || s_.compare(pos_, 2, "0X") == 0) {
        base = 16;
        pos_ += 2;
      }
      const size_t start = pos_;
      int64_t v = 0;
      // Hex digits are scanned in both bases and the base check ends the run. "12ab" stops at "a"
      // with v = 12, and the test after the loop then refuses the word instead of splitting it.
      while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) {
        const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(s_[pos_])));
        const int digit = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : d - 'a' + 10;
        if (digit >= base) break;
        v = v * base + digit;
        // Tested after each digit, so v is at most INT32_MAX before the next multiplication and
        // int64 cannot overflow, however long the number is.
        if (v > INT32_MAX) return Fail("number too large");
        ++pos_;
      }
      // Reached only for "0x" with no hex digit after it, as a decimal number has at least the
      // digit that led here.
      if (pos_ == start) return Fail("bad number");
      if (pos_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[pos_]))) {
        return Fail("bad number");
      }
      out_->push_back({Node::Number, v, ""});
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) {
        ++pos_;
      }
      const std::string name = s_.substr(start, pos_ - start);
      // Names are checked here, with the line at hand, because Evaluate has no error for an
      // unbound name and would use 0.
      if (std::find(names_.begin(), names_.end(), name) == names_.end()) {
        return Fail("unknown name '" + name + "'");
      }
      out_->push_back({Node::Name, 0, name});
      return true;
    }
    return Fail("unexpected '" + std::string(1, c) + "'");
  }

  const std::string& s_;
  const std::vector<std::string>& names_;
  size_t pos_ = 0;
  Expr* out_ = nullptr;
  std::string error_;
};

struct Binding {
  std::string name;
  int64_t value;
};

// Runs the postfix list on a stack. Parser output never pops an empty stack and leaves exactly one
// value, but an empty Expr would break the final read, so callers must test optional expressions
// first.
bool Evaluate(const Expr& expr, const std::vector<Binding>& env, int64_t* result,
              std::string* error) {
  std::vector<int64_t> stack;
  for (const Node& n : expr) {
    int64_t v = 0;
    switch (n.kind) {
      case Node::Number:
        v = n.value;
        break;
      case Node::Name:
        for (const Binding& b : env) {
          if (b.name == n.text) v = b.value;
        }
        break;
      case Node::Negate:
        v = -stack.back();
        stack.pop_back();
        break;
      case Node::Binary: {
        // The right operand was pushed last and comes off first: for "10-4", b is 4 and a is 10.
        const int64_t b = stack.back();
        stack.pop_back();
        const int64_t a = stack.back();
        stack.pop_back();
        const std::string& op = n.text;
        if ((op == "/" || op == "%") && b == 0) {
          *error = "division by zero";
          return false;
        }
        // Division truncates towards zero and the remainder takes the sign of a: -7/2 is -3 and
        // -7%2 is -1. Comparisons give 1 or 0, so "(k%2==0)*10" yields 10 for even k and 0 for odd
        // k.
        v = op == "+"    ? a + b
            : op == "-"  ? a - b
            : op == "*"  ? a * b
            : op == "/"  ? a / b
            : op == "%"  ? a % b
            : op == "==" ? a == b
            : op == "!=" ? a != b
            : op == "<=" ? a <= b
            : op == ">=" ? a >= b
            : op == "<"  ? a < b
                         : a > b;
        break;
      }
    }
    // Every value stays in int32, so no product of two of them can overflow.
    if (v < INT32_MIN || v > INT32_MAX) {
      *error = "value out of range";
      return false;
    }
    stack.push_back(v);
  }
  *result = stack.back();
  return true;
}

// Holds either decoded text or an expression, as isText says. An empty label means the operand was
// given by position alone.
struct Operand {
  std::string label;
  bool isText = false;
  std::string text;
  Expr expr;
};

// Parsing fills the fields down to operands. Resolve then sets exactly one of kind, unknown and
// pattern, and expansion chooses its path by them.
struct Statement {
  int line = 0;
  Expr at;  // empty: 0
  bool repeat = false;
  Expr count;
  Expr every;
  std::string var;
  std::string action;
  std::vector<Operand> operands;
  const EventKind* kind = nullptr;
  bool unknown = false;
  // Index into patterns_, or -1. Expansion also uses it as the pattern's identity when it looks
  // for recursion.
  int pattern = -1;
};

// The stage is stored in this type too, with no parameters; the length fields are filled for the
// stage only.
struct Pattern {
  std::string name;
  std::vector<std::string> params;
  std::vector<Statement> body;
  int line = 0;
  bool hasLength = false;
  Expr length;
  int lengthLine = 0;
};

struct Placed {
  Event event;
  size_t sequence;
};

// Patterns, placed events and the error build up in the members, so an object is good for one Run.
// It keeps references to the source and its name, which must outlive it.
class Compiler {
 public:
  Compiler(const std::string& source, const std::string& name) : source_(source), name_(name) {}

  bool Run(CompiledStage* out, std::string* error) {
    if (!Parse() || !Resolve() || !Expand(out)) {
      *error = name_ + ":" + std::to_string(errorLine_) + ": " + error_;
      return false;
    }
    return true;
  }

 private:
  bool Fail(int line, const std::string& message) {
    errorLine_ = line;
    error_ = message;
    return false;
  }

  // Cuts a line at blanks, except inside quotes, so text="a b" stays one word. "#" starts a
  // comment only where a word would begin; inside a word or a text it is an ordinary character.
  // Carriage returns count as blanks, which lets files with CRLF endings through.
  bool SplitWords(int line, const std::string& text, std::vector<std::string>* words) {
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '#') break;
      std::string word;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
        if (text[i] == '"') {
          word.push_back(text[i++]);
          bool closed = false;
          while (i < text.size()) {
            const char q = text[i++];
            word.push_back(q);
            // A backslash takes the next character with it, so an escaped quote does not end the
            // text. The pair is kept as written for DecodeText to interpret.
            if (q == '\\' && i < text.size()) {
              word.push_back(text[i++]);
            } else if (q == '"') {
              closed = true;
              break;
            }
          }
          if (!closed) return Fail(line, "a text has no closing quote");
        } else {
          word.push_back(text[i++]);
        }
      }
      words->push_back(word);
    }
    return true;
  }

  // A quoted text into the font's bytes.
  bool DecodeText(int line, const std::string& word, std::string* bytes) {
    if (word.size() < 2 || word.front() != '"' || word.back() != '"') {
      return Fail(line, "a text must be one quoted string: " + word);
    }
    const std::string s = word.substr(1, word.size() - 2);
    for (size_t i = 0; i < s.size();) {
      const uint8_t c = static_cast<uint8_t>(s[i]);
      if (c == '\\') {
        if (i + 1 >= s.size()) return Fail(line, "a text ends in a lone backslash");
        const char e = s[i + 1];
        if (e == 'n') {
          bytes->push_back('\n');
          i += 2;
        } else if (e == '\\' || e == '"') {
          bytes->push_back(e);
          // Exactly two hex digits are taken, so "\x414" is the byte 0x41 followed by the
          // character "4".
          i += 2;
        } else if (e == 'x' && i + 3 < s.size() && std::isxdigit(static_cast<uint8_t>(s[i + 2])) &&
                   std::isxdigit(static_cast<uint8_t>(s[i + 3]))) {
          const int v = std::stoi(s.substr(i + 2, 2), nullptr, 16);
          if (v == 0) return Fail(line, "a text cannot hold a 0 byte");
          bytes->push_back(static_cast<char>(v));
          i += 4;
        } else {
          return Fail(line, "unknown escape in a text: \\" + std::string(1, e));
        }
      } else if (c == '"') {
        return Fail(line, "a quote inside a text must be written \\\"");
      } else if (c >= 0x20 && c <= 0x7E) {
        bytes->push_back(static_cast<char>(c));
        ++i;
      } else if (c == 0xEF && i + 2 < s.size()) {
        // Half-width katakana U+FF61..U+FF9F are the bytes 0xA1..0xDF of the font.
        const uint8_t c1 = static_cast<uint8_t>(s[i + 1]);
        const uint8_t c2 = static_cast<uint8_t>(s[i + 2]);
        // The three UTF-8 bytes are joined into a code point. EF BD B1 gives U+FF71, which is 0x10
        // past U+FF61 and so becomes the font byte 0xB1.
        const uint32_t cp = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
        if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || cp < 0xFF61 || cp > 0xFF9F) {
          return Fail(line, "a text holds a character the font does not have");
        }
        bytes->push_back(static_cast<char>(0xA1 + (cp - 0xFF61)));
        i += 3;
      } else {
        return Fail(line, "a text holds a character the font does not have");
      }
    }
    // The limit applies to decoded bytes: an escape such as "\x41" or a three-byte katakana
    // character counts as one.
    if (bytes->size() > MaxTextBytes) {
      return Fail(line, "a text holds " + std::to_string(bytes->size()) + " bytes, at most " +
                            std::to_string(MaxTextBytes) + " fit");
    }
    return true;
  }

  bool ParseExpr(int line, const std::string& text, const std::vector<std::string>& names,
                 Expr* out) {
    std::string message;
    if (!ExprParser(text, names).Parse(out, &message)) return Fail(line, message);
    return true;
  }

  // Reads the clauses in fixed order: an optional "at", an optional "repeat" with its optional
  // "as", the action, then the operands. The caller skips blank lines, so words holds at least one
  // entry.
  bool ParseStatement(int line, const std::vector<std::string>& words, Pattern* p) {
    Statement st;
    st.line = line;
    size_t i = 0;
    auto need = [&](size_t n) { return i + n <= words.size(); };
    if (words[i] == "at") {
      if (!need(2)) return Fail(line, "'at' needs a frame");
      if (!ParseExpr(line, words[i + 1], p->params, &st.at)) return false;
      i += 2;
    }
    if (need(1) && words[i] == "repeat") {
      if (!need(4) || words[i + 2] != "every") {
        return Fail(line, "write 'repeat COUNT every FRAMES'");
      }
      st.repeat = true;
      if (!ParseExpr(line, words[i + 1], p->params, &st.count) ||
          !ParseExpr(line, words[i + 3], p->params, &st.every)) {
        return false;
      }
      i += 4;
      if (need(1) && words[i] == "as") {
        if (!need(2) || !IsIdentifier(words[i + 1]) || IsReserved(words[i + 1])) {
          return Fail(line, "'as' needs a name");
        }
        st.var = words[i + 1];
        if (std::find(p->params.begin(), p->params.end(), st.var) != p->params.end()) {
          return Fail(line, "'" + st.var + "' is already a parameter");
        }
        i += 2;
      }
    }
    if (!need(1)) return Fail(line, "an event or a pattern is missing");
    st.action = words[i++];
    if (!IsIdentifier(st.action) || IsReserved(st.action)) {
      return Fail(line, "expected an event or a pattern, not '" + st.action + "'");
    }
    // The repeat counter becomes visible only here, so operands may use it, while the frame, count
    // and interval were parsed with the parameters alone.
    std::vector<std::string> names = p->params;
    if (!st.var.empty()) names.push_back(st.var);
    for (; i < words.size(); ++i) {
      Operand op;
      std::string value = words[i];
      const size_t eq = value.find('=');
      // An "=" marks a label only after a plain identifier and when no second "=" follows. "x=3"
      // is labelled, while "n==3", "n<=3" and a quoted text containing "=" are values.
      if (eq != std::string::npos && eq > 0 && IsIdentifier(value.substr(0, eq)) &&
          value.compare(eq, 2, "==") != 0) {
        op.label = value.substr(0, eq);
        value = value.substr(eq + 1);
      }
      if (!value.empty() && value[0] == '"') {
        op.isText = true;
        if (!DecodeText(line, value, &op.text)) return false;
      } else if (!ParseExpr(line, value, names, &op.expr)) {
        return false;
      }
      st.operands.push_back(op);
    }
    p->body.push_back(st);
    return true;
  }

  bool Parse() {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
      const size_t nl = source_.find('\n', start);
      // The last line needs no newline. A source that ends in one yields an extra empty line,
      // which is skipped like any blank line.
      lines.push_back(source_.substr(start, nl == std::string::npos ? nl : nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    Pattern* open = nullptr;
    bool openIsStage = false;
    for (size_t n = 0; n < lines.size(); ++n) {
      const int line = static_cast<int>(n) + 1;
      std::vector<std::string> words;
      if (!SplitWords(line, lines[n], &words)) return false;
      if (words.empty()) continue;
      const std::string& head = words[0];
      if (!open) {
        if (head == "pattern") {
          if (words.size() < 2) return Fail(line, "a pattern needs a name");
          Pattern p;
          p.name = words[1];
          p.line = line;
          // Event names and "Unknown" are refused because ResolveStatement looks for those first,
          // and a pattern of the same name could never be reached.
          if (!IsIdentifier(p.name) || IsReserved(p.name) || FindKind(p.name) ||
              p.name == "Unknown") {
            return Fail(line, "'" + p.name + "' cannot name a pattern");
          }
          for (const Pattern& q : patterns_) {
            if (q.name == p.name) return Fail(line, "pattern " + p.name + " is defined twice");
          }
          for (size_t k = 2; k < words.size(); ++k) {
            if (!IsIdentifier(words[k]) || IsReserved(words[k])) {
              return Fail(line, "'" + words[k] + "' cannot name a parameter");
            }
            if (std::find(p.params.begin(), p.params.end(), words[k]) != p.params.end()) {
              return Fail(line, "parameter " + words[k] + " appears twice");
            }
            p.params.push_back(words[k]);
          }
          patterns_.push_back(p);
          // This pointer stays valid while the pattern is open, because patterns_ grows only when
          // nothing is open.
          open = &patterns_.back();
          openIsStage = false;
        } else if (head == "stage") {
          if (words.size() != 1) return Fail(line, "'stage' takes nothing after it");
          if (haveStage_) return Fail(line, "a source holds one stage");
          haveStage_ = true;
          stage_.line = line;
          open = &stage_;
          openIsStage = true;
        } else {
          return Fail(line, "expected 'pattern' or 'stage', not '" + head + "'");
        }
        continue;
      }
      if (head == "end") {
        if (words.size() != 1) return Fail(line, "'end' takes nothing after it");
        open = nullptr;
      } else if (head == "pattern" || head == "stage") {
        return Fail(line, "'end' is missing before this line");
      } else if (head == "length") {
        if (!openIsStage) return Fail(line, "'length' belongs to the stage");
        if (words.size() != 2) return Fail(line, "write 'length FRAMES'");
        if (stage_.hasLength) return Fail(line, "the length is given twice");
        stage_.hasLength = true;
        stage_.lengthLine = line;
        // No names are passed, so the length must be built from numbers alone.
        if (!ParseExpr(line, words[1], {}, &stage_.length)) return false;
      } else if (!ParseStatement(line, words, open)) {
        return false;
      }
    }
    if (open) {
      return Fail(open->line, std::string(openIsStage ? "the stage" : "pattern " + open->name) +
                                  " has no 'end'");
    }
    if (!haveStage_) return Fail(static_cast<int>(lines.size()), "the source has no stage");
    return true;
  }

  // Finds what the action names and checks the operands against it. Labels do not reorder
  // operands; each one only has to match the name at its position.
  bool ResolveStatement(Statement* st) {
    const std::vector<std::string>* names = nullptr;
    std::vector<std::string> eventNames;
    bool textLast = false;
    if ((st->kind = FindKind(st->action)) != nullptr) {
      for (int32_t w = 0; w < st->kind->words; ++w) eventNames.push_back(st->kind->operandNames[w]);
      if (st->kind->hasText) {
        eventNames.push_back("text");
        textLast = true;
      }
      names = &eventNames;
    } else if (st->action == "Unknown") {
      st->unknown = true;
      eventNames.push_back("code");
      names = &eventNames;
    } else {
      for (size_t k = 0; k < patterns_.size(); ++k) {
        if (patterns_[k].name == st->action) st->pattern = static_cast<int>(k);
      }
      if (st->pattern < 0) return Fail(st->line, "no event or pattern is named " + st->action);
      names = &patterns_[st->pattern].params;
    }
    // Expansion indexes operands by the event's words or the pattern's parameters with no further
    // check, so the counts must agree exactly here.
    if (st->operands.size() != names->size()) {
      return Fail(st->line, st->action + " takes " + std::to_string(names->size()) +
                                " operands, not " + std::to_string(st->operands.size()));
    }
    for (size_t k = 0; k < names->size(); ++k) {
      const Operand& op = st->operands[k];
      if (!op.label.empty() && op.label != (*names)[k]) {
        return Fail(st->line, "operand " + std::to_string(k + 1) + " of " + st->action + " is " +
                                  (*names)[k] + ", not " + op.label);
      }
      // Only the last operand of an event that carries text may be quoted. Pattern parameters are
      // always numbers, so a text cannot be passed through a pattern.
      const bool wantText = textLast && k + 1 == names->size();
      if (op.isText != wantText) {
        return Fail(st->line, std::string("operand ") + (*names)[k] + " of " + st->action +
                                  (wantText ? " must be a quoted text" : " must be a number"));
      }
    }
    return true;
  }

  bool Resolve() {
    for (Pattern& p : patterns_) {
      for (Statement& st : p.body) {
        if (!ResolveStatement(&st)) return false;
      }
    }
    for (Statement& st : stage_.body) {
      if (!ResolveStatement(&st)) return false;
    }
    return true;
  }

  bool Eval(int line, const Expr& e, const std::vector<Binding>& env, int64_t* v) {
    std::string message;
    if (!Evaluate(e, env, v, &message)) return Fail(line, message);
    return true;
  }

  // Places the body of p with its frames counted from base, calling itself for nested patterns. In
  // a pattern placed at frame 100, "at 60 repeat 3 every 20" gives frames 160, 180 and 200. active
  // lists the patterns being expanded, outermost first.
  bool ExpandBody(const Pattern& p, const std::vector<Binding>& args, int64_t base,
                  std::vector<int>* active) {
    for (const Statement& st : p.body) {
      // A statement with no clauses is placed once, at base itself. A repeat count of 0 is allowed
      // and places nothing.
      int64_t at = 0, count = 1, every = 0;
      if (!st.at.empty() && !Eval(st.line, st.at, args, &at)) return false;
      if (at < 0) return Fail(st.line, "'at' must not be negative");
      if (st.repeat) {
        if (!Eval(st.line, st.count, args, &count) || !Eval(st.line, st.every, args, &every)) {
          return false;
        }
        if (count < 0 || every < 0) return Fail(st.line, "a repeat counts forwards");
        if (count > static_cast<int64_t>(MaxEvents)) return Fail(st.line, "too many repeats");
      }
      std::vector<Binding> env = args;
      // The counter goes in last, so the loop can update it through env.back() without a search.
      if (!st.var.empty()) env.push_back({st.var, 0});
      for (int64_t k = 0; k < count; ++k) {
        if (!st.var.empty()) env.back().value = k;
        // Cannot overflow int64: k stays below one million and every fits int32, so the product is
        // at most about 2e15.
        const int64_t frame = base + at + k * every;
        if (frame > MaxFrame) {
          return Fail(st.line, "frame " + std::to_string(frame) + " is beyond the last frame " +
                                   std::to_string(MaxFrame));
        }
        if (st.pattern >= 0) {
          // Catches direct and indirect recursion, which would otherwise never end. Using a
          // pattern twice in a row is fine, since its index is popped after each expansion.
          if (std::find(active->begin(), active->end(), st.pattern) != active->end()) {
            return Fail(st.line, "pattern " + st.action + " places itself");
          }
          const Pattern& callee = patterns_[st.pattern];
          // The called pattern gets its own parameters only. Values of the caller reach it solely
          // as operands, evaluated here with the current counter.
          std::vector<Binding> calleeArgs;
          for (size_t a = 0; a < st.operands.size(); ++a) {
            int64_t v = 0;
            if (!Eval(st.line, st.operands[a].expr, env, &v)) return false;
            calleeArgs.push_back({callee.params[a], v});
          }
          active->push_back(st.pattern);
          if (!ExpandBody(callee, calleeArgs, frame, active)) return false;
          active->pop_back();
          continue;
        }
        Placed placed;
        placed.sequence = placed_.size();
        placed.event.frame = static_cast<int32_t>(frame);
        if (st.unknown) {
          int64_t code = 0;
          if (!Eval(st.line, st.operands[0].expr, env, &code)) return false;
          // Codes in the event table are refused so that a known event has to be written by its
          // name, with its operands checked.
          if (code < 0 || code > 255 || IsKnownCode(static_cast<uint8_t>(code))) {
            return Fail(st.line, "Unknown needs a code byte outside the event table");
          }
          placed.event.code = static_cast<uint8_t>(code);
        } else {
          placed.event.code = st.kind->code;
          for (int32_t w = 0; w < st.kind->words; ++w) {
            int64_t v = 0;
            if (!Eval(st.line, st.operands[w].expr, env, &v)) return false;
            // The range is signed: 65535 or 0xFFFF is refused, and the same 16 bits must be
            // written as -1.
            if (v < INT16_MIN || v > INT16_MAX) {
              return Fail(st.line, std::string("operand ") + st.kind->operandNames[w] + " = " +
                                       std::to_string(v) + " does not fit a 16-bit word");
            }
            placed.event.operands.push_back(static_cast<int32_t>(v));
          }
          if (st.kind->hasText) placed.event.text = st.operands.back().text;
        }
        if (placed_.size() >= MaxEvents) return Fail(st.line, "too many events");
        placed_.push_back(placed);
      }
    }
    return true;
  }

  bool Expand(CompiledStage* out) {
    std::vector<int> active;
    if (!ExpandBody(stage_, {}, 0, &active)) return false;
    // The sort must be stable: events on the same frame keep the order in which the source placed
    // them.
    std::stable_sort(placed_.begin(), placed_.end(), [](const Placed& a, const Placed& b) {
      return a.event.frame < b.event.frame;
    });
    // After sorting, the last event has the highest frame. With no events the stage is 0 frames
    // long unless a length is given.
    int64_t frames = placed_.empty() ? 0 : placed_.back().event.frame;
    if (stage_.hasLength) {
      int64_t length = 0;
      if (!Eval(stage_.lengthLine, stage_.length, {}, &length)) return false;
      // A length may extend the stage past its last event but never cut events off. A negative
      // length fails here too, since frames is at least 0.
      if (length < frames || length > MaxFrame) {
        return Fail(stage_.lengthLine,
                    "the length must cover the last event (frame " + std::to_string(frames) + ")");
      }
      frames = length;
    }
    // The output is touched only once every check has passed, so a failed compile leaves the
    // caller's stage as it was.
    out->events.clear();
    for (const Placed& p : placed_) out->events.push_back(p.event);
    out->frames = static_cast<int32_t>(frames);
    out->bytes = Encode(out->events, out->frames);
    return true;
  }

  const std::string& source_;
  const std::string& name_;
  std::vector<Pattern> patterns_;
  Pattern stage_;
  bool haveStage_ = false;
  std::vector<Placed> placed_;
  int errorLine_ = 0;
  std::string error_;
};

}  // namespace

bool Compile(const std::string& source, const std::string& sourceName, CompiledStage* out,
             std::string* error) {
  return Compiler(source, sourceName).Run(out, error);
}

}  // namespace stagec

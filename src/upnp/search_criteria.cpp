/*
 * Turns ContentDirectory search text into a predicate over SearchFields in two passes: Tokens
 * splits the text into words, quoted strings and parentheses, then Parser descends the tokens by
 * precedence, Or over And over Primary, so "and" binds tighter than "or". Each comparison becomes
 * a lambda that looks its property up through Property when it is called, and each join wraps two
 * such lambdas. Malformed input anywhere yields nullopt rather than a partial criterion. A lone
 * "*" is handled before parsing and matches everything.
 */
#include "upnp/search_criteria.h"

#include <cctype>
#include <vector>

#include "server/text.h"
#include "text/case_fold.h"

namespace vidoria {

namespace {

// One lexical unit: text holds a word's characters or a string's unescaped value, and stays empty
// for parentheses.
struct Token {
  enum class Kind { kWord, kString, kOpen, kClose } kind;
  std::string text;
};

// Values are names a user typed on a TV, so they compare as the library's search does: "ÉTÉ"
// finds "été". Keywords and class names are the protocol's own ASCII words.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return FoldCase(text).find(FoldCase(part)) != std::string::npos;
}

// Returns nullopt only for an unterminated quoted string. Every other character lands in some
// token, so an operator such as != is a single word when blanks surround it.
std::optional<std::vector<Token>> Tokens(std::string_view text) {
  std::vector<Token> tokens;
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
    } else if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? Token::Kind::kOpen : Token::Kind::kClose, {}});
      ++at;
    } else if (c == '"') {
      std::string value;
      for (++at;; ++at) {
        if (at >= text.size()) return std::nullopt;  // unterminated
        if (text[at] == '"') break;
        // A backslash makes the next character literal, so \" keeps a quote inside the value
        // instead of ending it.
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at];
      }
      ++at;
      tokens.push_back({Token::Kind::kString, std::move(value)});
    } else {
      // A word runs to the next blank, parenthesis or quote. When it reaches the end of the text,
      // find gives npos, substr clamps the length and at jumps to the end.
      const size_t end = text.find_first_of(" \t\r\n()\"", at);
      tokens.push_back({Token::Kind::kWord, std::string(text.substr(at, end - at))});
      at = end == std::string_view::npos ? text.size() : end;
    }
  }
  return tokens;
}

// The property's value, nullopt when the server keeps no such property.
std::optional<std::string_view> Property(const SearchFields& fields, const std::string& name) {
  // A known property is present even when its field is empty, so "exists true" holds for every
  // object on these four names.
  if (name == "dc:title") return fields.title;
  if (name == "upnp:class") return fields.upnpClass;
  if (name == "@id") return fields.id;
  if (name == "@parentID") return fields.parentId;
  return std::nullopt;
}

// Recursive descent with one cursor, at_. A method that fails returns nullopt and the whole parse
// is abandoned, so a partly advanced cursor is never reused.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::optional<SearchCriterion> All() {
    auto criterion = Or(0);
    // Tokens left over after a complete expression, as in dc:title = "a"), make the whole text
    // invalid.
    if (!criterion || at_ != tokens_.size()) return std::nullopt;
    return criterion;
  }

 private:
  // Consumes the next token only when it is a word equal to that keyword in any ASCII case, so a
  // quoted "or" stays a value.
  bool Word(std::string_view word) {
    if (at_ < tokens_.size() && tokens_[at_].kind == Token::Kind::kWord &&
        EqualsIgnoreCase(tokens_[at_].text, word)) {
      ++at_;
      return true;
    }
    return false;
  }

  std::optional<SearchCriterion> Or(int depth) {
    auto left = And(depth);
    while (left && Word("or")) {
      auto right = And(depth);
      if (!right) return std::nullopt;
      // The lambda holds copies of both children, so the finished criterion owns its whole tree
      // and outlives the parser. Repeated "or"s nest to the left.
      left = [l = *left, r = *right](const SearchFields& f) { return l(f) || r(f); };
    }
    return left;
  }

  std::optional<SearchCriterion> And(int depth) {
    auto left = Primary(depth);
    while (left && Word("and")) {
      auto right = Primary(depth);
      if (!right) return std::nullopt;
      left = [l = *left, r = *right](const SearchFields& f) { return l(f) && r(f); };
    }
    return left;
  }

  // Either a parenthesised group or exactly three tokens: property, operator, value.
  std::optional<SearchCriterion> Primary(int depth) {
    if (at_ >= tokens_.size()) return std::nullopt;
    if (tokens_[at_].kind == Token::Kind::kOpen) {
      // depth counts the enclosing groups: 32 nested groups parse, and a 33rd is refused before
      // any further recursion.
      if (depth >= kMaxCriteriaDepth) return std::nullopt;
      ++at_;
      auto inner = Or(depth + 1);
      if (!inner || at_ >= tokens_.size() || tokens_[at_].kind != Token::Kind::kClose) {
        return std::nullopt;
      }
      ++at_;
      return inner;
    }
    // The property word is not checked against known names, so an unknown property parses and then
    // never matches.
    if (tokens_[at_].kind != Token::Kind::kWord || at_ + 2 >= tokens_.size()) return std::nullopt;
    const std::string property = tokens_[at_].text;
    const Token& op = tokens_[at_ + 1];
    const Token& value = tokens_[at_ + 2];
    if (op.kind != Token::Kind::kWord) return std::nullopt;
    at_ += 3;
    if (EqualsIgnoreCase(op.text, "exists")) {
      if (value.kind != Token::Kind::kWord) return std::nullopt;
      const bool wanted = EqualsIgnoreCase(value.text, "true");
      if (!wanted && !EqualsIgnoreCase(value.text, "false")) return std::nullopt;
      return [property, wanted](const SearchFields& f) {
        return Property(f, property).has_value() == wanted;
      };
    }
    if (value.kind != Token::Kind::kString) return std::nullopt;
    using Test = bool (*)(std::string_view, std::string_view);
    Test test = nullptr;
    // = and != must be written exactly; the word operators accept any ASCII case.
    if (op.text == "=") {
      test = [](std::string_view v, std::string_view w) { return v == w; };
    } else if (op.text == "!=") {
      test = [](std::string_view v, std::string_view w) { return v != w; };
    } else if (EqualsIgnoreCase(op.text, "contains")) {
      test = [](std::string_view v, std::string_view w) { return ContainsIgnoringCase(v, w); };
    } else if (EqualsIgnoreCase(op.text, "doesNotContain")) {
      test = [](std::string_view v, std::string_view w) { return !ContainsIgnoringCase(v, w); };
    } else if (EqualsIgnoreCase(op.text, "startsWith")) {
      test = [](std::string_view v, std::string_view w) {
        return FoldCase(v).starts_with(FoldCase(w));
      };
    } else if (EqualsIgnoreCase(op.text, "derivedfrom")) {
      // A class is derived from itself and from every class its name extends.
      test = [](std::string_view v, std::string_view w) {
        // v is the object's class and w the wanted one. For "object.item.videoItem" and
        // "object.item", v[11] is '.', which gives a match. For "object.item.video", v[17] is 'I',
        // which does not.
        return EqualsIgnoreCase(v, w) ||
               (v.size() > w.size() && v[w.size()] == '.' && StartsWithIgnoreCase(v, w));
      };
    } else {
      return std::nullopt;  // < <= > >= and anything else: no property here is ordered
    }
    // An absent property makes every comparison false, doesNotContain and != included.
    return [property, test, wanted = value.text](const SearchFields& f) {
      const auto have = Property(f, property);
      return have && test(*have, wanted);
    };
  }

  std::vector<Token> tokens_;
  size_t at_ = 0;
};

}  // namespace

// "*" counts only as the whole text; inside an expression it is an ordinary word and fails, as in
// "* and *".
std::optional<SearchCriterion> ParseSearchCriteria(std::string_view text) {
  auto tokens = Tokens(text);
  if (!tokens) return std::nullopt;
  if (tokens->size() == 1 && tokens->front().kind == Token::Kind::kWord &&
      tokens->front().text == "*") {
    return [](const SearchFields&) { return true; };
  }
  return Parser(std::move(*tokens)).All();
}

}  // namespace vidoria

/*
 * Implements Info's typed reads and writes over one short vector of name and value pairs, searched
 * linearly and without regard to case. Each read finds the field through Find and converts the
 * stored kind with a visitor: ToText, ToBoolean or ToLargeInt. Each write goes through Set, which
 * replaces a matching field in place or appends a new one, so a name appears at most once.
 */
#include "server/info.h"
#include "server/text.h"

#include <charconv>
#include <utility>

namespace vidoria {
namespace {

// One visitor per kind asked for; only a text can fail to convert.
struct ToText {
  std::string operator()(const std::string& s) const { return s; }
  // Writes the same spellings ToBoolean accepts, so a boolean read as text converts back.
  std::string operator()(bool b) const { return b ? "True" : "False"; }
  std::string operator()(int64_t n) const { return std::to_string(n); }
};

struct ToBoolean {
  bool operator()(const std::string& s) const {
    if (EqualsIgnoreCase(s, "True")) return true;
    if (EqualsIgnoreCase(s, "False")) return false;
    // Only the two words, in any case; "1", "yes" and "" all throw.
    throw EConvertError("Can not convert AnsiString to Boolean.");
  }
  bool operator()(bool b) const { return b; }
  bool operator()(int64_t n) const { return n != 0; }
};

struct ToLargeInt {
  int64_t operator()(const std::string& s) const {
    int64_t n = 0;
    const char* end = s.data() + s.size();
    // from_chars takes an optional '-' but no '+' or spaces. "12 " stops before the end and
    // throws; a value past int64_t gives result_out_of_range and throws too.
    auto [stop, error] = std::from_chars(s.data(), end, n);
    if (s.empty() || error != std::errc() || stop != end) {
      throw EConvertError("Can not convert AnsiString to LargeInt.");
    }
    return n;
  }
  // Providers store flags and counters in the same record; 1/0 lets a flag be summed or compared
  // with a counter without a special case.
  int64_t operator()(bool b) const { return b ? 1 : 0; }
  int64_t operator()(int64_t n) const { return n; }
};

}  // namespace

std::string Info::TextField(std::string_view name) const {
  const Value* value = Find(name);
  return value ? std::visit(ToText(), *value) : std::string();
}

void Info::AppendTextField(std::string_view name, std::string& out) const {
  const Value* value = Find(name);
  if (!value) return;
  // A stored text is appended directly, without building a temporary string.
  if (const auto* text = std::get_if<std::string>(value)) {
    out += *text;
  } else {
    out += std::visit(ToText(), *value);
  }
}

bool Info::BooleanField(std::string_view name) const {
  const Value* value = Find(name);
  return value ? std::visit(ToBoolean(), *value) : false;
}

int64_t Info::LargeIntField(std::string_view name) const {
  const Value* value = Find(name);
  return value ? std::visit(ToLargeInt(), *value) : 0;
}

void Info::SetTextField(std::string_view name, std::string_view value) {
  Set(name, std::string(value));
}

void Info::SetBooleanField(std::string_view name, bool value) {
  Set(name, value);
}

void Info::SetLargeIntField(std::string_view name, int64_t value) {
  Set(name, value);
}

bool Info::Has(std::string_view name) const {
  return Find(name) != nullptr;
}

void Info::Remove(std::string_view name) {
  // Set keeps names unique, so this removes at most one field.
  std::erase_if(fields_, [name](const auto& field) { return EqualsIgnoreCase(field.first, name); });
}

void Info::Set(std::string_view name, Value value) {
  if (name.empty()) {
    // Checked before the search, so no field ever has an empty name.
    throw EConvertError("TRecord.SetObject: Fields without a name not allowed.");
  }
  for (auto& field : fields_) {
    if (EqualsIgnoreCase(field.first, name)) {
      // Keeps the first spelling of the name and replaces both value and kind.
      field.second = std::move(value);
      return;
    }
  }
  // A request's record holds a handful of fields: room for them at once, not a regrowth each.
  if (fields_.empty()) fields_.reserve(4);
  fields_.emplace_back(std::string(name), std::move(value));
}

const Info::Value* Info::Find(std::string_view name) const {
  for (const auto& field : fields_) {
    if (EqualsIgnoreCase(field.first, name)) return &field.second;
  }
  return nullptr;
}

}  // namespace vidoria

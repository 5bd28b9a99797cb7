// Parsing of statement shapes and matching of incoming statements.
#include "supplier/statements.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

bool IsNameChar(char c) {
  return text::IsAsciiAlnum(c) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}
void SkipBlanks(std::string_view s, size_t& i) {
  while (i < s.size() && text::IsAsciiBlank(s[i])) ++i;
}

// The matchers of the parts of a shape: each reads its part of the statement from position i on
// (moving i past it) and adds its piece of the statement that runs; false when the statement does
// not have the part there.

bool MatchText(std::string_view sql, size_t& i, const std::string& part, MatchedStatement& out) {
  for (const char c : part) {
    if (c == ' ') {
      // One blank of the shape is one run of blanks, never none.
      if (i >= sql.size() || !text::IsAsciiBlank(sql[i])) return false;
      SkipBlanks(sql, i);
    } else {
      if (i >= sql.size() || text::AsciiLowerChar(sql[i]) != text::AsciiLowerChar(c)) return false;
      ++i;
    }
  }
  out.sql += part;
  return true;
}

// A quoted literal starting at i, a doubled quote standing for one; false when it never ends.
bool ReadQuoted(std::string_view sql, size_t& i, std::string& value) {
  ++i;
  while (i < sql.size()) {
    if (sql[i] != '\'') {
      value.push_back(sql[i++]);
    } else if (i + 1 < sql.size() && sql[i + 1] == '\'') {
      value.push_back('\'');
      i += 2;
    } else {
      ++i;
      return true;
    }
  }
  return false;
}

// '%s': a quoted value or the word null.
bool MatchString(std::string_view sql, size_t& i, MatchedStatement& out) {
  BoundValue v;
  if (i < sql.size() && sql[i] == '\'') {
    v.kind = BoundValue::Kind::Text;
    if (!ReadQuoted(sql, i, v.text)) return false;
  } else if (text::EqualsIgnoringAsciiCase(sql.substr(i, 4), "null") &&
             (i + 4 >= sql.size() || !IsNameChar(sql[i + 4]))) {
    i += 4;
  } else {
    return false;
  }
  out.values.push_back(std::move(v));
  out.sql += "?";
  return true;
}

// %d: an integer that fits 64 bits, with no name character right after it.
bool MatchInteger(std::string_view sql, size_t& i, MatchedStatement& out) {
  const size_t start = i;
  if (i < sql.size() && sql[i] == '-') ++i;
  const size_t digits = i;
  while (i < sql.size() && text::IsAsciiDigit(sql[i])) ++i;
  if (i == digits || (i < sql.size() && IsNameChar(sql[i]))) return false;
  BoundValue v;
  v.kind = BoundValue::Kind::Integer;
  auto [p, ec] = std::from_chars(sql.data() + start, sql.data() + i, v.integer);
  if (ec != std::errc() || p != sql.data() + i) return false;
  out.values.push_back(std::move(v));
  out.sql += "?";
  return true;
}

// %s{A|B}: one of the listed names, put in as the shape spells it, never as the client does.
bool MatchName(std::string_view sql, size_t& i, const std::vector<std::string>& names,
               MatchedStatement& out) {
  const size_t start = i;
  while (i < sql.size() && IsNameChar(sql[i])) ++i;
  const std::string_view word = sql.substr(start, i - start);
  const std::string* found = nullptr;
  for (const std::string& n : names)
    if (text::EqualsIgnoringAsciiCase(n, word)) found = &n;
  if (found == nullptr) return false;
  out.sql += *found;
  return true;
}

// What a shape does, by its first word: select (also from a stored procedure, as the client
// sends those with dbselect) and with read; everything else writes.
StatementKind KindOfShape(std::string_view shape) {
  size_t i = 0;
  SkipBlanks(shape, i);
  size_t end = i;
  while (end < shape.size() && IsNameChar(shape[end])) ++end;
  const std::string_view word = shape.substr(i, end - i);
  return text::EqualsIgnoringAsciiCase(word, "select") ||
                 text::EqualsIgnoringAsciiCase(word, "with")
             ? StatementKind::Read
             : StatementKind::Write;
}

}  // namespace

std::string RestoreLineBreaks(std::string_view sql) {
  static constexpr std::string_view kMarker = "\xC2\xB0";  // U+00B0 in UTF-8
  std::string out;
  out.reserve(sql.size());
  for (size_t i = 0; i < sql.size();) {
    if (sql.substr(i, kMarker.size()) == kMarker) {
      out += "\r\n";
      i += kMarker.size();
    } else {
      out.push_back(sql[i++]);
    }
  }
  return out;
}

Status StatementList::Add(std::string_view shape_text) {
  Shape shape;
  std::string literal;
  auto flush = [&] {
    // Collapse blank runs and trim, so that matching can treat any run of blanks alike.
    std::string collapsed;
    for (char c : literal) {
      if (text::IsAsciiBlank(c)) {
        if (!collapsed.empty() && collapsed.back() != ' ') collapsed.push_back(' ');
      } else {
        collapsed.push_back(c);
      }
    }
    if (!literal.empty() && text::IsAsciiBlank(literal.front()) && !shape.parts.empty())
      collapsed.insert(0, " ");
    if (!collapsed.empty()) shape.parts.push_back(Part{Part::Kind::Text, collapsed, {}});
    literal.clear();
  };
  for (size_t i = 0; i < shape_text.size();) {
    const std::string_view rest = shape_text.substr(i);
    if (rest.starts_with("'%s'") || rest.starts_with("'%c'")) {
      flush();
      shape.parts.push_back(
          Part{rest[2] == 'c' ? Part::Kind::Customer : Part::Kind::String, {}, {}});
      i += 4;
    } else if (rest.starts_with("%d")) {
      flush();
      shape.parts.push_back(Part{Part::Kind::Integer, {}, {}});
      i += 2;
    } else if (rest.starts_with("%s{")) {
      const size_t close = rest.find('}');
      if (close == std::string_view::npos)
        return Status::Error("Unclosed list of names in a statement shape.");
      Part p{Part::Kind::Name, {}, {}};
      std::string_view list = rest.substr(3, close - 3);
      while (true) {
        const size_t bar = list.find('|');
        std::string name(list.substr(0, bar));
        if (name.empty()) return Status::Error("Empty name in a statement shape.");
        for (char c : name)
          if (!IsNameChar(c)) return Status::Error("Invalid name in a statement shape: " + name);
        p.names.push_back(std::move(name));
        if (bar == std::string_view::npos) break;
        list.remove_prefix(bar + 1);
      }
      flush();
      shape.parts.push_back(std::move(p));
      i += close + 1;
    } else if (rest.starts_with("%s")) {
      // A bare %s would put the client's text into the statement itself.
      return Status::Error(
          "A statement shape holds %s without quotes and without a list of names.");
    } else if (rest.starts_with("%c")) {
      return Status::Error("A statement shape holds %c without quotes.");
    } else {
      literal.push_back(shape_text[i++]);
    }
  }
  flush();
  // A trailing blank of the last text part means nothing.
  if (!shape.parts.empty() && shape.parts.back().kind == Part::Kind::Text) {
    std::string& t = shape.parts.back().text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.empty()) shape.parts.pop_back();
  }
  if (shape.parts.empty()) return Status::Error("Empty statement shape.");
  shape.kind = KindOfShape(shape_text);
  shapes_.push_back(std::move(shape));
  return Status::Ok();
}

Result<StatementList> StatementList::FromText(std::string_view text) {
  StatementList list;
  size_t pos = 0, number = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    line = text::TrimAsciiBlanks(line);
    if (line.empty() || line.front() == '#') continue;
    if (auto s = list.Add(line); !s)
      return Result<StatementList>::Error(s.message() + " (line " + std::to_string(number) + ")");
  }
  return list;
}

Result<StatementList> StatementList::FromFile(const std::filesystem::path& file) {
  auto bytes = text::ReadWholeFile(file);
  if (!bytes)
    return Result<StatementList>::Error("Cannot read the statement list: " + file.string());
  return FromText(*bytes);
}

std::optional<MatchedStatement> StatementList::Match(std::string_view sql) const {
  for (const Shape& shape : shapes_)
    if (auto m = MatchShape(shape, sql)) return m;
  return std::nullopt;
}

std::optional<MatchedStatement> StatementList::MatchShape(const Shape& shape,
                                                          std::string_view sql) {
  MatchedStatement out;
  size_t i = 0;
  SkipBlanks(sql, i);
  for (const Part& part : shape.parts) {
    bool matched = false;
    switch (part.kind) {
      case Part::Kind::Text:
        matched = MatchText(sql, i, part.text, out);
        break;
      case Part::Kind::String:
        matched = MatchString(sql, i, out);
        break;
      case Part::Kind::Customer:
        matched = MatchString(sql, i, out);
        if (matched) out.customer_values.push_back(out.values.size() - 1);
        break;
      case Part::Kind::Integer:
        matched = MatchInteger(sql, i, out);
        break;
      case Part::Kind::Name:
        matched = MatchName(sql, i, part.names, out);
        break;
    }
    if (!matched) return std::nullopt;
  }
  SkipBlanks(sql, i);
  if (i != sql.size()) return std::nullopt;
  out.kind = shape.kind;
  return out;
}

}  // namespace mirvo::supplier

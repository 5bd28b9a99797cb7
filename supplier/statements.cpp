// Parsing of statement shapes and matching of incoming statements.
#include "supplier/statements.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "text/files.h"

namespace mirvo::supplier {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}
char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

void SkipBlanks(std::string_view s, size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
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
  std::string text;
  auto flush = [&] {
    // Collapse blank runs and trim, so that matching can treat any run of blanks alike.
    std::string collapsed;
    for (char c : text) {
      if (IsBlank(c)) {
        if (!collapsed.empty() && collapsed.back() != ' ') collapsed.push_back(' ');
      } else {
        collapsed.push_back(c);
      }
    }
    if (!text.empty() && IsBlank(text.front()) && !shape.parts.empty()) collapsed.insert(0, " ");
    if (!collapsed.empty()) shape.parts.push_back(Part{Part::Kind::Text, collapsed, {}});
    text.clear();
  };
  for (size_t i = 0; i < shape_text.size();) {
    const std::string_view rest = shape_text.substr(i);
    if (rest.starts_with("'%s'")) {
      flush();
      shape.parts.push_back(Part{Part::Kind::String, {}, {}});
      i += 4;
    } else if (rest.starts_with("%d")) {
      flush();
      shape.parts.push_back(Part{Part::Kind::Integer, {}, {}});
      i += 2;
    } else if (rest.starts_with("%s{")) {
      const size_t close = rest.find('}');
      if (close == std::string_view::npos)
        return Status::Error("Neuzavřený seznam jmen ve vzoru příkazu.");
      Part p{Part::Kind::Name, {}, {}};
      std::string_view list = rest.substr(3, close - 3);
      while (true) {
        const size_t bar = list.find('|');
        std::string name(list.substr(0, bar));
        if (name.empty()) return Status::Error("Prázdné jméno ve vzoru příkazu.");
        for (char c : name)
          if (!IsNameChar(c)) return Status::Error("Neplatné jméno ve vzoru příkazu: " + name);
        p.names.push_back(std::move(name));
        if (bar == std::string_view::npos) break;
        list.remove_prefix(bar + 1);
      }
      flush();
      shape.parts.push_back(std::move(p));
      i += close + 1;
    } else if (rest.starts_with("%s")) {
      // A bare %s would put the client's text into the statement itself.
      return Status::Error("Vzor příkazu obsahuje %s bez uvozovek a bez seznamu jmen.");
    } else {
      text.push_back(shape_text[i++]);
    }
  }
  flush();
  // A trailing blank of the last text part means nothing.
  if (!shape.parts.empty() && shape.parts.back().kind == Part::Kind::Text) {
    std::string& t = shape.parts.back().text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.empty()) shape.parts.pop_back();
  }
  if (shape.parts.empty()) return Status::Error("Prázdný vzor příkazu.");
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
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    size_t start = 0;
    SkipBlanks(line, start);
    line.remove_prefix(start);
    if (line.empty() || line.front() == '#') continue;
    if (auto s = list.Add(line); !s)
      return Result<StatementList>::Error(s.message() + " (řádek " + std::to_string(number) + ")");
  }
  return list;
}

Result<StatementList> StatementList::FromFile(const std::filesystem::path& file) {
  auto bytes = text::ReadWholeFile(file);
  if (!bytes) return Result<StatementList>::Error("Seznam příkazů nelze načíst: " + file.string());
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
    switch (part.kind) {
      case Part::Kind::Text: {
        for (const char c : part.text) {
          if (c == ' ') {
            // One blank of the shape is one run of blanks, never none.
            if (i >= sql.size() || !IsBlank(sql[i])) return std::nullopt;
            SkipBlanks(sql, i);
          } else {
            if (i >= sql.size() || Lower(sql[i]) != Lower(c)) return std::nullopt;
            ++i;
          }
        }
        out.sql += part.text;
        break;
      }
      case Part::Kind::String: {
        BoundValue v;
        if (i < sql.size() && sql[i] == '\'') {
          v.kind = BoundValue::Kind::Text;
          ++i;
          while (true) {
            if (i >= sql.size()) return std::nullopt;  // unterminated literal
            if (sql[i] == '\'') {
              if (i + 1 < sql.size() && sql[i + 1] == '\'') {
                v.text.push_back('\'');
                i += 2;
                continue;
              }
              ++i;
              break;
            }
            v.text.push_back(sql[i++]);
          }
        } else if (EqualNoCase(sql.substr(i, 4), "null") &&
                   (i + 4 >= sql.size() || !IsNameChar(sql[i + 4]))) {
          i += 4;
        } else {
          return std::nullopt;
        }
        out.values.push_back(std::move(v));
        out.sql += "?";
        break;
      }
      case Part::Kind::Integer: {
        const size_t start = i;
        if (i < sql.size() && sql[i] == '-') ++i;
        const size_t digits = i;
        while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
        if (i == digits || (i < sql.size() && IsNameChar(sql[i]))) return std::nullopt;
        BoundValue v;
        v.kind = BoundValue::Kind::Integer;
        auto [p, ec] = std::from_chars(sql.data() + start, sql.data() + i, v.integer);
        if (ec != std::errc() || p != sql.data() + i) return std::nullopt;
        out.values.push_back(std::move(v));
        out.sql += "?";
        break;
      }
      case Part::Kind::Name: {
        const size_t start = i;
        while (i < sql.size() && IsNameChar(sql[i])) ++i;
        const std::string_view word = sql.substr(start, i - start);
        const std::string* found = nullptr;
        for (const std::string& n : part.names)
          if (EqualNoCase(n, word)) found = &n;
        if (found == nullptr) return std::nullopt;
        out.sql += *found;  // the shape's spelling, never the client's
        break;
      }
    }
  }
  SkipBlanks(sql, i);
  if (i != sql.size()) return std::nullopt;
  return out;
}

}  // namespace mirvo::supplier

#include "channel/wire.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>

#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/numbers.h"

namespace mirvo::channel {
namespace {

// Whether a "name=value" line is named `name`, without regard to case.
bool NameIs(std::string_view line, std::string_view name) {
  const size_t eq = line.find('=');
  return eq != std::string_view::npos && text::EqualsIgnoringAsciiCase(line.substr(0, eq), name);
}

std::string_view NameOf(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}

}  // namespace

Status CheckParameterLines(const Lines& params) {
  for (const std::string& line : params) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return Status::Error("Parametr požadavku \"" + std::string(NameOf(line)) +
                           "\" obsahuje konec řádku nebo nulový znak; požadavek nebyl odeslán.");
    }
  }
  return Status::Ok();
}

Result<Lines> BuildHeaderValues(const Lines& params, bool plain,
                                const securefile::SecureFiles& files) {
  if (Status s = CheckParameterLines(params); !s) return s;
  Lines values;
  if (plain) {
    std::string joined;
    for (const std::string& line : params) joined += line + "\r\n";
    values.push_back(files.SealText(joined));
    return values;
  }
  values.reserve(params.size());
  for (const std::string& line : params) values.push_back(text::Utf8ToCp1250(line));
  return values;
}

Lines ParseAnswerLines(const std::vector<std::string>& raw_header_lines) {
  Lines answers;
  for (const std::string& raw : raw_header_lines) {
    const size_t colon = raw.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view name = text::TrimHeaderBlanks(std::string_view(raw).substr(0, colon));
    if (!text::EqualsIgnoringAsciiCase(name, kHeaderName)) continue;
    answers.push_back(
        text::Cp1250ToUtf8(text::TrimHeaderBlanks(std::string_view(raw).substr(colon + 1))));
  }
  return answers;
}

std::string ValueOf(const Lines& lines, std::string_view name) {
  for (const std::string& line : lines) {
    if (NameIs(line, name)) return line.substr(line.find('=') + 1);
  }
  return {};
}

bool HasName(const Lines& lines, std::string_view name) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return NameIs(line, name); });
}

void SetValueOf(Lines& lines, std::string_view name, std::string_view value) {
  for (std::string& line : lines) {
    if (NameIs(line, name)) {
      line = line.substr(0, line.find('=') + 1) + std::string(value);
      return;
    }
  }
  lines.push_back(std::string(name) + "=" + std::string(value));
}

uint64_t AnswerSize(const Lines& answers) {
  const auto n = text::ParseInteger(ValueOf(answers, "size"));
  return n && *n > 0 ? static_cast<uint64_t>(*n) : 0;
}

bool RequestAnswered(long http_status, const Lines& answers, bool dbselect, bool system_transport) {
  if (http_status != 200 || answers.empty()) return false;
  if (dbselect && system_transport) return AnswerSize(answers) > 0;
  return true;
}

bool StatusOk(const Lines& answers) {
  return HasName(answers, "status") && ValueOf(answers, "status") == "0";
}

Result<std::string> DecodeSelectBody(std::string_view body) {
  auto damaged = [](std::string why) {
    return Result<std::string>::Error("Odpověď serveru na dotaz je poškozena (" + why + ").");
  };
  struct Inflater {
    z_stream z{};
    bool ready = false;
    ~Inflater() {
      if (ready) inflateEnd(&z);
    }
  } s;
  if (body.size() > std::numeric_limits<uInt>::max()) return damaged("příliš velká odpověď");
  if (inflateInit2(&s.z, 15) != Z_OK) return damaged("nelze spustit dekompresi");
  s.ready = true;
  s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  s.z.avail_in = static_cast<uInt>(body.size());

  // Inflates up to `want` more bytes into `out` from `used` on; the zlib result code.
  auto inflate_into = [&](std::string& out, size_t& used, size_t want) {
    s.z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    s.z.avail_out = static_cast<uInt>(want);
    const int rc = inflate(&s.z, Z_NO_FLUSH);
    used += want - s.z.avail_out;
    return rc;
  };

  std::string header(4, '\0');
  size_t got = 0;
  while (got < 4) {
    const int rc = inflate_into(header, got, 4 - got);
    if (got == 4) break;
    if (rc != Z_OK) return damaged("chybí délka obsahu");
  }
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  const uint32_t length = static_cast<uint32_t>(h[0]) | (static_cast<uint32_t>(h[1]) << 8) |
                          (static_cast<uint32_t>(h[2]) << 16) | (static_cast<uint32_t>(h[3]) << 24);
  // Deflate never packs more than about 1032 bytes into one, so a length beyond that ratio is a
  // lie and nothing of its size is allocated.
  constexpr uint64_t kMaxRatio = 1032;
  if (uint64_t{length} + 4 > kMaxRatio * body.size())
    return damaged("udaná délka obsahu neodpovídá velikosti odpovědi");

  // The buffer grows with the data that really arrives; one byte of room beyond the announced
  // length shows a stream that goes on longer than it said.
  std::string out;
  size_t used = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (used == out.size()) {
      const size_t next =
          std::min<size_t>(size_t{length} + 1, std::max<size_t>(out.size() * 2, 64 * 1024));
      if (next == out.size()) return damaged("obsah je delší, než udává jeho délka");
      out.resize(next);
    }
    const size_t room = std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max());
    rc = inflate_into(out, used, room);
    if (rc == Z_BUF_ERROR && s.z.avail_in == 0) return damaged("odpověď je useknutá");
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  if (rc != Z_STREAM_END) return damaged("neplatná komprimovaná data");
  if (used != length) return damaged("obsah má jinou délku, než udává");
  out.resize(used);
  return out;
}

std::string FlattenUpdateSql(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  for (char c : sql) {
    if (c == '\n') continue;
    if (c == '\r') {
      out += "\xC2\xB0";  // U+00B0, byte 0xB0 in Windows-1250
      continue;
    }
    out += c;
  }
  return out;
}

bool IsSecretName(std::string_view name) {
  return text::ContainsIgnoringAsciiCase(name, "pwd") ||
         text::ContainsIgnoringAsciiCase(name, "heslo") ||
         text::ContainsIgnoringAsciiCase(name, "pass");
}

std::string MaskLine(std::string_view line) {
  std::string out(line);
  // name=value and name: value anywhere in the line ("Parametry: pwd=..."), the value running to
  // the end of the line.
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '=' && out[i] != ':') continue;
    size_t start = i;
    while (start > 0 &&
           (text::IsAsciiAlnum(out[start - 1]) || out[start - 1] == '_'))
      --start;
    if (start == i || !IsSecretName(std::string_view(out).substr(start, i - start))) continue;
    size_t value = i + 1;
    while (value < out.size() && out[value] == ' ') ++value;
    if (value < out.size()) out = out.substr(0, value) + std::string(kMasked);
    break;
  }
  // scheme://user:password@host
  for (size_t scheme = out.find("://"); scheme != std::string::npos;
       scheme = out.find("://", scheme + 3)) {
    const size_t start = scheme + 3;
    const size_t end = out.find_first_of("/@ ", start);
    if (end == std::string::npos || out[end] != '@') continue;
    const size_t colon = out.find(':', start);
    if (colon == std::string::npos || colon > end || colon + 1 == end) continue;
    out = out.substr(0, colon + 1) + std::string(kMasked) + out.substr(end);
  }
  return out;
}

std::optional<uint32_t> DosDateTimeOf(fs::file_time_type time) {
  using namespace std::chrono;
  const auto sys = time_point_cast<seconds>(file_clock::to_sys(time));
  const auto day = floor<days>(sys);
  const year_month_day ymd(day);
  const hh_mm_ss hms(sys - day);
  const int y = static_cast<int>(ymd.year());
  if (y < 1980 || y > 2107) return std::nullopt;
  const uint32_t date = (static_cast<uint32_t>(y - 1980) << 9) |
                        (static_cast<uint32_t>(unsigned(ymd.month())) << 5) |
                        static_cast<uint32_t>(unsigned(ymd.day()));
  const uint32_t clock = (static_cast<uint32_t>(hms.hours().count()) << 11) |
                         (static_cast<uint32_t>(hms.minutes().count()) << 5) |
                         static_cast<uint32_t>(hms.seconds().count() / 2);
  return (date << 16) | clock;
}

std::optional<fs::file_time_type> FileTimeOfDos(uint32_t dos) {
  using namespace std::chrono;
  const uint32_t date = dos >> 16;
  const uint32_t clock = dos & 0xFFFF;
  const year_month_day ymd{year{static_cast<int>(1980 + (date >> 9))}, month{(date >> 5) & 0x0F},
                           day{date & 0x1F}};
  const unsigned h = clock >> 11, m = (clock >> 5) & 0x3F, s = (clock & 0x1F) * 2;
  if (!ymd.ok() || h > 23 || m > 59 || s > 59) return std::nullopt;
  const sys_seconds when = sys_days(ymd) + hours(h) + minutes(m) + seconds(s);
  return file_clock::from_sys(when);
}

}  // namespace mirvo::channel

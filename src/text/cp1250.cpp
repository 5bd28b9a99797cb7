#include "text/cp1250.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace mirvo::text {
namespace {

// Code points of the bytes 0x80..0xFF. The unassigned 0x81, 0x83, 0x88, 0x90 and 0x98 keep
// their own number.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // 0xF8
};

// The UTF-8 form of each byte 0x80..0xFF, made once: decoding a price list converts millions of
// bytes, and a table lookup per byte is what that costs.
struct Utf8Form {
  std::array<char, 3> bytes{};
  unsigned char size = 0;
};
constexpr std::array<Utf8Form, 128> MakeHighUtf8() {
  std::array<Utf8Form, 128> table{};
  for (size_t i = 0; i < kHigh.size(); ++i) {
    const char32_t cp = kHigh[i];
    Utf8Form& form = table[i];
    if (cp < 0x800) {
      form.bytes = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0};
      form.size = 2;
    } else {
      form.bytes = {static_cast<char>(0xE0 | (cp >> 12)),
                    static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
      form.size = 3;
    }
  }
  return table;
}
constexpr std::array<Utf8Form, 128> kHighUtf8 = MakeHighUtf8();

const std::unordered_map<char32_t, unsigned char>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, unsigned char>();
    for (unsigned i = 0; i < kHigh.size(); ++i)
      (*t)[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
    return t;
  }();
  return *table;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is malformed.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07u;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

namespace {

// Whether none of the eight bytes at `p` has its high bit set: runs of plain ASCII, the bulk of a
// price list, are copied eight bytes at a time.
bool EightAscii(const char* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

}  // namespace

std::string Cp1250ToUtf8(std::string_view bytes) {
  // One pass into a buffer large enough for the worst case (three bytes each), then one copy of
  // what it became: a price list is converted line by line, millions of bytes in all.
  // Lines use one buffer per thread; a whole file gets its own, which goes when it is done.
  constexpr size_t kKeptBuffer = 64 * 1024;
  thread_local std::string kept;
  std::string own;
  std::string& buffer = bytes.size() <= kKeptBuffer ? kept : own;
  if (buffer.size() < bytes.size() * 3) buffer.resize(bytes.size() * 3);
  char* const start = buffer.data();
  char* p = start;
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  while (in < end) {
    if (end - in >= 8 && EightAscii(in)) {
      std::memcpy(p, in, 8);
      p += 8;
      in += 8;
      continue;
    }
    const auto b = static_cast<unsigned char>(*in++);
    if (b < 0x80) {
      *p++ = static_cast<char>(b);
    } else {
      const Utf8Form& form = kHighUtf8[b - 0x80u];
      std::memcpy(p, form.bytes.data(), 3);  // the buffer has room for three
      p += form.size;
    }
  }
  return std::string(start, static_cast<size_t>(p - start));
}

std::string Utf8ToCp1250(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto& reverse = ReverseTable();
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    const size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) {
      out.push_back(utf8[i]);
      ++i;
      continue;
    }
    i += len;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (auto it = reverse.find(cp); it != reverse.end()) {
      out.push_back(static_cast<char>(it->second));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

bool IsCp1250Encodable(std::string_view utf8) {
  const auto& reverse = ReverseTable();
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    const size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) return false;
    i += len;
    if (cp >= 0x80 && !reverse.count(cp)) return false;
  }
  return true;
}

}  // namespace mirvo::text

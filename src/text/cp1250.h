// Windows-1250 <-> UTF-8. Files, table values and the wire are Windows-1250; inside the program
// every text is UTF-8. The conversion is lossless for every byte value: the five bytes that
// Windows-1250 leaves unassigned map to the C1 control characters of the same number.
#pragma once

#include <string>
#include <string_view>

namespace mirvo::text {

// Every byte becomes one code point; never fails.
std::string Cp1250ToUtf8(std::string_view bytes);

// Characters without a Windows-1250 byte become '?'. Malformed UTF-8 sequences are taken byte by
// byte as if they were Windows-1250 already, so that nothing is silently dropped.
std::string Utf8ToCp1250(std::string_view utf8);

// True when every character of the UTF-8 text has a Windows-1250 byte.
bool IsCp1250Encodable(std::string_view utf8);

// True when every byte is below 0x80: the text is ASCII and the same in Windows-1250 and UTF-8,
// so that it needs no conversion and folds case by the ASCII rules.
inline bool IsAscii(std::string_view bytes) {
  unsigned char any = 0;  // no early exit, so that the loop vectorises
  for (char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace mirvo::text

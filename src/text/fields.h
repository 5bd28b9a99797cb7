// "¶"-separated fields: many data lines and settings values hold fields separated by the
// pilcrow (byte 0xB6 on disk, U+00B6 inside the program).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvo::text {

inline constexpr std::string_view kPilcrow = "\xC2\xB6";  // U+00B6 in UTF-8

// Field n (counted from 1) of a separated text; empty when there are fewer fields or n < 1.
// The last field needs no trailing separator.
std::string FieldOf(std::string_view text, int n, std::string_view separator = kPilcrow);

// FieldOf converted to an integer; 0 for an empty or non-numeric field.
int64_t IntFieldOf(std::string_view text, int n, std::string_view separator = kPilcrow);

// Joins parts with the separator.
std::string JoinFields(std::initializer_list<std::string_view> parts,
                       std::string_view separator = kPilcrow);

}  // namespace mirvo::text

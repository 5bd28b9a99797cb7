#include "tables/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace mirvo::tables {
namespace {

// Created once; ICU allows concurrent use of a collator's const methods, so the thumbnail
// loader's cursor may sort and compare too.
std::unique_ptr<icu::Collator> MakeCollator(bool case_insensitive) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale("cs", "CZ"), status));
  if (U_FAILURE(status) || !collator) {
    // Without Czech data the root collation is still a locale-aware order.
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  if (U_FAILURE(status) || !collator) return nullptr;
  collator->setStrength(case_insensitive ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
  return collator;
}

const icu::Collator* Collator(bool case_insensitive) {
  static const std::unique_ptr<icu::Collator> tertiary = MakeCollator(false);
  static const std::unique_ptr<icu::Collator> secondary = MakeCollator(true);
  return case_insensitive ? secondary.get() : tertiary.get();
}

icu::UnicodeString FromUtf8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

}  // namespace

void AppendCzechSortKey(std::string_view utf8, bool case_insensitive, std::string& out) {
  const icu::Collator* collator = Collator(case_insensitive);
  if (collator == nullptr) {  // no collation data: plain byte order is still a total order
    out.append(utf8);
    return;
  }
  thread_local std::vector<uint8_t> buffer(256);
  const icu::UnicodeString text = FromUtf8(utf8);
  int32_t length = collator->getSortKey(text, buffer.data(), static_cast<int32_t>(buffer.size()));
  if (length > static_cast<int32_t>(buffer.size())) {
    buffer.resize(static_cast<size_t>(length));
    length = collator->getSortKey(text, buffer.data(), length);
  }
  // ICU terminates the key with a zero byte; leaving it out keeps prefixes sorting first.
  if (length > 0 && buffer[static_cast<size_t>(length) - 1] == 0) --length;
  out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(length));
}

int CompareCzech(std::string_view a, std::string_view b, bool case_insensitive) {
  const icu::Collator* collator = Collator(case_insensitive);
  if (collator == nullptr) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

bool CzechCollationAvailable() {
  return Collator(false) != nullptr && Collator(true) != nullptr;
}

std::string FoldCase(std::string_view utf8) {
  icu::UnicodeString text = FromUtf8(utf8);
  text.foldCase();
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace mirvo::tables

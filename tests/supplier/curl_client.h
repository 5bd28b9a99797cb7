// A libcurl client of mirvo-server for its end-to-end tests: one POST with the given header lines and
// body through libcurl, the x-mirvo answer values and the body back, with nothing of the client's
// own channel in between, so that every status value the server answers can be seen.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/supplier_server.h"

namespace mirvo::supplier::testing {

struct Reply {
  CURLcode curl = CURLE_OK;
  long http = 0;
  std::vector<std::string> values;  // the x-mirvo answer values, UTF-8
  std::string body;

  std::optional<std::string> Value(std::string_view name) const;
  int Status() const;  // -1 when there is no status value
};

// One POST with the lines as header lines (names as given, values Windows-1250).
Reply Post(const mirvo::testing::SupplierServer& server,
           const std::vector<std::string>& header_lines, const std::string& body = {});

// "x-mirvo: " + line for each line.
std::vector<std::string> AsHeaders(const std::vector<std::string>& lines);

}  // namespace mirvo::supplier::testing

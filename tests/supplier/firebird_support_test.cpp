// The database's error texts as they reach the client's `result`: readable UTF-8 both when
// Firebird explains the error and when it does not.
#include "supplier/firebird_support.h"

#include <gtest/gtest.h>

namespace mirvo::supplier::firebird {
namespace {

TEST(FirebirdErrorText, AStatusWithoutTextGivesTheFallbackUnchanged) {
  const ISC_STATUS nothing[] = {isc_arg_end, 0, 0};
  EXPECT_EQ(ErrorText(nothing), "neznámá chyba databáze");
  EXPECT_EQ(ErrorText(nothing, "jiná chyba"), "jiná chyba");
}

TEST(FirebirdErrorText, FirebirdsOwnTextIsRead) {
  const ISC_STATUS lost[] = {isc_arg_gds, isc_network_error, isc_arg_string,
                             reinterpret_cast<ISC_STATUS>("dbhost"), isc_arg_end};
  const std::string text = ErrorText(lost);
  EXPECT_NE(text.find("dbhost"), std::string::npos) << text;
  EXPECT_NE(text, "neznámá chyba databáze");
}

}  // namespace
}  // namespace mirvo::supplier::firebird

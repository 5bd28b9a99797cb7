// The database's error texts as they reach the client's `result`: readable UTF-8 both when
// Firebird explains the error and when it does not; and which failed attach means a missing file.
#include "supplier/firebird_support.h"

#include <gtest/gtest.h>

#include <vector>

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

// A database that is missing is created; any other failure to attach (a wrong password, a lost
// server) must not be taken for a missing file.
TEST(FirebirdOpenFailure, OnlyAFileThatCannotBeOpenedCounts) {
  const auto text = [](const char* s) { return reinterpret_cast<ISC_STATUS>(s); };
  struct Case {
    const char* what;
    std::vector<ISC_STATUS> status;
    bool open_failure;
  };
  const Case cases[] = {
      // The embedded engine names the system's error number.
      {"embedded",
       {isc_arg_gds, isc_io_error, isc_arg_string, text("open"), isc_arg_string, text("/x.fdb"),
        isc_arg_gds, isc_io_open_err, isc_arg_unix, 2, isc_arg_end},
       true},
      // A database server sends the system's error as text.
      {"server",
       {isc_arg_gds, isc_io_error, isc_arg_string, text("open"), isc_arg_cstring, 6, text("/x.fdb"),
        isc_arg_gds, isc_io_open_err, isc_arg_interpreted, text("No such file or directory"),
        isc_arg_end},
       true},
      {"wrong password", {isc_arg_gds, isc_login, isc_arg_end}, false},
      {"lost server",
       {isc_arg_gds, isc_network_error, isc_arg_string, text("dbhost"), isc_arg_end},
       false},
      // An open error without the I/O error naming the file is some other operation's.
      {"open error alone", {isc_arg_gds, isc_io_open_err, isc_arg_end}, false},
      {"nothing", {isc_arg_end}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenFailure(c.status.data()), c.open_failure) << c.what;
}

}  // namespace
}  // namespace mirvo::supplier::firebird

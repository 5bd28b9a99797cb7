/*
 * Runs mirvoctl in-process against a temporary folder and checks its commands end to end: sealing
 * and opening files in both container variants, passphrases given by option or environment,
 * packing several files, sealed texts, and building, dumping and rebuilding tables from JSON. Each
 * check builds an argument list, captures the status and both streams, and compares the files
 * written into the folder. Every failure must take one form: status 1, nothing on standard output,
 * one line on standard error, and no output file left behind.
 */
#include "mirvoctl/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

using namespace std::string_literals;

#include "support/temp_files.h"
#include "text/files.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Captures the status and both streams of one in-process run.
Outcome RunCtl(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunMirvoctl(args, out, err);
  return {status, out.str(), err.str()};
}

class MirvoctlTest : public ::testing::Test {
 protected:
  // Path of a name inside the test folder as an argument string; P("") gives the folder itself
  // with a trailing separator.
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  // An assertion inside a void helper ends only this helper, not the calling test.
  void Write(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(text::WriteFileAtomic(dir_ / name, bytes));
  }
  // value() throws if the file is missing.
  std::string Read(const std::string& name) const { return text::ReadWholeFile(dir_ / name).value(); }

  testing::TempDir dir_{"mirvoctl"};
};

// Exactly one line on standard error, status 1, nothing on standard output.
void ExpectFailure(const Outcome& o) {
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.out.empty());
  // Checked first, because the next line needs at least one character.
  ASSERT_FALSE(o.err.empty());
  // The first newline must be the last character, so the message is exactly one line.
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
}

TEST_F(MirvoctlTest, SealAndOpenBothVariants) {
  // The s suffix keeps the embedded NUL and the bytes after it; a plain literal would stop at the
  // NUL.
  const std::string content = "Ceník\r\n\xB6 bytes \x00\xFF"s;
  Write("in.bin", content);
  for (bool zip : {false, true}) {
    SCOPED_TRACE(zip);
    std::vector<std::string> seal = {"seal", P("in.bin"), P("c.dez")};
    std::vector<std::string> open = {"open", P("c.dez"), P("back.bin")};
    if (zip) {
      // --zip goes right after the command name.
      seal.insert(seal.begin() + 1, "--zip");
      open.insert(open.begin() + 1, "--zip");
    }
    ASSERT_EQ(RunCtl(seal).status, 0);
    EXPECT_NE(Read("c.dez"), content);
    if (!zip) {
      // Without zip, the sealed file is exactly 28 bytes longer than its content, whatever the
      // content.
      EXPECT_EQ(Read("c.dez").size(), content.size() + 28);
    }
    ASSERT_EQ(RunCtl(open).status, 0);
    EXPECT_EQ(Read("back.bin"), content);
  }
}

TEST_F(MirvoctlTest, PassphraseOptionAndEnvironment) {
  Write("in.bin", "tajné");
  ASSERT_EQ(RunCtl({"--passphrase", "jine-heslo", "seal", P("in.bin"), P("c.des")}).status, 0);
  // The default passphrase cannot open it, and no output file is left behind.
  ExpectFailure(RunCtl({"open", P("c.des"), P("out.bin")}));
  EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
  // --passphrase=VALUE after the command works like the global option before it.
  ASSERT_EQ(RunCtl({"open", "--passphrase=jine-heslo", P("c.des"), P("out.bin")}).status, 0);
  EXPECT_EQ(Read("out.bin"), "tajné");
  ::setenv("MIRVO_PASSPHRASE", "jine-heslo", 1);
  const auto o = RunCtl({"open", P("c.des"), P("out2.bin")});
  ::unsetenv("MIRVO_PASSPHRASE");
  EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(MirvoctlTest, UsageErrorsAreOneLine) {
  Write("in.bin", "x");
  // mirvoctl's own lines are English; what a library reports (a file it cannot open) is passed on
  // as it comes, after the program's name.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"seal", P("in.bin")}, "Wrong number of arguments for seal (mirvoctl --help lists"},
      {{"frobnicate"}, "Unknown command: frobnicate"},
      {{"--bogus", "seal", P("in.bin"), P("o")}, "Unknown option: --bogus"},
      {{"--passphrase"}, "Option --passphrase needs a value."},
      {{"--passphrase=", "seal-text", "x"}, "The container passphrase must not be empty."},
      {{"--passphrase", "p"}, "No command given (mirvoctl --help lists the commands)."},
      {{"pack", "--zip", P(""), P("o"), "a"}, "pack does not take --zip."},
      {{"unpack", P("in.bin"), P("nowhere")}, "The target folder does not exist: "},
      {{"table"}, "table needs dump or build."},
      {{"table", "dump"}, "Usage: mirvoctl table dump FILE"},
      {{"table", "build", P("in.bin")}, "Usage: mirvoctl table build IN.json OUT"},
      {{"table", "explode", "x"}, "Unknown table command: explode"},
      {{"open", P("missing.des"), P("o")}, ""},
      {{"seal", P("in.bin"), P("no/such/dir/o")}, ""},
  };
  // Only the start of the message is compared; an empty message just requires the program's prefix
  // before a library's text.
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[0]);
    const Outcome o = RunCtl(args);
    ExpectFailure(o);
    EXPECT_EQ(o.err.rfind("mirvoctl: " + message, 0), 0u) << o.err;
  }
  // --help succeeds and prints the usage on standard output.
  const Outcome help = RunCtl({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: mirvoctl [--passphrase P] COMMAND", 0), 0u) << help.out;
  // Without arguments the same text goes to standard error, and the call fails.
  const Outcome bare = RunCtl({});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, help.out);
}

TEST_F(MirvoctlTest, PackAndUnpack) {
  fs::create_directories(dir_ / "src");
  fs::create_directories(dir_ / "dst");
  Write("src/a.txt", "alfa");
  Write("src/empty.txt", "");
  // A 5000-byte file beside an empty one tests both a larger member and a zero-length member.
  Write("src/b.bin", std::string(5000, '\x7F'));
  ASSERT_EQ(RunCtl({"pack", P("src"), P("p.des"), "a.txt", "empty.txt", "b.bin"}).status, 0);
  ASSERT_EQ(RunCtl({"unpack", P("p.des"), P("dst")}).status, 0);
  EXPECT_EQ(Read("dst/a.txt"), "alfa");
  EXPECT_EQ(Read("dst/empty.txt"), "");
  EXPECT_EQ(Read("dst/b.bin"), std::string(5000, '\x7F'));
  // A missing member fails the pack and leaves no file.
  ExpectFailure(RunCtl({"pack", P("src"), P("q.des"), "a.txt", "missing.txt"}));
  EXPECT_FALSE(fs::exists(dir_ / "q.des"));
  // Unpacking into a folder that does not exist fails.
  ExpectFailure(RunCtl({"unpack", P("p.des"), P("nowhere")}));
}

TEST_F(MirvoctlTest, SealedTexts) {
  // seal-text prints the token followed by a newline.
  const auto sealed = RunCtl({"seal-text", "Žluťoučký kůň"});
  ASSERT_EQ(sealed.status, 0);
  ASSERT_EQ(sealed.out.back(), '\n');
  const std::string token = sealed.out.substr(0, sealed.out.size() - 1);
  EXPECT_EQ(RunCtl({"unseal-text", token}).out, "Žluťoučký kůň\n");
  // A tampered or short text unseals to an empty line, not an error.
  std::string tampered = token;
  // Swapping between A and B always changes the first character, whatever it was.
  tampered[0] = tampered[0] == 'A' ? 'B' : 'A';
  const auto bad = RunCtl({"unseal-text", tampered});
  EXPECT_EQ(bad.status, 0);
  EXPECT_EQ(bad.out, "\n");
  EXPECT_EQ(RunCtl({"unseal-text", "short"}).out, "\n");
}

}  // namespace
}  // namespace mirvo::mirvoctl

namespace mirvo::mirvoctl {
namespace {

TEST_F(MirvoctlTest, TableBuildDumpBuildIsByteForByte) {
  const std::string json = text::ReadWholeFile(fs::path(MIRVO_TEST_DATA_DIR) / "sample_table.json").value();
  Write("t.json", json);
  // Round trip: build from the sample JSON, dump it back to JSON and build again; the two
  // containers must match byte for byte, so the dump keeps everything the build uses.
  ASSERT_EQ(RunCtl({"table", "build", P("t.json"), P("t.dez")}).status, 0);
  const auto dumped = RunCtl({"table", "dump", P("t.dez")});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("Žlutý lak na dřevo"), std::string::npos);
  // The dump keeps text with diacritics and four decimal places.
  EXPECT_NE(dumped.out.find("245.1234"), std::string::npos);
  Write("again.json", dumped.out);
  ASSERT_EQ(RunCtl({"table", "build", P("again.json"), P("again.dez")}).status, 0);
  EXPECT_EQ(Read("again.dez"), Read("t.dez"));
}

TEST_F(MirvoctlTest, TableErrorsLeaveNoOutput) {
  // Truncated JSON: the build fails and leaves no out.dez.
  Write("bad.json", "{\"version\": 251, \"fields\": [");
  ExpectFailure(RunCtl({"table", "build", P("bad.json"), P("out.dez")}));
  EXPECT_FALSE(fs::exists(dir_ / "out.dez"));
  // A container that is not a table: the stream reader says so.
  Write("plain.txt", "not a table");
  // --zip seals a plain text into a container that is not a table.
  ASSERT_EQ(RunCtl({"seal", "--zip", P("plain.txt"), P("plain.dez")}).status, 0);
  ExpectFailure(RunCtl({"table", "dump", P("plain.dez")}));
  ExpectFailure(RunCtl({"table", "dump", P("missing.dez")}));
}

}  // namespace
}  // namespace mirvo::mirvoctl

namespace mirvo::mirvoctl {
namespace {

// Floats that JSON numbers cannot carry are spelt as strings; a NaN keeps its bits through
// "NaN:0x" and exactly sixteen hex digits of either case, and nothing else passes for one.
TEST_F(MirvoctlTest, TableFloatSpellings) {
  // Each spelling with the form the dump gives back: a NaN with the default bits dumps as plain
  // NaN, other bits are kept, and hex digits come back in lower case.
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"NaN", "NaN"},
      {"NaN:0x7ff8000000000000", "NaN"},
      {"NaN:0x7ff8000000000001", "NaN:0x7ff8000000000001"},
      {"NaN:0xFFF00000000000AB", "NaN:0xfff00000000000ab"},
      {"Infinity", "Infinity"},
      {"-Infinity", "-Infinity"}};
  // Refused: infinity's bits, fifteen or seventeen digits, a sign, a space, a doubled prefix, a
  // non-hex digit, lower-case nan and a missing 0x.
  const std::vector<std::string> refused = {
      "NaN:0x7ff0000000000000",  // the bits of infinity, not a NaN
      "NaN:0x7ff800000000001",  "NaN:0x7ff80000000000001",
      "NaN:0x-7ff800000000001", "NaN:0x+7ff800000000001",
      "NaN:0x 7ff800000000001", "NaN:0x0x7ff80000000001",
      "NaN:0x7ff800000000000g", "nan",
      "NaN:7ff8000000000001"};
  // Builds a one-field Float table whose single record holds the value as a JSON string.
  auto table = [](const std::string& value) {
    return R"({"version": 251, "fields": [{"name": "F", "type": "Float"}], "records": [[")" +
           value + R"("]]})";
  };
  for (const auto& [spelling, canonical] : accepted) {
    SCOPED_TRACE(spelling);
    Write("t.json", table(spelling));
    ASSERT_EQ(RunCtl({"table", "build", P("t.json"), P("t.dez")}).status, 0);
    const auto dumped = RunCtl({"table", "dump", P("t.dez")});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // Matches the dump's exact layout of the records array, with two-space indents.
    EXPECT_NE(dumped.out.find("\"records\": [\n    [\"" + canonical + "\"]\n  ]"),
              std::string::npos)
        << dumped.out;
  }
  for (const auto& spelling : refused) {
    SCOPED_TRACE(spelling);
    Write("t.json", table(spelling));
    const auto o = RunCtl({"table", "build", P("t.json"), P("refused.dez")});
    ExpectFailure(o);
    // Every refusal gives the same one-line message naming the cell records[0][0].
    EXPECT_EQ(o.err, "mirvoctl: Bad table in JSON (records[0][0]): number expected.\n");
    EXPECT_FALSE(fs::exists(dir_ / "refused.dez"));
  }
}

}  // namespace
}  // namespace mirvo::mirvoctl

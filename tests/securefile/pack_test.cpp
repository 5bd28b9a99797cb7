// Multi-file packs: layout, round trips, hostile directories and all-or-nothing writing.
#include "securefile/pack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "securefile/securefile.h"
#include "test_support.h"
#include "text/files.h"

namespace mirvo::securefile {
namespace {

using testing::Listing;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Two's complement little-endian bytes. For example, -1 gives FF FF FF FF and 0x7FFFFFFF gives FF
// FF FF 7F.
std::string Int32LE(int32_t v) {
  std::string out(4, '\0');
  const auto u = static_cast<uint32_t>(v);
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return out;
}

// A pack payload as any writer could make it; D is the directory's length unless given.
std::string RawPack(std::string_view directory, std::string_view data,
                    std::optional<int32_t> d = std::nullopt) {
  // The payload is the four-byte length, then the directory, then the member data. Passing d lets
  // a test give a length that disagrees with the directory.
  return Int32LE(d ? *d : static_cast<int32_t>(directory.size())) + std::string(directory) +
         std::string(data);
}

class Packs : public ::testing::Test {
 protected:
  // The three sources are a 20-byte CSV, an empty file whose name has diacritics, and a four-byte
  // binary holding NUL, ¶ and CRLF.
  void SetUp() override {
    WriteFile(src / "cenik.csv", "EAN;Cena\r\n123;10,5\r\n");
    WriteFile(src / "prázdný.txt", "");
    WriteFile(src / "b.bin", std::string("\0\xB6\r\n", 4));
  }
  // The file's modification time as the DOS date-time integer the pack directory records.
  uint32_t DosTimeOf(const fs::path& file) {
    return text::ToDosDateTime(fs::last_write_time(file));
  }
  // Every call writes the same work/pack.des, so each test case overwrites the previous one.
  fs::path SealedPackFile(std::string_view payload) {
    const auto file = work / "pack.des";
    WriteFile(file, files.Seal(payload));
    return file;
  }

  SecureFiles files{std::string(BuiltInPassphrase())};
  TempDir src, out, work;
};

TEST_F(Packs, LayoutOfTheDirectory) {
  const std::vector<std::string> names = {"cenik.csv", "prázdný.txt", "b.bin"};
  ASSERT_TRUE(files.PackFilesToSecureFile(src.path(), names, work / "p.des").ok());
  auto payload = files.Open(ReadFile(work / "p.des"));
  ASSERT_TRUE(payload.ok());
  // Each directory line holds the name, ¶, the size, ¶ and the DOS time, then CRLF. The name is in
  // Windows-1250, so á and ý are the bytes 0xE1 and 0xFD. The empty member is written as its name
  // alone, with no size or time.
  const std::string directory =
      "cenik.csv\xB6"
      "20\xB6" +
      std::to_string(DosTimeOf(src / "cenik.csv")) +
      "\r\npr\xE1zdn\xFD.txt\r\nb.bin\xB6"
      "4\xB6" +
      std::to_string(DosTimeOf(src / "b.bin")) + "\r\n";
  // The member data follow in directory order with nothing between them: 20 CSV bytes, nothing for
  // the empty file, then the four binary bytes.
  EXPECT_EQ(*payload,
            RawPack(directory, "EAN;Cena\r\n123;10,5\r\n" + std::string("\0\xB6\r\n", 4)));
}

TEST_F(Packs, RoundTripRestoresBytesAndDates) {
  // 400 days back, far from the time the file was written in SetUp.
  const auto old_time = std::chrono::file_clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(src / "cenik.csv", old_time);
  ASSERT_TRUE(
      files.PackFilesToSecureFile(src.path(), {"cenik.csv", "prázdný.txt", "b.bin"}, work / "p.des")
          .ok());
  auto st = files.UnpackFilesFromSecureFile(work / "p.des", out.path());
  ASSERT_TRUE(st.ok()) << st.message();
  // Listing sorts by name, while ListPackMembers keeps the order in which the members were packed.
  EXPECT_EQ(Listing(out.path()), (std::vector<std::string>{"b.bin", "cenik.csv", "prázdný.txt"}));
  for (const char* name : {"cenik.csv", "prázdný.txt", "b.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(out / name), ReadFile(src / name));
  }
  const auto restored = fs::last_write_time(out / "cenik.csv");
  // DOS times count in steps of two seconds, so the restored time may be off by up to that much.
  EXPECT_LE(std::chrono::abs(restored - old_time), std::chrono::seconds(2));
  EXPECT_EQ(*files.ListPackMembers(work / "p.des"),
            (std::vector<std::string>{"cenik.csv", "prázdný.txt", "b.bin"}));
}

TEST_F(Packs, EmptyPackHoldsAnEmptyDirectory) {
  ASSERT_TRUE(files.PackFilesToSecureFile(src.path(), {}, work / "p.des").ok());
  // An empty pack is only the four-byte length 0.
  EXPECT_EQ(*files.Open(ReadFile(work / "p.des")), Int32LE(0));
  EXPECT_TRUE(files.UnpackFilesFromSecureFile(work / "p.des", out.path()).ok());
  EXPECT_TRUE(Listing(out.path()).empty());
}

TEST_F(Packs, PackingRefusesBadNamesAndMissingOrUnreadableMembers) {
  // The earlier pack must survive every refused call byte for byte.
  WriteFile(work / "p.des", "old pack");
  fs::create_directory(src / "slozka");
  const std::vector<std::vector<std::string>> cases = {{"cenik.csv", "../x"},
                                                       {"/etc/passwd"},
                                                       {"a/b"},
                                                       {"a\\b"},
                                                       {".."},
                                                       {""},
                                                       {"missing.txt"},
                                                       {"cenik.csv", "slozka"},
                                                       {"ne\xE2\x82\xAC\xC5\x91.txt"}};
  for (const auto& names : cases) {
    // In each case the last name is the one that is refused, so it labels the trace.
    SCOPED_TRACE(names.back());
    auto st = files.PackFilesToSecureFile(src.path(), names, work / "p.des");
    EXPECT_FALSE(st.ok());
    EXPECT_FALSE(st.message().empty());
    // No refused call may touch the existing pack or leave any other file beside it.
    EXPECT_EQ(ReadFile(work / "p.des"), "old pack");
    EXPECT_EQ(Listing(work.path()), std::vector<std::string>{"p.des"});
  }
  // A missing output folder also fails.
  EXPECT_FALSE(
      files.PackFilesToSecureFile(src.path(), {"cenik.csv"}, work / "none" / "p.des").ok());
}

TEST_F(Packs, HostilePacksFailBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::string payload;
  };
  // A valid first entry of two bytes dated 0 precedes each bad entry. The failure therefore comes
  // after at least one good member. The literal is split so that "\xB6" is not joined with the
  // digit after it.
  const std::string ok_line =
      "ok.txt\xB6"
      "2\xB6"
      "0\r\n";
  // The data "okx" are long enough for ok.txt's two bytes and one more. The only flaw in each case
  // is the one its name gives.
  const Case cases[] = {
      {"no length", "ab"},
      {"negative D", RawPack("", "", -1)},
      {"huge D", RawPack("a\r\n", "", 0x7FFFFFFF)},
      {"D one past the end", RawPack("a\r\n", "", 4)},
      {"parent name", RawPack(ok_line + "..\xB6"
                                        "1\r\n",
                              "okx")},
      {"climbing name", RawPack(ok_line + "../x\xB6"
                                          "1\r\n",
                                "okx")},
      {"absolute name", RawPack(ok_line + "/tmp/x\xB6"
                                          "1\r\n",
                                "okx")},
      {"slash", RawPack(ok_line + "a/b\xB6"
                                  "1\r\n",
                        "okx")},
      {"backslash", RawPack(ok_line + "a\\b\xB6"
                                      "1\r\n",
                            "okx")},
      {"drive", RawPack(ok_line + "C:x\xB6"
                                  "1\r\n",
                        "okx")},
      {"empty line", RawPack(ok_line + "\r\n", "ok")},
      {"size beyond the data", RawPack(ok_line + "x\xB6"
                                                 "2\r\n",
                                       "okx")},
      {"sizes together beyond the data", RawPack(ok_line + "x\xB6"
                                                           "1\r\ny\xB6"
                                                           "1\r\n",
                                                 "okx")},
      {"negative size", RawPack(ok_line + "x\xB6-1\r\n", "okx")},
      {"overflowing size", RawPack(ok_line + "x\xB6"
                                             "99999999999999999999\r\n",
                                   "okx")},
      {"size not a number", RawPack(ok_line + "x\xB6"
                                              "1a\r\n",
                                    "okx")},
  };
  // A file named like the first member must keep its old content, which shows that nothing was
  // written before the whole pack was checked.
  WriteFile(out / "ok.txt", "původní");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto st = files.UnpackFilesFromSecureFile(SealedPackFile(c.payload), out.path());
    EXPECT_FALSE(st.ok());
    EXPECT_FALSE(st.message().empty());
    EXPECT_EQ(Listing(out.path()), std::vector<std::string>{"ok.txt"});
    EXPECT_EQ(ReadFile(out / "ok.txt"), "původní");
    // ParsePackPayload rejects the same payloads on its own, without any file being opened.
    EXPECT_FALSE(ParsePackPayload(c.payload).ok());
  }
  // No temporary file may be left in the work folder either.
  EXPECT_EQ(Listing(work.path()), std::vector<std::string>{"pack.des"});
}

TEST_F(Packs, MissingOrDamagedPackFails) {
  EXPECT_FALSE(files.UnpackFilesFromSecureFile(work / "none.des", out.path()).ok());
  const auto file =
      SealedPackFile(RawPack("a\xB6"
                             "1\r\n",
                             "x"));
  std::string raw = ReadFile(file);
  // Changing byte 0 of the sealed file breaks its digest.
  raw[0] = static_cast<char>(raw[0] ^ 1);
  WriteFile(file, raw);
  EXPECT_FALSE(files.UnpackFilesFromSecureFile(file, out.path()).ok());
  // A valid empty pack still fails when the target folder does not exist.
  EXPECT_FALSE(files.UnpackFilesFromSecureFile(SealedPackFile(RawPack("", "")), out / "none").ok());
  EXPECT_TRUE(Listing(out.path()).empty());
}

TEST_F(Packs, FailureWhileWritingPutsBackWhatWasThere) {
  WriteFile(out / "a.txt", "stará data");
  const auto old_time = std::chrono::file_clock::now() - std::chrono::hours(50);
  fs::last_write_time(out / "a.txt", old_time);
  // The second member's name is valid but too long for the temporary file beside it, so the
  // write fails after the first member has replaced a.txt.
  const std::string long_name(250, 'n');
  // The data "novyxy" give a.txt its four bytes "novy", new.txt "x" and the long name "y".
  const auto pack =
      SealedPackFile(RawPack("a.txt\xB6"
                             "4\xB6"
                             "0\r\nnew.txt\xB6"
                             "1\r\n" +
                                 long_name +
                                 "\xB6"
                                 "1\r\n",
                             "novyxy"));
  auto st = files.UnpackFilesFromSecureFile(pack, out.path());
  EXPECT_FALSE(st.ok());
  // new.txt, written before the failure, is removed again.
  EXPECT_EQ(Listing(out.path()), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(ReadFile(out / "a.txt"), "stará data");
  // The time must match exactly, not within two seconds. The old file comes back with its own
  // time, not one rebuilt from a DOS value.
  EXPECT_EQ(fs::last_write_time(out / "a.txt"), old_time);
}

TEST_F(Packs, TargetThatIsAFolderFailsUntouched) {
  // A folder already stands under the second member's name.
  fs::create_directory(out / "b.txt");
  const auto pack =
      SealedPackFile(RawPack("a.txt\xB6"
                             "1\r\nb.txt\xB6"
                             "1\r\n",
                             "xy"));
  EXPECT_FALSE(files.UnpackFilesFromSecureFile(pack, out.path()).ok());
  // The whole unpack fails, and a.txt is not left behind even though it comes first in the pack.
  EXPECT_EQ(Listing(out.path()), std::vector<std::string>{"b.txt"});
  EXPECT_TRUE(fs::is_directory(out / "b.txt"));
}

TEST_F(Packs, ReplacesFilesAndLeavesNoBackups) {
  WriteFile(out / "a.txt", "stará data");
  fs::create_symlink(src / "cenik.csv", out / "odkaz");
  // A name twice: the last member wins. A symlink is replaced, never written through.
  const auto pack =
      SealedPackFile(RawPack("a.txt\xB6"
                             "1\r\nodkaz\xB6"
                             "2\r\na.txt\xB6"
                             "3\r\npr\xE1zdn\xFD\r\n",
                             "122333"));
  ASSERT_TRUE(files.UnpackFilesFromSecureFile(pack, out.path()).ok());
  EXPECT_EQ(Listing(out.path()), (std::vector<std::string>{"a.txt", "odkaz", "prázdný"}));
  EXPECT_EQ(ReadFile(out / "a.txt"), "333");
  EXPECT_EQ(ReadFile(out / "odkaz"), "22");
  EXPECT_FALSE(fs::is_symlink(out / "odkaz"));
  // The symlink's target, the source CSV, still holds its old content, so the write went to a new
  // file and not through the link.
  EXPECT_EQ(ReadFile(src / "cenik.csv"), "EAN;Cena\r\n123;10,5\r\n");
  EXPECT_EQ(ReadFile(out / "prázdný"), "");
}

TEST_F(Packs, DatesAfter2043ReadInEitherSign) {
  // 15.6.2050 00:00 has the top bit set: 2362376192 unsigned, -1932591104 as a signed integer.
  fs::file_time_type expected;
  // FromDosDateTime fills expected and returns whether the value could be converted.
  ASSERT_TRUE(text::FromDosDateTime(2362376192u, expected));
  // Read as an unsigned or a signed integer, the field must give the same 2362376192. 2362376192
  // minus 2^32 is -1932591104.
  for (const char* field : {"2362376192", "-1932591104"}) {
    SCOPED_TRACE(field);
    auto members = ParsePackPayload(RawPack(std::string("a\xB6"
                                                        "1\xB6") +
                                                field + "\r\n",
                                            "x"));
    ASSERT_TRUE(members.ok());
    ASSERT_TRUE((*members)[0].dos_time.has_value());
    EXPECT_EQ(*(*members)[0].dos_time, 2362376192u);
  }
  // Unpacking with the signed form must still set the file's time to that date.
  ASSERT_TRUE(files
                  .UnpackFilesFromSecureFile(SealedPackFile(RawPack("a\xB6"
                                                                    "1\xB6-1932591104\r\n",
                                                                    "x")),
                                             out.path())
                  .ok());
  EXPECT_EQ(fs::last_write_time(out / "a"), expected);
}

}  // namespace
}  // namespace mirvo::securefile

// The container: sealing and opening in memory and on disk, the compressed variant, lists,
// sealed texts and picture heads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>

#include "securefile/cipher.h"
#include "securefile/securefile.h"
#include "test_support.h"

namespace mirvo::securefile {
namespace {

using testing::FromHex;
using testing::Listing;
using testing::RandomBytes;
using testing::ReadFile;
using testing::TempDir;
using testing::ToHex;
using testing::WriteFile;

// Each test gets a fresh SecureFiles keyed by the built-in passphrase and its own throw-away
// folder, so files written by one test never reach another.
class Container : public ::testing::Test {
 protected:
  SecureFiles files{std::string(BuiltInPassphrase())};
  TempDir dir;
};

// Only a non-empty MIRVO_PASSPHRASE replaces the built-in passphrase. An empty value counts the
// same as an unset variable, and both fall back to the built-in one.
TEST(Passphrase, BuiltInAndFromEnvironment) {
  EXPECT_EQ(BuiltInPassphrase(), "Mirvo-K7q.Vx2Lp9Tz4Wn8Rb3Hd_");
  // The length is pinned together with the text, so a change to either shows up here.
  EXPECT_EQ(BuiltInPassphrase().size(), 28u);
  ::setenv("MIRVO_PASSPHRASE", "", 1);
  EXPECT_EQ(PassphraseFromEnvironment(), BuiltInPassphrase());
  ::setenv("MIRVO_PASSPHRASE", "jine", 1);
  EXPECT_EQ(PassphraseFromEnvironment(), "jine");
  ::unsetenv("MIRVO_PASSPHRASE");
  // Unsetting at the end keeps the variable from leaking into later tests in the same process.
  EXPECT_EQ(PassphraseFromEnvironment(), BuiltInPassphrase());
}

// Known answers computed by the independent reference implementation
// (reference/securefile_ref.py), so that the byte layout cannot drift unnoticed.
TEST_F(Container, KnownAnswers) {
  EXPECT_EQ(ToHex(files.Seal("hello world!")),
            "fc983216fe795d40db43d1f651777a6a545149484a4f31316f5a62667771316e7833647930576b3d");
  // A second passphrase with a different payload length shows that the known answers depend on the
  // key and not only on the bytes.
  SecureFiles other("jine heslo");
  std::string twenty;
  // The payload is the twenty bytes 0, 1, …, 19. That gives a payload longer than the twelve bytes
  // of the first answer.
  for (int i = 0; i < 20; ++i) twenty.push_back(static_cast<char>(i));
  EXPECT_EQ(ToHex(other.Seal(twenty)),
            "226bf1b2b83fd2a299658aa2c0cf9228536d27335943786a30765052504b4d67624e3867544e346b35396a"
            "304a6d773d");
  // The compressed variant is sealed like any other payload, so its known answer also pins the
  // compressor's output.
  auto compressed = SecureFiles::Compress("Cenik\r\nCenik\r\nCenik\r\n");
  ASSERT_TRUE(compressed.ok());
  EXPECT_EQ(ToHex(files.Seal(*compressed)),
            "8a5a58ecf65721fc61fd53bd9c1ab104dd5edd48746b61556a64384631513265486e513742706e63365039"
            "444770673d");
  // SealText yields printable text rather than raw bytes. The diacritics make this answer depend
  // on how the text is encoded before sealing.
  EXPECT_EQ(files.SealText("Příliš žluťoučký kůň"),
            "6nEybioUfwdpS3UlSEt4KmTchPM=f7ZRelnbc0pivX678vipCTKlpGo=");
}

TEST_F(Container, EmptyPayloadIsJustTheDigestOfNothing) {
  // An empty payload leaves no cipher bytes, so the sealed form is only the trailing digest text.
  // That text is 28 characters long, and shorter inputs elsewhere are measured against it.
  const std::string sealed = files.Seal("");
  EXPECT_EQ(sealed, "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
  auto opened = files.Open(sealed);
  ASSERT_TRUE(opened.ok()) << opened.message();
  EXPECT_EQ(*opened, "");
}

TEST_F(Container, ShortPayloadsNeedNoPadding) {
  // Lengths 1 to 17 cover sizes below, at and just past sixteen. Each must seal to exactly its own
  // length plus kDigestLength, with no padding.
  for (size_t n = 1; n <= 17; ++n) {
    SCOPED_TRACE(n);
    // The seed is the length, so each size gets different but repeatable bytes.
    const std::string payload = RandomBytes(n, static_cast<unsigned>(n));
    const std::string sealed = files.Seal(payload);
    EXPECT_EQ(sealed.size(), n + kDigestLength);
    // The cipher part is the same length as the payload but must not be the payload itself.
    EXPECT_NE(sealed.substr(0, n), payload);
    auto opened = files.Open(sealed);
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_EQ(*opened, payload);
  }
}

TEST_F(Container, EveryChangedByteFailsTheOpen) {
  const std::string sealed = files.Seal(RandomBytes(21, 7));
  // Flipping bit 0x20 of each position in turn, across both the cipher part and the digest part,
  // must make every open fail.
  for (size_t i = 0; i < sealed.size(); ++i) {
    std::string bad = sealed;
    bad[i] = static_cast<char>(bad[i] ^ 0x20);
    EXPECT_FALSE(files.Open(bad).ok()) << "byte " << i;
  }
  // Losing the first byte shifts the split between cipher and digest, which also has to be caught.
  EXPECT_FALSE(files.Open(sealed.substr(1)).ok());
  // 27 bytes is one fewer than the 28 characters of a sealed empty payload, so it cannot even hold
  // a digest.
  EXPECT_FALSE(files.Open(sealed.substr(0, 27)).ok());
  EXPECT_FALSE(files.Open("").ok());
}

TEST_F(Container, PassphraseAndPrefixChangeTheKey) {
  const std::string payload = "obsah";
  // The prefix takes part in the key. A payload sealed with "Obr" opens only when the same prefix
  // is given, and it seals to different bytes than with no prefix.
  const std::string sealed = files.Seal(payload, "Obr");
  EXPECT_FALSE(files.Open(sealed).ok());
  EXPECT_TRUE(files.Open(sealed, "Obr").ok());
  EXPECT_NE(sealed, files.Seal(payload));
  SecureFiles other("Jine-heslo");
  // A different passphrase must not open a payload sealed under the built-in one.
  EXPECT_FALSE(other.Open(files.Seal(payload)).ok());
}

TEST(Compression, SameBytesAsOneCallOfZlibAtDefaultLevel) {
  // The sizes cover empty content, a single byte, a small text and more than 65535 bytes. The last
  // needs a third length byte.
  for (size_t n : {0u, 1u, 300u, 70000u}) {
    SCOPED_TRACE(n);
    std::string content;
    // Repeating "radek N;" pieces gives text that compresses well. The resize cuts it to exactly n
    // bytes.
    for (size_t i = 0; content.size() < n; ++i) content += "radek " + std::to_string(i % 97) + ";";
    content.resize(n);
    // The expected stream is zlib at default level over a four-byte little-endian length followed
    // by the content. For n = 300 (0x12C) the header is 2C 01 00 00. For n = 70000 (0x11170) it is
    // 70 11 01 00.
    std::string joined(4, '\0');
    for (int i = 0; i < 4; ++i)
      joined[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    joined += content;
    // compressBound gives the most compress2 can write. The resize then trims the buffer to the
    // size it reports.
    uLongf size = compressBound(joined.size());
    std::string expected(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &size,
                        reinterpret_cast<const Bytef*>(joined.data()), joined.size(),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    expected.resize(size);
    auto compressed = SecureFiles::Compress(content);
    ASSERT_TRUE(compressed.ok());
    // The bytes must match exactly, not just decompress to the same content.
    EXPECT_EQ(*compressed, expected);
    auto back = SecureFiles::Decompress(*compressed);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(*back, content);
  }
}

// A zlib stream of exactly these bytes, as another writer would make it.
std::string ZlibOf(std::string_view bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 9);
  out.resize(size);
  return out;
}

TEST(Compression, EmptyContentIsFourZeroBytes) {
  // A stream holding only a length field of zero must decode to empty content.
  auto back = SecureFiles::Decompress(ZlibOf(std::string(4, '\0')));
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, "");
}

TEST(Compression, HostileOrDamagedStreamsFailCleanly) {
  // A length field with every bit set, followed by only three bytes of content.
  const std::string huge_length = std::string("\xFF\xFF\xFF\xFF", 4) + "abc";
  // The length field says 16, but "only eleven" is 11 bytes long.
  const std::string short_content = std::string("\x10\x00\x00\x00", 4) + "only eleven";
  const std::string good = ZlibOf(std::string("\x03\x00\x00\x00", 4) + "abc");
  struct Case {
    const char* what;
    std::string payload;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not zlib", "this is not a zlib stream"},
      {"length over what the stream can hold", ZlibOf(huge_length)},
      {"content shorter than its length", ZlibOf(short_content)},
      {"length field cut short", ZlibOf(std::string("\x01\x00", 2))},
      {"truncated stream", good.substr(0, good.size() / 2)},
  };
  // Each damaged case must fail with a non-empty message, never an empty success.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = SecureFiles::Decompress(c.payload);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.message().empty());
  }
  // The intact stream the last two cases were cut from decodes, so those cases fail on their
  // damage alone.
  EXPECT_EQ(*SecureFiles::Decompress(good), "abc");
}

TEST(Compression, LargeContentGrowsPastTheFirstGuess) {
  // Highly compressible: the first buffer guess is far below the real length.
  const std::string content(3 * 1024 * 1024, 'x');
  auto compressed = SecureFiles::Compress(content);
  ASSERT_TRUE(compressed.ok());
  // This checks that the input really is that compressible. The 3145728 content bytes must exceed
  // sixteen times the compressed size plus 65536.
  ASSERT_LT(compressed->size() * 16 + 65536, content.size());
  auto back = SecureFiles::Decompress(*compressed);
  ASSERT_TRUE(back.ok()) << back.message();
  // Comparing inside EXPECT_TRUE keeps a failure from printing both 3 MiB strings.
  EXPECT_TRUE(*back == content);
}

TEST_F(Container, FilesInBothVariants) {
  for (bool compressed : {false, true}) {
    // Sizes 0, 5, 4096 and 10000 include an empty file and sizes on and off a 4096 boundary.
    for (size_t n : {0u, 5u, 4096u, 10000u}) {
      SCOPED_TRACE(std::to_string(n) + (compressed ? " compressed" : " plain"));
      const std::string content = RandomBytes(n, 3);
      const auto file = dir / "data.dez";
      ASSERT_TRUE(files.SaveBytes(content, file, compressed).ok());
      const std::string raw = ReadFile(file);
      // Only the plain variant is compared byte for byte: its file is exactly the sealed content.
      // The compressed file is checked only by reading it back.
      if (!compressed) {
        EXPECT_EQ(raw, files.Seal(content));
      }
      auto back = files.LoadBytes(file, compressed);
      ASSERT_TRUE(back.ok()) << back.message();
      EXPECT_EQ(*back, content);
      // Opening with the other variant's reading fails or gives other bytes, never a crash.
      auto other = files.LoadBytes(file, !compressed);
      // The wrong variant may happen to succeed. If it does, it must not give back the original
      // content.
      if (other.ok()) {
        EXPECT_NE(*other, content);
      }
    }
  }
}

TEST_F(Container, DamagedFilesFailWithTheirName) {
  const auto file = dir / "z.dez";
  ASSERT_TRUE(files.SaveStreamToZipSecureFile("obsah", file).ok());
  std::string raw = ReadFile(file);
  // Flipping the low bit of byte 3 damages the sealed data so that the digest no longer matches.
  raw[3] = static_cast<char>(raw[3] ^ 1);
  WriteFile(file, raw);
  auto r = files.LoadStreamFromZipSecureFile(file);
  ASSERT_FALSE(r.ok());
  // The error names the file. It also carries the Czech checksum wording, which tells a damaged
  // file from a missing one.
  EXPECT_NE(r.message().find("z.dez"), std::string::npos) << r.message();
  EXPECT_NE(r.message().find("kontrolní součet"), std::string::npos) << r.message();

  // Twenty-seven bytes is one short of the smallest sealed file, the 28-character empty payload.
  WriteFile(file, std::string(27, 'A'));
  EXPECT_FALSE(files.LoadBytes(file, false).ok());
  // A file that does not exist also fails rather than reading as empty.
  EXPECT_FALSE(files.LoadBytes(dir / "missing.des", false).ok());
}

TEST_F(Container, SaveReplacesAndKeepsTheModeAskedFor) {
  const auto file = dir / "mirvo.adr";
  ASSERT_TRUE(files.SaveListToZipSecureFile({"Heslo=tajne"}, file, 0600).ok());
  // A second save over an existing file must replace it.
  ASSERT_TRUE(files.SaveListToZipSecureFile({"Heslo=jine"}, file, 0600).ok());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Only the permission bits are compared: the file must end up readable and writable by its owner
  // alone, as 0600 asks.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(*files.LoadListFromZipSecureFile(file), std::vector<std::string>{"Heslo=jine"});
  // Only the saved file is left in the folder, with no temporary or backup copy beside it.
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"mirvo.adr"});
}

TEST(ListText, LinesEndInCrLfAndAreWindows1250) {
  // An empty list gives empty text, while every line, the last and empty ones included, ends in
  // CRLF.
  EXPECT_EQ(ListToText({}), "");
  EXPECT_EQ(ListToText({"a", "", "Žluť¶1"}),
            "a\r\n\r\n\x8Elu\x9D\xB6"
            "1\r\n");
}

TEST(ListText, EveryLineEndingEndsALine) {
  struct Case {
    std::string_view text;
    std::vector<std::string> lines;
  };
  // CR, LF and CRLF each end a line, and a final terminator adds no empty line. "\r\r\n" is a lone
  // CR followed by a CRLF, giving one empty line. "\n\r" is two separate endings, not a pair. The
  // last case converts Windows-1250 back to UTF-8.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\n", {"a", "b", "c"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"\n\r", {"", ""}},
      {"\x8Elu\x9D", {"Žluť"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(TextToList(c.text), c.lines);
  }
}

TEST_F(Container, ListsInBothVariants) {
  // The lines include a section head, diacritics, an empty line and the ¶ character, all of which
  // must survive both variants.
  const std::vector<std::string> lines = {"[Sekce]", "Název=Příliš žluťoučký kůň", "", "x¶y"};
  ASSERT_TRUE(files.SaveListToSecureFile(lines, dir / "c.des").ok());
  ASSERT_TRUE(files.SaveListToZipSecureFile(lines, dir / "c.dez").ok());
  EXPECT_EQ(*files.LoadListFromSecureFile(dir / "c.des"), lines);
  EXPECT_EQ(*files.LoadListFromZipSecureFile(dir / "c.dez"), lines);
  // The plain variant's payload is the Windows-1250 text itself.
  EXPECT_EQ(*files.Open(ReadFile(dir / "c.des")), ListToText(lines));
}

TEST_F(Container, DumpWritesBothStagesPrivately) {
  const std::vector<std::string> lines = {"a", "b"};
  const auto file = dir / "z.dez";
  ASSERT_TRUE(files.SaveListToZipSecureFile(lines, file).ok());

  // With dumping on and no folder given, both stages are written beside the file. _tmpS_ holds the
  // opened payload, still compressed. _tmpT_ holds the decompressed text.
  ASSERT_TRUE(files.LoadListFromZipSecureFile(file, {true, {}}).ok());
  const std::string payload = ReadFile(dir / "_tmpS_z.dez");
  EXPECT_EQ(*SecureFiles::Decompress(payload), "a\r\nb\r\n");
  EXPECT_EQ(ReadFile(dir / "_tmpT_z.dez"), "a\r\nb\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "_tmpT_z.dez").c_str(), &st), 0);
  // The text copy must carry mode 0600, so only the owner can read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TempDir elsewhere;
  // When a folder is given, the two copies go there, under the same names.
  ASSERT_TRUE(files.LoadListFromZipSecureFile(file, {true, elsewhere.path()}).ok());
  EXPECT_EQ(Listing(elsewhere.path()), (std::vector<std::string>{"_tmpS_z.dez", "_tmpT_z.dez"}));

  // A folder that cannot take the copies does not fail the load.
  auto r = files.LoadListFromZipSecureFile(file, {true, dir / "missing" / "folder"});
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(*r, lines);
}

TEST_F(Container, SealedTexts) {
  // Checking both the empty text and one with Czech diacritics covers the bounds of the round
  // trip.
  for (std::string_view text : {"", "a", "heslo123", "Příliš žluťoučký kůň úpěl ďábelské ódy"}) {
    SCOPED_TRACE(std::string(text));
    const std::string sealed = files.SealText(text);
    EXPECT_EQ(files.UnsealText(sealed), text);
    // Line breaks and other foreign characters inside the Base64 part are skipped.
    if (sealed.size() > 32) {
      std::string wrapped = sealed;
      wrapped.insert(4, "\r\n");
      EXPECT_EQ(files.UnsealText(wrapped), text);
    }
  }
  // SealText of an empty text gives the same 28 characters as Seal of an empty payload.
  EXPECT_EQ(files.SealText(""), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
}

TEST_F(Container, UnsealTextIsEmptyOnAnyMismatch) {
  const std::string sealed = files.SealText("tajne heslo");
  // The last 27 characters are one short of a digest and must give an empty result.
  EXPECT_EQ(files.UnsealText(sealed.substr(sealed.size() - 27)), "");
  EXPECT_EQ(files.UnsealText(""), "");
  // The first character, the sixth and the second from the end are each changed in turn. Each
  // change must make the unseal return an empty string rather than fail.
  for (size_t i : {size_t{0}, size_t{5}, sealed.size() - 2}) {
    std::string bad = sealed;
    // Swapping between 'A' and 'B' always changes the character, even when it already was 'A'.
    bad[i] = bad[i] == 'A' ? 'B' : 'A';
    EXPECT_EQ(files.UnsealText(bad), "") << "changed at " << i;
  }
  SecureFiles other("Jine-heslo");
  // A different passphrase also gives an empty result, not garbled text.
  EXPECT_EQ(other.UnsealText(sealed), "");
}

TEST_F(Container, PictureHeadRoundTrip) {
  std::string picture;
  // 310 bytes of a repeatable pattern. Only the first 300 are scrambled, so the last ten bytes
  // must pass through untouched.
  for (int i = 0; i < 310; ++i) picture.push_back(static_cast<char>((i * 7 + 3) % 256));
  const std::string original = picture;
  // Scramble the head as the supplier does: the container cipher under PicPwd + passphrase.
  const std::string scrambled_head = files.Seal(picture.substr(0, 300), "Obr4zky").substr(0, 300);
  picture.replace(0, 300, scrambled_head);
  // The same bytes the reference implementation makes.
  const auto digest = detail::Sha1(picture);
  EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())),
            "8ac95d6f8b5249788974e539940861302c5b05f2");
  // DecodePictureHead works in place and must restore the original 310 bytes exactly.
  ASSERT_TRUE(files.DecodePictureHead(picture, "Obr4zky").ok());
  EXPECT_EQ(picture, original);

  // A prefix with diacritics is hashed in Windows-1250, as the supplier's side does.
  EXPECT_EQ(ToHex(files.Seal("obrazek", "Obrázky")),
            "bf69684b129db9346d61354a72352f3162536a506a696d4b4a42783431592f3144413d");

  // 299 bytes is one short of the 300-byte head. The call must fail and leave the buffer
  // unchanged.
  std::string short_picture(299, 'x');
  EXPECT_FALSE(files.DecodePictureHead(short_picture, "Obr4zky").ok());
  EXPECT_EQ(short_picture, std::string(299, 'x'));
}

}  // namespace
}  // namespace mirvo::securefile

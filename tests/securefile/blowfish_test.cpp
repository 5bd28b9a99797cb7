// Blowfish through the wrapper, against the published test vectors, and the container's
// feedback-XOR chaining on its own.
#include "securefile/blowfish.h"

#include <gtest/gtest.h>

#include "securefile/cipher.h"
#include "test_support.h"

namespace mirvo::securefile {
namespace {

using testing::FromHex;
using testing::RandomBytes;
using testing::ToHex;

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// From Eric Young's ecb_data set.
constexpr Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
    {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
    {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
    {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
    {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
};

TEST(Blowfish, PublishedEcbVectors) {
  for (const auto& v : kEcbVectors) {
    SCOPED_TRACE(v.key);
    Blowfish bf(FromHex(v.key));
    std::string block = FromHex(v.plain);
    bf.EncryptBlock(reinterpret_cast<uint8_t*>(block.data()));
    EXPECT_EQ(ToHex(block), v.cipher);
    bf.DecryptBlock(reinterpret_cast<uint8_t*>(block.data()));
    EXPECT_EQ(ToHex(block), v.plain);
  }
}

TEST(Blowfish, WordsAreBigEndianHalvesOfTheBlock) {
  Blowfish bf(FromHex("fedcba9876543210"));
  uint32_t left = 0x01234567, right = 0x89abcdef;
  bf.Encrypt(left, right);
  EXPECT_EQ(left, 0x0aceab0fu);
  EXPECT_EQ(right, 0xc6a0a28du);
}

// The chaining written out block by block from its definition, to hold the optimised loop to.
std::string ChainByDefinition(const Blowfish& bf, std::string data) {
  uint8_t f[8];
  std::fill(f, f + 8, 0xFF);
  bf.EncryptBlock(f);
  size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    auto* p = reinterpret_cast<uint8_t*>(data.data() + i);
    for (int j = 0; j < 8; ++j) p[j] ^= f[j];
    bf.EncryptBlock(p);
    for (int j = 0; j < 8; ++j) f[j] ^= p[j];
  }
  if (i < data.size()) {
    bf.EncryptBlock(f);
    for (size_t j = i; j < data.size(); ++j) data[j] = static_cast<char>(data[j] ^ f[j - i]);
  }
  return data;
}

TEST(ChainCipher, MatchesTheDefinitionForEveryTailLength) {
  const std::string key_string = "heslo";
  const auto key = detail::Sha1(key_string);
  Blowfish bf(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
  detail::ChainCipher cipher(key_string);
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 300u, 4097u}) {
    SCOPED_TRACE(n);
    const std::string plain = RandomBytes(n, static_cast<unsigned>(n));
    std::string out(n, '\0');
    cipher.Encrypt(plain.data(), out.data(), n);
    EXPECT_EQ(out, ChainByDefinition(bf, plain));
    // In place gives the same as out of place, and decryption reverses it.
    std::string in_place = plain;
    cipher.Encrypt(in_place.data(), in_place.data(), n);
    EXPECT_EQ(in_place, out);
    cipher.Decrypt(in_place.data(), in_place.data(), n);
    EXPECT_EQ(in_place, plain);
  }
}

// The feedback register is the XOR of F0 and every ciphertext block so far, so a flipped
// ciphertext bit garbles its own block and flips the same bit in every later block (unlike CBC,
// where the damage stops after the next block).
TEST(ChainCipher, FlippedCiphertextBitCarriesToEveryLaterBlock) {
  detail::ChainCipher cipher("heslo");
  const std::string plain = RandomBytes(44, 1);
  std::string enc(plain.size(), '\0');
  cipher.Encrypt(plain.data(), enc.data(), enc.size());
  enc[17] = static_cast<char>(enc[17] ^ 1);
  std::string dec(plain.size(), '\0');
  cipher.Decrypt(enc.data(), dec.data(), dec.size());
  EXPECT_EQ(dec.substr(0, 16), plain.substr(0, 16));
  EXPECT_NE(dec.substr(16, 8), plain.substr(16, 8));
  std::string expected = plain;
  for (size_t block = 24; block < expected.size(); block += 8)
    expected[block + 1] = static_cast<char>(expected[block + 1] ^ 1);
  // The 4-byte tail is keyed from the feedback register, so it is garbled as a whole.
  EXPECT_EQ(dec.substr(24, 16), expected.substr(24, 16));
  EXPECT_NE(dec.substr(40), plain.substr(40));
}

TEST(Base64, LenientDecodeSkipsForeignCharacters) {
  EXPECT_EQ(detail::Base64Encode(""), "");
  EXPECT_EQ(detail::Base64Encode("Mirvo"), "TWlydm8=");
  EXPECT_EQ(detail::Base64DecodeLenient("TWlydm8="), "Mirvo");
  EXPECT_EQ(detail::Base64DecodeLenient(" TW\r\nly*dm8 = "), "Mirvo");
  EXPECT_EQ(detail::DigestTrailer(""), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
}

}  // namespace
}  // namespace mirvo::securefile

// Sealing and opening a 20 MB compressed container through the library, against the floor of the
// same work done by the bare calls (deflate/inflate, SHA-1, Blowfish in the same chaining) with
// no copies and buffers allocated once. A summary with both times and their ratio is printed at
// the end; the goal is a ratio within 1.2.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>
#pragma GCC diagnostic pop

#include "securefile/securefile.h"

namespace {

using mirvo::securefile::BuiltInPassphrase;
using mirvo::securefile::SecureFiles;

// 20 MiB, that is 20,971,520 bytes, the exact size of the generated content.
constexpr size_t kContentSize = 20u << 20;

// A price list as the supplier exports it: EAN, name, unit, price, stock, group; Windows-1250.
const std::string& Content() {
  // Built once; each loop pass appends one whole line until the content reaches at least
  // kContentSize.
  static const std::string content = [] {
    static const char* const words[] = {
        "Šroub",    "matice", "podložka", "hmoždinka", "vrut",  "pozinkovaný", "nerez", "křížový",
        "zápustný", "M6",     "M8",       "Ø10",       "barva", "bílá",        "černá", "lak",
        "štětec",   "válec",  "páska",    "lepicí",    "kotva", "řetěz",       "lano"};
    std::mt19937 rng(20240611);
    std::string out;
    out.reserve(kContentSize + 256);
    std::string line;
    while (out.size() < kContentSize) {
      line = "859";
      // A 13-digit code: "859" followed by 10 random digits.
      for (int i = 0; i < 10; ++i) line.push_back(static_cast<char>('0' + rng() % 10));
      line += ';';
      const unsigned n = 2 + rng() % 4;
      for (unsigned i = 0; i < n; ++i) {
        if (i) line += ' ';
        line += words[rng() % (sizeof(words) / sizeof(words[0]))];
      }
      // Price with a decimal comma, such as "1234,56", stock 0 to 299, group G100 to G139, each
      // line ending in CRLF.
      line += ";ks;" + std::to_string(rng() % 5000) + "," + std::to_string(10 + rng() % 90) + ";" +
              std::to_string(rng() % 300) + ";G" + std::to_string(100 + rng() % 40) + "\r\n";
      out += line;
    }
    // Cuts the last line short, so the content is exactly kContentSize bytes, the size LibraryOpen
    // checks.
    out.resize(kContentSize);
    return out;
  }();
  return content;
}

const SecureFiles& Files() {
  static const SecureFiles files{std::string(BuiltInPassphrase())};
  return files;
}

const std::string& Sealed() {
  // Compressed and sealed once; both open benchmarks and SealedFile read it, and main forces it
  // before any timing.
  static const std::string sealed = Files().Seal(*SecureFiles::Compress(Content()));
  return sealed;
}

// --- The floor: bare calls, buffers allocated once, everything in place ----------------------

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct BareKey {
  BF_KEY key;
  BF_LONG f0[2];
  BareKey() {
    unsigned char digest[20];
    unsigned int len = 0;
    const std::string_view pass = BuiltInPassphrase();
    // The Blowfish key is the 20-byte SHA-1 digest of the built-in passphrase.
    EVP_Digest(pass.data(), pass.size(), digest, &len, EVP_sha1(), nullptr);
    BF_set_key(&key, 20, digest);
    // Starting feedback: an all-ones block encrypted under the key; BareEncrypt and BareDecrypt
    // each begin from a copy of it.
    f0[0] = f0[1] = 0xFFFFFFFFu;
    BF_encrypt(f0, &key);
  }
};

const BareKey& Key() {
  static const BareKey key;
  return key;
}

// Reads four bytes as a big-endian 32-bit word; Store writes one back in the same order.
inline BF_LONG Load(const unsigned char* p) {
  return (static_cast<BF_LONG>(p[0]) << 24) | (static_cast<BF_LONG>(p[1]) << 16) |
         (static_cast<BF_LONG>(p[2]) << 8) | static_cast<BF_LONG>(p[3]);
}
inline void Store(unsigned char* p, BF_LONG v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Encrypts in place: each full 8-byte block is XORed with f, encrypted, and its ciphertext XORed
// into f. A tail under 8 bytes is XORed with the encrypted f, so the output keeps the input
// length; 13 bytes give one block and a 5-byte tail.
void BareEncrypt(unsigned char* p, size_t n) {
  const BareKey& k = Key();
  BF_LONG f[2] = {k.f0[0], k.f0[1]};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    BF_LONG b[2] = {Load(p + i) ^ f[0], Load(p + i + 4) ^ f[1]};
    BF_encrypt(b, &k.key);
    Store(p + i, b[0]);
    Store(p + i + 4, b[1]);
    f[0] ^= b[0];
    f[1] ^= b[1];
  }
  if (i < n) {
    BF_encrypt(f, &k.key);
    unsigned char s[8];
    Store(s, f[0]);
    Store(s + 4, f[1]);
    for (size_t j = 0; i + j < n; ++j) p[i + j] ^= s[j];
  }
}

void BareDecrypt(const unsigned char* in, unsigned char* out, size_t n) {
  const BareKey& k = Key();
  BF_LONG f[2] = {k.f0[0], k.f0[1]};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The ciphertext is read before Store writes the plaintext, so in and out may be the same
    // buffer; f takes the ciphertext exactly as BareEncrypt folded it in.
    const BF_LONG c0 = Load(in + i), c1 = Load(in + i + 4);
    BF_LONG b[2] = {c0, c1};
    BF_decrypt(b, &k.key);
    Store(out + i, b[0] ^ f[0]);
    Store(out + i + 4, b[1] ^ f[1]);
    f[0] ^= c0;
    f[1] ^= c1;
  }
  if (i < n) {
    // The tail uses BF_encrypt here as well: both sides XOR it with the same keystream block made
    // from f.
    BF_encrypt(f, &k.key);
    unsigned char s[8];
    Store(s, f[0]);
    Store(s + 4, f[1]);
    for (size_t j = 0; i + j < n; ++j) out[i + j] = in[i + j] ^ s[j];
  }
}
#pragma GCC diagnostic pop

// out28 needs room for 29 bytes: EVP_EncodeBlock turns the 20-byte digest into 28 Base64
// characters plus a terminating NUL.
void BareTrailer(const unsigned char* data, size_t n, unsigned char* out28) {
  unsigned char digest[20];
  unsigned int len = 0;
  EVP_Digest(data, n, digest, &len, EVP_sha1(), nullptr);
  EVP_EncodeBlock(out28, digest, 20);
}

void FloorSeal(benchmark::State& state) {
  const std::string& content = Content();
  // The content length as a 4-byte little-endian prefix, deflated ahead of the content in the same
  // stream.
  const unsigned char header[4] = {static_cast<unsigned char>(content.size()),
                                   static_cast<unsigned char>(content.size() >> 8),
                                   static_cast<unsigned char>(content.size() >> 16),
                                   static_cast<unsigned char>(content.size() >> 24)};
  // compressBound lets a single Z_FINISH call finish the stream; the extra 29 bytes hold the
  // trailer and its NUL.
  std::string buffer(compressBound(content.size() + 4) + 29, '\0');
  auto* out = reinterpret_cast<unsigned char*>(buffer.data());
  for (auto _ : state) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(buffer.size());
    z.next_in = const_cast<unsigned char*>(header);
    z.avail_in = 4;
    deflate(&z, Z_NO_FLUSH);
    z.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    deflate(&z, Z_FINISH);
    // Compressed size; the trailer is written right after these n bytes.
    const size_t n = z.total_out;
    deflateEnd(&z);
    BareTrailer(out, n, out + n);
    // Only the compressed bytes are encrypted; the 28-byte trailer stays readable after them.
    BareEncrypt(out, n);
    benchmark::DoNotOptimize(out);
  }
}

void FloorOpen(benchmark::State& state) {
  const std::string& sealed = Sealed();
  // The last 28 bytes of the sealed data are the trailer; only the bytes before them are
  // decrypted.
  const size_t n = sealed.size() - 28;
  std::string payload(n, '\0');
  std::string content(kContentSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(payload.data());
  for (auto _ : state) {
    BareDecrypt(reinterpret_cast<const unsigned char*>(sealed.data()), p, n);
    unsigned char trailer[29];
    BareTrailer(p, n, trailer);
    // A mismatch marks the benchmark as failed, but the iteration still goes on to inflate.
    if (std::memcmp(trailer, sealed.data() + n, 28) != 0) state.SkipWithError("digest");
    z_stream z{};
    inflateInit2(&z, 15);
    unsigned char length[4];
    z.next_in = p;
    z.avail_in = static_cast<uInt>(n);
    // The first inflate stops after the 4-byte length prefix; the second fills the content buffer
    // with the rest.
    z.next_out = length;
    z.avail_out = 4;
    inflate(&z, Z_NO_FLUSH);
    z.next_out = reinterpret_cast<unsigned char*>(content.data());
    z.avail_out = static_cast<uInt>(content.size());
    inflate(&z, Z_NO_FLUSH);
    inflateEnd(&z);
    benchmark::DoNotOptimize(content.data());
  }
}

// --- The library --------------------------------------------------------------------------

void LibrarySeal(benchmark::State& state) {
  // Each iteration compresses and seals from scratch, so the library's own allocations are part of
  // the measured time.
  for (auto _ : state) {
    auto payload = SecureFiles::Compress(Content());
    std::string sealed = Files().Seal(*payload);
    benchmark::DoNotOptimize(sealed.data());
  }
}

void LibraryOpen(benchmark::State& state) {
  for (auto _ : state) {
    auto payload = Files().Open(Sealed());
    auto content = SecureFiles::Decompress(*payload);
    // The size check catches output that is decompressed but short.
    if (!content.ok() || content->size() != kContentSize) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(content->data());
  }
}

// The file path the program takes (read, decrypt in place, inflate), against the floor with the
// same read into a buffer allocated once.
std::filesystem::path SealedFile() {
  static const std::filesystem::path file = [] {
    // The process id in the name keeps concurrent runs from writing the same file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("mirvo-bench-" + std::to_string(::getpid()) + ".dez");
    std::ofstream(path, std::ios::binary)
        .write(Sealed().data(), static_cast<std::streamsize>(Sealed().size()));
    return path;
  }();
  return file;
}

void LibraryLoadFile(benchmark::State& state) {
  const auto file = SealedFile();
  for (auto _ : state) {
    auto content = Files().LoadBytes(file, true);
    if (!content.ok()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(content->data());
  }
}

void FloorLoadFile(benchmark::State& state) {
  const auto file = SealedFile();
  const size_t size = Sealed().size();
  std::string raw(size, '\0');
  std::string payload(size, '\0');
  std::string content(kContentSize, '\0');
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (std::fread(raw.data(), 1, size, f) != size) state.SkipWithError("read");
    std::fclose(f);
    // Size minus the 28-byte trailer, as in FloorOpen.
    const size_t n = size - 28;
    auto* p = reinterpret_cast<unsigned char*>(raw.data());
    // Decrypts in place, which works because BareDecrypt reads each block before overwriting it.
    BareDecrypt(p, p, n);
    unsigned char trailer[29];
    BareTrailer(p, n, trailer);
    z_stream z{};
    inflateInit2(&z, 15);
    unsigned char length[4];
    z.next_in = p;
    z.avail_in = static_cast<uInt>(n);
    z.next_out = length;
    z.avail_out = 4;
    inflate(&z, Z_NO_FLUSH);
    z.next_out = reinterpret_cast<unsigned char*>(content.data());
    z.avail_out = static_cast<uInt>(content.size());
    inflate(&z, Z_NO_FLUSH);
    inflateEnd(&z);
    benchmark::DoNotOptimize(content.data());
  }
}

constexpr int kRepetitions = 5;

// Each benchmark runs 5 times on wall-clock time; the reporter keeps the fastest of the five.
#define MIRVO_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->UseRealTime()

MIRVO_BENCH(LibrarySeal);
MIRVO_BENCH(FloorSeal);
MIRVO_BENCH(LibraryOpen);
MIRVO_BENCH(FloorOpen);
MIRVO_BENCH(LibraryLoadFile);
MIRVO_BENCH(FloorLoadFile);

// Console output as usual, plus the fastest repetition of each benchmark for the summary: the
// minimum is the time least disturbed by whatever else runs on the machine.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // Skips aggregate rows (mean, median, deviation) and failed runs, so only single repetitions
      // compete for the minimum.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // Every repetition of a benchmark shares this function name, so all five compete for one
      // entry.
      const std::string& name = run.run_name.function_name;
      const double ms = run.GetAdjustedRealTime();
      auto it = best_.find(name);
      if (it == best_.end() || ms < it->second) best_[name] = ms;
    }
  }
  void PrintSummary() const {
    std::printf("\nContainer of %zu MB (compressed payload %zu bytes), fastest of %d runs:\n",
                kContentSize >> 20, Sealed().size() - 28, kRepetitions);
    // Pairs LibraryX with FloorX by name; a pair is skipped when either side did not run, for
    // instance under a benchmark filter.
    for (const char* what : {"Seal", "Open", "LoadFile"}) {
      const auto lib = best_.find(std::string("Library") + what);
      const auto floor = best_.find(std::string("Floor") + what);
      if (lib == best_.end() || floor == best_.end()) continue;
      // Ratio is library over floor: 120 ms against 100 ms prints 1.200, right at the goal.
      std::printf("  %-9s library %8.1f ms   floor %8.1f ms   ratio %.3f\n", what, lib->second,
                  floor->second, lib->second / floor->second);
    }
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Build the inputs before timing anything.
  (void)Sealed();
  (void)SealedFile();
  SummaryReporter reporter;
  // Passing the reporter routes every run through ReportRuns, which fills the table PrintSummary
  // reads.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing at exit.
  std::filesystem::remove(SealedFile(), ec);
  benchmark::Shutdown();
  return 0;
}

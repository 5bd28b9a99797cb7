/*
 * Encodes RGB pixels as a baseline JPEG and draws the demo item pictures that feed it. EncodeJpeg
 * writes the header segments, then walks the image in 8×8 blocks. It converts each pixel into
 * three level-centred components and passes each component's block to EncodeBlock, which
 * transforms it with the integer basis from Basis, quantises it and writes Huffman-coded run
 * lengths through one BitWriter shared by the whole scan. Each component's DC value is carried
 * from block to block, so blocks must be encoded in the order a decoder reads them.
 * DrawItemPicture only fills a pixel buffer and hands it to EncodeJpeg.
 */
#include "mirvoctl/demo_jpeg.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mirvo::mirvoctl {
namespace {

// Maps each zigzag position to its index in the row-by-row block: EncodeBlock reads
// coefficient[kZigzag[k]] for k = 1 … 63, and the quantisation tables are written through the same
// mapping so that both use one order.
constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The standard tables, in natural (row by row) order.
constexpr std::array<uint8_t, 64> kLumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<uint8_t, 64> kChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A Huffman table as a DHT segment stores it: bits[i] counts the codes of length i + 1, and values
// lists the symbols in code order; the sum of bits must equal values.size() for HuffCodes to stay
// inside values.
struct HuffSpec {
  std::array<uint8_t, 16> bits;
  std::vector<uint8_t> values;
};

const HuffSpec kDcLuma = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffSpec kDcChroma = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffSpec kAcLuma = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffSpec kAcChroma = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// Canonical codes of a table: code and length per symbol.
struct HuffCodes {
  std::array<uint16_t, 256> code{};
  std::array<uint8_t, 256> length{};
  // Assigns canonical codes: within one length the codes count up, and moving to the next length
  // shifts the next code left by one. With a hypothetical bits starting {0, 2, 1}, the two
  // length-2 symbols get 00 and 01; next becomes 2 and shifts to 4, so the length-3 symbol gets
  // 100. Symbols absent from the table keep length 0 and code 0.
  explicit HuffCodes(const HuffSpec& spec) {
    uint16_t next = 0;
    size_t k = 0;
    for (uint8_t len = 1; len <= 16; ++len) {
      for (uint8_t n = 0; n < spec.bits[len - 1u]; ++n, ++k) {
        code[spec.values[k]] = next++;
        length[spec.values[k]] = len;
      }
      next = static_cast<uint16_t>(next << 1);
    }
  }
};

// The DCT basis scaled by 2^12 and rounded once, so that the transform is exact integer work.
constexpr int kBasisShift = 12;
// Built on first use and kept: b[u][x] = round(2^12 · c(u) · cos((2x + 1)uπ / 16)), with c(0) = √½
// and c(u) = 1 otherwise. EncodeBlock multiplies two of these per coefficient, so its sums carry a
// factor of 2^24.
const std::array<std::array<int32_t, 8>, 8>& Basis() {
  static const auto basis = [] {
    std::array<std::array<int32_t, 8>, 8> b{};
    const double pi = std::acos(-1.0);
    for (int u = 0; u < 8; ++u) {
      const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
      for (int x = 0; x < 8; ++x) {
        b[static_cast<size_t>(u)][static_cast<size_t>(x)] = static_cast<int32_t>(
            std::lround((1 << kBasisShift) * cu * std::cos((2 * x + 1) * u * pi / 16)));
      }
    }
    return b;
  }();
  return basis;
}

// Packs codes most significant bit first into `out`, which it appends to and which must outlive
// the writer; bits that do not yet fill a byte wait in byte_ until Finish.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>((static_cast<uint32_t>(byte_) << 1) | ((bits >> i) & 1u));
      if (++filled_ == 8) Flush();
    }
  }
  // The padding goes through Put, so a last byte that comes out as 0xFF is still stuffed.
  void Finish() {
    while (filled_ != 0) Put(1, 1);  // pad with one bits
  }

 private:
  void Flush() {
    out_ += static_cast<char>(byte_);
    if (byte_ == 0xFF) out_ += '\0';  // stuffing: 0xFF in the data is followed by 0
    byte_ = 0;
    filled_ = 0;
  }
  std::string& out_;
  uint8_t byte_ = 0;
  int filled_ = 0;
};

// Number of bits in the magnitude, the JPEG size category: 0 gives 0, 5 and −5 give 3, 255 gives
// 8.
int BitLength(int32_t v) {
  uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
  int n = 0;
  while (a != 0) {
    ++n;
    a >>= 1;
  }
  return n;
}

// Example: v = −5 with size 3 becomes −6, whose low three bits are 010, the complement of 5's 101.
// A positive v is written as it is, so its top bit is always 1 and a decoder can tell the two
// cases apart.
void PutValue(BitWriter& w, int32_t v, int size) {
  // Negative values are written as v − 1 in `size` bits (their one's complement).
  const uint32_t bits = static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1u);
  w.Put(bits, size);
}

// Transforms one level-centred 8×8 block into quantised coefficients and appends its entropy-coded
// bits. It writes the DC difference from previous_dc, which it then updates, and then the 63 AC
// coefficients in zigzag order as run/size symbols followed by their value bits. `dc` and `ac`
// must be the tables the scan header assigns to this component.
void EncodeBlock(BitWriter& w, const std::array<int32_t, 64>& samples,
                 const std::array<int32_t, 64>& quant, const HuffCodes& dc, const HuffCodes& ac,
                 int32_t& previous_dc) {
  const auto& b = Basis();
  // Rows, then columns: t[v][x] = sum over y, s[v][u] = sum over x.
  std::array<int64_t, 64> t{};
  for (size_t v = 0; v < 8; ++v)
    for (size_t x = 0; x < 8; ++x) {
      int64_t sum = 0;
      for (size_t y = 0; y < 8; ++y) sum += int64_t{samples[y * 8 + x]} * b[v][y];
      t[v * 8 + x] = sum;
    }
  std::array<int32_t, 64> coefficient{};
  for (size_t v = 0; v < 8; ++v)
    for (size_t u = 0; u < 8; ++u) {
      int64_t sum = 0;
      for (size_t x = 0; x < 8; ++x) sum += t[v * 8 + x] * b[u][x];
      // F = sum / 4 / 2^24; quantised with rounding half away from zero.
      const int64_t divisor = int64_t{quant[v * 8 + u]} << (2 * kBasisShift + 2);
      // The divisor folds the 2^24 basis scale, the 1/4 of the 2-D DCT and the quantiser into one
      // integer. With quant 10 the divisor is 10 · 2^26; a sum of 1.5 divisors rounds to 2, and a
      // sum of −1.5 divisors rounds to −2.
      const int64_t q =
          sum >= 0 ? (sum + divisor / 2) / divisor : -((-sum + divisor / 2) / divisor);
      coefficient[v * 8 + u] = static_cast<int32_t>(q);
    }
  // DC is coded as the change from the previous block of the same component; the first block of
  // each component is compared with 0.
  const int32_t diff = coefficient[0] - previous_dc;
  previous_dc = coefficient[0];
  const int dc_size = BitLength(diff);
  w.Put(dc.code[static_cast<size_t>(dc_size)], dc.length[static_cast<size_t>(dc_size)]);
  if (dc_size > 0) PutValue(w, diff, dc_size);
  int run = 0;
  for (size_t k = 1; k < 64; ++k) {
    const int32_t c = coefficient[kZigzag[k]];
    if (c == 0) {
      ++run;
      continue;
    }
    // A run of 16 or more zeros before a non-zero coefficient is split off with the 0xF0 symbol,
    // 16 zeros each: a run of 20 writes one 0xF0 and then a symbol with run 4.
    while (run > 15) {
      w.Put(ac.code[0xF0], ac.length[0xF0]);
      run -= 16;
    }
    const int size = BitLength(c);
    // The upper four bits hold the zero run (0 … 15) and the lower four the size: a run of 2
    // before the value −5 gives 0x23.
    const size_t symbol = static_cast<size_t>((run << 4) | size);
    w.Put(ac.code[symbol], ac.length[symbol]);
    PutValue(w, c, size);
    run = 0;
  }
  // Trailing zeros end with the end-of-block symbol 0; when the last coefficient is non-zero, run
  // is 0 and no end symbol is written.
  if (run > 0) w.Put(ac.code[0], ac.length[0]);
}

// Big-endian 16 bits, as JPEG segment lengths and the frame size need; only the low 16 bits of v
// are kept.
void PutU16(std::string& out, size_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

// One table of the DHT segment: the class/id byte, the 16 counts, then the symbols.
void PutHuffTable(std::string& out, uint8_t id, const HuffSpec& spec) {
  out += static_cast<char>(id);
  for (uint8_t n : spec.bits) out += static_cast<char>(n);
  for (uint8_t v : spec.values) out += static_cast<char>(v);
}

// Scales a table by quality: quality 50 keeps it (scale 100, 16 stays 16), quality 85 gives scale
// 30 (16 becomes 5), and quality 10 gives scale 500 (16 becomes 80). Each entry is clamped to 1 …
// 255, so it fits the 8-bit table and is never a zero divisor.
std::array<int32_t, 64> Scaled(const std::array<uint8_t, 64>& base, int quality) {
  quality = std::clamp(quality, 1, 100);
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::array<int32_t, 64> q{};
  for (size_t i = 0; i < 64; ++i) q[i] = std::clamp((base[i] * scale + 50) / 100, 1, 255);
  return q;
}

}  // namespace

std::string EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality) {
  // The 65535 limit is what the frame header's 16-bit fields hold; a buffer of the wrong size also
  // gives an empty string instead of a read past its end.
  if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
      rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    return {};
  const auto luma_q = Scaled(kLumaQuant, quality);
  const auto chroma_q = Scaled(kChromaQuant, quality);
  // Built once, on the first call, and shared by every later call.
  static const HuffCodes dc_luma(kDcLuma), ac_luma(kAcLuma), dc_chroma(kDcChroma),
      ac_chroma(kAcChroma);

  std::string out;
  out.reserve(1024 + rgb.size() / 4);
  out += "\xFF\xD8";  // SOI
  out += "\xFF\xE0";  // APP0 JFIF 1.1, no units, aspect 1:1
  PutU16(out, 16);
  out.append("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
  out += "\xFF\xDB";  // both quantisation tables, zigzag order
  // Length field: itself (2) plus, for each table, one id byte and 64 entries.
  PutU16(out, 2 + 2 * 65);
  for (int id = 0; id < 2; ++id) {
    out += static_cast<char>(id);
    const auto& q = id == 0 ? luma_q : chroma_q;
    // Entries are written in zigzag order, so a decoder pairs them with the coefficients that
    // EncodeBlock writes in the same order.
    for (uint8_t k : kZigzag) out += static_cast<char>(q[k]);
  }
  out += "\xFF\xC0";  // SOF0: 8 bits, three components, no subsampling
  // Length: 2 + precision 1 + height 2 + width 2 + count 1 + three components of 3 bytes = 17.
  PutU16(out, 17);
  out += '\x08';
  PutU16(out, static_cast<size_t>(height));
  PutU16(out, static_cast<size_t>(width));
  out += '\x03';
  out.append("\x01\x11\x00\x02\x11\x01\x03\x11\x01", 9);
  // The length counts itself, one id byte and 16 counts per table, and every symbol.
  out += "\xFF\xC4";  // the four Huffman tables
  PutU16(out, 2 + 4 * 17 + kDcLuma.values.size() + kAcLuma.values.size() + kDcChroma.values.size() +
                  kAcChroma.values.size());
  PutHuffTable(out, 0x00, kDcLuma);
  PutHuffTable(out, 0x10, kAcLuma);
  PutHuffTable(out, 0x01, kDcChroma);
  PutHuffTable(out, 0x11, kAcChroma);
  out += "\xFF\xDA";  // SOS
  // Length: 2 + count 1 + three components of 2 bytes + 3 bytes of spectral selection and
  // approximation = 12.
  PutU16(out, 12);
  out += '\x03';
  out.append("\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 9);

  BitWriter w(out);
  // One running DC per component, starting at 0 as the decoder does after the scan header.
  std::array<int32_t, 3> previous_dc = {0, 0, 0};
  std::array<std::array<int32_t, 64>, 3> block{};
  // Blocks go left to right and top to bottom, and each block writes its three components in the
  // order the scan header lists them; any other order would throw off the decoder's DC prediction
  // and table choice.
  for (int by = 0; by < height; by += 8) {
    for (int bx = 0; bx < width; bx += 8) {
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          // Edge blocks repeat the last column and row.
          const size_t px = static_cast<size_t>(std::min(bx + x, width - 1));
          const size_t py = static_cast<size_t>(std::min(by + y, height - 1));
          const size_t at = (py * static_cast<size_t>(width) + px) * 3;
          const int32_t r = rgb[at], g = rgb[at + 1], b = rgb[at + 2];
          const size_t i = static_cast<size_t>(y * 8 + x);
          // Fixed-point weights: the factor of 256 is removed by >> 8, with +128 for rounding.
          // Luma is shifted down by 128 to centre it on zero, while the two chroma sums are
          // already centred.
          block[0][i] = ((77 * r + 150 * g + 29 * b + 128) >> 8) - 128;
          block[1][i] = (-43 * r - 85 * g + 128 * b + 128) >> 8;
          block[2][i] = (128 * r - 107 * g - 21 * b + 128) >> 8;
        }
      }
      EncodeBlock(w, block[0], luma_q, dc_luma, ac_luma, previous_dc[0]);
      EncodeBlock(w, block[1], chroma_q, dc_chroma, ac_chroma, previous_dc[1]);
      EncodeBlock(w, block[2], chroma_q, dc_chroma, ac_chroma, previous_dc[2]);
    }
  }
  // Pads the last byte before the end marker; without it the final bits would be lost.
  w.Finish();
  out += "\xFF\xD9";  // EOI
  return out;
}

std::string DrawItemPicture(uint32_t colour, uint64_t seed, int width, int height) {
  // Pixels row by row, three bytes each, in the layout EncodeJpeg expects.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  const int base[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                       static_cast<int>((colour >> 16) & 0xFF)};
  // The centre and the size come from the seed and from its shifts by 16 and 32, which keeps the
  // shape near the middle: at 320 × 240, cx = seed % 160 + 80, cy = (seed >> 16) % 120 + 60 and
  // radius = (seed >> 32) % 60 + 40.
  const int cx = static_cast<int>(seed % static_cast<uint64_t>(width / 2)) + width / 4;
  const int cy = static_cast<int>((seed >> 16) % static_cast<uint64_t>(height / 2)) + height / 4;
  const int radius =
      static_cast<int>((seed >> 32) % static_cast<uint64_t>(height / 4)) + height / 6;
  // Bit 48 of the seed picks a circle, or a rectangle with half-width radius and half-height two
  // thirds of that.
  const bool round = (seed >> 48) % 2 == 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at =
          (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      const int dx = x - cx, dy = y - cy;
      const bool inside = round ? dx * dx + dy * dy <= radius * radius
                                : std::abs(dx) <= radius && std::abs(dy) <= radius * 2 / 3;
      for (int k = 0; k < 3; ++k) {
        // Background: from white at the top to a pale tint of the colour at the bottom; the
        // shape in the colour itself.
        const int pale = 255 - (255 - base[k]) * y / (3 * height);
        // On the top row pale is 255, and towards the bottom it moves a third of the way to the
        // colour: a channel of 0 at height 240 reaches 255 − 255 · 239 / 720 = 171 on the last
        // row.
        rgb[at + static_cast<size_t>(k)] = static_cast<uint8_t>(inside ? base[k] : pale);
      }
    }
  }
  return EncodeJpeg(rgb, width, height, 85);
}

}  // namespace mirvo::mirvoctl

#include "mirvoctl/demo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "config/passwords.h"
#include "mirvoctl/demo_area.h"
#include "mirvoctl/demo_jpeg.h"
#include "tables/ini_string_list.h"
#include "tables/table_stream.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/fields.h"
#include "text/files.h"
#include "text/messages.h"
#include "text/numbers.h"

#ifndef MIRVO_DEMO_SOURCES
#define MIRVO_DEMO_SOURCES "demo"
#endif

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;

// The time of every picture on the server: 2.9.2024 10:00 as a DOS date-time (date in the high
// word, hours in bits 11-15 of the low one). Older local copies are ten days older.
constexpr uint32_t kServerPictureTime = ((2024u - 1980u) << 25 | 9u << 21 | 2u << 16) | 10u << 11;
constexpr uint32_t kOlderPictureTime = ((2024u - 1980u) << 25 | 8u << 21 | 23u << 16) | 10u << 11;
// When the supplier published each price list (8:00 on 2.9.2024 and on 1.10.2024).
constexpr uint32_t kPublishedTimes[] = {((2024u - 1980u) << 25 | 9u << 21 | 2u << 16) | 8u << 11,
                                        ((2024u - 1980u) << 25 | 10u << 21 | 1u << 16) | 8u << 11};
// At most this many picture files are drawn, however long the price list.
constexpr size_t kMaxPictureFiles = 1500;

// Group ids of the two special roots (promotions, news) that precede the group tree.
constexpr std::string_view kPromotionsId = "-2";
constexpr std::string_view kNewsId = "-1";

// splitmix64: small, fast and the same everywhere, so a seed means the same folder on every
// machine (std::mt19937's distributions are not specified bit for bit across libraries).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 … n−1 (n > 0).
  size_t Below(size_t n) { return static_cast<size_t>(Next() % static_cast<uint64_t>(n)); }
  // [0, 1)
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(v.size())];
  }

 private:
  uint64_t state_;
};

// --- Readable sources --------------------------------------------------------------------------

Result<std::string> ReadSource(const fs::path& file) {
  auto bytes = text::ReadWholeFile(file);
  if (!bytes) return Status::Error("Cannot read the demo source " + file.string());
  if (!text::IsCp1250Encodable(*bytes))
    return Status::Error("The demo source has characters outside Windows-1250: " + file.string());
  return *bytes;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (end < text.size() || !line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = s.find(sep, start);
    parts.emplace_back(
        text::TrimAsciiBlanks(s.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool IsComment(std::string_view line) {
  line = text::TrimAsciiBlanks(line);
  return !line.empty() && (line.front() == '#' || line.front() == ';');
}

// A word list: one entry a line, blank lines and comments left out.
Result<std::vector<std::string>> ReadWordList(const fs::path& file) {
  auto text = ReadSource(file);
  if (!text) return text.status();
  std::vector<std::string> words;
  for (const auto& line : SplitLines(*text)) {
    if (IsComment(line) || text::TrimAsciiBlanks(line).empty()) continue;
    words.emplace_back(text::TrimAsciiBlanks(line));
  }
  if (words.empty()) return Status::Error("The word list is empty: " + file.string());
  return words;
}

// An INI template: comment lines dropped, "{{scramble:TEXT}}" replaced by the scrambled TEXT as
// stored passwords are kept.
Result<std::vector<std::string>> ReadTemplate(const fs::path& file) {
  auto text = ReadSource(file);
  if (!text) return text.status();
  std::vector<std::string> out;
  for (auto& line : SplitLines(*text)) {
    if (IsComment(line)) continue;
    constexpr std::string_view kOpen = "{{scramble:";
    for (size_t at = line.find(kOpen); at != std::string::npos; at = line.find(kOpen, at)) {
      const size_t close = line.find("}}", at);
      if (close == std::string::npos)
        return Status::Error("Unclosed {{scramble:...}} in " + file.string());
      const std::string plain = line.substr(at + kOpen.size(), close - at - kOpen.size());
      auto scrambled = config::ScramblePassword(text::Utf8ToCp1250(plain));
      if (!scrambled) return Status::Error("Cannot scramble the password in " + file.string());
      const std::string value = text::Cp1250ToUtf8(*scrambled);
      line.replace(at, close + 2 - at, value);
      at += value.size();
    }
    out.push_back(std::move(line));
  }
  while (!out.empty() && text::TrimAsciiBlanks(out.back()).empty()) out.pop_back();
  return out;
}

enum class Gender { M, F, N, Plural };

struct Noun {
  std::string text;
  Gender gender = Gender::M;
};

struct GroupNodeSource {
  int depth = 0;
  std::string caption;
  // Leaves only.
  std::string unit;
  std::string size_kind;
  std::vector<Noun> nouns;
  double vat = 21;
};

Result<std::vector<GroupNodeSource>> ReadGroups(const fs::path& file) {
  auto text = ReadSource(file);
  if (!text) return text.status();
  std::vector<GroupNodeSource> nodes;
  int line_no = 0;
  for (const auto& raw : SplitLines(*text)) {
    ++line_no;
    if (IsComment(raw) || text::TrimAsciiBlanks(raw).empty()) continue;
    const std::string where = file.string() + ":" + std::to_string(line_no);
    GroupNodeSource node;
    size_t tabs = 0;
    while (tabs < raw.size() && raw[tabs] == '\t') ++tabs;
    node.depth = static_cast<int>(tabs);
    const int previous = nodes.empty() ? -1 : nodes.back().depth;
    if (node.depth > 2 || node.depth > previous + 1)
      return Status::Error("Bad indentation of a group: " + where);
    const auto parts = Split(std::string_view(raw).substr(tabs), '|');
    node.caption = parts[0];
    if (node.caption.empty()) return Status::Error("A group without a caption: " + where);
    if (node.depth == 2) {
      if (parts.size() < 4 || parts.size() > 5)
        return Status::Error("A leaf needs caption | unit | size kind | nouns [| VAT]: " + where);
      node.unit = parts[1];
      node.size_kind = parts[2];
      for (const auto& item : Split(parts[3], ',')) {
        const size_t colon = item.rfind(':');
        if (colon == std::string::npos || colon + 2 != item.size())
          return Status::Error("A noun needs its gender (m, f, n, p): " + where);
        const char g = item[colon + 1];
        Noun noun{std::string(text::TrimAsciiBlanks(std::string_view(item).substr(0, colon))),
                  Gender::M};
        if (g == 'f')
          noun.gender = Gender::F;
        else if (g == 'n')
          noun.gender = Gender::N;
        else if (g == 'p')
          noun.gender = Gender::Plural;
        else if (g != 'm')
          return Status::Error("Unknown gender: " + where);
        node.nouns.push_back(std::move(noun));
      }
      if (parts.size() == 5) {
        auto vat = text::ParseNumber(parts[4]);
        if (!vat || *vat < 0 || *vat > 100) return Status::Error("Bad VAT rate: " + where);
        node.vat = *vat;
      }
    } else if (parts.size() != 1) {
      return Status::Error("Only groups of the third level hold goods: " + where);
    }
    if (previous >= 0 && previous < 2 && node.depth <= previous)
      return Status::Error("A group without subgroups above the third level: " + where);
    nodes.push_back(std::move(node));
  }
  if (nodes.empty()) return Status::Error("The group tree is empty: " + file.string());
  if (nodes.back().depth != 2)
    return Status::Error("A group without subgroups above the third level: " + file.string());
  return nodes;
}

// "kind: a; b; c" lines (sizes carry decimal commas).
Result<std::map<std::string, std::vector<std::string>>> ReadSizes(const fs::path& file) {
  auto text = ReadSource(file);
  if (!text) return text.status();
  std::map<std::string, std::vector<std::string>> sizes;
  for (const auto& line : SplitLines(*text)) {
    if (IsComment(line) || text::TrimAsciiBlanks(line).empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return Status::Error("Bad line of sizes: " + line);
    std::vector<std::string> values;
    for (auto& v : Split(std::string_view(line).substr(colon + 1), ';'))
      if (!v.empty()) values.push_back(std::move(v));
    sizes[std::string(text::TrimAsciiBlanks(std::string_view(line).substr(0, colon)))] =
        std::move(values);
  }
  return sizes;
}

// A material or surface and the size kinds of the goods it suits.
struct Material {
  std::string adjective;
  std::vector<std::string> kinds;
};

Result<std::vector<Material>> ReadMaterials(const fs::path& file) {
  auto lines = ReadWordList(file);
  if (!lines) return lines.status();
  std::vector<Material> materials;
  for (const auto& line : *lines) {
    const auto parts = Split(line, '|');
    if (parts.size() != 2 || parts[0].empty())
      return Status::Error("A material needs the form adjective | kinds: " + line);
    Material m{parts[0], {}};
    for (auto& kind : Split(parts[1], ' '))
      if (!kind.empty()) m.kinds.push_back(std::move(kind));
    materials.push_back(std::move(m));
  }
  return materials;
}

struct LegendEntry {
  std::string text_colour;
  std::string back_colour;
};

struct Sources {
  std::vector<std::string> supplier;
  std::vector<std::string> profile;
  std::vector<std::string> settings;
  std::vector<GroupNodeSource> groups;
  std::map<std::string, std::vector<std::string>> sizes;
  std::map<std::string, std::pair<double, double>> prices;  // size kind -> purchase price range
  std::vector<Material> materials;
  std::vector<std::string> adjectives, brands, keywords, notes;
  // From the supplier's own sections, so that the legend and the filter lists match the data.
  std::vector<LegendEntry> legend;  // promotion, news, clearance, to order
  std::vector<std::string> filter_codes, filter2_codes;
};

std::vector<std::string> SectionCodes(const tables::TINIStringList& list, std::string_view name) {
  std::vector<std::string> lines, codes;
  list.ReadSectionValues(name, lines);
  for (const auto& line : lines) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0) codes.push_back(line.substr(0, eq));
  }
  return codes;
}

Result<Sources> ReadSources(const fs::path& dir) {
  Sources s;
  auto supplier = ReadTemplate(dir / "supplier.ini");
  if (!supplier) return supplier.status();
  s.supplier = std::move(*supplier);
  auto profile = ReadTemplate(dir / "profile.ini");
  if (!profile) return profile.status();
  s.profile = std::move(*profile);
  auto settings = ReadTemplate(dir / "mirvo.ini");
  if (!settings) return settings.status();
  s.settings = std::move(*settings);
  auto groups = ReadGroups(dir / "words" / "groups.txt");
  if (!groups) return groups.status();
  s.groups = std::move(*groups);
  auto sizes = ReadSizes(dir / "words" / "sizes.txt");
  if (!sizes) return sizes.status();
  s.sizes = std::move(*sizes);
  auto prices = ReadSizes(dir / "words" / "prices.txt");
  if (!prices) return prices.status();
  for (const auto& [kind, range] : *prices) {
    const auto low = range.size() == 2 ? text::ParseNumber(range[0]) : std::nullopt;
    const auto high = range.size() == 2 ? text::ParseNumber(range[1]) : std::nullopt;
    if (!low || !high || *low <= 0 || *high < *low)
      return Status::Error("Bad price range for the kind " + kind);
    s.prices[kind] = {*low, *high};
  }
  for (const auto& g : s.groups)
    if (g.depth == 2 && !s.sizes.count(g.size_kind))
      return Status::Error("Unknown size kind " + g.size_kind + " in the group " + g.caption);
  const std::pair<const char*, std::vector<std::string>*> lists[] = {
      {"adjectives.txt", &s.adjectives},
      {"brands.txt", &s.brands},
      {"keywords.txt", &s.keywords},
      {"notes.txt", &s.notes}};
  for (const auto& [name, target] : lists) {
    auto words = ReadWordList(dir / "words" / name);
    if (!words) return words.status();
    *target = std::move(*words);
  }

  auto materials = ReadMaterials(dir / "words" / "materials.txt");
  if (!materials) return materials.status();
  s.materials = std::move(*materials);

  const tables::TINIStringList config(s.supplier);
  std::vector<std::string> legend;
  config.ReadSectionValues("Legenda", legend);
  for (const auto& line : legend) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string value = line.substr(eq + 1);
    s.legend.push_back({text::FieldOf(value, 1), text::FieldOf(value, 2)});
  }
  if (s.legend.size() < 4)
    return Status::Error(
        "The section Legenda of the supplier's configuration needs four entries (promotion, news, "
        "clearance, to order).");
  s.filter_codes = SectionCodes(config, "Filtr");
  s.filter2_codes = SectionCodes(config, "Filtr2");
  if (s.filter2_codes.size() < 2)
    return Status::Error("The section Filtr2 needs two codes (in stock, to order).");
  return s;
}

// --- Czech words -------------------------------------------------------------------------------

// Adjectives are listed in the masculine; hard ones (-ý) follow the noun's gender, soft ones (-í)
// stay as they are. Applied to each word of a several-word adjective.
std::string Agree(std::string_view masculine, Gender gender) {
  std::string out;
  for (const auto& word : Split(masculine, ' ')) {
    if (!out.empty()) out += ' ';
    if (gender != Gender::M && std::string_view(word).ends_with("ý")) {
      out += word.substr(0, word.size() - std::string_view("ý").size());
      out += gender == Gender::F ? "á" : "é";
    } else {
      out += word;
    }
  }
  return out;
}

// Upper case of the first letter, Czech letters included.
std::string Capitalised(std::string_view s) {
  static const std::array<std::pair<std::string_view, std::string_view>, 15> kCzech = {
      {{"á", "Á"},
       {"č", "Č"},
       {"ď", "Ď"},
       {"é", "É"},
       {"ě", "Ě"},
       {"í", "Í"},
       {"ň", "Ň"},
       {"ó", "Ó"},
       {"ř", "Ř"},
       {"š", "Š"},
       {"ť", "Ť"},
       {"ú", "Ú"},
       {"ů", "Ů"},
       {"ý", "Ý"},
       {"ž", "Ž"}}};
  if (s.empty()) return {};
  if (const char first = text::AsciiUpperChar(s[0]); first != s[0])
    return first + std::string(s.substr(1));
  for (const auto& [lower, upper] : kCzech)
    if (s.substr(0, lower.size()) == lower)
      return std::string(upper) + std::string(s.substr(lower.size()));
  return std::string(s);
}

// EAN-13 from a 12-digit body.
std::string Ean13(const std::string& body) {
  int sum = 0;
  for (size_t i = 0; i < body.size(); ++i) sum += (body[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return body + static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string Padded(uint64_t value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

std::string Money(double value) {
  return text::FormatFixed(value, 2);
}

// --- The price list ----------------------------------------------------------------------------

// Column numbers of a price-list line.
enum Col : size_t {
  kColEan = 1,
  kColName,
  kColGroup,
  kColPackage,
  kColVat,
  kColPrice,
  kColStock,
  kColId,
  kColUnit,
  kColValidFrom,
  kColValidTo,
  kColPicture,
  kColTextColour,
  kColBackColour,
  kColPriority,
  kColPictureTime,
  kColNote,
  kColPoints,
  kColPackaging,
  kColReward,
  kColOldPrice,
  kColKeywords,
  kColFilter,
  kColFilter2,
  kColDuplicate,
  kColNoDiscount,
  kColPurchase,
  kColIsPackaging,
  kColVariants,
  kColSpecialSum,
  kColNotOrderable,
  kColSplitting,
  kColNoTypedDiscount,
  kColText1,
  kColText2,
  kColText3,
  kColInt1,
  kColInt2,
  kColFloat1,
  kColFloat2,
  kColRun,
  kColMinQuantity,
  kColUnused,
  kColPallet,
  kColMinPrice,
  kColMaxPrice,
  kColVisibility,
  kColCount = kColVisibility
};

// Whether the item's picture is in the local picture folder, and how it compares with the
// server's (the picture states of the catalogue).
enum class LocalPicture { None, Current, Older, Missing };

struct Item {
  std::array<std::string, kColCount + 1> col;  // [1 … 47]
  std::string customer_price;                  // the line of p.dez
  std::string description;                     // TEXT of dp.dez, empty when none
  std::string stock;                           // Mnozstvi of stavy.dez
  LocalPicture picture = LocalPicture::None;
  uint64_t picture_seed = 0;          // what the drawing varies by
  uint32_t colour = 0;                // the group's colour, 0xRRGGBB
  int extra_pictures = 0;             // further pictures (prilohy.dez, TYP 0)
  bool data_sheet = false;            // an attached file (prilohy.dez, TYP 2)
  std::vector<std::string> variants;  // V1 of each variant (Varianty.dez)
  bool quantity_discount = false;     // rows in mnslevy.dez
};

std::string JoinLine(const Item& item) {
  size_t last = kColCount;
  while (last > 1 && item.col[last].empty()) --last;
  std::string line;
  for (size_t c = 1; c <= last; ++c) {
    if (c > 1) line += text::kPilcrow;
    line += item.col[c];
  }
  return line;
}

// A leaf of the tree with its id and the items generated for it.
struct Leaf {
  size_t node = 0;  // position in Sources::groups
  std::string id;
  std::vector<Item> items;
};

bool IsSmallPart(std::string_view size_kind) {
  return size_kind == "vrut" || size_kind == "metric" || size_kind == "metric-nut" ||
         size_kind == "hmozdinka";
}

// The words of an item's name: noun, material (when one suits the kind of goods), adjective,
// size and brand.
struct ItemWords {
  const Noun* noun = nullptr;
  std::string name, material, brand;
};

ItemWords NameItem(const Sources& src, const GroupNodeSource& group,
                   const std::vector<std::string>& sizes, Random& rng) {
  ItemWords w;
  w.noun = &rng.Pick(group.nouns);
  w.name = Capitalised(w.noun->text);
  std::vector<const Material*> suitable;
  for (const auto& m : src.materials)
    if (std::find(m.kinds.begin(), m.kinds.end(), group.size_kind) != m.kinds.end())
      suitable.push_back(&m);
  if (!suitable.empty() && rng.Chance(0.6)) {
    w.material = Agree(rng.Pick(suitable)->adjective, w.noun->gender);
    w.name += " " + w.material;
  }
  if (rng.Chance(0.4)) w.name += " " + Agree(rng.Pick(src.adjectives), w.noun->gender);
  if (!sizes.empty()) w.name += " " + rng.Pick(sizes);
  w.brand = rng.Pick(src.brands);
  w.name += " " + w.brand;
  return w;
}

// Packages: small parts by the box, sacks and goods by the metre by their own measure; the
// pallet and now and then a minimum quantity. Returns the package.
double PackItem(const GroupNodeSource& group, Random& rng, Item& item) {
  auto& c = item.col;
  double package = 1;
  if (IsSmallPart(group.size_kind)) {
    static const std::vector<double> kBoxes = {25, 50, 100, 200, 500};
    package = rng.Pick(kBoxes);
  } else if (group.unit == "m") {
    static const std::vector<double> kCoils = {1, 25, 50, 100};
    package = rng.Pick(kCoils);
  } else if (group.unit == "ks" && rng.Chance(0.3)) {
    static const std::vector<double> kCartons = {2, 5, 6, 10, 12};
    package = rng.Pick(kCartons);
  }
  c[kColPackage] = text::FormatNumber(package);
  const double per_pallet = group.unit == "pytel" ? 40 : static_cast<double>(20 + rng.Below(181));
  c[kColPallet] = text::FormatNumber(package * per_pallet);
  if (rng.Chance(0.1)) c[kColMinQuantity] = text::FormatNumber(package);
  return package;
}

// Prices per unit: a purchase price spread evenly on a log scale over the range that suits the
// kind of goods, the customer's band (VO) and the list price (MOC, ending in ",90") above it.
void PriceItem(const Sources& src, const GroupNodeSource& group, Random& rng, Item& item) {
  auto& c = item.col;
  double low = 15, high = 4000;
  if (auto it = src.prices.find(group.size_kind); it != src.prices.end())
    std::tie(low, high) = it->second;
  const double purchase = text::RoundHalfAway(
      std::exp(std::log(low) + rng.Unit() * (std::log(high) - std::log(low))), 2);
  const double band = text::RoundHalfAway(purchase * (1.2 + rng.Unit() * 0.15), 2);
  const double list =
      purchase < 10 ? text::RoundHalfAway(band * 1.3, 2) : std::floor(band * 1.3) + 0.9;
  c[kColPurchase] = Money(purchase);
  c[kColPrice] = Money(list);
  c[kColMinPrice] = Money(purchase);
  c[kColMaxPrice] = Money(list * 1.2);
  item.customer_price = Money(band);
}

// Stock: mostly on hand, some to order only, a few on clearance; the filter codes that go with it.
void StockItem(const Sources& src, double package, Random& rng, Item& item) {
  auto& c = item.col;
  const bool to_order = rng.Chance(0.1);
  const double stock = to_order ? 0 : package * static_cast<double>(1 + rng.Below(400));
  c[kColStock] = text::FormatNumber(stock);
  c[kColFilter2] = to_order ? src.filter2_codes[1] : src.filter2_codes[0];
  if (to_order) {
    c[kColTextColour] = src.legend[3].text_colour;
    c[kColBackColour] = src.legend[3].back_colour;
  } else if (rng.Chance(0.03)) {
    c[kColTextColour] = src.legend[2].text_colour;
    c[kColBackColour] = src.legend[2].back_colour;
    c[kColNote] = "Výprodej – omezené množství.";
  }
  if (!src.filter_codes.empty() && rng.Chance(0.2)) c[kColFilter] = rng.Pick(src.filter_codes);
}

// Search keywords, a note, and the flags that keep an item out of discounts or orders.
void DescribeItem(const Sources& src, const ItemWords& w, Random& rng, Item& item) {
  auto& c = item.col;
  std::string keywords = Split(w.noun->text, ' ')[0] + " " + w.brand;
  if (!w.material.empty()) keywords += " " + w.material;
  if (rng.Chance(0.3)) keywords += " " + rng.Pick(src.keywords);
  c[kColKeywords] = keywords;
  if (c[kColNote].empty() && rng.Chance(0.3)) c[kColNote] = rng.Pick(src.notes);
  if (rng.Chance(0.05)) c[kColNoDiscount] = "1";
  if (rng.Chance(0.005)) {
    c[kColNotOrderable] = "1";
    c[kColNote] = "Dočasně nelze objednat.";
  }
}

// Pictures: half the items have one on the server; most of those are here and current, some
// here but older, the rest not downloaded yet. Only so many are drawn, to keep the folder small.
void PictureItem(Random& rng, Item& item) {
  if (!rng.Chance(0.5)) return;
  item.col[kColPictureTime] = std::to_string(kServerPictureTime);
  const double draw = rng.Unit();
  item.picture = draw < 0.8   ? LocalPicture::Current
                 : draw < 0.9 ? LocalPicture::Older
                              : LocalPicture::Missing;
  item.picture_seed = rng.Next();
  if (item.picture != LocalPicture::Missing && rng.Chance(0.05)) {
    item.extra_pictures = 1 + static_cast<int>(rng.Below(2));
    item.data_sheet = rng.Chance(0.5);
  }
}

// Variant families: an item in several sizes ordered through the variant dialog.
void VaryItem(const std::vector<std::string>& sizes, Random& rng, Item& item) {
  if (sizes.size() < 3 || !rng.Chance(0.01)) return;
  const size_t first = rng.Below(sizes.size() - 2);
  const size_t count = std::min<size_t>(sizes.size() - first, 3 + rng.Below(3));
  for (size_t k = 0; k < count; ++k) item.variants.push_back(sizes[first + k]);
  item.col[kColVariants] = std::to_string(item.variants.size());
}

// The long description (dp.dez) of some items.
std::string LongDescription(const Sources& src, const GroupNodeSource& group, const ItemWords& w,
                            const Item& item, Random& rng) {
  if (!rng.Chance(0.15)) return {};
  std::string d = w.name + "\r\n\r\nZnačka: " + w.brand;
  if (!w.material.empty()) d += "\r\nMateriál: " + w.material;
  d += "\r\nBalení: " + item.col[kColPackage] + " " + group.unit;
  d += "\r\nPaleta: " + item.col[kColPallet] + " " + group.unit;
  d += "\r\n\r\n" + rng.Pick(src.notes);
  return text::TildeToLineBreaks(d);
}

// One regular item of a leaf. The steps draw from `rng` in this order, which the seed's folder
// depends on: keep it when changing them.
Item MakeItem(const Sources& src, const GroupNodeSource& group, const std::string& group_id,
              uint64_t serial, uint64_t code_base, Random& rng) {
  Item item;
  auto& c = item.col;
  const auto& sizes = src.sizes.at(group.size_kind);
  const ItemWords w = NameItem(src, group, sizes, rng);
  c[kColEan] = Ean13("859" + Padded(code_base + serial * 37, 9));
  c[kColName] = w.name;
  c[kColGroup] = group_id;
  c[kColVat] = text::FormatNumber(group.vat);
  c[kColId] = "Z" + Padded(serial + 1, 7);
  c[kColUnit] = group.unit;
  c[kColText1] = w.brand;
  c[kColText2] = w.material;

  const double package = PackItem(group, rng, item);
  PriceItem(src, group, rng, item);
  StockItem(src, package, rng, item);
  DescribeItem(src, w, rng, item);
  // Stock as the online stock update last wrote it: mostly what the price list says.
  item.stock = rng.Chance(0.05) ? text::FormatNumber(package * static_cast<double>(rng.Below(200)))
                                : c[kColStock];
  PictureItem(rng, item);
  VaryItem(sizes, rng, item);
  item.quantity_discount = IsSmallPart(group.size_kind) && rng.Chance(0.05);
  if (rng.Chance(0.05)) c[kColRun] = "R" + std::to_string(1 + rng.Below(3));
  item.description = LongDescription(src, group, w, item, rng);
  return item;
}

// Marks an item as promoted (lower customer price, the old price kept) or new, and returns its
// second listing for the special root.
Item SecondListing(Item& item, const LegendEntry& legend, std::string_view root_id,
                   bool promotion) {
  if (promotion) {
    const double old_price = text::ParseNumber(item.customer_price).value_or(0);
    item.col[kColOldPrice] = item.customer_price;
    item.customer_price = Money(old_price * 0.85);
  } else {
    item.col[kColValidFrom] = "1.9.2024";
  }
  item.col[kColTextColour] = legend.text_colour;
  item.col[kColBackColour] = legend.back_colour;
  Item copy = item;
  copy.col[kColGroup] = std::string(root_id);
  copy.col[kColDuplicate] = "1";
  copy.description.clear();
  return copy;
}

// --- Side files --------------------------------------------------------------------------------

void PutU16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Icon colours (blue-green-red bytes), none equal to the tree's default mask colour $58F1FF.
constexpr std::array<uint32_t, 10> kIconColours = {0x2030C0, 0xC07020, 0x309030, 0x2080E0,
                                                   0x903080, 0x808020, 0x606060, 0x2060A0,
                                                   0xA0A000, 0x4040F0};

// A table file stream built field by field and record by record (values in UTF-8).
class StreamBuilder {
 public:
  StreamBuilder& Field(std::string name, tables::FieldType type, int32_t size = 0) {
    tables::StreamFieldDef def;
    def.name = std::move(name);
    def.type_name = std::string(tables::FieldTypeName(type));
    def.size = size;
    def.display_width = size > 0 ? std::min(size, 40) : 10;
    stream_.fields.push_back(def);
    stream_.type_numbers.push_back(static_cast<int32_t>(type));
    types_.push_back(type);
    return *this;
  }
  // Values as text, one per field (numbers with a decimal comma); an empty number is null.
  void Record(const std::vector<std::string>& values) {
    tables::StreamRecord record;
    record.values.reserve(values.size());
    for (size_t f = 0; f < values.size() && f < types_.size(); ++f) {
      const std::string& v = values[f];
      if (v.empty() && (types_[f] == tables::FieldType::Integer ||
                        types_[f] == tables::FieldType::Float)) {
        record.values.emplace_back();
      } else if (types_[f] == tables::FieldType::Integer) {
        record.values.emplace_back(text::IntegerOrZero(v));
      } else if (types_[f] == tables::FieldType::Float) {
        record.values.emplace_back(text::ParseNumber(v).value_or(0));
      } else {
        record.values.emplace_back(std::in_place_type<std::string>, text::Utf8ToCp1250(v));
      }
    }
    stream_.records.push_back(std::move(record));
  }
  std::string Bytes() const { return tables::WriteTableStream(stream_); }

 private:
  tables::TableStream stream_;
  std::vector<tables::FieldType> types_;
};

// The long descriptions as a table file stream: ean, jazyk, TEXT.
std::string DescriptionTable(const std::vector<const Item*>& items) {
  StreamBuilder b;
  b.Field("ean", tables::FieldType::String, 35)
      .Field("jazyk", tables::FieldType::String, 2)
      .Field("TEXT", tables::FieldType::Memo);
  for (const Item* item : items) b.Record({item->col[kColEan], "CZ", item->description});
  return b.Bytes();
}

struct PictureFile {
  std::string name;
  std::string bytes;
  uint32_t dos_time = 0;
};

struct Folder {
  std::vector<std::string> supplier, profile;
  std::string settings;  // Windows-1250 text
  std::vector<std::string> price_lines, band_lines, tree_lines, node_lines;
  std::string icons;
  // Table file streams of Data/.
  std::string descriptions, stock, variants, discounts, attachments, runs;
  std::vector<PictureFile> pictures;  // Pic/
  // What the supplier's server holds besides: every item picture and the attached files.
  std::vector<PublishedPicture> server_pictures;
  std::vector<std::string> attachment_files;
};

// The side tables of the regular items (second listings share their item's), built item by item.
class SideTables {
 public:
  SideTables() {
    stock_.Field("ID_ZBOZI", tables::FieldType::String, 35)
        .Field("Mnozstvi", tables::FieldType::Float);
    variants_.Field("EAN", tables::FieldType::String, 35)
        .Field("EAN_Unique", tables::FieldType::String, 35)
        .Field("V1", tables::FieldType::String, 40)
        .Field("V2", tables::FieldType::String, 40)
        .Field("Kod", tables::FieldType::String, 40)
        .Field("Obrazek", tables::FieldType::String, 40);
    for (int band = 1; band <= 4; ++band)
      variants_.Field("Cena" + std::to_string(band), tables::FieldType::Float);
    discounts_.Field("EAN", tables::FieldType::String, 35)
        .Field("ID_Skupiny", tables::FieldType::String, 30)
        .Field("INTERVAL_OD", tables::FieldType::Float)
        .Field("INTERVAL_DO", tables::FieldType::Float)
        .Field("Cena", tables::FieldType::Float);
    attachments_.Field("EAN", tables::FieldType::String, 35)
        .Field("TYP", tables::FieldType::Integer)
        .Field("Poradi", tables::FieldType::String, 10)
        .Field("Prvni", tables::FieldType::String, 1)
        .Field("Pocet", tables::FieldType::Integer)
        .Field("Posledni", tables::FieldType::String, 1)
        .Field("ObrName", tables::FieldType::String, 40)
        .Field("nazev", tables::FieldType::String, 60)
        .Field("FILEAGE", tables::FieldType::Integer);
  }

  // The item's stock, variants and quantity discounts.
  void Add(const Item& item) {
    const std::string& ean = item.col[kColEan];
    stock_.Record({ean, item.stock});
    const double band = text::ParseNumber(item.customer_price).value_or(0);
    for (size_t k = 0; k < item.variants.size(); ++k) {
      // Sizes further up the list cost a little more.
      const double price = band * (1 + 0.04 * static_cast<double>(k));
      variants_.Record({ean, ean + "-" + std::to_string(k + 1), item.variants[k], "",
                        "Vel. " + item.variants[k], "", Money(price), Money(price * 1.05),
                        Money(price * 1.1), Money(price * 1.3)});
    }
    if (item.quantity_discount) {
      const double package = text::ParseNumber(item.col[kColPackage]).value_or(1);
      discounts_.Record({ean, item.col[kColGroup], text::FormatNumber(package * 10),
                         text::FormatNumber(package * 50), Money(band * 0.95)});
      discounts_.Record({ean, item.col[kColGroup], text::FormatNumber(package * 50), "999999",
                         Money(band * 0.9)});
    }
  }

  // The item's pictures in the attachment table: its own picture first, for every item with one
  // on the server (in attachment mode a download of all new pictures walks this table), then,
  // when its picture is here and drawn (bounded in number), its further pictures and data sheet.
  void AddPictures(const Item& item, uint32_t colour, Folder& f) {
    if (item.col[kColPictureTime].empty()) return;
    std::vector<PictureFile>& pictures = f.pictures;
    const std::string& ean = item.col[kColEan];
    const bool here =
        (item.picture == LocalPicture::Current || item.picture == LocalPicture::Older) &&
        pictures.size() < kMaxPictureFiles;
    const int further = here ? item.extra_pictures : 0;
    const bool data_sheet = here && item.data_sheet;
    // Poradi, Prvni and Posledni are numbered by the client when it loads the file.
    const std::string count = std::to_string(1 + further + (data_sheet ? 1 : 0));
    const std::string server_time = std::to_string(kServerPictureTime);
    attachments_.Record({ean, "0", "", "", count, "", ean + ".jpg", "Obrázek 1", server_time});
    if (!here) return;
    const uint32_t time =
        item.picture == LocalPicture::Current ? kServerPictureTime : kOlderPictureTime;
    pictures.push_back(
        {ean + ".jpg",
         DrawItemPicture(colour, item.picture_seed, kLowPictureWidth, kLowPictureHeight), time});
    for (int k = 0; k < further; ++k) {
      const std::string name = ean + "_" + std::to_string(k + 2) + ".jpg";
      pictures.push_back({name,
                          DrawItemPicture(colour, item.picture_seed >> (k + 1), kLowPictureWidth,
                                          kLowPictureHeight),
                          kServerPictureTime});
      f.server_pictures.push_back({name, colour, item.picture_seed >> (k + 1)});
      attachments_.Record(
          {ean, "0", "", "", count, "", name, "Obrázek " + std::to_string(k + 2), server_time});
    }
    if (data_sheet) {
      attachments_.Record(
          {ean, "2", "", "", count, "", ean + ".pdf", "Technický list", server_time});
      f.attachment_files.push_back(ean + ".pdf");
    }
  }

  void Finish(Folder& f) const {
    f.stock = stock_.Bytes();
    f.variants = variants_.Bytes();
    f.discounts = discounts_.Bytes();
    f.attachments = attachments_.Bytes();
  }

 private:
  StreamBuilder stock_, variants_, discounts_, attachments_;
};

// Three run conditions: lead days per weekday ("" = no run) and the cut-off times.
std::string RunsTable() {
  StreamBuilder runs;
  runs.Field("ID_Podminky", tables::FieldType::String, 4)
      .Field("Nazev", tables::FieldType::String, 60);
  static const char* kDays[] = {"PO", "UT", "ST", "CT", "PA", "SO", "NE"};
  for (const char* day : kDays) runs.Field(day, tables::FieldType::String, 4);
  for (const char* day : kDays) runs.Field(std::string(day) + "_T", tables::FieldType::String, 8);
  runs.Record({"R1", "Rozvoz Přerov a okolí", "1", "", "1", "", "1", "", "", "12:00", "", "12:00",
               "", "12:00", "", ""});
  runs.Record(
      {"R2", "Rozvoz Olomouc", "", "2", "", "2", "", "", "", "", "10:00", "", "10:00", "", "", ""});
  runs.Record({"R3", "Dovoz ze skladu výrobce", "5", "5", "5", "5", "5", "", "", "", "", "", "", "",
               "", ""});
  return runs.Bytes();
}

// The side tables and pictures of the regular items (second listings share their item's).
void GenerateSideFiles(const std::vector<Leaf>& leaves, Folder& f) {
  SideTables side;
  for (const auto& leaf : leaves) {
    // The top group's icon colour, so that the pictures of one department look alike.
    const size_t top = static_cast<size_t>(text::IntegerOrZero(leaf.id.substr(0, 2)));
    const uint32_t colour = kIconColours[2 + top % (kIconColours.size() - 2)];
    for (const Item& item : leaf.items) {
      side.Add(item);
      // Every item with a picture time has its picture on the server, downloaded or not.
      if (!item.col[kColPictureTime].empty())
        f.server_pictures.push_back({item.col[kColEan] + ".jpg", colour, item.picture_seed});
      side.AddPictures(item, colour, f);
    }
  }
  side.Finish(f);
  f.runs = RunsTable();
}

// Group ids in pre-order, hierarchical ("01", "0102", "010203"), and the leaves of the tree.
std::vector<std::string> AssignGroupIds(const std::vector<GroupNodeSource>& groups,
                                        std::vector<Leaf>& leaves) {
  std::vector<std::string> ids(groups.size());
  std::array<int, 3> counters = {0, 0, 0};
  std::array<std::string, 3> prefix;
  for (size_t i = 0; i < groups.size(); ++i) {
    const int depth = groups[i].depth;
    ++counters[static_cast<size_t>(depth)];
    for (int d = depth + 1; d < 3; ++d) counters[static_cast<size_t>(d)] = 0;
    const std::string id = (depth > 0 ? prefix[static_cast<size_t>(depth - 1)] : std::string()) +
                           Padded(static_cast<uint64_t>(counters[static_cast<size_t>(depth)]), 2);
    prefix[static_cast<size_t>(depth)] = id;
    ids[i] = id;
    if (depth == 2) leaves.push_back({i, id, {}});
  }
  return ids;
}

// Items per leaf: weighted at random, then generated leaf by leaf in tree order, so that each
// leaf's items are one run of the price list as the node data file describes it.
// Returns the base of the item codes, from which further items get codes of their own.
uint64_t FillLeaves(const Sources& src, size_t regular, Random& rng, std::vector<Leaf>& leaves) {
  std::vector<double> weights;
  for (size_t i = 0; i < leaves.size(); ++i) weights.push_back(0.3 + rng.Unit() * 2.0);
  std::vector<double> cumulative(weights.size());
  std::partial_sum(weights.begin(), weights.end(), cumulative.begin());
  std::vector<size_t> counts(leaves.size(), 0);
  for (size_t n = 0; n < regular; ++n) {
    const double x = rng.Unit() * cumulative.back();
    const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin();
    ++counts[std::min(static_cast<size_t>(at), leaves.size() - 1)];
  }
  const uint64_t code_base = rng.Below(1000000);
  uint64_t serial = 0;
  for (size_t l = 0; l < leaves.size(); ++l) {
    leaves[l].items.reserve(counts[l]);
    for (size_t n = 0; n < counts[l]; ++n)
      leaves[l].items.push_back(
          MakeItem(src, src.groups[leaves[l].node], leaves[l].id, serial++, code_base, rng));
  }
  return code_base;
}

// A new price for an item of the next price list: up by 3 to 12 % mostly, now and then down.
void Reprice(Random& rng, Item& item) {
  auto& c = item.col;
  const double change = 0.03 + rng.Unit() * 0.09;
  const double factor = rng.Chance(0.8) ? 1 + change : 1 - change;
  const auto scaled = [factor](const std::string& money) {
    return Money(text::RoundHalfAway(text::ParseNumber(money).value_or(0) * factor, 2));
  };
  const std::string band = item.customer_price;
  item.customer_price = scaled(band);
  // A price of a few hellers that rounding would keep as it was still moves.
  if (item.customer_price == band)
    item.customer_price = Money(text::ParseNumber(band).value_or(0) + 0.01);
  for (const Col col : {kColPrice, kColPurchase, kColMinPrice, kColMaxPrice})
    c[col] = scaled(c[col]);
}

// The supplier's next price list: about 5 % of the items with new prices, a few dropped and as
// many new ones. Items listed a second time (promotions, news) stay as they are, so that every
// second listing keeps matching its item. Draws from its own generator, so the first price list
// of a seed is the same with or without the next one.
void EvolvePriceList(const Sources& src, const std::vector<Item>& promotions,
                     const std::vector<Item>& news, uint64_t code_base, uint64_t next_serial,
                     uint64_t seed, std::vector<Leaf>& leaves) {
  Random rng(seed ^ 0x6E65787450726963ULL);
  std::set<std::string> listed_twice;
  for (const auto* lines : {&promotions, &news})
    for (const Item& item : *lines) listed_twice.insert(item.col[kColEan]);
  std::vector<std::pair<size_t, size_t>> candidates;  // (leaf, item)
  for (size_t l = 0; l < leaves.size(); ++l)
    for (size_t n = 0; n < leaves[l].items.size(); ++n)
      if (!listed_twice.count(leaves[l].items[n].col[kColEan])) candidates.emplace_back(l, n);
  const size_t count = candidates.size();
  const size_t changed = std::min(count, std::max<size_t>(1, (count + 10) / 20));
  const size_t dropped = std::min(count - changed, std::max<size_t>(1, count / 200));
  for (size_t i = 0; i < changed + dropped; ++i)
    std::swap(candidates[i], candidates[i + rng.Below(count - i)]);
  std::set<std::string> gone;
  for (size_t i = 0; i < changed + dropped; ++i) {
    Item& item = leaves[candidates[i].first].items[candidates[i].second];
    if (i < changed)
      Reprice(rng, item);
    else
      gone.insert(item.col[kColEan]);
  }
  for (Leaf& leaf : leaves)
    std::erase_if(leaf.items, [&gone](const Item& item) { return gone.count(item.col[kColEan]); });
  // New items at the end of leaves drawn at random, with codes and ids no item had before.
  for (size_t k = 0; k < dropped && !leaves.empty(); ++k) {
    Leaf& leaf = leaves[rng.Below(leaves.size())];
    leaf.items.push_back(
        MakeItem(src, src.groups[leaf.node], leaf.id, next_serial + k, code_base, rng));
  }
}

// Promotions and news: distinct regular items drawn at random, listed a second time under the
// special roots (Duplicita 1 on the copy).
std::pair<std::vector<Item>, std::vector<Item>> SecondListings(const Sources& src,
                                                               size_t promotions, size_t news,
                                                               Random& rng,
                                                               std::vector<Leaf>& leaves) {
  std::vector<std::pair<size_t, size_t>> all;  // (leaf, item)
  for (size_t l = 0; l < leaves.size(); ++l)
    for (size_t n = 0; n < leaves[l].items.size(); ++n) all.emplace_back(l, n);
  for (size_t i = 0; i < promotions + news && i < all.size(); ++i)
    std::swap(all[i], all[i + rng.Below(all.size() - i)]);
  std::vector<Item> promotion_lines, news_lines;
  for (size_t i = 0; i < promotions + news && i < all.size(); ++i) {
    Item& item = leaves[all[i].first].items[all[i].second];
    if (i < promotions)
      promotion_lines.push_back(SecondListing(item, src.legend[0], kPromotionsId, true));
    else
      news_lines.push_back(SecondListing(item, src.legend[1], kNewsId, false));
  }
  return {std::move(promotion_lines), std::move(news_lines)};
}

// The price list, its band prices, the tree and the node data in pre-order, as the catalogue
// reads them: each node's range holds exactly its lines.
class ListingWriter {
 public:
  explicit ListingWriter(Folder& f) : f_(f) {}

  // A node with its own lines (a special root or a leaf).
  void NodeWithItems(std::string_view caption, std::string_view id, const std::vector<Item>& items,
                     std::string_view colour, bool bold, int icon) {
    f_.tree_lines.emplace_back(caption);
    f_.node_lines.push_back(NodeLine(
        id, position_, position_ + static_cast<int64_t>(items.size()) - 1, colour, bold, icon));
    for (const auto& item : items) {
      f_.price_lines.push_back(JoinLine(item));
      f_.band_lines.push_back(item.customer_price);
      ++position_;
    }
  }
  // A group with subgroups holds no items of its own: an empty range where its subtree starts,
  // so that selecting it shows the whole subtree.
  void NodeWithSubgroups(std::string_view caption, std::string_view id, bool bold, int icon) {
    f_.tree_lines.emplace_back(caption);
    f_.node_lines.push_back(NodeLine(id, position_, position_ - 1, "", bold, icon));
  }

 private:
  static std::string NodeLine(std::string_view id, int64_t first, int64_t last,
                              std::string_view text, bool bold, int icon) {
    const std::string n = std::to_string(icon);
    return text::JoinFields({id, std::to_string(first), std::to_string(last), text, "",
                             bold ? "1" : "0", "0", n, n, n});
  }

  Folder& f_;
  int64_t position_ = 0;
};

// The folder of the price list `version` (1, or 2 for the next one).
Folder Generate(const Sources& src, const DemoOptions& options, int version) {
  Random rng(options.seed);
  Folder f;
  f.supplier = src.supplier;
  f.profile = src.profile;
  for (const auto& line : src.settings) f.settings += text::Utf8ToCp1250(line) + "\r\n";

  const auto total = static_cast<size_t>(options.items);
  const size_t promotions = total / 50;
  const size_t news = total / 100;
  std::vector<Leaf> leaves;
  const std::vector<std::string> ids = AssignGroupIds(src.groups, leaves);
  const size_t regular = total - promotions - news;
  const uint64_t code_base = FillLeaves(src, regular, rng, leaves);
  const auto [promotion_lines, news_lines] = SecondListings(src, promotions, news, rng, leaves);
  if (version >= 2)
    EvolvePriceList(src, promotion_lines, news_lines, code_base, regular, options.seed, leaves);

  // The two special roots, then the groups.
  ListingWriter listing(f);
  const int icon_count = static_cast<int>(kIconColours.size());
  listing.NodeWithItems("Akce", kPromotionsId, promotion_lines, "clMaroon", true, 0);
  listing.NodeWithItems("Novinky", kNewsId, news_lines, "clNavy", true, 1);
  size_t next_leaf = 0;
  int top = -1;
  for (size_t i = 0; i < src.groups.size(); ++i) {
    const auto& g = src.groups[i];
    if (g.depth == 0) ++top;
    const int icon = 2 + top % (icon_count - 2);
    const std::string caption = std::string(static_cast<size_t>(g.depth), '\t') + g.caption;
    if (g.depth < 2)
      listing.NodeWithSubgroups(caption, ids[i], g.depth == 0, icon);
    else
      listing.NodeWithItems(caption, ids[i], leaves[next_leaf++].items, "", false, icon);
  }

  std::vector<const Item*> described;
  for (const auto& leaf : leaves)
    for (const auto& item : leaf.items)
      if (!item.description.empty()) described.push_back(&item);
  f.descriptions = DescriptionTable(described);
  f.icons = MakeIconStrip(icon_count);
  GenerateSideFiles(leaves, f);
  return f;
}

// Gives a file the last-write time of a DOS date-time (local time, as the picture states read it).
Status SetDosTime(const fs::path& file, uint32_t dos) {
  fs::file_time_type time;
  std::error_code ec;
  if (!text::FromDosDateTime(dos, time)) return Status::Error("Bad file time for " + file.string());
  fs::last_write_time(file, time, ec);
  if (ec) return Status::Error("Cannot set the file time of " + file.string());
  return Status::Ok();
}

// Sets key=value in a section of INI lines ("" is the part before the first section): the key's
// line there is replaced, else one is added at the section's end (before its blank lines).
void SetIniValue(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                 std::string_view value) {
  const std::string entry = std::string(key) + "=" + std::string(value);
  size_t begin = 0;
  if (!section.empty()) {
    const std::string header = "[" + std::string(section) + "]";
    const auto at = std::find_if(lines.begin(), lines.end(), [&header](const std::string& line) {
      return text::EqualsIgnoringAsciiCase(text::TrimAsciiBlanks(line), header);
    });
    if (at == lines.end()) {
      lines.push_back(header);
      lines.push_back(entry);
      return;
    }
    begin = static_cast<size_t>(at - lines.begin()) + 1;
  }
  size_t end = begin;
  while (end < lines.size() && !(!lines[end].empty() && lines[end].front() == '[')) ++end;
  for (size_t i = begin; i < end; ++i) {
    const size_t eq = lines[i].find('=');
    if (eq != std::string::npos &&
        text::EqualsIgnoringAsciiCase(
            text::TrimAsciiBlanks(std::string_view(lines[i]).substr(0, eq)), key)) {
      lines[i] = entry;
      return;
    }
  }
  while (end > begin && text::TrimAsciiBlanks(lines[end - 1]).empty()) --end;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), entry);
}

// The price list's name and version, the same in the configuration it comes with (`Klient`
// `NazevCeniku`, `VerzeCeniku`) and in the customer's profile (`Cenik`, `VerzeCeniku`); the
// profile's `Heslo` is the password of the settings, so that the demo customer's password
// matches the server's.
Status StampPriceList(const Sources& src, int version, Folder& f) {
  const std::string name = tables::TINIStringList(f.profile).Values("Cenik");
  if (name.empty()) return Status::Error("The demo profile names no price list (Cenik).");
  tables::TINIStringList customer;
  tables::TINIStringList(src.settings).ReadSectionValues("Odberatel", customer);
  const std::string password = customer.Values("Heslo");
  if (password.empty())
    return Status::Error("The demo settings hold no password of the customer (Odberatel Heslo).");
  SetIniValue(f.supplier, "Klient", "NazevCeniku", name);
  SetIniValue(f.supplier, "Klient", "VerzeCeniku", std::to_string(version));
  SetIniValue(f.profile, "", "VerzeCeniku", std::to_string(version));
  SetIniValue(f.profile, "", "Heslo", password);
  return Status::Ok();
}

// A compressed container of `content`, as SaveBytes writes it.
Result<std::string> ZipContainer(const securefile::SecureFiles& files, std::string_view content) {
  auto payload = securefile::SecureFiles::Compress(content);
  if (!payload) return payload.status();
  return files.Seal(*payload);
}

// The files of Data/ as containers, all carrying `published` but the stock file, which counts only
// when it is newer than the price list.
Result<std::vector<securefile::PackSource>> DataFiles(const Folder& f,
                                                      const securefile::SecureFiles& files,
                                                      uint32_t published) {
  const std::pair<std::string, const char*> contents[] = {
      {securefile::ListToText(f.supplier), "c.dez"},
      {securefile::ListToText(f.price_lines), "z.dez"},
      {securefile::ListToText(f.band_lines), "p.dez"},
      {securefile::ListToText(f.tree_lines), "g.dez"},
      {securefile::ListToText(f.node_lines), "gi.dez"},
      {f.icons, "i.dez"},
      {f.descriptions, "dp.dez"},
      {f.variants, "Varianty.dez"},
      {f.discounts, "mnslevy.dez"},
      {f.attachments, "prilohy.dez"},
      {f.runs, "Rozvozy.dez"},
      {f.stock, "stavy.dez"}};
  std::vector<securefile::PackSource> out;
  for (const auto& [content, name] : contents) {
    auto bytes = ZipContainer(files, content);
    if (!bytes) return bytes.status();
    out.push_back({name, std::move(*bytes), published});
  }
  out.back().dos_time = published + 1;  // two seconds later
  return out;
}

// The program folder: Data/, Pic/, mirvo.adr and mirvo.ini.
Status WriteProgramFolder(const Folder& f, const std::vector<securefile::PackSource>& data_files,
                          const std::string& profile, const fs::path& target) {
  std::error_code ec;
  const fs::path data = target / "Data";
  fs::create_directories(data, ec);
  if (ec) return Status::Error("Cannot create the folder " + data.string());
  for (const auto& file : data_files)
    if (Status s = text::WriteFileAtomic(data / file.name, file.bytes); !s) return s;
  // The stock file counts only when it is newer than the price list, as after a stock update.
  const auto z_time = fs::last_write_time(data / "z.dez", ec);
  if (!ec) fs::last_write_time(data / "stavy.dez", z_time + std::chrono::seconds(1), ec);
  if (ec) return Status::Error("Cannot set the file time of " + (data / "stavy.dez").string());
  const fs::path pic = target / "Pic";
  fs::create_directories(pic, ec);
  if (ec) return Status::Error("Cannot create the folder " + pic.string());
  // Pictures are many small files that the seed can always make again: each is written beside
  // its place and renamed over it, without a flush to the disk per file.
  for (const PictureFile& picture : f.pictures) {
    auto out = text::AtomicFile::Begin(pic / picture.name);
    if (!out) return out.status();
    if (Status s = out->Write(picture.bytes); !s) return s;
    if (Status s = out->Commit(text::Durability::Unflushed); !s) return s;
    if (Status s = SetDosTime(pic / picture.name, picture.dos_time); !s) return s;
  }
  // The profile and the settings may hold scrambled passwords: readable by the user only.
  if (Status s = text::WriteFileAtomic(target / "mirvo.adr", profile, 0600); !s) return s;
  return text::WriteFileAtomic(target / "mirvo.ini", f.settings, 0600);
}

// The folder of price list `version` with its Data files and profile as containers.
struct Edition {
  Folder folder;
  std::vector<securefile::PackSource> data_files;
  std::string profile;
};

Result<Edition> MakeEdition(const Sources& src, const DemoOptions& options, int version,
                            const securefile::SecureFiles& files) {
  Edition e{Generate(src, options, version), {}, {}};
  if (Status s = StampPriceList(src, version, e.folder); !s) return s;
  const uint32_t published = kPublishedTimes[version - 1];
  auto data_files = DataFiles(e.folder, files, published);
  if (!data_files) return data_files.status();
  e.data_files = std::move(*data_files);
  auto profile = ZipContainer(files, securefile::ListToText(e.folder.profile));
  if (!profile) return profile.status();
  e.profile = std::move(*profile);
  return e;
}

DemoPublication Publication(const Sources& src, const Edition& e, int version) {
  DemoPublication p;
  p.supplier = e.folder.supplier;
  p.data = e.data_files;
  p.price_list_name = tables::TINIStringList(e.folder.profile).Values("Cenik");
  tables::TINIStringList customer;
  tables::TINIStringList(src.settings).ReadSectionValues("Odberatel", customer);
  p.customer_id = customer.Values("ID");
  p.profile = e.profile;
  p.published = kPublishedTimes[version - 1];
  p.pictures = e.folder.server_pictures;
  p.attachments = e.folder.attachment_files;
  p.picture_time = kServerPictureTime;
  return p;
}

}  // namespace

bool KeepsProgramFolder(const DemoOptions& options) {
  std::error_code ec;
  return options.version != 1 && (fs::exists(options.target / "mirvo.ini", ec) ||
                                  fs::exists(options.target / "Data" / "c.dez", ec));
}

fs::path DefaultDemoSources() {
  return fs::path(MIRVO_DEMO_SOURCES);
}

std::string MakeIconStrip(int count) {
  const uint32_t width = 16 * static_cast<uint32_t>(std::max(count, 1));
  const uint32_t height = 16;
  const uint32_t row_bytes = (width * 3 + 3) / 4 * 4;
  const uint32_t image_bytes = row_bytes * height;
  std::string bmp;
  bmp.reserve(54 + image_bytes);
  bmp += "BM";
  PutU32(bmp, 54 + image_bytes);
  PutU32(bmp, 0);
  PutU32(bmp, 54);
  PutU32(bmp, 40);  // BITMAPINFOHEADER
  PutU32(bmp, width);
  PutU32(bmp, height);  // positive: bottom-up rows
  PutU16(bmp, 1);
  PutU16(bmp, 24);
  PutU32(bmp, 0);  // BI_RGB
  PutU32(bmp, image_bytes);
  PutU32(bmp, 2835);  // 72 dpi
  PutU32(bmp, 2835);
  PutU32(bmp, 0);
  PutU32(bmp, 0);
  for (uint32_t y = 0; y < height; ++y) {  // bottom row first
    std::string row;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t icon = x / 16, ix = x % 16;
      const uint32_t colour = kIconColours[icon % kIconColours.size()];
      uint32_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
      const bool border = ix == 1 || ix == 14 || y == 1 || y == 14;
      const bool outside = ix == 0 || ix == 15 || y == 0 || y == 15;
      if (outside) {
        b = g = r = 0xFF;  // a white frame keeps the icons apart in the tree
      } else if (border) {
        b /= 2, g /= 2, r /= 2;
      } else if (ix >= 5 && ix <= 10 && y >= 5 && y <= 10) {
        b = (b + 0xFF) / 2, g = (g + 0xFF) / 2, r = (r + 0xFF) / 2;
      }
      row += static_cast<char>(b);
      row += static_cast<char>(g);
      row += static_cast<char>(r);
    }
    row.resize(row_bytes, '\0');
    bmp += row;
  }
  return bmp;
}

Status WriteDemoFolder(const DemoOptions& options, const securefile::SecureFiles& files) {
  if (options.items < 1 || options.items > 2000000)
    return Status::Error("The item count must be between 1 and 2,000,000.");
  if (options.version != 1 && options.version != 2)
    return Status::Error("The price-list version must be 1 or 2.");
  if (options.version == 2 && options.area.empty())
    return Status::Error("Version 2 is published into the server's area only: give --area.");
  auto sources = ReadSources(options.sources);
  if (!sources) return sources.status();
  auto first = MakeEdition(*sources, options, 1, files);
  if (!first) return first.status();
  std::vector<AreaFile> area_files;
  if (!options.area.empty()) {
    std::optional<Edition> next;
    if (options.version == 2) {
      auto made = MakeEdition(*sources, options, 2, files);
      if (!made) return made.status();
      next = std::move(*made);
    }
    const Edition& published = next ? *next : *first;
    auto built = BuildDemoArea(Publication(*sources, published, options.version), files);
    if (!built) return built.status();
    area_files = std::move(*built);
  }
  // Everything is in memory now: only writing can fail from here on.
  if (!KeepsProgramFolder(options)) {
    if (Status s =
            WriteProgramFolder(first->folder, first->data_files, first->profile, options.target);
        !s)
      return s;
  }
  return WriteDemoArea(area_files, options.area);
}

}  // namespace mirvo::mirvoctl

// `RevalidateOrder`: the walk over the order's lines against the price list in force, and the
// removal of the vanished lines that the report window offers.
#include "order/order_revalidate.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>

#include "order/item_dialog_discounts.h"
#include "order/order_session.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

// The key and fallback text that RevalidationEntry uses to label a line's quantity.
constexpr OrderText kAmountChanged{"AmountChanged", "- množství:"};
// The window's own texts; a language file translates them by the window's object names.
constexpr std::string_view kReportCaption = "Informace";
constexpr std::string_view kInstruction =
    "Objednávka se změnila. Zkontrolujte prosím objednávku před odesláním.";

double NumberOrZero(std::string_view text) {
  return text::ParseNumber(text).value_or(0);
}

// Prices are compared as they are written with two decimals: 10.004 and 10.00 are the same.
bool SameInCents(double a, double b) {
  return text::FormatFixed(a, 2) == text::FormatFixed(b, 2);
}

// The display of the order table is suspended for the run and given back on every way out; a
// line left in edit by a failure is dropped.
class SuspendedDisplay {
 public:
  // BeginUpdate here and EndUpdate in the destructor stay paired even when the walk throws.
  explicit SuspendedDisplay(tables::MemTable& table) : table_(table) { table_.BeginUpdate(); }
  ~SuspendedDisplay() {
    // A record still in edit is cancelled before the display is resumed, so a failed line is never
    // posted by a later step.
    if (table_.State() != tables::EditState::Browse) table_.Cancel();
    table_.EndUpdate();
  }
  SuspendedDisplay(const SuspendedDisplay&) = delete;
  SuspendedDisplay& operator=(const SuspendedDisplay&) = delete;

 private:
  tables::MemTable& table_;
};

}  // namespace

// One run's walk over the lines (step by step as the lines are refreshed), with the lookups it
// builds once: price lines by code and by code and group, variants by their unique code, the
// customer's prices and the replacement codes.
class LineRevalidation {
 public:
  // Customer prices come as "code=value" lines split at the first '='; lines without '=' are
  // ignored. Because emplace does not overwrite, the first entry of a duplicate code wins. The
  // replacement codes from vazba_data map ID_Zbozi to NewID and are read only when both fields
  // exist.
  LineRevalidation(OrderSession& order, const RevalidationSettings& rs, bool reprice,
                   const std::vector<std::string>& customer_prices, RevalidationResult& result)
      : order_(order),
        t_(order.obj()),
        f_(order.obj()),
        s_(order.settings()),
        rs_(rs),
        reprice_(reprice),
        result_(result) {
    IndexPriceLines();
    IndexVariants();
    for (const std::string& line : customer_prices) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos)
        customer_prices_.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    const tables::MemTable& vazba = order_.env_.tables.vazba_data;
    const int key = vazba.FieldIndex("ID_Zbozi");
    const int value = vazba.FieldIndex("NewID");
    if (key >= 0 && value >= 0) {
      for (uint32_t row = 0; row < vazba.TotalRowCount(); ++row)
        new_ids_.emplace(vazba.TextAt(row, key), vazba.TextAt(row, value));
    }
  }

  // Every line in table order; packaging lines that a rebuild adds are not walked again.
  void Run() {
    std::vector<uint32_t> marks;
    // Bookmarks are taken before any change because Line can append or delete packaging lines,
    // which shifts physical rows. A bookmark whose row has gone is skipped.
    for (uint32_t row : t_.OrderedRows()) marks.push_back(t_.BookmarkOf(row));
    for (uint32_t mark : marks) {
      if (const std::optional<uint32_t> row = t_.RowOfBookmark(mark)) Line(*row, mark);
    }
  }

  const std::vector<uint32_t>& quantity_changed() const { return quantity_changed_; }

 private:
  struct Candidate {
    std::string lookup;               // the code the price list is searched for
    std::optional<uint32_t> variant;  // the variant's row of `VarData`
  };

  const std::vector<std::string>& price_lines() const { return order_.env_.price_list.price_lines; }

  void IndexPriceLines() {
    const std::vector<std::string>& lines = price_lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string code = text::FieldOf(lines[i], 1);
      // The key joins code and group with '\n'. emplace keeps the earliest price line for a
      // duplicate key, and the same holds for by_code_.
      by_code_group_.emplace(code + '\n' + text::FieldOf(lines[i], 3), i);
      by_code_.emplace(std::move(code), i);
    }
  }

  void IndexVariants() {
    if (!rs_.variants) return;
    const tables::MemTable& var = order_.env_.tables.var_data;
    const int unique = var.FieldIndex("EAN_Unique");
    if (unique < 0 || var.FieldIndex("EAN") < 0) return;
    for (uint32_t row = 0; row < var.TotalRowCount(); ++row)
      variants_.emplace(var.TextAt(row, unique), row);
  }

  // The exact code and group are tried first, then the code alone, so an item whose group changed
  // in the price list still finds its line.
  std::optional<size_t> FindPriceLine(const std::string& code, const std::string& group) const {
    if (auto found = by_code_group_.find(code + '\n' + group); found != by_code_group_.end())
      return found->second;
    if (auto found = by_code_.find(code); found != by_code_.end()) return found->second;
    return std::nullopt;
  }

  Candidate LookupCode(const std::string& ean) const {
    const auto found = variants_.find(ean);
    // A code that is a variant's unique code resolves to the variant's main EAN and its VarData
    // row; any other code looks itself up.
    if (found == variants_.end()) return {ean, std::nullopt};
    const tables::MemTable& var = order_.env_.tables.var_data;
    return {var.TextAt(found->second, var.FieldIndex("EAN")), found->second};
  }

  // The band price of price line i: a dealer's column of the band, a customer's whole band line
  // (column 6 of the price line without one).
  double BandPrice(size_t i) const {
    const std::vector<std::string>& bands = order_.env_.price_list.band_lines;
    if (s_.dealer)
      return i < bands.size() ? NumberOrZero(text::FieldOf(bands[i], s_.price_band)) : 0;
    if (i < bands.size()) return NumberOrZero(bands[i]);
    return NumberOrZero(text::FieldOf(price_lines()[i], 6));
  }

  double WithQuantityDiscount(const std::string& code, const std::string& group, double price,
                              double ks) const {
    return QuantityDiscountPrice(order_.env_.tables.sleva_data, rs_.quantity_discounts, code, group,
                                 price, ks, rs_.quantity_discounts_by_code);
  }

  // A negative index (a column absent from Obj) is ignored, and SetValue's status is dropped.
  void Set(int field, tables::Value value) {
    if (field >= 0) (void)t_.SetValue(field, std::move(value));
  }
  void Set(std::string_view name, tables::Value value) {
    Set(t_.FieldIndex(name), std::move(value));
  }

  void Line(uint32_t row, uint32_t mark) {
    const std::string ean = t_.TextAt(row, f_.ean);
    const std::string group = t_.TextAt(row, f_.skupina);
    double ks = t_.NumberAt(row, f_.ks);
    const Candidate candidate = LookupCode(ean);
    const int keep = t_.FieldIndex("Neaktualizovat");
    // A line marked Neaktualizovat "1" is left completely untouched and goes into no report list.
    if (keep >= 0 && t_.TextAt(row, keep) == "1") return;
    const std::optional<size_t> index = FindPriceLine(candidate.lookup, group);
    if (!index) {
      // Flag '2' marks a line whose item is no longer in the price list. It is kept by bookmark
      // for the report and for RemoveVanishedLines.
      result_.changes.push_back({'2', ean, mark});
      return;
    }
    // If the row cannot be reached or edited, the line is skipped without any entry.
    if (!t_.GotoRow(row) || !t_.Edit().ok()) return;
    const std::string& line = price_lines()[*index];
    auto column = [&line](int n) { return text::FieldOf(line, n); };
    Set(f_.nazev, column(2));
    Set(f_.skupina, column(3));
    Set(f_.je_obal, text::IntegerOrZero(column(28)));
    std::optional<double> p;
    if (candidate.variant) p = VariantPrice(*candidate.variant, *index, ks);
    // With Neslevit 0, k is 1 and the customer discount applies in full (discount 10 makes cena_s
    // = cena × 0.9); with Neslevit 1, k is 0 and cena_s equals cena.
    const double k = 1 - static_cast<double>(text::IntegerOrZero(column(33)));
    // Repricing runs before Refresh, so VariantPrice reads the Neslevit already stored on the
    // line, not the price line's new value.
    if (reprice_) Reprice(p, candidate.lookup, *index, k, ks, mark);
    Refresh(line, *index, candidate.variant.has_value());
    if (s_.minimum.active &&
        order_.AdjustToMinimumAndMultiple(ks, tables::RowView(t_, row, &t_), false)) {
      Set(f_.ks, ks);
      // A quantity change is recorded by bookmark and reported in its own list.
      quantity_changed_.push_back(mark);
    }
    if (s_.surcharges) Set(f_.prirazka, order_.Surcharge(ean));
    // cena_s is recomputed from whatever cena repricing left, with the same k as above.
    const double cena_s = t_.AsFloat(f_.cena) * (1 - k * s_.customer_discount / 100);
    Set(f_.cena_s, cena_s);
    Set(f_.cena_e, cena_s / s_.mena_kurz);
    if (Status posted = t_.Post(); !posted) {
      t_.Cancel();
      order_.LogFailure(posted.message(), "Kontrola objednavky");
      return;
    }
    // Packaging is rebuilt only after the line is posted, and only in the new format. A line
    // without a group passes -1, so UpdatePackagingLines assigns one. Lines it appends get
    // bookmarks that Run never collected.
    const std::string definition = t_.TextAt(row, f_.obal);
    if (!definition.empty() && s_.packaging_new_format) {
      order_.UpdatePackagingLines(row, definition, PackagingGroup(t_, f_, row).value_or(-1), ks);
    }
  }

  // The variant's own data, and its price as the candidate (nullopt: the band price applies).
  std::optional<double> VariantPrice(uint32_t variant, size_t index, double ks) {
    const tables::MemTable& var = order_.env_.tables.var_data;
    const std::string main_code = var.TextAt(variant, var.FieldIndex("EAN"));
    for (std::string_view name : {"V1", "V2", "Text1", "Text2"}) {
      const int field = var.FieldIndex(name);
      if (field >= 0) Set(name, var.TextAt(variant, field));
    }
    Set("EAN_Hlavni", main_code);
    std::optional<double> p;
    const int own = var.FieldIndex("Cena" + std::to_string(s_.price_band));
    // A dealer with a maximum discount set keeps the line's current price unless Neslevit is 1.
    // Otherwise the variant's column for the customer's band is used, then Cena1; an empty text
    // counts as no price.
    if (s_.dealer && t_.AsInteger("Neslevit") != 1 && rs_.dealer_max_discount > 0) {
      p = t_.AsFloat(f_.cena);
    } else if (own >= 0 && s_.price_band != 0 && !var.TextAt(variant, own).empty()) {
      p = var.NumberAt(variant, own);
    } else if (const int first = var.FieldIndex("Cena1");
               first >= 0 && !var.TextAt(variant, first).empty()) {
      p = var.NumberAt(variant, first);
    }
    // No price, a zero price or variant prices switched off all fall back to the main item's band
    // price with its quantity discount.
    if (!p || *p == 0 || rs_.variant_price_off) {
      p = WithQuantityDiscount(main_code, t_.AsString(f_.skupina), BandPrice(index), ks);
    }
    return p;
  }

  void Reprice(std::optional<double> p, const std::string& code, size_t index, double k, double ks,
               uint32_t mark) {
    const std::string ean = t_.AsString(f_.ean);
    if (rs_.customer_prices) {
      p.reset();
      // Customer prices replace any variant price; the price is the text before the first ';'. A
      // code without an entry leaves p empty, so the band price applies.
      if (auto found = customer_prices_.find(code); found != customer_prices_.end()) {
        const std::string& value = found->second;
        p = NumberOrZero(std::string_view(value).substr(0, value.find(';')));
      }
    }
    double r = 0;
    if (p) {
      r = *p;
      Set(f_.cena_cenik, r);
    } else {
      const double band = BandPrice(index);
      Set(f_.cena_cenik, band);
      // Here the quantity discount is looked up by the line's own EAN, whereas VariantPrice uses
      // the main code.
      r = WithQuantityDiscount(ean, t_.AsString(f_.skupina), band, ks);
    }
    // A change is judged and reported for non-dealers on non-packaging lines, or whenever a
    // candidate price exists: '0' when equal in cents, '1' when different.
    if ((!s_.dealer && t_.AsInteger(f_.je_obal) != 1) || p) {
      // A price written to the order file after the discount was read back as it stands; taken
      // as the undiscounted price again, it is not counted as a change.
      const double cena = t_.AsFloat(f_.cena);
      // Example: customer discount 10, k 1, stored cena 90 and r 100. 0.9 × 100 matches 90 in
      // cents, so cena becomes 100 before the comparison, which then reports '0'.
      if (rs_.price_after_discount && SameInCents(cena, (1 - k * s_.customer_discount / 100) * r))
        Set(f_.cena, r);
      const bool same = SameInCents(t_.AsFloat(f_.cena), r);
      result_.changes.push_back({same ? '0' : '1', ean, mark});
      Set(f_.cena, r);
    }
    // With this setting the new price is written whatever the branch above decided, including for
    // dealers and packaging lines.
    if (rs_.reprice_on_band_change) Set(f_.cena, r);
  }

  // The line's item data from the price line (text columns as they stand).
  void Refresh(const std::string& line, size_t index, bool variant) {
    auto column = [&line](int n) { return text::FieldOf(line, n); };
    const std::string ean = t_.AsString(f_.ean);
    Set(f_.baleni, NumberOrZero(column(4)));
    Set(f_.dph, rs_.vat_applies ? NumberOrZero(column(5)) : 0.0);
    const std::vector<std::string>& states = order_.env_.price_list.picture_states;
    Set(f_.obr, index < states.size() ? text::IntFieldOf(states[index], 1) : int64_t{0});
    Set(f_.obr_name, column(12));
    std::string note = column(17);
    std::string expanded;
    // Each '~' in the note column becomes a CRLF line break.
    for (char c : note) expanded += c == '~' ? std::string("\r\n") : std::string(1, c);
    Set("Poznamka", expanded);
    Set("Body", NumberOrZero(column(18)));
    Set(f_.obal, column(19));
    Set(f_.odmena, text::IntegerOrZero(column(20)));
    Set(f_.puv_cena, NumberOrZero(column(21)) / s_.mena_kurz);
    Set("Filtr2", column(24));
    // NeSleva is refreshed from the price line only when the payment discount is off.
    if (!s_.payment_discount) Set(f_.ne_sleva, text::IntegerOrZero(column(26)));
    Set(f_.n_cena, NumberOrZero(column(27)));
    Set(f_.id, column(8));
    Set(f_.mj, column(9));
    Set(f_.skladem, NumberOrZero(column(7)));
    Set(f_.index, static_cast<int64_t>(index));
    Set(f_.zvlastni_soucet, text::IntegerOrZero(column(30)));
    const auto new_id = new_ids_.find(ean);
    Set("NewID", new_id == new_ids_.end() ? std::string() : new_id->second);
    Set("Neobjednat", text::IntegerOrZero(column(31)));
    Set("Rozbalit", text::IntegerOrZero(column(32)));
    Set("Neslevit", text::IntegerOrZero(column(33)));
    for (int n = 0; n < 3; ++n) {
      // Text1 to Text3 come from columns 34 to 36, except on a variant line where variant_text
      // keeps that text (set from VarData above).
      if (!(variant && rs_.variant_text[n])) Set("Text" + std::to_string(n + 1), column(34 + n));
    }
    Set("INT1", text::IntegerOrZero(column(37)));
    Set("INT2", text::IntegerOrZero(column(38)));
    Set("FLOAT1", NumberOrZero(column(39)));
    Set("FLOAT2", NumberOrZero(column(40)));
    Set("ID_Rozvozu", column(41));
    Set("MinObjMnozstvi", NumberOrZero(column(42)));
    Set("Paleta", NumberOrZero(column(44)));
    Set("MinimalniCena", NumberOrZero(column(45)));
    Set("MaximalniCena", NumberOrZero(column(46)));
  }

  OrderSession& order_;
  tables::MemTable& t_;
  const ObjFields f_;
  const OrderSettings& s_;
  const RevalidationSettings& rs_;
  const bool reprice_;
  RevalidationResult& result_;
  std::unordered_map<std::string, size_t> by_code_;
  std::unordered_map<std::string, size_t> by_code_group_;
  std::unordered_map<std::string, uint32_t> variants_;
  std::unordered_map<std::string, std::string> customer_prices_;
  std::unordered_map<std::string, std::string> new_ids_;
  std::vector<uint32_t> quantity_changed_;
};

// Formats one numbered report entry from the line's name and current quantity. It gives an empty
// string when the bookmark no longer resolves.
std::string OrderSession::RevalidationEntry(size_t n, uint32_t mark) const {
  const tables::MemTable& table = obj();
  const std::optional<uint32_t> row = table.RowOfBookmark(mark);
  if (!row) return {};
  const ObjFields f(table);
  return std::to_string(n) + ": " + table.TextAt(*row, f.nazev) + " " +
         Lookup(env_.messages, kAmountChanged) + " " +
         text::FormatNumber(table.NumberAt(*row, f.ks));
}

// Reloads settings and then stops at once when the data is read-only, with no recalculation.
// Otherwise it walks every line with the display suspended, recomputes the totals, and builds the
// numbered report lists from the recorded changes. The report is shown when due, and the vanished
// lines are removed only if the dialog returns true. Observers are notified at the end.
RevalidationResult OrderSession::RevalidateOrder(bool reprice, bool removing) {
  ReloadSettings();
  RevalidationResult result;
  result.reprice = reprice;
  result.removing = removing;
  if (settings_.read_only_data) return result;
  if (obj().TotalRowCount() == 0) {
    // Nothing to check: the totals are recomputed, and an empty order is not written out again.
    RecalcOrder();
    return result;
  }
  const RevalidationSettings rs =
      revalidation_settings_ ? revalidation_settings_() : RevalidationSettings{};
  result.old_value = totals_.all_gross;
  std::vector<std::string> customer_prices;
  if (rs.customer_prices) {
    // Prices that cannot be read leave the band prices in force.
    customer_prices = customer_prices_ ? customer_prices_() : env_.price_list.customer_prices;
  }
  std::vector<uint32_t> quantity_marks;
  {
    SuspendedDisplay suspended(obj());
    try {
      // An exception ends the walk partway: lines already posted stay changed, and result.changes
      // keeps what was recorded up to then.
      LineRevalidation walk(*this, rs, reprice, customer_prices, result);
      walk.Run();
      quantity_marks = walk.quantity_changed();
    } catch (const std::exception& error) {
      LogFailure(error.what(), "Kontrola objednavky");
    }
  }
  RecalcOrder();
  result.new_value = totals_.all_gross;
  for (const ChangeEntry& entry : result.changes) {
    // Each list is numbered on its own from 1, using its current size.
    if (entry.flag == '1')
      result.price_changed.push_back(
          RevalidationEntry(result.price_changed.size() + 1, entry.line));
    if (entry.flag == '2')
      result.removed.push_back(RevalidationEntry(result.removed.size() + 1, entry.line));
  }
  for (uint32_t mark : quantity_marks)
    result.quantity_changed.push_back(RevalidationEntry(result.quantity_changed.size() + 1, mark));
  result.report_due = ReportDue(result, settings_.dealer, rs);
  if (result.report_due && change_report_ != nullptr) {
    ChangeReportRequest request;
    request.caption = kReportCaption;
    request.instruction = kInstruction;
    request.paragraphs = ChangeReportParagraphs(result, env_.messages);
    // Whether the removal box is offered depends on mazat_polozky and on whether any change was
    // recorded at all.
    request.removal = RemovalBoxStateFor(rs.mazat_polozky, result.changes.empty());
    request.file_name = rs.report_file_name;
    request.tablet = rs.tablet;
    result.report_shown = true;
    if (change_report_->ShowChangeReport(request))
      result.lines_removed = RemoveVanishedLines(result);
  }
  OrderChanged();
  return result;
}

// Collects the rows of every line flagged '2', widening a packaged item to every line of its
// packaging group and skipping duplicates. Any pending edit is cancelled, then all rows are
// deleted in one call. The return value counts the packaging lines too.
size_t OrderSession::RemoveVanishedLines(const RevalidationResult& result) {
  tables::MemTable& table = obj();
  const ObjFields f(table);
  std::vector<uint32_t> rows;
  for (auto entry = result.changes.rbegin(); entry != result.changes.rend(); ++entry) {
    if (entry->flag != '2') continue;
    const std::optional<uint32_t> row = table.RowOfBookmark(entry->line);
    if (!row) continue;
    // An item with packaging goes with its packaging lines, as removing it by hand does.
    std::vector<uint32_t> lines = {*row};
    if (KindOfLine(table, f, *row) == LineKind::Packaged) {
      if (const std::optional<int64_t> group = PackagingGroup(table, f, *row))
        lines = LinesOfGroup(table, f, *group);
    }
    for (uint32_t line : lines) {
      if (std::find(rows.begin(), rows.end(), line) == rows.end()) rows.push_back(line);
    }
  }
  if (table.State() != tables::EditState::Browse) table.Cancel();
  const size_t count = rows.size();
  if (count > 0) table.DeleteRows(std::move(rows));
  return count;
}

}  // namespace mirvo::order

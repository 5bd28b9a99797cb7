// The packaging lines that follow an item with a packaging definition (`UpdatePackagingLines`).
#include <limits>

#include "order/order_session.h"
#include "order/order_uuid.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace mirvo::order {

namespace {

double NumberOrZero(std::string_view text) {
  return text::ParseNumber(text).value_or(0);
}

}  // namespace

// Maps a Data row to its price line through the price-list index stored in kIndex. A negative or
// too-large index gives an empty view, which callers read as "not in the price list". The view
// points into env_.price_list.price_lines.
std::string_view OrderSession::PriceLineOf(uint32_t data_row) const {
  const auto index = static_cast<int64_t>(env_.tables.data.NumberAt(data_row, catalog::kIndex));
  const std::vector<std::string>& lines = env_.price_list.price_lines;
  if (index < 0 || static_cast<size_t>(index) >= lines.size()) return {};
  return lines[static_cast<size_t>(index)];
}

double OrderSession::PackagingPrice(uint32_t packaging_row, const PackagingKind& kind) const {
  const OrderSettings& s = settings_;
  // The list price is column 6 of the packaging item's own price line, and 0 when that column is
  // missing or unreadable.
  const double list_price = NumberOrZero(text::FieldOf(PriceLineOf(packaging_row), 6));
  if (s.packaging_new_format) {
    if (kind.fixed_price != 0) return kind.fixed_price;
    // A non-zero fixed price wins outright; otherwise a discount lowers the list price, e.g. list
    // 200 with 15 percent gives 200 × 0.85 = 170.
    return kind.discount_percent != 0 ? list_price * (1 - kind.discount_percent / 100) : list_price;
  }
  if (!s.dealer) return list_price;
  // A dealer pays the packaging item's price in the customer's band.
  const auto index =
      static_cast<int64_t>(env_.tables.data.NumberAt(packaging_row, catalog::kIndex));
  const std::vector<std::string>& bands = env_.price_list.band_lines;
  // The band line is found by the same kIndex; an index outside the band lines gives 0, not the
  // list price.
  if (index < 0 || static_cast<size_t>(index) >= bands.size()) return 0;
  // The customer's band number picks the field of the band line.
  return NumberOrZero(text::FieldOf(bands[static_cast<size_t>(index)], s.price_band));
}

Status OrderSession::WritePackagingLine(uint32_t packaging_row, std::optional<uint32_t> existing,
                                        int64_t group, double quantity, const PackagingKind& kind,
                                        const std::string& uuid) {
  const OrderSettings& s = settings_;
  tables::MemTable& table = obj();
  const ObjFields f(table);
  const std::string_view line = PriceLineOf(packaging_row);
  auto column = [&](int n) { return text::FieldOf(line, n); };
  // With an existing row, that line is edited in place; otherwise a new row is appended. Every
  // write below lands on whichever record is now current.
  if (existing) {
    if (!table.GotoRow(*existing)) return Status::Error("Řádek obalu již neexistuje.");
    if (Status edit = table.Edit(); !edit) return edit;
  } else if (Status append = table.Append(); !append) {
    return append;
  }
  std::vector<std::pair<int, tables::Value>> values = {
      {f.ean, column(1)},
      {f.nazev, column(2)},
      {f.skupina, column(3)},
      {f.baleni, NumberOrZero(column(4))},
      {f.dph, NumberOrZero(column(5))},
  };
  const double price = PackagingPrice(packaging_row, kind);
  // NeSleva is not among the values written here, so the discount flag is read from the current
  // record as it stands after Edit or Append.
  const double ne_sleva = table.AsFloat(f.ne_sleva);
  // Packaging lines have always carried the discounted price in `CenaE`, like item lines.
  const double price_s = DiscountedPrice(price, ne_sleva, s.customer_discount);
  values.emplace_back(f.cena, price);
  values.emplace_back(f.cena_s, price_s);
  // CenaE is the discounted price converted by the currency rate mena_kurz.
  values.emplace_back(f.cena_e, price_s / s.mena_kurz);
  if (s.packaging_new_format) {
    values.emplace_back(f.puv_cena, NumberOrZero(column(21)) / s.mena_kurz);
    values.emplace_back(f.id, column(8));
  }
  // Column 16 is the picture's time on the server (a DOS date-time); one that does not fit the
  // integer field is left out rather than losing the line.
  const int64_t picture = text::IntegerOrZero(column(16));
  if (picture >= std::numeric_limits<int32_t>::min() &&
      picture <= std::numeric_limits<int32_t>::max()) {
    values.emplace_back(f.obr, picture);
  }
  values.emplace_back(f.obr_name, column(12));
  values.emplace_back(f.je_obal, text::IntegerOrZero(column(28)));
  values.emplace_back(f.zvlastni_soucet, text::IntegerOrZero(column(30)));
  values.emplace_back(f.ks, quantity);
  values.emplace_back(f.id_obalu, group);
  if (s.online) {
    values.emplace_back(f.text1, column(34));
    values.emplace_back(f.uuid, uuid);
  }
  // A field index below 0 means the table lacks that column and the value is skipped. The first
  // SetValue that fails cancels the whole record, so no half-written line is posted.
  for (auto& [field, value] : values) {
    if (field < 0) continue;
    if (Status set = table.SetValue(field, value); !set) {
      table.Cancel();
      return set;
    }
  }
  if (Status posted = table.Post(); !posted) {
    table.Cancel();
    return posted;
  }
  return Status::Ok();
}

// Makes the packaging lines of one item match its definition and quantity. A group of 0 or less
// means the item has no group yet: a new number is taken and posted into the item's id_obalu
// before any packaging line refers to it, and a failure there ends the update. Each kind found in
// the price list then gets its line in the group created or updated when its quantity is positive,
// or deleted when the quantity is 0.
void OrderSession::UpdatePackagingLines(uint32_t item_row, std::string_view definition,
                                        int64_t group, double item_quantity) {
  const OrderSettings& s = settings();
  tables::MemTable& table = obj();
  const ObjFields f(table);
  // A bookmark is kept rather than the row number because appends and deletes below may shift
  // physical rows. The cursor is returned to it at the end.
  const uint32_t item_mark = table.BookmarkOf(item_row);
  if (group <= 0) {
    group = NextPackagingGroup(table, f);
    Status grouped = table.GotoRow(item_row) ? table.Edit() : Status::Error("no item line");
    if (grouped) grouped = table.SetValue(f.id_obalu, tables::Value{group});
    if (grouped) grouped = table.Post();
    if (!grouped) {
      table.Cancel();
      LogFailure(grouped.message(), "Obaly");
      return;
    }
  }
  const std::string kept_definition(definition);  // the line may move while lines change
  for (const PackagingKind& kind :
       ParsePackagingDefinition(kept_definition, s.packaging_new_format)) {
    const std::optional<uint32_t> packaging_row =
        FindDataRow(kind.code, s.packaging_new_format ? std::string_view(kind.group) : "");
    if (!packaging_row || PriceLineOf(*packaging_row).empty()) continue;  // not in the price list
    const double quantity = PackagingQuantity(item_quantity, kind);
    const std::optional<uint32_t> existing = FindPackagingLine(table, f, kind.code, group);
    if (quantity > 0) {
      // An existing line keeps its UUID so that the local and server lines stay paired; a new UUID
      // is made only when online.
      std::string uuid = existing ? table.TextAt(*existing, f.uuid) : std::string();
      if (s.online) {
        if (uuid.empty()) uuid = NewShortUuid();
        const std::string_view line = PriceLineOf(*packaging_row);
        OnlineLineRequest write{kind.code,
                                text::FieldOf(line, 3),
                                PackagingPrice(*packaging_row, kind),
                                quantity,
                                text::FieldOf(line, 34),
                                LinePosition(existing),
                                std::string(),
                                uuid,
                                false};
        const std::optional<OnlineLineResult> written = WriteOnline(std::move(write));
        // A failed online write only shows a message, and the local line is still written below.
        if (!written || !written->ok) {
          env_.prompts.ShowTyped(kPackagingWriteFailed, text::MessageType::Info);
        }
      }
      if (Status st = WritePackagingLine(*packaging_row, existing, group, quantity, kind, uuid);
          !st) {
        LogFailure(st.message(), "Obaly");
      }
    } else if (existing) {
      (void)DeleteLine(*existing, f);
    }
  }
  // The cursor goes back to the item the packaging belongs to.
  if (const std::optional<uint32_t> row = table.RowOfBookmark(item_mark)) (void)table.GotoRow(*row);
}

}  // namespace mirvo::order

// Storing an item dialog's entry as an order line (`StoreItemEntry`).
#include "order/order_session.h"

#include <algorithm>

#include "text/numbers.h"

namespace mirvo::order {

namespace {

// The first `limit` characters of a UTF-8 text.
std::string FirstCharacters(std::string_view text, size_t limit) {
  // Counts only lead bytes and skips continuation bytes, so a multi-byte character is never cut.
  // For "čaj" with limit 2: the two bytes of "č" count as 1, "a" makes 2, and at "j" the first
  // three bytes "ča" are returned.
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    if (characters == limit) return std::string(text.substr(0, i));
    ++characters;
  }
  // A text of `limit` characters or fewer comes back whole.
  return std::string(text);
}

}  // namespace

std::string OrderSession::LineNote(std::string_view note) const {
  constexpr size_t kFieldLength = 100;  // `PolPoznamka` text(100)
  size_t limit = kFieldLength;
  // `PoznPolDelka` can only narrow the field's 100 characters: 40 gives 40, while 150 stays at
  // 100.
  if (settings_.note_length > 0)
    limit = std::min(limit, static_cast<size_t>(settings_.note_length));
  return FirstCharacters(note, limit);
}

// Returns the `Prirazka` of the first `prirazky_data` row whose item and customer both match. It
// gives 0 when a column is missing or no row matches, which is also the case for a Klient's empty
// `customer_id` unless a row has an empty customer.
double OrderSession::Surcharge(std::string_view ean) const {
  const tables::MemTable& table = env_.tables.prirazky_data;
  const int customer = table.FieldIndex("ID_Odberatele");
  const int item = table.FieldIndex("ID_Zbozi");
  const int value = table.FieldIndex("Prirazka");
  if (customer < 0 || item < 0 || value < 0) return 0;
  for (uint32_t row = 0; row < table.TotalRowCount(); ++row) {
    if (table.TextAt(row, item) == ean && table.TextAt(row, customer) == settings_.customer_id) {
      return table.NumberAt(row, value);
    }
  }
  return 0;
}

void OrderSession::EnsurePriceDifferenceFields() {
  const OrderSettings& s = settings_;
  tables::MemTable& table = obj();
  // Adding a field empties a table, so the fields come with the first line of an order; an order
  // loaded with lines brings them from its file.
  if (!(s.price_changes || s.margin_prices) || table.TotalRowCount() > 0) return;
  auto add = [&](const char* name) {
    if (table.HasField(name)) return;
    tables::FieldDef def;
    def.name = name;
    def.type = tables::FieldType::Float;
    (void)table.AddField(std::move(def));
  };
  add("RozdilCeny");
  // `RozdilCeny` serves both price changes and margin prices, but `TypZmenyCeny` only serves price
  // changes.
  if (s.price_changes) add("TypZmenyCeny");
}

void OrderSession::WritePriceDifference(const ItemEntry& entry, const ObjFields& f,
                                        double difference, bool previous_increase) {
  const OrderSettings& s = settings_;
  tables::MemTable& table = obj();
  if (s.price_changes) {
    if (f.rozdil_ceny >= 0) (void)table.SetValue(f.rozdil_ceny, tables::Value{difference});
    if (s.price_increase && difference != 0 && f.typ_zmeny_ceny >= 0) {
      // The change is marked as an increase when either the new entry or the line it replaces was
      // one. It is written only for a non-zero difference, so a difference of 0 leaves the old
      // mark in place.
      const double kind = entry.price_increase || previous_increase ? 1 : 0;
      (void)table.SetValue(f.typ_zmeny_ceny, tables::Value{kind});
    }
  } else if (s.margin_prices && f.rozdil_ceny >= 0) {
    (void)table.SetValue(f.rozdil_ceny, tables::Value{entry.price_difference});
  }
}

Status OrderSession::FillItemLine(const ItemEntry& entry, double quantity, uint32_t data_row,
                                  const ObjFields& f, double difference, bool previous_increase) {
  const OrderSettings& s = settings_;
  const tables::MemTable& data = env_.tables.data;
  tables::MemTable& table = obj();
  // A failed copy returns at once while the line is still being edited; StoreItemEntry then
  // cancels the edit.
  for (const auto& [from, to] : CopiedFieldPairs(data, table)) {
    if (Status set = table.SetValue(to, tables::Value{data.TextAt(data_row, from)}); !set) {
      return set;
    }
  }
  auto set_number = [&](int field, double value) -> Status {
    return field < 0 ? Status::Ok() : table.SetValue(field, tables::Value{value});
  };
  // The customer's discount with the `NeSleva` just copied from the price list.
  const double price_s =
      DiscountedPrice(entry.unit_price, table.AsFloat(f.ne_sleva), s.customer_discount);
  // Every element of the braced list is evaluated before the loop runs, so all six fields are set
  // and only then is the first failure returned.
  for (Status set :
       {set_number(f.cena, entry.unit_price), set_number(f.cena_s, price_s),
        // `CenaE` is the discounted unit price in the display currency, as in
        // `Data`, in a changed line, in packaging lines and after repricing.
        set_number(f.cena_e, price_s / s.mena_kurz),
        set_number(f.cena_cenik, data.NumberAt(data_row, catalog::kCenaE)),
        set_number(f.skladem, data.NumberAt(data_row, catalog::kKs)), set_number(f.ks, quantity)}) {
    if (!set) return set;
  }
  WritePriceDifference(entry, f, difference, previous_increase);
  if (Status set = table.SetValue(f.pol_poznamka, tables::Value{LineNote(entry.note)}); !set) {
    return set;
  }
  // The failures of the optional fields below are ignored and do not stop the line from being
  // posted.
  if (s.surcharges) {
    (void)set_number(f.prirazka, Surcharge(data.RawTextAt(data_row, catalog::kEAN)));
  }
  if (s.payment_discount) {
    (void)set_number(f.ne_sleva, entry.no_discount == "1" ? 1.0 : 0.0);
  }
  if (s.margin_prices) (void)set_number(f.n_cena, entry.margin_price);
  if (s.dealer) (void)set_number(f.proc_sleva, entry.discount_percent);
  return Status::Ok();
}

Status OrderSession::StoreItemEntry(const ItemEntry& entry, uint32_t data_row,
                                    std::optional<uint32_t> line, const std::string& line_uuid) {
  const OrderSettings& s = settings();
  tables::MemTable& table = obj();
  // A result of -1 means "remove" only for an existing line; for a new line it falls into the next
  // check and nothing is stored.
  if (line && entry.result == -1) {
    RemoveLine(*line);
    OrderChanged();
    return Status::Ok();
  }
  // Cancelling, or a row that lies beyond `Data`, stores nothing, but the observers are still told
  // of a change.
  if (entry.result <= 0 || data_row >= env_.tables.data.TotalRowCount()) {
    OrderChanged();
    return Status::Ok();
  }
  double quantity = entry.quantity;
  // The adjusted quantity is used even when the rule changed it; the returned flag is ignored.
  AdjustToMinimumAndMultiple(quantity, tables::RowView(env_.tables.data, data_row), true);
  // The fields are added before ObjFields is built, so that its indices include `RozdilCeny` and
  // `TypZmenyCeny`.
  EnsurePriceDifferenceFields();
  const ObjFields f(table);

  double difference = entry.price_difference;
  bool previous_increase = false;
  // The old values are read by physical row before GotoRow and Edit move the cursor of `Obj`.
  if (line) {
    // A changed line keeps the price difference it had.
    if (s.price_changes && f.rozdil_ceny >= 0) difference = table.NumberAt(*line, f.rozdil_ceny);
    if (s.price_changes && f.typ_zmeny_ceny >= 0) {
      previous_increase = table.NumberAt(*line, f.typ_zmeny_ceny) == 1;
    }
    if (!table.GotoRow(*line)) return Status::Error("Řádek objednávky již neexistuje.");
    if (Status edit = table.Edit(); !edit) return edit;
  } else {
    if (Status append = table.Append(); !append) return append;
    if (f.uuid >= 0 && !line_uuid.empty()) {
      if (Status set = table.SetValue(f.uuid, tables::Value{line_uuid}); !set) {
        // Cancelling the append keeps an empty line out of the order when the UUID cannot be set.
        table.Cancel();
        return set;
      }
    }
  }
  Status filled = FillItemLine(entry, quantity, data_row, f, difference, previous_increase);
  if (filled) filled = table.Post();
  // Cancelling after a failed fill or post returns the order to its state before the entry.
  if (!filled) {
    table.Cancel();
    return filled;
  }
  // After Post the cursor is on the stored line. A new line, or a changed line without a group,
  // gets -1, so UpdatePackagingLines allocates a new group.
  if (const std::optional<uint32_t> item_row = table.CurrentRow()) {
    const std::string definition = table.TextAt(*item_row, f.obal);
    if (!definition.empty()) {
      const int64_t group = line ? PackagingGroup(table, f, *item_row).value_or(-1) : -1;
      UpdatePackagingLines(*item_row, definition, group, quantity);
    }
  }
  OrderChanged();
  return Status::Ok();
}

}  // namespace mirvo::order

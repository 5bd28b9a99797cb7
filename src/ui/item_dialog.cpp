/*
 * Shows one order item's quantity, prices, dealer price, price change, surcharge and note as a Qt
 * dialog over order::ItemDialogModel, which holds the logic. The constructor builds the groups,
 * registering each line edit in fields_ and each value label in labels_, then refresh() copies the
 * model's view onto every widget. Typing, leaving a field, buttons and sub-dialogs all call the
 * model through run(), which ignores nested calls while busy_ is set and refreshes afterwards.
 * ItemDialogQt creates one dialog per request and returns its entry only when it was accepted.
 */
#include "ui/item_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "order/item_dialog_quantity.h"
#include "ui/dialogs.h"
#include "ui/item_dialog_tools.h"
#include "ui/number_pad.h"
#include "ui/qt_text.h"

namespace mirvo::ui {
namespace {

using order::ItemField;

// The four quantity fields share the quantity input filter and the single QuantityLeft step on
// leaving.
bool IsQuantity(ItemField f) {
  return f == ItemField::Total || f == ItemField::Packages || f == ItemField::Pieces ||
         f == ItemField::Pallets;
}

// Fields whose typed text goes through the price filter; of these only Percent has no leaving
// step.
bool IsPrice(ItemField f) {
  return f == ItemField::NewPrice || f == ItemField::Percent || f == ItemField::PriceChange;
}

// The field keeps its cursor while the user types: only a text that differs is written.
void SetTextIfChanged(QLineEdit* edit, const std::string& text) {
  const QString q = ToQ(text);
  if (edit->text() != q) edit->setText(q);
}

// Hides or shows the whole form row holding the widget, so a hidden field does not leave its
// caption behind.
void SetRowVisible(QFormLayout* form, QWidget* field, bool visible) {
  form->setRowVisible(field, visible);
}

}  // namespace

// The model is created in the initialiser because every build step reads its view or settings.
// buildQuantityGroup creates price_form_ and may already put the total row into it, so it must run
// before buildPriceGroup attaches that layout to the price group.
ItemDialog::ItemDialog(QWidget* parent, order::ItemDialogContext& context,
                       const order::ItemDialogRequest& request)
    : QDialog(parent), model_(std::make_unique<order::ItemDialogModel>(context, request)) {
  setObjectName(QStringLiteral("PridatF"));
  setModal(true);
  const order::ItemDialogView& v = model_->view();

  QLabel* name = addLabel("NazevL");
  // For example, code "123" and name "Hřebík" show as "123  Hřebík"; an empty name shows the code
  // alone.
  name->setText(ToQ(v.name.empty() ? v.code : v.code + "  " + v.name));
  name->setWordWrap(true);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);

  buildQuantityGroup();
  buildPriceGroup();
  buildExtras();
  buildDealerPanel();
  buildPriceChangePanel();

  auto* left = new QVBoxLayout;
  left->addWidget(quantity_group_);
  left->addWidget(dealer_panel_);
  left->addWidget(price_change_panel_);
  left->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addWidget(price_group_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name);
  layout->addLayout(columns);
  layout->addWidget(run_group_);
  layout->addWidget(surcharge_panel_);
  layout->addWidget(note_group_);
  layout->addWidget(buildButtons());
  // Nothing has text or visibility until this first refresh copies the view onto the widgets.
  refresh();
}

ItemDialog::~ItemDialog() = default;

// Null for a field that was never added; refresh and the build steps dereference the result
// unchecked, so every field they use must be added during construction.
QLineEdit* ItemDialog::field(ItemField which) const {
  const auto it = fields_.find(which);
  return it == fields_.end() ? nullptr : it->second;
}

// Registers the edit under its field, so a second call for the same field would replace the
// mapping. Every field except the note is right-aligned and goes through this dialog's eventFilter
// for "/" and for focus changes.
QLineEdit* ItemDialog::addField(const char* name, ItemField which) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::fromLatin1(name));
  fields_[which] = edit;
  connectField(edit, which);
  if (which != ItemField::Note) {
    edit->setAlignment(Qt::AlignRight);
    edit->installEventFilter(this);
  }
  return edit;
}

// The label is kept in labels_ under this name, and refresh finds it by the same name, so the
// names used there must be registered here. Without a parent the dialog owns it.
QLabel* ItemDialog::addLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent != nullptr ? parent : this);
  label->setObjectName(QString::fromLatin1(name));
  labels_[name] = label;
  return label;
}

// --- Building
// ---------------------------------------------------------------------------------------

void ItemDialog::buildQuantityGroup() {
  const order::ItemDialogView& v = model_->view();
  const order::ItemDialogSettings& s = model_->settings();
  // The caption of the pallet row is a registered label because refreshQuantity rewrites its text
  // from the view.
  quantity_group_ = new QGroupBox(QStringLiteral("Množství"), this);
  quantity_group_->setObjectName(QStringLiteral("MnozstviGB"));
  quantity_form_ = new QFormLayout(quantity_group_);
  quantity_form_->addRow(addLabel("PaletaL"), addField("PaletaE", ItemField::Pallets));
  quantity_form_->addRow(QStringLiteral("Balení"), addField("BaleniE", ItemField::Packages));
  quantity_form_->addRow(QStringLiteral("Kusů"), addField("KusyE", ItemField::Pieces));

  // The total with its buttons; in the compact layout it sits in the price group instead.
  auto* total = new QWidget(this);
  total->setObjectName(QStringLiteral("PocetP"));
  auto* row = new QHBoxLayout(total);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(addField("PocetE", ItemField::Total), 1);
  minus_ = new QPushButton(QStringLiteral("-"), total);
  minus_->setObjectName(QStringLiteral("ButMinus"));
  plus_ = new QPushButton(QStringLiteral("+"), total);
  plus_->setObjectName(QStringLiteral("ButPlus"));
  for (QPushButton* b : {minus_, plus_}) {
    b->setFocusPolicy(Qt::NoFocus);  // the quantity keeps the keyboard
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    row->addWidget(b);
  }
  // The buttons go through run so the new quantity is shown at once; run also drops a click while
  // another model call is in progress.
  connect(plus_, &QPushButton::clicked, this, [this] { run([this] { model_->Plus(); }); });
  connect(minus_, &QPushButton::clicked, this, [this] { run([this] { model_->Minus(); }); });
  auto* total_label = addLabel("PocetL");
  total_label->setText(ToQ(v.quantity.total_caption));
  // The total row is added to exactly one layout: the quantity group when it is visible, otherwise
  // the top of the price form created here.
  if (v.quantity.group_visible) quantity_form_->addRow(total_label, total);
  price_form_ = new QFormLayout;
  if (!v.quantity.group_visible) price_form_->addRow(total_label, total);
  // The tablet style enlarges the four quantity fields to 12 points, starting from the total
  // field's font.
  if (s.tablet) {
    QFont big = field(ItemField::Total)->font();
    big.setPointSize(12);
    for (ItemField f :
         {ItemField::Total, ItemField::Packages, ItemField::Pieces, ItemField::Pallets}) {
      field(f)->setFont(big);
    }
  }
}

void ItemDialog::buildPriceGroup() {
  price_group_ = new QGroupBox(this);
  price_group_->setObjectName(QStringLiteral("CenaGB"));
  // price_form_ already exists from buildQuantityGroup; the rows below are appended after the
  // total row it may hold.
  price_group_->setLayout(price_form_);
  struct Row {
    const char* caption;
    const char* name;
  };
  static constexpr Row kRows[] = {
      {"Cena bez DPH:", "BezDPHL"}, {"DPH:", "DPHL"},
      {"Cena s DPH:", "SDPHL"},     {"Celkem:", "CenaCelkemL"},
      {"Původní cena:", "PCena"},   {"Min. obj. množství:", "MinObjJednL"},
      {"Násobek:", "NasobekL"},     {"Skladem:", "SklademL"},
  };
  // Each value label gets its name so refreshPrices can set its text and hide its row; the
  // captions are UTF-8 because of the Czech letters.
  for (const Row& r : kRows) {
    QLabel* value = addLabel(r.name, price_group_);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    price_form_->addRow(QString::fromUtf8(r.caption), value);
  }
  // The purchase price, with the button that shows it when it starts hidden.
  auto* stock_price = new QWidget(price_group_);
  auto* row = new QHBoxLayout(stock_price);
  row->setContentsMargins(0, 0, 0, 0);
  QLabel* value = addLabel("SkladovaCenaL", stock_price);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(value, 1);
  stock_price_button_ = new QPushButton(QStringLiteral("Zobrazit"), stock_price);
  stock_price_button_->setObjectName(QStringLiteral("SkladCenaZobraz"));
  stock_price_button_->setAutoDefault(false);
  row->addWidget(stock_price_button_);
  connect(stock_price_button_, &QPushButton::clicked, this,
          [this] { run([this] { model_->ToggleStockPrice(); }); });
  // refreshPrices hides this row through the value label's parentWidget, so the label must stay
  // inside the stock_price container.
  price_form_->addRow(addLabel("SkladovaCenaCap", price_group_), stock_price);
  // A row without a caption, holding only the points label.
  price_form_->addRow(addLabel("BodL", price_group_));
}

void ItemDialog::buildExtras() {
  const order::ItemDialogView& v = model_->view();
  run_group_ = new QGroupBox(QStringLiteral("Rozvoz"), this);
  run_group_->setObjectName(QStringLiteral("RozvozGB"));
  (new QVBoxLayout(run_group_))->addWidget(addLabel("RozvozL", run_group_));

  surcharge_panel_ = new QWidget(this);
  surcharge_panel_->setObjectName(QStringLiteral("PrirazkaP"));
  auto* surcharge = new QHBoxLayout(surcharge_panel_);
  surcharge->setContentsMargins(0, 0, 0, 0);
  // The "&" sets the Alt mnemonic; the buddy makes it move the focus to the surcharge field.
  auto* surcharge_label = new QLabel(QStringLiteral("&Přirážka:"), surcharge_panel_);
  QLineEdit* surcharge_edit = addField("PrirazkaE", ItemField::Surcharge);
  surcharge_label->setBuddy(surcharge_edit);
  surcharge->addWidget(surcharge_label);
  surcharge->addWidget(surcharge_edit, 1);

  note_group_ = new QGroupBox(QStringLiteral("Poznámka"), this);
  note_group_->setObjectName(QStringLiteral("PoznamkaGB"));
  // The note is left-aligned, has no event filter and no leaving step, since addField and
  // connectField exclude it.
  QLineEdit* note = addField("PoznamkaE", ItemField::Note);
  // No maximum length: a longer text is refused with a message on confirming, never cut.
  note->setToolTip(QStringLiteral("Nejvýše %1 znaků").arg(v.note_limit));
  (new QVBoxLayout(note_group_))->addWidget(note);
}

void ItemDialog::buildDealerPanel() {
  dealer_panel_ = new QGroupBox(QStringLiteral("Nová cena"), this);
  dealer_panel_->setObjectName(QStringLiteral("DealerP"));
  auto* form = new QFormLayout(dealer_panel_);
  QLineEdit* new_price = addField("BezDPHE", ItemField::NewPrice);
  auto* new_price_label = new QLabel(QStringLiteral("Nová &cena:"), dealer_panel_);
  new_price_label->setBuddy(new_price);
  form->addRow(new_price_label, new_price);
  QLineEdit* percent = addField("ProcSlevaE", ItemField::Percent);
  percent->setToolTip(QStringLiteral("Sleva v %"));
  form->addRow(QStringLiteral("Sleva:"), percent);
  form->addRow(QStringLiteral("Marže:"), addLabel("MarzeL", dealer_panel_));

  // The button only toggles the model's flag; refreshDealer shows the profit and purchase panels
  // only when the model marks them both shown and visible.
  profit_button_ = new QPushButton(QStringLiteral("?"), dealer_panel_);
  profit_button_->setObjectName(QStringLiteral("ButZisk"));
  profit_button_->setAutoDefault(false);
  profit_button_->setFixedWidth(28);
  connect(profit_button_, &QPushButton::clicked, this,
          [this] { run([this] { model_->ToggleProfitPanel(); }); });
  form->addRow(profit_button_);

  profit_panel_ = new QWidget(dealer_panel_);
  profit_panel_->setObjectName(QStringLiteral("ZiskP"));
  auto* profit = new QFormLayout(profit_panel_);
  profit->setContentsMargins(0, 0, 0, 0);
  profit->addRow(QStringLiteral("Zisk:"), addLabel("ZiskL", profit_panel_));
  profit->addRow(QStringLiteral("Celkem:"), addLabel("ZiskCelkemL", profit_panel_));
  profit->addRow(QStringLiteral("Podíl:"), addLabel("ZiskProcL", profit_panel_));
  form->addRow(profit_panel_);
  purchase_panel_ = new QWidget(dealer_panel_);
  purchase_panel_->setObjectName(QStringLiteral("NCP"));
  auto* purchase = new QFormLayout(purchase_panel_);
  purchase->setContentsMargins(0, 0, 0, 0);
  purchase->addRow(QStringLiteral("NC:"), addLabel("NCL", purchase_panel_));
  form->addRow(purchase_panel_);
}

void ItemDialog::buildPriceChangePanel() {
  price_change_panel_ = new QGroupBox(QStringLiteral("Změna ceny"), this);
  price_change_panel_->setObjectName(QStringLiteral("MinMaxCena"));
  auto* form = new QFormLayout(price_change_panel_);
  form->addRow(QStringLiteral("Cena:"), addField("ZmenaCeny", ItemField::PriceChange));
  form->addRow(addLabel("MinMaxInfo", price_change_panel_));
}

// With accept_closes false, OK only calls confirm, which decides through the model whether the
// dialog closes. The tablet style uses different object names for OK, cancel and the discount
// button.
QDialogButtonBox* ItemDialog::buildButtons() {
  const order::ItemDialogSettings& s = model_->settings();
  const DialogButtons buttons =
      AddDialogButtons(this, QStringLiteral("&OK"), s.tablet ? "ButOK" : "OKB",
                       QStringLiteral("&Zrušit"), /*accept_closes=*/false);
  buttons.reject->setObjectName(s.tablet ? QStringLiteral("ButCancel") : QStringLiteral("ZrusitB"));
  ok_ = buttons.accept;
  connect(buttons.box, &QDialogButtonBox::accepted, this, &ItemDialog::confirm);

  table_button_ =
      buttons.box->addButton(QStringLiteral("&Sleva (F6)"), QDialogButtonBox::ActionRole);
  table_button_->setObjectName(s.tablet ? QStringLiteral("ButSleva") : QStringLiteral("SlevaB"));
  connect(table_button_, &QPushButton::clicked, this, &ItemDialog::openDiscountTable);
  price_change_button_ =
      buttons.box->addButton(QStringLiteral("Změna ceny"), QDialogButtonBox::ActionRole);
  price_change_button_->setObjectName(QStringLiteral("ZmenaCenyZobrazit"));
  connect(price_change_button_, &QPushButton::clicked, this,
          [this] { run([this] { model_->TogglePriceChange(); }); });
  price_increase_button_ =
      buttons.box->addButton(QStringLiteral("Navýšit cenu"), QDialogButtonBox::ActionRole);
  price_increase_button_->setObjectName(QStringLiteral("NavyseniCeny"));
  connect(price_increase_button_, &QPushButton::clicked, this, &ItemDialog::openPriceIncrease);
  // None of the extra buttons may become the default button, so Enter keeps reaching OK.
  for (QPushButton* b : {table_button_, price_change_button_, price_increase_button_}) {
    b->setAutoDefault(false);
  }
  buttons.reject->setAutoDefault(false);
  if (s.tablet) {
    for (QPushButton* b : {ok_, buttons.reject, table_button_}) b->setMinimumHeight(48);
  }
  return buttons.box;
}

// --- Edits
// ------------------------------------------------------------------------------------------

void ItemDialog::connectField(QLineEdit* edit, ItemField which) {
  // textEdited fires only for user edits, never for setText, so refresh writing a value does not
  // loop back into the model. editingFinished fires on Return or when the field loses focus.
  connect(edit, &QLineEdit::textEdited, this,
          [this, edit, which](const QString& text) { edited(which, edit, text); });
  if (which != ItemField::Note) {
    connect(edit, &QLineEdit::editingFinished, this, [this, which] { left(which); });
  }
}

// Drops the typed characters the filter rejects and moves the cursor back by the number removed.
// For example, with "12a|3" the filter keeps "123", the length drops by 1, and the cursor goes
// from 3 to 2, giving "12|3"; std::max keeps it from going negative.
void ItemDialog::edited(ItemField which, QLineEdit* edit, const QString& typed) {
  if (busy_) return;
  const order::QuantityView& q = model_->view().quantity;
  std::string kept = FromQ(typed);
  if (IsQuantity(which)) {
    // The flags come from the quantity view: whole numbers only, and whether the minimum lies
    // below zero. The surcharge passes false and true instead.
    kept = order::FilterQuantityInput(kept, q.whole_numbers, q.minimum < 0);
  } else if (IsPrice(which)) {
    kept = order::FilterPriceInput(kept);
  } else if (which == ItemField::Surcharge) {
    kept = order::FilterQuantityInput(kept, false, true);
  }
  if (ToQ(kept) != typed) {
    const int cursor = edit->cursorPosition() - static_cast<int>(typed.size() - ToQ(kept).size());
    edit->setText(ToQ(kept));
    edit->setCursorPosition(std::max(0, cursor));
  }
  // Of the registered fields, only the four quantity fields reach the default branch.
  run([&] {
    switch (which) {
      case ItemField::Note:
        model_->NoteEdited(kept);
        break;
      case ItemField::Surcharge:
        model_->SurchargeEdited(kept);
        break;
      case ItemField::NewPrice:
        model_->NewPriceEdited(kept);
        break;
      case ItemField::Percent:
        model_->PercentEdited(kept);
        break;
      case ItemField::PriceChange:
        model_->PriceChangeEdited(kept);
        break;
      default:
        model_->QuantityEdited(which, kept);
        break;
    }
  });
}

// Percent and Note have no leaving step; all four quantity fields share QuantityLeft.
void ItemDialog::left(ItemField which) {
  run([&] {
    if (IsQuantity(which)) {
      model_->QuantityLeft();
    } else if (which == ItemField::Surcharge) {
      model_->SurchargeLeft();
    } else if (which == ItemField::NewPrice) {
      model_->NewPriceLeft();
    } else if (which == ItemField::PriceChange) {
      model_->PriceChangeLeft();
    }
  });
}

// busy_ makes a call that arrives while another one runs return without effect and without a
// refresh; refresh runs after busy_ is cleared.
void ItemDialog::run(const std::function<void()>& call) {
  if (busy_) return;
  busy_ = true;
  call();
  busy_ = false;
  refresh();
}

void ItemDialog::focusField(ItemField which, bool select) {
  QLineEdit* edit = field(which);
  // A missing or hidden field is not focused.
  if (edit == nullptr || edit->isHidden()) return;
  edit->setFocus(Qt::OtherFocusReason);
  if (select) edit->selectAll();
}

// The new price field is focused only while the dealer panel is visible.
void ItemDialog::focusNewPrice() {
  if (model_->view().dealer.panel_visible) focusField(ItemField::NewPrice, true);
}

// entry_ is stored before accept() because ItemDialogQt::Show reads it through entry() once exec
// returns. StayOpen moves the focus to the field the model names.
void ItemDialog::confirm() {
  if (busy_) return;
  order::ConfirmResult result;
  run([&] { result = model_->Confirm(); });
  switch (result.outcome) {
    case order::ConfirmResult::Outcome::Accepted:
      entry_ = result.entry;
      accept();
      break;
    case order::ConfirmResult::Outcome::Cancelled:
      reject();
      break;
    case order::ConfirmResult::Outcome::StayOpen:
      focusField(result.focus, result.select_all);
      break;
  }
}

void ItemDialog::openDiscountTable() {
  const order::ItemDialogView& v = model_->view();
  // The rows are kept in a local copy, so the chosen index is checked against and mapped onto the
  // exact list the table showed.
  if (!v.dealer.table_available || busy_) return;
  const std::vector<order::DiscountTableRow> rows = model_->DiscountTable();
  DiscountTableDialog dialog(this, rows, v.dealer.table_is_margins, model_->settings().mena_format);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::optional<size_t> row = dialog.chosen();
  if (row && *row < rows.size()) run([&] { model_->ChooseDiscountRow(rows[*row]); });
  // The focus moves to the new price once the table is accepted, even when no row was chosen.
  focusNewPrice();
}

void ItemDialog::openPriceIncrease() {
  if (!model_->view().price_change.increase_available || busy_) return;
  // The opening step runs and refreshes before the dialog appears, whether or not the increase is
  // later applied.
  run([this] { model_->OpenPriceIncrease(); });
  PriceIncreaseDialog dialog(
      this, [this](double amount) { return model_->PriceIncreasePreview(amount); });
  if (dialog.exec() != QDialog::Accepted) return;
  const double amount = dialog.amount();
  const bool up = dialog.up();
  run([&] { model_->ApplyPriceIncrease(amount, up); });
}

// --- Keys
// -------------------------------------------------------------------------------------------

void ItemDialog::keyPressEvent(QKeyEvent* event) {
  // F5 jumps to the new price and F6 opens the discount table, both only when the dealer panel is
  // visible; both keys are consumed even when nothing happens.
  if (event->key() == Qt::Key_F5) {
    focusNewPrice();
    return;
  }
  if (event->key() == Qt::Key_F6) {
    if (model_->view().dealer.panel_visible) openDiscountTable();
    return;
  }
  QDialog::keyPressEvent(event);
}

// "/" in a number field goes to the new price; in the tablet style the +/- buttons are there
// only while the quantity has the focus.
bool ItemDialog::eventFilter(QObject* watched, QEvent* event) {
  // "/" is consumed only while the dealer panel is visible; otherwise it reaches the field, where
  // the input filter handles it.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() == QStringLiteral("/") && model_->view().dealer.panel_visible) {
      focusNewPrice();
      return true;
    }
  } else if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
             model_->settings().tablet && model_->settings().tablet_plus_minus) {
    // In the tablet style with plus/minus enabled the buttons follow the total field's focus;
    // refreshQuantity keeps them hidden whenever that field lacks focus.
    if (watched == field(ItemField::Total)) {
      const bool in = event->type() == QEvent::FocusIn;
      plus_->setVisible(in);
      minus_->setVisible(in);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ItemDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The initial focus is set after the base show, using the field and selection the model chooses.
  focusField(model_->initial_focus(), true);
}

// --- Showing the model
// ------------------------------------------------------------------------------

void ItemDialog::refresh() {
  const order::ItemDialogView& v = model_->view();
  setWindowTitle(ToQ(v.caption));
  refreshQuantity();
  refreshPrices();
  refreshDealer();
  // The delivery-run group is shown only when its text is not empty.
  run_group_->setVisible(!v.prices.delivery_run.empty());
  labels_["RozvozL"]->setText(ToQ(v.prices.delivery_run));
  surcharge_panel_->setVisible(v.surcharge_visible);
  // SetTextIfChanged keeps the cursor in a field the user is typing in, since refresh runs after
  // every keystroke.
  SetTextIfChanged(field(ItemField::Surcharge), v.surcharge);
  note_group_->setVisible(v.note_visible);
  SetTextIfChanged(field(ItemField::Note), v.note);
}

void ItemDialog::refreshQuantity() {
  const order::QuantityView& q = model_->view().quantity;
  quantity_group_->setVisible(q.group_visible);
  SetTextIfChanged(field(ItemField::Total), q.total);
  SetTextIfChanged(field(ItemField::Packages), q.packages);
  SetTextIfChanged(field(ItemField::Pieces), q.pieces);
  SetTextIfChanged(field(ItemField::Pallets), q.pallets);
  SetRowVisible(quantity_form_, field(ItemField::Pallets), q.pallets_visible);
  SetRowVisible(quantity_form_, field(ItemField::Pieces), q.pieces_visible);
  labels_["PaletaL"]->setText(ToQ(q.pallet_caption));
  field(ItemField::Total)->setReadOnly(q.total_read_only);
  minus_->setEnabled(q.minus_enabled);
  const bool tablet_buttons = model_->settings().tablet && model_->settings().tablet_plus_minus;
  // Hides the tablet's plus/minus buttons after each refresh unless the total has focus, matching
  // eventFilter.
  if (tablet_buttons && !field(ItemField::Total)->hasFocus()) {
    plus_->hide();
    minus_->hide();
  }
}

void ItemDialog::refreshPrices() {
  const order::PriceView& p = model_->view().prices;
  price_group_->setTitle(ToQ(p.caption));
  // Sets a label's text and its form row's visibility together; the VAT rows share vat_visible,
  // and the minimum and multiple rows share minimum_visible.
  auto show = [&](const char* name, const std::string& text, bool visible) {
    QLabel* label = labels_[name];
    label->setText(ToQ(text));
    SetRowVisible(price_form_, label, visible);
  };
  show("BezDPHL", p.without_vat, true);
  show("DPHL", p.vat, p.vat_visible);
  show("SDPHL", p.with_vat, p.vat_visible);
  show("CenaCelkemL", p.line_total, true);
  show("PCena", p.original, p.original_visible);
  show("MinObjJednL", p.minimum, p.minimum_visible);
  show("NasobekL", p.multiple, p.minimum_visible);
  show("SklademL", p.stock, p.stock_visible);
  QLabel* stock = labels_["SklademL"];
  // An unlimited stock is shown in green bold; an empty style sheet clears it again.
  stock->setStyleSheet(p.stock_unlimited ? QStringLiteral("color: green; font-weight: bold")
                                         : QString());
  labels_["SkladovaCenaCap"]->setText(ToQ(p.stock_price_caption));
  // The stock-price text appears only once it is shown, and the button only while it is available
  // but still hidden; the whole row disappears when it is unavailable.
  labels_["SkladovaCenaL"]->setText(p.stock_price_shown ? ToQ(p.stock_price) : QString());
  stock_price_button_->setVisible(p.stock_price_available && !p.stock_price_shown);
  SetRowVisible(price_form_, labels_["SkladovaCenaL"]->parentWidget(), p.stock_price_available);
  show("BodL", p.points, p.points_visible);
}

void ItemDialog::refreshDealer() {
  const order::DealerView& d = model_->view().dealer;
  const order::PriceChangeView& c = model_->view().price_change;
  dealer_panel_->setVisible(d.panel_visible);
  SetTextIfChanged(field(ItemField::NewPrice), d.new_price);
  SetTextIfChanged(field(ItemField::Percent), d.percent);
  // The cast holds because buildDealerPanel gives the panel a QFormLayout.
  auto* dealer_form = static_cast<QFormLayout*>(dealer_panel_->layout());
  SetRowVisible(dealer_form, field(ItemField::Percent), d.percent_visible);
  SetRowVisible(dealer_form, labels_["MarzeL"], d.margin_visible);
  labels_["MarzeL"]->setText(ToQ(d.margin));
  profit_button_->setVisible(d.profit_button);
  profit_panel_->setVisible(d.profit_panel_shown && d.profit_visible);
  purchase_panel_->setVisible(d.profit_panel_shown && d.purchase_visible);
  // A negative sign shows the text in red, a positive one in green, and zero with no colour.
  auto coloured = [](QLabel* label, const std::string& text, int sign) {
    label->setText(ToQ(text));
    label->setStyleSheet(sign < 0   ? QStringLiteral("color: red")
                         : sign > 0 ? QStringLiteral("color: green")
                                    : QString());
  };
  coloured(labels_["ZiskL"], d.profit.unit_text, d.profit.unit_sign);
  coloured(labels_["ZiskCelkemL"], d.profit.total_text, d.profit.total_sign);
  labels_["ZiskProcL"]->setText(ToQ(d.share));
  labels_["NCL"]->setText(ToQ(d.purchase));
  table_button_->setVisible(d.table_available);

  price_change_panel_->setVisible(c.shown);
  price_change_panel_->setTitle(c.with_vat ? QStringLiteral("Změna ceny s DPH")
                                           : QStringLiteral("Změna ceny"));
  // The price-change field stays visible inside its panel but is disabled when the model does not
  // allow a change.
  field(ItemField::PriceChange)->setEnabled(c.enabled);
  SetTextIfChanged(field(ItemField::PriceChange), c.value);
  labels_["MinMaxInfo"]->setText(ToQ(c.limits));
  price_change_button_->setVisible(c.toggles);
  price_increase_button_->setVisible(c.increase_available);
}

// --- The order's dialog
// -----------------------------------------------------------------------------

ItemDialogQt::ItemDialogQt(QWidget* parent, order::ItemDialogContext& context)
    : parent_(parent), context_(context) {}

// A null pad means no number pad is shown.
void ItemDialogQt::SetNumberPad(NumberPadWindow* pad) {
  pad_ = pad;
}

// A fresh dialog is built for each request; prepare_, when set, gets it before it is shown.
std::optional<order::ItemEntry> ItemDialogQt::Show(const order::ItemDialogRequest& request) {
  ItemDialog dialog(parent_.data(), context_, request);
  if (prepare_) prepare_(&dialog);
  // The tablet style's number pad is there while the dialog is.
  NumberPadWindow* pad =
      context_.settings.tablet && context_.settings.tablet_keypad ? pad_.data() : nullptr;
  const bool pad_was_visible = pad != nullptr && pad->isVisible();
  if (pad != nullptr) pad->show();
  const int result = dialog.exec();
  // The pad is hidden again only if this call showed it; pad_ is checked again because the pad
  // window can be destroyed while the dialog runs.
  if (pad != nullptr && !pad_was_visible && !pad_.isNull()) pad_->hide();
  if (result != QDialog::Accepted) return std::nullopt;
  return dialog.entry();
}

}  // namespace mirvo::ui

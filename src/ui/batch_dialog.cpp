/*
 * Provides three dialogs that the batch sending works through. DateDialog picks one date on a
 * calendar. BatchDeliveryDialog gathers an address, an "as soon as possible" or fixed date, a note
 * and a "same for the rest" choice for one order; QtBatchPrompts shows it whenever
 * app::BatchSending asks. BatchDialog lists the orders of a folder beside the ones chosen for
 * sending. It passes add, remove, sort, date and send actions to app::BatchSending and, after each
 * change, refills both grids from that object's state. Dates move between the widgets and the app
 * layer as "d.M.yyyy" text.
 */
#include "ui/batch_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/session.h"
#include "text/numbers.h"
#include "ui/delivery_date_choice.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

namespace {

// Day and month carry no leading zeros. Text in any other form gives an invalid QDate, which
// callers must check.
QDate ToQDate(const std::string& text) {
  return QDate::fromString(ToQ(text), QStringLiteral("d.M.yyyy"));
}

// Uses the same format as ToQDate, so a date survives the trip from text to QDate and back.
std::string FromQDate(const QDate& date) {
  return FromQ(date.toString(QStringLiteral("d.M.yyyy")));
}

QString Money(double value) {
  return ToQ(text::FormatFixed(value, 2, true));
}

// Builds a read-only grid that selects one whole row at a time. Tab key navigation is off, so Tab
// moves focus to the next widget instead of stepping through cells.
QTableWidget* NewGrid(const char* name, const QStringList& titles, QWidget* parent) {
  auto* grid = new QTableWidget(0, static_cast<int>(titles.size()), parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setHorizontalHeaderLabels(titles);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setTabKeyNavigation(false);
  return grid;
}

// Columns 1 and 2 (line count and amount) are right-aligned. `red` colours every cell of the row;
// Refill sets it for orders not yet sent.
void SetRow(QTableWidget* grid, int row, const std::vector<QString>& cells, bool red) {
  for (size_t c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    if (c > 0 && c < 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (red) item->setForeground(Qt::red);
    grid->setItem(row, static_cast<int>(c), item);
  }
}

// Runs `run` when one of `keys` is pressed on the grid it watches.
class GridKeys : public QObject {
 public:
  // The filter is parented to the grid, so it is deleted together with the grid and needs no other
  // owner.
  GridKeys(QTableWidget* grid, std::vector<int> keys, std::function<void()> run)
      : QObject(grid), keys_(std::move(keys)), run_(std::move(run)) {
    grid->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only plain or keypad keys act. Ctrl+Enter or Shift+Delete return false, so the grid handles
    // them as usual.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) return false;
    for (int k : keys_) {
      if (key->key() == k) {
        run_();
        // Returning true consumes the key, so the grid does not act on it as well; for example,
        // Enter does not also move the current row.
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<int> keys_;
  std::function<void()> run_;
};

// Installs a filter that the grid owns. One grid can take several filters: to_send_ gets one for
// Delete and another for Enter.
void OnKeys(QTableWidget* grid, std::vector<int> keys, std::function<void()> run) {
  new GridKeys(grid, std::move(keys), std::move(run));
}

}  // namespace

// --- TDatumF ---------------------------------------------------------------------------------

DateDialog::DateDialog(const std::string& date, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DatumF"));
  setWindowTitle(QStringLiteral("Nsatavení datumu"));
  setModal(true);
  auto* group = new QGroupBox(QStringLiteral("Nastavte datum a potvrďte tlačítkem OK"), this);
  calendar_ = new QCalendarWidget(group);
  calendar_->setObjectName(QStringLiteral("DatumC"));
  const QDate preset = ToQDate(date);
  // A missing or unparsable preset opens the calendar on today's date.
  calendar_->setSelectedDate(preset.isValid() ? preset : QDate::currentDate());
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(calendar_);
  const DialogButtons buttons =
      AddDialogButtons(this, QStringLiteral("OK"), "OKB", QStringLiteral("Zrušit"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons.box);
  // A double click (or Enter) on a day chooses it.
  connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
  calendar_->setFocus();
}

std::string DateDialog::chosenDate() const {
  return FromQDate(calendar_->selectedDate());
}

// --- TOdeslatHF ------------------------------------------------------------------------------

BatchDeliveryDialog::BatchDeliveryDialog(const app::BatchDeliveryRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
  setObjectName(QStringLiteral("OdeslatHF"));
  setWindowTitle(QStringLiteral("Odeslání více objednávek"));
  setModal(true);

  // `position` counts from zero: the third order of five shows "(3/5)". A batch of one order shows
  // no counter.
  QString caption = QStringLiteral("Odeslat objednávku %1").arg(ToQ(request.file_name));
  if (request.count > 1)
    caption += QStringLiteral(" (%1/%2)").arg(request.position + 1).arg(request.count);
  auto* file_label = new QLabel(caption, this);
  file_label->setObjectName(QStringLiteral("SouborL"));

  addresses_ = new QComboBox(this);
  addresses_->setObjectName(QStringLiteral("Seznam"));
  auto* address_label = new QLabel(QStringLiteral("&Doručovací adresa:"), this);
  address_label->setBuddy(addresses_);
  for (const send::DeliveryAddress& a : request.addresses.items)
    addresses_->addItem(ToQ(a.caption));
  auto* address_form = new QFormLayout;
  const char* names[] = {"Firma", "Jmeno", "Ulice", "PSC", "Mesto", "Tel"};
  const char* captions[] = {"Firma:", "Jméno:", "Ulice:", "PSČ:", "Město:", "Telefon:"};
  for (size_t i = 0; i < 6; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(names[i]));
    address_form->addRow(QString::fromUtf8(captions[i]), label);
    address_labels_.push_back(label);
  }

  BuildDateChoice(request.today);

  note_ = new QPlainTextEdit(this);
  note_->setObjectName(QStringLiteral("Poznamka"));
  note_->setTabChangesFocus(true);
  auto* note_label = new QLabel(QStringLiteral("&Poznámka:"), this);
  note_label->setBuddy(note_);
  same_ = new QCheckBox(
      QStringLiteral("Použít &stejné nastavení pro všechny následující objednávky v dávce."), this);
  same_->setObjectName(QStringLiteral("StejneCB"));
  // The checkbox is shown only when more orders follow this one. With position 2 of count 5, 3 <
  // 5, so it is visible; for the last order it stays hidden.
  same_->setVisible(request.position + 1 < request.count);

  const DialogButtons buttons =
      AddDialogButtons(this, QStringLiteral("&Odeslat objednávku"), "OdeslatB",
                       QStringLiteral("Zrušit hromadné odesílání"));
  send_ = buttons.accept;
  buttons.reject->setObjectName(QStringLiteral("CancelB"));
  // Without any address the order cannot be sent, so only the cancel button works.
  send_->setEnabled(!request.addresses.items.empty());

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(file_label);
  layout->addWidget(address_label);
  layout->addWidget(addresses_);
  layout->addLayout(address_form);
  layout->addWidget(asap_);
  layout->addWidget(urcit_);
  layout->addWidget(urcit_panel_);
  layout->addWidget(note_label);
  layout->addWidget(note_, 1);
  layout->addWidget(same_);
  layout->addWidget(buttons.box);

  // Adding the first item to the empty combo already made index 0 current, before this connection
  // existed. Setting index 0 again emits no signal, which is why ShowAddress is called directly
  // afterwards.
  connect(addresses_, &QComboBox::currentIndexChanged, this, [this] { ShowAddress(); });
  // A negative default_index means no default, so the first address is shown.
  const int preset = request.addresses.default_index >= 0 ? request.addresses.default_index : 0;
  if (!request.addresses.items.empty()) addresses_->setCurrentIndex(preset);
  ShowAddress();
  addresses_->setFocus();
}

void BatchDeliveryDialog::BuildDateChoice(const std::string& today_text) {
  const DeliveryDateChoice choice =
      BuildDeliveryDateChoice(this, ToQDate(today_text), QStringLiteral("Co &nejdříve"),
                              QStringLiteral("Datum:"), QStringLiteral("Čas:"));
  asap_ = choice.asap;
  urcit_ = choice.urcit;
  urcit_panel_ = choice.panel;
  date_ = choice.date;
  time_ = choice.time;
}

void BatchDeliveryDialog::ShowAddress() {
  // The index is -1 when the combo holds no addresses; all six labels are then cleared.
  const int i = addresses_->currentIndex();
  const auto& items = request_.addresses.items;
  if (i < 0 || i >= static_cast<int>(items.size())) {
    for (QLabel* l : address_labels_) l->clear();
    return;
  }
  const send::DeliveryAddress& a = items[static_cast<size_t>(i)];
  // The order matches `names` and `captions` in the constructor, one value for each of the six
  // labels.
  const std::string values[] = {a.firma, a.jmeno, a.ulice, a.psc, a.mesto, a.tel};
  for (size_t k = 0; k < address_labels_.size(); ++k) address_labels_[k]->setText(ToQ(values[k]));
}

app::BatchDelivery BatchDeliveryDialog::delivery() const {
  app::BatchDelivery d;
  d.address = addresses_->currentIndex();
  // A fixed date applies only when "Určit" is checked. Otherwise date and time are left at their
  // defaults.
  d.asap = !urcit_->isChecked();
  if (!d.asap) {
    d.date = FromQDate(date_->date());
    d.time = FromQ(time_->text());
  }
  const QString note = note_->toPlainText();
  // An empty note gives an empty vector, not one empty line. "a\nb" gives two lines.
  if (!note.isEmpty())
    for (const QString& line : note.split(QLatin1Char('\n'))) d.note.push_back(FromQ(line));
  d.same_for_rest = same_->isVisible() && same_->isChecked();
  return d;
}

std::optional<app::BatchDelivery> QtBatchPrompts::AskDelivery(
    const app::BatchDeliveryRequest& request) {
  BatchDeliveryDialog dialog(request, parent_);
  if (request.address_missing) {
    // Shown over the dialog's owner; the dialog then opens with its send button disabled.
    prompts_.ShowTyped(
        "Nastavte si prosím doručovací adresu, jinak nebudete moci odeslat objednávku.",
        text::MessageType::Warning);
  }
  // The cancel button and closing the window both return nullopt to app::BatchSending.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.delivery();
}

// --- TDavkaF ---------------------------------------------------------------------------------

BatchDialog::BatchDialog(app::Session& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      batch_(std::make_unique<app::BatchSending>(session)),
      prompts_(std::make_unique<QtBatchPrompts>(this, session.prompts())) {
  // batch_ asks for delivery details through this object while it sends.
  batch_->AttachPrompts(prompts_.get());
  setObjectName(QStringLiteral("DavkaF"));
  setWindowTitle(QStringLiteral("Hromadné odeslání objednávek"));
  setModal(true);

  auto* tip = new QLabel(
      QStringLiteral("Pokud se k Internetu připojujete přes modem a odesíláte najednou více "
                     "objednávek, využijte této funkce. Vybrané objednávky tak budou odeslány "
                     "během jednoho telefonního impulzu."),
      this);
  tip->setObjectName(QStringLiteral("TipL"));
  tip->setWordWrap(true);

  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("DirE"));
  auto* folder_label = new QLabel(QStringLiteral("&Adresář"), this);
  folder_label->setBuddy(folder_);

  overview_ = NewGrid("DataGrid",
                      {QStringLiteral("Objednávka"), QStringLiteral("Položek"),
                       QStringLiteral("Částka"), QStringLiteral("Odeslána")},
                      this);
  to_send_ = NewGrid("RxDBGrid1",
                     {QStringLiteral("Objednávka"), QStringLiteral("Položek"),
                      QStringLiteral("Částka"), QStringLiteral("Doručení")},
                     this);
  // The delivery column appears only when date changes are allowed; ChangeDate checks the same
  // flag.
  to_send_->setColumnHidden(3, !batch_->DateChangeAllowed());
  BuildCounters();
  add_ = new QPushButton(QStringLiteral("&Přidat"), this);
  add_->setObjectName(QStringLiteral("PridatB"));
  remove_ = new QPushButton(QStringLiteral("O&debrat"), this);
  remove_->setObjectName(QStringLiteral("OdebratB"));
  send_ = new QPushButton(QStringLiteral("Odeslat"), this);
  send_->setObjectName(QStringLiteral("OdeslatB"));
  auto* cancel = new QPushButton(QStringLiteral("Zrušit"), this);
  cancel->setObjectName(QStringLiteral("ZrusitB"));
  // With auto-default off, Enter in the folder field or a grid presses no button. Enter on the
  // grids is handled by OnKeys instead.
  for (QPushButton* b : {add_, remove_, send_, cancel}) b->setAutoDefault(false);

  auto* left = new QVBoxLayout;
  left->addWidget(count_);
  left->addWidget(overview_, 1);
  left->addWidget(sum_);
  auto* right = new QVBoxLayout;
  right->addWidget(to_send_count_);
  right->addWidget(to_send_, 1);
  right->addWidget(to_send_sum_);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add_, remove_, send_}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  auto* lists = new QHBoxLayout;
  // The two lists share the width left of the buttons equally.
  lists->addLayout(left, 1);
  lists->addLayout(right, 1);
  lists->addLayout(buttons);
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder_label);
  folder_row->addWidget(folder_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tip);
  layout->addLayout(folder_row);
  layout->addLayout(lists, 1);
  layout->addWidget(pending_);
  resize(820, 480);

  // Connections are made before the folder text is set, so the setText below already lists the
  // folder through ListFolder.
  ConnectActions(cancel);

  // When the text stays empty no signal is emitted, or the listing can fail. The Refill that
  // follows fills the grids and counters in every case.
  folder_->setText(ToQ(batch_->InitialFolder().string()));
  Refill();
  overview_->setFocus();
}

void BatchDialog::BuildCounters() {
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("ObjednavkyL"));
  sum_ = new QLabel(this);
  sum_->setObjectName(QStringLiteral("CelkemL"));
  to_send_count_ = new QLabel(this);
  to_send_count_->setObjectName(QStringLiteral("KOdeslaniL"));
  to_send_sum_ = new QLabel(this);
  to_send_sum_->setObjectName(QStringLiteral("CelkemOL"));

  // The notice stays hidden until Refill finds batches still waiting for confirmation.
  pending_ = new QLabel(QStringLiteral("Dávka objednávek odeslaná dříve dosud nebyla potvrzena "
                                       "serverem. Tlačítko Odeslat ji nejprve dokončí."),
                        this);
  pending_->setObjectName(QStringLiteral("CekajiciL"));
  pending_->setWordWrap(true);
  pending_->setStyleSheet(QStringLiteral("color: red"));
  pending_->setVisible(false);
}

void BatchDialog::ConnectActions(QPushButton* cancel) {
  // Each change to the folder text lists that folder again.
  connect(folder_, &QLineEdit::textChanged, this, [this] { ListFolder(); });
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
  connect(send_, &QPushButton::clicked, this, [this] { Send(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(to_send_, &QTableWidget::cellDoubleClicked, this, [this](int row) { ChangeDate(row); });
  // The keyboard: Enter on the overview adds its row, Delete on the to-send list removes one,
  // Enter there changes the delivery date.
  OnKeys(overview_, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Insert}, [this] { Add(); });
  OnKeys(to_send_, {Qt::Key_Delete}, [this] { Remove(); });
  // currentRow is -1 when there is no row; ChangeDate ignores it.
  OnKeys(to_send_, {Qt::Key_Return, Qt::Key_Enter}, [this] { ChangeDate(to_send_->currentRow()); });
  // Column 3 of the overview sorts by the sent flag, columns 0 and 1 by name and line count, and
  // any other index by amount.
  connect(overview_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
    batch_->SortListed(c == 3 ? app::BatchColumn::Sent
                              : (c == 0   ? app::BatchColumn::Name
                                 : c == 1 ? app::BatchColumn::Lines
                                          : app::BatchColumn::Amount));
    Refill();
  });
  connect(to_send_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
    // The same mapping applies to the to-send list, except that column 3 sorts by delivery date.
    batch_->SortToSend(c == 3 ? app::BatchColumn::Date
                              : (c == 0   ? app::BatchColumn::Name
                                 : c == 1 ? app::BatchColumn::Lines
                                          : app::BatchColumn::Amount));
    Refill();
  });
}


BatchDialog::~BatchDialog() = default;

void BatchDialog::ListFolder() {
  // The grids are refilled only when the listing returns true. Otherwise they keep what they
  // showed before.
  if (batch_->ListFolder(std::filesystem::path(FromQ(folder_->text())))) Refill();
}

void BatchDialog::Refill() {
  const text::MessageCatalogue& m = session_.messages();
  // Catalogue texts for the "Odeslána" column, with Czech fallbacks.
  const QString yes = ToQ(m.LookupText("ano", "ano")), no = ToQ(m.LookupText("ne", "ne"));
  const auto& listed = batch_->listed();
  // The current row is remembered before the row count changes and is clamped to the new size
  // afterwards. Row 7 with 5 rows left becomes row 4.
  const int current = overview_->currentRow();
  overview_->setRowCount(static_cast<int>(listed.size()));
  for (size_t i = 0; i < listed.size(); ++i) {
    const app::BatchRow& r = listed[i];
    SetRow(overview_, static_cast<int>(i),
           {ToQ(r.name), QString::number(r.lines), Money(r.amount), r.sent ? yes : no}, !r.sent);
  }
  if (!listed.empty())
    overview_->setCurrentCell(std::clamp(current, 0, static_cast<int>(listed.size()) - 1), 0);
  const auto& to_send = batch_->to_send();
  const int current_send = to_send_->currentRow();
  to_send_->setRowCount(static_cast<int>(to_send.size()));
  for (size_t i = 0; i < to_send.size(); ++i) {
    const app::BatchRow& r = to_send[i];
    SetRow(to_send_, static_cast<int>(i),
           {ToQ(r.name), QString::number(r.lines), Money(r.amount), ToQ(r.date)}, false);
  }
  if (!to_send.empty())
    to_send_->setCurrentCell(std::clamp(current_send, 0, static_cast<int>(to_send.size()) - 1), 0);
  // Puts the count in place of each "%d" in the looked-up caption.
  auto count = [&](std::string_view key, std::string_view czech, size_t n) {
    QString t = ToQ(m.LookupText(key, czech));
    return t.replace(QStringLiteral("%d"), QString::number(n));
  };
  count_->setText(count("OrdersD", "Objednávky (%d]", listed.size()));
  sum_->setText(Money(batch_->listed_sum()));
  to_send_count_->setText(count("ToSentD", "K odeslání (%d]", to_send.size()));
  to_send_sum_->setText(Money(batch_->to_send_sum()));
  remove_->setEnabled(!to_send.empty());
  // A pack sent earlier and not confirmed yet is finished by the send button, also with an
  // empty to-send list.
  const bool pending = !batch_->PendingBatches().empty();
  pending_->setVisible(pending);
  send_->setEnabled(!to_send.empty() || pending);
}

void BatchDialog::Add() {
  const int row = overview_->currentRow();
  // Does nothing without a current row in the overview.
  if (row < 0) return;
  // When BatchSending refuses the order, a beep is the only feedback and the grids stay as they
  // were.
  if (!batch_->Add(static_cast<size_t>(row))) {
    QApplication::beep();
    return;
  }
  Refill();
  // Moves to the next row, so pressing Enter repeatedly adds orders one after another. On the last
  // row the cursor stays put.
  if (row + 1 < overview_->rowCount()) overview_->setCurrentCell(row + 1, 0);
}

void BatchDialog::Remove() {
  const int row = to_send_->currentRow();
  // Does nothing without a current row or when BatchSending refuses the removal.
  if (row < 0 || !batch_->Remove(static_cast<size_t>(row))) return;
  Refill();
}

void BatchDialog::ChangeDate(int row) {
  // The row range is checked against BatchSending's own list, since a double click can arrive with
  // any row.
  if (!batch_->DateChangeAllowed() || row < 0 || row >= static_cast<int>(batch_->to_send().size()))
    return;
  // The calendar opens on the order's current delivery date, or on today if that date is empty or
  // unparsable.
  DateDialog dialog(batch_->to_send()[static_cast<size_t>(row)].date, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // On failure the Status message follows the error text, and the grid keeps the old date.
  if (Status st = batch_->ChangeDate(static_cast<size_t>(row), dialog.chosenDate()); !st.ok()) {
    session_.prompts().ShowTyped("Datum doručení nelze uložit: " + st.message(),
                                 text::MessageType::Error);
    return;
  }
  Refill();
}

void BatchDialog::Send() {
  // The whole dialog is disabled while batch_->Send runs, so no button or key can act on the lists
  // until it returns.
  send_->setEnabled(false);
  setEnabled(false);
  app::BatchResult r = batch_->Send(nullptr);
  setEnabled(true);
  last_ = r;
  // When an update is needed the dialog closes at once with Accepted, showing no result box. last_
  // still holds the result for the caller.
  if (r.close_for_update) {
    accept();
    return;
  }
  if (r.reached_transfer) {
    // Title and text are joined with "\r". The box is an error box when nothing was sent.
    session_.prompts().ShowTyped(r.title + "\r" + r.text,
                                 r.sent ? text::MessageType::Info : text::MessageType::Error);
  }
  // Brings the dialog back to the front after any message boxes. The folder is listed again
  // because the sent flags have changed. Refill runs even if that listing fails, so the pending
  // notice and the send button are up to date.
  raise();
  activateWindow();
  ListFolder();
  Refill();
}

}  // namespace mirvo::ui

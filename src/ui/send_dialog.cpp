/*
 * Runs the order-sending dialog on two pages of a QStackedWidget: page 0 is the form and page 1 is
 * the progress and result view. The constructor fetches the setup from app::OrderSending, builds
 * both pages from it, restores the values saved before an earlier send, and shows the selected
 * address. send() saves the dialog values, collects the choices and switches to the progress page.
 * It then calls OrderSending::Send synchronously on the GUI thread, passing this dialog as the
 * send::TransferSteps whose MarkStep repaints the step labels. send() and reject() share
 * sending_now_, so closing is refused while Send runs. QtSendPrompts supplies the password dialog
 * and the customer-details dialog.
 */
#include "ui/send_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/session.h"
#include "ui/delivery_date_choice.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

namespace {

// One format serves the default date, the restored date, the chosen date and the saved date, so a
// saved value always parses back. Day and month carry no leading zeros.
constexpr const char* kDateFormat = "d.M.yyyy";
// Indexed by step number minus one, for MarkStep's steps 1 to 3.
constexpr const char* kStepTexts[] = {"Odesílání objednávky", "Potvrzení na serveru",
                                      "Odpojení od serveru"};

QLabel* Named(const char* name, QWidget* parent, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// CR LF is replaced before lone CR, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
QString Lines(const std::string& text) {
  QString q = ToQ(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return q;
}

}  // namespace

SendDialog::SendDialog(app::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), sending_(session.sending()) {
  setObjectName(QStringLiteral("OdeslatF"));
  setWindowTitle(QStringLiteral("Odeslání objednávky"));
  setModal(true);
  // setup_ must be filled before any builder runs, since every builder reads it.
  setup_ = sending_.Setup();
  pages_ = new QStackedWidget(this);

  // Page order matters: ShowForm selects index 0 and ShowProgress selects index 1.
  pages_->addWidget(BuildForm());
  pages_->addWidget(BuildProgressView());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  // Runs after both pages exist, because restored values reach widgets on the form page.
  RestoreValues(sending_.SavedDialogState());
  ShowAddress();
  resize(640, 520);
}

QWidget* SendDialog::BuildForm() {
  auto* form = new QWidget(pages_);
  QWidget* address_box = BuildAddressBox(form);
  QWidget* date_box = BuildDateBox(form);
  // An empty caption from the setup falls back to the built-in Czech caption.
  payment_label_ = Named("ZpusobL", form,
                         setup_.payment_caption.empty() ? QStringLiteral("&Způsob úhrady:")
                                                        : ToQ(setup_.payment_caption));
  payment_ = new QComboBox(form);
  payment_->setObjectName(QStringLiteral("ZpusobCB"));
  for (const std::string& item : setup_.payments.items) payment_->addItem(ToQ(item));
  payment_->setCurrentIndex(setup_.payments.selected);
  payment_->setEnabled(!setup_.payment_read_only);
  payment_label_->setBuddy(payment_);
  payment_label_->setVisible(setup_.payment_shown);
  payment_->setVisible(setup_.payment_shown);

  auto* code_label = Named("KodObjL", form, QStringLiteral("&Kód objednávky:"));
  order_code_ = new QLineEdit(form);
  order_code_->setObjectName(QStringLiteral("KodObjE"));
  code_label->setBuddy(order_code_);
  // A required order code is shown even when the setup does not ask for it to be shown.
  code_label->setVisible(setup_.order_code_shown || setup_.order_code_required);
  order_code_->setVisible(setup_.order_code_shown || setup_.order_code_required);

  note_label_ = Named("PoznamkaL", form);
  note_ = new QPlainTextEdit(form);
  note_->setObjectName(QStringLiteral("PoznamkaM"));
  note_->setTabChangesFocus(true);
  note_label_->setBuddy(note_);
  // The default note lines are joined with newlines, so {"a","b"} becomes "a\nb".
  note_->setPlainText(ToQ([&] {
    std::string joined;
    for (const std::string& l : sending_.DefaultChoices(setup_).note)
      joined += (joined.empty() ? "" : "\n") + l;
    return joined;
  }()));
  // When UpdateNoteCaption truncates, setPlainText fires textChanged again. That nested call finds
  // the text within the limit and only sets the caption.
  connect(note_, &QPlainTextEdit::textChanged, this, [this] { UpdateNoteCaption(); });
  UpdateNoteCaption();

  totals_ = Named("SouctyL", form);
  transport_ = new QPushButton(QStringLiteral("Do&prava..."), form);
  transport_->setObjectName(QStringLiteral("DopravaI"));
  transport_->setVisible(setup_.transport_shown);
  // The totals line is rebuilt after the chooser returns, so it shows the order's totals as they
  // stand after the transport choice.
  connect(transport_, &QPushButton::clicked, this, [this] {
    if (choose_transport_) choose_transport_();
    UpdateTotals();
  });
  UpdateTotals();

  send_ = new QPushButton(QStringLiteral("&Odeslat"), form);
  send_->setObjectName(QStringLiteral("OdeslatB"));
  send_->setDefault(true);
  // Without a delivery address the send button stays disabled, and ShowForm applies the same rule
  // when the form comes back.
  send_->setEnabled(!setup_.address_missing);
  cancel_ = new QPushButton(QStringLiteral("Zrušit"), form);
  cancel_->setObjectName(QStringLiteral("ZrusitB"));
  connect(send_, &QPushButton::clicked, this, &SendDialog::send);
  connect(cancel_, &QPushButton::clicked, this, &SendDialog::reject);

  auto* fields = new QFormLayout;
  fields->addRow(payment_label_, payment_);
  fields->addRow(code_label, order_code_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(transport_);
  buttons->addStretch(1);
  buttons->addWidget(send_);
  buttons->addWidget(cancel_);
  auto* form_layout = new QVBoxLayout(form);
  auto* top = new QHBoxLayout;
  top->addWidget(address_box, 3);
  top->addWidget(date_box, 2);
  form_layout->addLayout(top);
  form_layout->addLayout(fields);
  form_layout->addWidget(note_label_);
  form_layout->addWidget(note_, 1);
  form_layout->addWidget(totals_);
  form_layout->addLayout(buttons);
  return form;

}

QWidget* SendDialog::BuildAddressBox(QWidget* form) {
  auto* address_box = new QGroupBox(QStringLiteral("Doručovací adresa"), form);
  addresses_ = new QComboBox(address_box);
  addresses_->setObjectName(QStringLiteral("Seznam"));
  for (const send::DeliveryAddress& a : setup_.addresses.items) addresses_->addItem(ToQ(a.caption));
  // A negative default index keeps Qt's own choice, which is the first item when the list is not
  // empty.
  if (setup_.addresses.default_index >= 0) addresses_->setCurrentIndex(setup_.addresses.default_index);
  auto* address_grid = new QFormLayout(address_box);
  auto* address_caption = new QLabel(QStringLiteral("&Adresa:"), address_box);
  address_caption->setBuddy(addresses_);
  address_grid->addRow(address_caption, addresses_);
  const char* names[6] = {"FirmaL", "JmenoL", "UliceL", "PSCL", "MestoL", "TelL"};
  const char* captions[6] = {"Firma:", "Jméno:", "Ulice:", "PSČ:", "Město:", "Telefon:"};
  for (int i = 0; i < 6; ++i) {
    address_labels_[i] = Named(names[i], address_box);
    address_grid->addRow(QString::fromUtf8(captions[i]), address_labels_[i]);
  }
  address_warning_ = Named("AdresaVarovaniL", address_box);
  address_warning_->setWordWrap(true);
  address_warning_->setStyleSheet(QStringLiteral("color: #b00000"));
  address_grid->addRow(address_warning_);
  if (setup_.address_missing)
    address_warning_->setText(ToQ(session_.messages().LookupText(
        "SetAddress",
        "Nastavte si prosím doručovací adresu, jinak nebudete moci odeslat objednávku.")));
  else
    address_warning_->hide();
  // This is connected after the initial index is set; the constructor calls ShowAddress itself for
  // the first display.
  connect(addresses_, &QComboBox::currentIndexChanged, this, [this] { ShowAddress(); });

  return address_box;
}

QWidget* SendDialog::BuildDateBox(QWidget* form) {
  auto* date_box = new QGroupBox(QStringLiteral("Termín dodání"), form);
  const DeliveryDateChoice choice = BuildDeliveryDateChoice(
      date_box, QDate::fromString(ToQ(setup_.default_date), QString::fromLatin1(kDateFormat)),
      QStringLiteral("&Co nejdříve"), QStringLiteral("&Datum:"), QStringLiteral("Č&as:"));
  asap_ = choice.asap;
  urcit_ = choice.urcit;
  date_panel_ = choice.panel;
  date_ = choice.date;
  time_ = choice.time;
  auto* date_layout = new QVBoxLayout(date_box);
  date_layout->addWidget(asap_);
  date_layout->addWidget(urcit_);
  date_layout->addWidget(date_panel_);
  (setup_.urcit_default ? urcit_ : asap_)->setChecked(true);
  asap_->setVisible(!setup_.asap_hidden);
  date_panel_->setVisible(urcit_->isChecked());

  return date_box;
}

QWidget* SendDialog::BuildProgressView() {
  auto* progress = new QWidget(pages_);
  steps_panel_ = new QWidget(progress);
  auto* steps_layout = new QVBoxLayout(steps_panel_);
  for (int i = 0; i < 3; ++i) {
    // The step labels are named Krok1L, Krok2L and Krok3L.
    steps_[i] = Named(("Krok" + std::to_string(i + 1) + "L").c_str(), steps_panel_);
    steps_layout->addWidget(steps_[i]);
  }
  result_panel_ = new QWidget(progress);
  auto* result_layout = new QVBoxLayout(result_panel_);
  result_title_ = Named("VysledekL", result_panel_);
  QFont bold = result_title_->font();
  bold.setBold(true);
  result_title_->setFont(bold);
  result_text_ = Named("VysledekTextL", result_panel_);
  result_text_->setWordWrap(true);
  result_layout->addWidget(result_title_);
  result_layout->addWidget(result_text_);
  result_layout->addStretch(1);
  link_ = Named("LinkL", progress);
  link_->setTextFormat(Qt::RichText);
  link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The link switches between the steps panel and the result panel; ShowResult rewrites the link
  // so that it names the other view.
  connect(link_, &QLabel::linkActivated, this, [this] {
    showing_steps_ = !showing_steps_;
    ShowResult();
  });
  ok_ = new QPushButton(QStringLiteral("OK"), progress);
  ok_->setObjectName(QStringLiteral("OKB"));
  connect(ok_, &QPushButton::clicked, this, [this] {
    // After a successful send, OK accepts the dialog. After a failed send it returns to the form,
    // so the user can change the choices and send again.
    if (result_.sent) accept(); else ShowForm();
  });
  auto* progress_layout = new QVBoxLayout(progress);
  progress_layout->addWidget(steps_panel_);
  progress_layout->addWidget(result_panel_, 1);
  progress_layout->addWidget(link_);
  progress_layout->addWidget(ok_, 0, Qt::AlignRight);
  return progress;

}

void SendDialog::setTransportChooser(std::function<void()> choose) {
  choose_transport_ = std::move(choose);
}

void SendDialog::ShowAddress() {
  const int i = addresses_->currentIndex();
  // Guards against index -1 (an empty list) and against any index past the setup's items; both
  // cases show empty fields.
  const bool valid = i >= 0 && i < static_cast<int>(setup_.addresses.items.size());
  const send::DeliveryAddress empty;
  const send::DeliveryAddress& a = valid ? setup_.addresses.items[static_cast<size_t>(i)] : empty;
  const std::string* values[6] = {&a.firma, &a.jmeno, &a.ulice, &a.psc, &a.mesto, &a.tel};
  for (int k = 0; k < 6; ++k) address_labels_[k]->setText(ToQ(*values[k]));
  // The address's opening hours fill the time field only while it is empty, so a time the user
  // typed or restored is kept.
  if (valid && !a.oteviraci_doba.empty() && time_->text().isEmpty())
    time_->setText(ToQ(a.oteviraci_doba));
}

void SendDialog::UpdateNoteCaption() {
  // With a limit of 200, pasting 210 characters cuts the note to 200, puts the cursor at the end
  // and shows 0 remaining. A limit of 0 or less means no limit and no count.
  if (setup_.note_limit > 0) {
    QString text = note_->toPlainText();
    if (text.size() > setup_.note_limit) {
      text.truncate(setup_.note_limit);
      note_->setPlainText(text);
      note_->moveCursor(QTextCursor::End);
    }
    note_label_->setText(QStringLiteral("&Poznámka (zbývá %1 znaků)")
                             .arg(setup_.note_limit - static_cast<int>(text.size())));
  } else {
    note_label_->setText(QStringLiteral("&Poznámka"));
  }
}

void SendDialog::UpdateTotals() {
  const order::OrderTotals& t = session_.order().totals();
  totals_->setText(ToQ(t.caption) + QStringLiteral(" — k úhradě: ") + ToQ(t.k_uhrade.Text()));
}

send::SendChoices SendDialog::Choices() const {
  // Starts from DefaultChoices so that fields the form does not hold keep their defaults; every
  // field the form holds is then overwritten.
  send::SendChoices c = sending_.DefaultChoices(setup_);
  c.address = addresses_->currentIndex();
  // -1 marks a hidden payment combo box, and payment_text is then empty.
  c.payment = setup_.payment_shown ? payment_->currentIndex() : -1;
  c.payment_text = c.payment >= 0 ? FromQ(payment_->currentText()) : std::string();
  c.asap = !urcit_->isChecked();
  c.date = FromQ(date_->date().toString(QString::fromLatin1(kDateFormat)));
  c.time = FromQ(time_->text());
  c.order_code = FromQ(order_code_->text().trimmed());
  c.note.clear();
  const QString note = note_->toPlainText();
  // A note of whitespace only gives no lines at all. Otherwise every line is kept, blank ones
  // included, without trimming.
  if (!note.trimmed().isEmpty())
    for (const QString& line : note.split(QLatin1Char('\n'))) c.note.push_back(FromQ(line));
  return c;
}

// Keyed by the widgets' object names, which are the keys RestoreValues reads. The note is not
// saved.
std::vector<std::pair<std::string, std::string>> SendDialog::DialogValues() const {
  return {{"Seznam", std::to_string(addresses_->currentIndex())},
          {"ZpusobCB", std::to_string(payment_->currentIndex())},
          {"ASAPB", asap_->isChecked() ? "1" : "0"},
          {"UrcitB", urcit_->isChecked() ? "1" : "0"},
          {"Datum", FromQ(date_->date().toString(QString::fromLatin1(kDateFormat)))},
          {"Cas", FromQ(time_->text())},
          {"KodObjE", FromQ(order_code_->text())}};
}

void SendDialog::RestoreValues(const std::vector<std::pair<std::string, std::string>>& values) {
  // Unknown names, non-numbers and out-of-range indexes are skipped, so those widgets keep the
  // values the builders gave them.
  for (const auto& [name, value] : values) {
    const QString v = ToQ(value);
    bool number = false;
    const int index = v.toInt(&number);
    if (name == "Seznam" && number && index >= 0 && index < addresses_->count())
      addresses_->setCurrentIndex(index);
    else if (name == "ZpusobCB" && number && index >= 0 && index < payment_->count())
      payment_->setCurrentIndex(index);
    else if (name == "UrcitB" && value == "1")
      urcit_->setChecked(true);
    else if (name == "ASAPB" && value == "1" && asap_->isVisible())
      asap_->setChecked(true);
    else if (name == "Datum") {
      const QDate d = QDate::fromString(v, QString::fromLatin1(kDateFormat));
      if (d.isValid()) date_->setDate(d);
    } else if (name == "Cas")
      time_->setText(v);
    else if (name == "KodObjE")
      order_code_->setText(v);
  }
}

void SendDialog::ShowForm() {
  pages_->setCurrentIndex(0);
  send_->setEnabled(!setup_.address_missing);
  cancel_->setEnabled(true);
}

void SendDialog::ShowProgress() {
  // Every step is reset to pending before each send, so marks from an earlier failed attempt do
  // not remain.
  for (int i = 0; i < 3; ++i) steps_[i]->setText(QStringLiteral("…  ") + QString::fromUtf8(kStepTexts[i]));
  steps_panel_->show();
  result_panel_->hide();
  link_->hide();
  ok_->setEnabled(false);
  pages_->setCurrentIndex(1);
  setMinimumWidth(345);
}

void SendDialog::MarkStep(int step, bool done) {
  // Step numbers outside 1..3 are ignored.
  if (step < 1 || step > 3) return;
  steps_[step - 1]->setText((done ? QStringLiteral("✔  ") : QStringLiteral("✘  ")) +
                            QString::fromUtf8(kStepTexts[step - 1]));
  // Send runs on this thread, so processing events here is what lets the new mark appear before
  // Send returns.
  QApplication::processEvents();
}

void SendDialog::ShowResult() {
  steps_panel_->setVisible(showing_steps_);
  result_panel_->setVisible(!showing_steps_);
  // showing_steps_ picks both the visible panel and the link text, which names the view that is
  // not shown.
  const std::string& key = showing_steps_ ? "DisplayResult" : "DislayProcess";
  const std::string text = showing_steps_ ? "Zobrazit výsledek odeslání" : "Zobrazit průběh odesílání";
  link_->setText(QStringLiteral("<a href=\"#\">") +
                 ToQ(session_.messages().LookupText(key, text)).toHtmlEscaped() +
                 QStringLiteral("</a>"));
  link_->show();
}

void SendDialog::send() {
  // Prevents re-entry, since processEvents in MarkStep can deliver more events while Send is
  // running.
  if (sending_now_) return;
  sending_now_ = true;
  send_->setEnabled(false);
  // The values are saved before sending, so they are there to restore whether or not the send
  // succeeds.
  sending_.SaveDialogState(DialogValues());
  const send::SendChoices choices = Choices();
  ShowProgress();
  cancel_->setEnabled(false);
  result_ = sending_.Send(choices, this);
  sending_now_ = false;
  if (result_.close_for_update) {
    // Calls the base reject directly, bypassing this class's reject and its sending_now_ check.
    QDialog::reject();
    return;
  }
  // When the send stops before the transfer, the dialog goes back to the form and shows no result
  // view.
  if (!result_.reached_transfer) {
    ShowForm();
    return;
  }
  result_title_->setText(Lines(result_.title));
  result_title_->setStyleSheet(result_.sent ? QStringLiteral("color: #007a00")
                                            : QStringLiteral("color: #c00000"));
  result_text_->setText(Lines(result_.text));
  // The result panel is shown first; the link then offers the step view.
  showing_steps_ = false;
  ShowResult();
  ok_->setEnabled(true);
  ok_->setFocus();
}

void SendDialog::reject() {
  // The transfer is completed once it has begun.
  if (sending_now_) {
    // While the transfer runs, the cancel button is relabelled and disabled instead of closing the
    // dialog.
    cancel_->setText(ToQ(session_.messages().LookupText(
        "FinishingSent", "Dokončení odeslání aktuální objednávky.")));
    cancel_->setEnabled(false);
    return;
  }
  QDialog::reject();
}

std::optional<std::string> QtSendPrompts::AskApprovalPassword(bool wrong) {
  QDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("SendPwdF"));
  dialog.setWindowTitle(QStringLiteral("Heslo pro odeslání objednávky"));
  auto* field = new QLineEdit(&dialog);
  field->setObjectName(QStringLiteral("Passwd"));
  field->setEchoMode(QLineEdit::Password);
  // The password entry is limited to 20 characters.
  field->setMaxLength(20);
  auto* layout = new QVBoxLayout(&dialog);
  if (wrong) {
    auto* warning = new QLabel(QStringLiteral("Špatné heslo. Opravte prosím zadání."), &dialog);
    warning->setObjectName(QStringLiteral("WrongPwdL"));
    layout->addWidget(warning);
  }
  auto* label = new QLabel(QStringLiteral("&Heslo:"), &dialog);
  label->setBuddy(field);
  layout->addWidget(label);
  layout->addWidget(field);
  layout->addWidget(AddDialogButtons(&dialog, QStringLiteral("OK"), "OKB", QStringLiteral("Zrušit")).box);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return FromQ(field->text());
}

std::optional<app::CustomerDetails> QtSendPrompts::AskCustomerDetails(
    const app::CustomerDetails& last, const std::string& missing) {
  QDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("NROdberatel"));
  dialog.setWindowTitle(QStringLiteral("Informace o odběrateli"));
  auto field = [&dialog](const char* name, const std::string& value) {
    auto* edit = new QLineEdit(ToQ(value), &dialog);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
  };
  QLineEdit* name = field("NJmeno", last.name);
  QLineEdit* ico = field("NICO", last.ico);
  QLineEdit* phone = field("NTel", last.phone);
  QLineEdit* email = field("NEmail", last.email);
  auto* form = new QFormLayout(&dialog);
  if (!missing.empty()) {
    auto* warning =
        new QLabel(QStringLiteral("Není vyplněn následující údaj: ") + ToQ(missing), &dialog);
    warning->setObjectName(QStringLiteral("ChybiL"));
    form->addRow(warning);
  }
  form->addRow(QStringLiteral("&Jméno:"), name);
  form->addRow(QStringLiteral("&IČO:"), ico);
  form->addRow(QStringLiteral("&Telefon:"), phone);
  form->addRow(QStringLiteral("&E-mail:"), email);
  form->addRow(AddDialogButtons(&dialog, QStringLiteral("OK"), "OKB", QStringLiteral("Zrušit")).box);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Each field is trimmed; empty fields come back as empty strings, not nullopt.
  return app::CustomerDetails{FromQ(name->text().trimmed()), FromQ(ico->text().trimmed()),
                              FromQ(phone->text().trimmed()), FromQ(email->text().trimmed())};
}

}  // namespace mirvo::ui

// `TPridatF`, the item dialog: a thin form over order::ItemDialogModel. Every edit goes to the
// model and the form shows the model's view again; the model decides, the form only lays out.
// Keyboard first: the quantity field has the focus with its text selected, Enter confirms, Esc
// cancels, F5 and "/" go to the new price, F6 opens the discount table.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "order/item_dialog.h"
#include "order/item_entry.h"
#include "ui/number_pad.h"

class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace mirvo::ui {

class ItemDialog : public QDialog {
  Q_OBJECT
 public:
  ItemDialog(QWidget* parent, order::ItemDialogContext& context,
             const order::ItemDialogRequest& request);
  ~ItemDialog() override;

  order::ItemDialogModel& model() { return *model_; }
  // The entry of an accepted dialog.
  const std::optional<order::ItemEntry>& entry() const { return entry_; }
  // The form's input field for a field of the model (null when the form has none).
  QLineEdit* field(order::ItemField which) const;

  // What the buttons do, also for tests.
  void confirm();            // `OKBClick`
  void openDiscountTable();  // `SlevaB`, F6
  void openPriceIncrease();  // `NavyseniCeny`

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* addField(const char* name, order::ItemField which);
  QLabel* addLabel(const char* name, QWidget* parent = nullptr);
  void buildQuantityGroup();
  void buildPriceGroup();
  void buildExtras();
  void buildDealerPanel();
  void buildPriceChangePanel();
  QDialogButtonBox* buildButtons();
  void connectField(QLineEdit* edit, order::ItemField which);
  void edited(order::ItemField which, QLineEdit* edit, const QString& text);
  void left(order::ItemField which);
  void focusField(order::ItemField which, bool select);
  void focusNewPrice();
  // Runs one call into the model unless another is still running (a message box that opens
  // inside the model takes the focus, and the field left must not call the model again), then
  // shows the view.
  void run(const std::function<void()>& call);
  void refresh();
  void refreshQuantity();
  void refreshPrices();
  void refreshDealer();

  std::unique_ptr<order::ItemDialogModel> model_;
  std::optional<order::ItemEntry> entry_;
  bool busy_ = false;
  std::map<order::ItemField, QLineEdit*> fields_;

  QGroupBox* quantity_group_ = nullptr;
  QFormLayout* quantity_form_ = nullptr;
  QPushButton* plus_ = nullptr;
  QPushButton* minus_ = nullptr;
  QGroupBox* price_group_ = nullptr;
  QFormLayout* price_form_ = nullptr;
  std::map<std::string, QLabel*> labels_;
  QPushButton* stock_price_button_ = nullptr;
  QGroupBox* run_group_ = nullptr;
  QWidget* surcharge_panel_ = nullptr;
  QGroupBox* note_group_ = nullptr;
  QGroupBox* dealer_panel_ = nullptr;
  QPushButton* profit_button_ = nullptr;
  QWidget* profit_panel_ = nullptr;
  QWidget* purchase_panel_ = nullptr;
  QGroupBox* price_change_panel_ = nullptr;
  QPushButton* price_change_button_ = nullptr;
  QPushButton* price_increase_button_ = nullptr;
  QPushButton* table_button_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// The program's item dialog for the order's actions: each Show opens a `TPridatF` for one item,
// modally, and hands its entry back (nullopt when cancelled).
class ItemDialogQt : public order::ItemEntryDialog {
 public:
  // `context` (its settings included) is read at every Show and outlives this object.
  ItemDialogQt(QWidget* parent, order::ItemDialogContext& context);

  // Called with every new dialog before it is shown: the language file's form section and the
  // supplier's form blocks (FormTexts::Translate and FormTexts::Customise).
  void SetFormPreparer(std::function<void(QWidget*)> prepare) { prepare_ = std::move(prepare); }
  // The on-screen number pad of the tablet style (`StylTabletKlavesnice`); may stay null.
  void SetNumberPad(NumberPadWindow* pad);

  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest& request) override;

 private:
  QPointer<QWidget> parent_;
  order::ItemDialogContext& context_;
  std::function<void(QWidget*)> prepare_;
  QPointer<NumberPadWindow> pad_;
};

}  // namespace mirvo::ui

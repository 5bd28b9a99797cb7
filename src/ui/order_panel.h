// The order panel's grid `ObjGrid` over the open order's lines, and the keys and clicks that
// reach the order: Enter and a double click in the price list add the selected items
// (`PridatAExecute`); in the order grid Enter and a double click change the current line
// (`MnozstviBClick`), Delete removes it (`OdebratBClick`), Insert is ignored and moving past the
// last line appends nothing. The grid's columns are the supplier's `Fields` entries shown in the
// order grid (field 6), with the widths the user stored (section `ObjGrid`).
#pragma once

#include <QObject>

#include "order/order_parts.h"

class QLabel;

namespace mirvo::app {
class Session;
}

namespace mirvo::ui {

class PriceGrid;

// The labels of the order panel that show the last totals: the caption over the lines and the
// main rows below them. Any may be null.
struct OrderTotalsLabels {
  QLabel* caption = nullptr;       // `ObjednavkaL`: "Objednávka (n položek, q ks)"
  QLabel* net = nullptr;           // `BezDPHL`
  QLabel* transport = nullptr;     // `DopravaL`
  QLabel* total_net = nullptr;     // `CelkemBezL`
  QLabel* vat = nullptr;           // `DPHL`
  QLabel* rounding = nullptr;      // `ZaokrouhleniL`
  QLabel* to_pay = nullptr;        // `KUhradeL`
  QLabel* discount = nullptr;      // `SlevaL`: shown with discount intervals
  QLabel* free_transport = nullptr;  // `DopravaZdarmaL`
  QLabel* hint = nullptr;          // `SlevyL`
  QLabel* points = nullptr;        // `ObjednavkaBodyL`: the order's points
  QLabel* profit = nullptr;        // `ZiskL`
  QLabel* offtake_planned = nullptr;  // `OdberPlanL`: "Požadované odběry: …"
  QLabel* offtake_actual = nullptr;   // `OdberAktualL`: "Skutečné odběry: …"
  QLabel* offtake_left = nullptr;     // `OdberZbyvaL`: "Zbývá odebrat: …"
};

class OrderPanelController : public QObject, public order::OrderObserver {
  Q_OBJECT
 public:
  // The grids must outlive the controller (they are the window's, as the controller is).
  OrderPanelController(PriceGrid* order_grid, PriceGrid* price_grid, app::Session& session,
                       QObject* parent);
  ~OrderPanelController() override;

  // The labels that show the totals after every change of the order.
  void setTotalsLabels(const OrderTotalsLabels& labels);

  // After the price list was loaded: the order grid over `Obj` with its columns, and the price
  // list's multiple selection when the supplier allows it (`MultiSelect`).
  void bind();

  // The actions, as the keys and clicks run them.
  void addSelected();
  void changeCurrent();
  void removeCurrent();

  // order::OrderObserver: the grid follows the order's current line and the labels show the
  // totals.
  void OrderChanged() override;

 signals:
  // After the grid and the totals followed a change of the order.
  void orderChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The order's current line from the grid's current row, and back.
  bool CursorFromGrid();
  void GridCurrentChanged();
  void GridFromCursor();
  void PriceCursorFromGrid();
  void PriceGridFromCursor();
  void ShowTotals();

  PriceGrid* order_grid_;
  PriceGrid* price_grid_;
  app::Session& session_;
  OrderTotalsLabels totals_labels_;
};

}  // namespace mirvo::ui

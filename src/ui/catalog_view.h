// The catalogue view: the card grid `KatalogGrid` over the same visible records of `Data` as the
// price-list grid (each card: `Nazev` in bold, "ID" `EAN`, `Cena`, "Balení" `Baleni`, the
// thumbnail and `Poznamka`), and the wait panel `KatalogPanelWait` that fills the view while the
// thumbnails load. Only the cards in sight are painted; thumbnails come from a ThumbnailCache.
#pragma once

#include <QFrame>
#include <QListView>
#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/memtable_model.h"
#include "ui/thumbnail_cache.h"

class QLabel;
class QStackedWidget;

namespace mirvo::tables {
class MemTable;
}

namespace mirvo::ui {

// How one card is painted; the size of every card is the same.
class CardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  CardDelegate(const MemTableModel& model, ThumbnailCache& thumbnails, QObject* parent = nullptr);
  // The picture name of every physical row of the bound table.
  void setPictureNames(std::vector<QString> names) { names_ = std::move(names); }
  const QString& pictureNameOf(uint32_t record) const;
  static QSize CardSize() { return {320, 124}; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const MemTableModel& model_;
  ThumbnailCache& thumbnails_;
  std::vector<QString> names_;
};

// The card grid: Enter and a double click ask for the add, a right click for the viewer, and
// keys that type text go to `typed` (the price list's search).
class CardGrid : public QListView {
  Q_OBJECT
 public:
  explicit CardGrid(QWidget* parent = nullptr);

 signals:
  void addRequested();
  void viewerRequested();
  void typed(QKeyEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

class CatalogView : public QFrame {
  Q_OBJECT
 public:
  explicit CatalogView(QWidget* parent = nullptr);

  CardGrid* grid() const { return grid_; }
  QFrame* waitPanel() const { return wait_; }
  MemTableModel& model() { return *model_; }
  ThumbnailCache& thumbnails() { return *thumbnails_; }
  CardDelegate& delegate() { return *delegate_; }

  // The wait panel's background (white when none) and its link.
  void setWaitLook(const QColor& background, const QString& link);
  // The loader's progress text with two "%d": the thumbnails walked and all of them.
  void setProgressFormat(const QString& format) { progress_format_ = format; }
  // Binds the card grid to `table` with the picture names of its rows (thumbnails ready), or
  // unbinds it (nullptr).
  void bind(tables::MemTable* table, std::vector<QString> picture_names);
  bool bound() const { return model_->table() != nullptr; }
  // Shows the wait panel and starts loading the thumbnails of `names` from `folder`; `ready`
  // comes when they are loaded.
  void startLoading(const QString& folder, const QStringList& names);
  // The record of the current card.
  std::optional<uint32_t> currentRecord() const;
  // Makes the card of visible position `row` current.
  void setCurrentRow(int row);

 signals:
  void ready();
  void linkActivated(const QString& link);

 private:
  void Progress(int done, int total);

  QStackedWidget* stack_ = nullptr;
  CardGrid* grid_ = nullptr;
  QFrame* wait_ = nullptr;
  QLabel* wait_state_ = nullptr;  // "načteno %d z %d..."
  QLabel* wait_link_ = nullptr;   // `KatalogPanelWaitBootUrlLab`
  QString progress_format_ = QStringLiteral("načteno %d z %d...");
  MemTableModel* model_ = nullptr;
  ThumbnailCache* thumbnails_ = nullptr;
  CardDelegate* delegate_ = nullptr;
};

// The columns a card reads, in this order.
enum CardColumn { kCardEAN, kCardNazev, kCardCena, kCardBaleni, kCardPoznamka };

}  // namespace mirvo::ui

/*
 * Shows the visible records of a MemTableModel as a grid of cards, with a wait panel stacked in
 * the same place while thumbnails preload. CardDelegate paints each card from the model's cells
 * and from ThumbnailCache pictures. CardGrid turns Enter, double clicks, right clicks and typed
 * characters into signals. CatalogView builds and wires the model, cache, delegate and grid.
 * startLoading unbinds the grid, shows the wait panel and starts the preload; cache progress
 * updates the wait text, preloadFinished emits ready, and a later bind with a table switches back
 * to the grid.
 */
#include "ui/catalog_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

#include "tables/memtable.h"

namespace mirvo::ui {

// --- CardDelegate --------------------------------------------------------------------------------

CardDelegate::CardDelegate(const MemTableModel& model, ThumbnailCache& thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), thumbnails_(thumbnails) {}

const QString& CardDelegate::pictureNameOf(uint32_t record) const {
  static const QString kNone;
  // Records past the end of the name list get an empty name, so no picture is drawn. The static
  // keeps the returned reference valid after the call.
  return record < names_.size() ? names_[record] : kNone;
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return CardSize();
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  // Maps the visible row to a physical record; without one, nothing is painted.
  const std::optional<uint32_t> record = model_.recordAt(index.row());
  if (!record) return;
  painter->save();
  // The 3-pixel inset on every side leaves the gap between cards; the frame is drawn 1 pixel
  // smaller so the pen stays inside the card.
  const QRect card = option.rect.adjusted(3, 3, -3, -3);
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const QPalette& palette = option.palette;
  painter->setPen(selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid));
  painter->setBrush(selected ? palette.color(QPalette::Highlight).lighter(180)
                             : palette.color(QPalette::Base));
  painter->drawRect(card.adjusted(0, 0, -1, -1));

  // The picture area, a square on the left; a card without a loaded thumbnail leaves it empty.
  const int side = card.height() - 8;
  // With the 320×124 card size, the card is 314×118 and the picture square is 110×110.
  const QRect picture(card.left() + 4, card.top() + 4, side, side);
  const QString& name = pictureNameOf(*record);
  if (!name.isEmpty()) {
    // A found thumbnail is scaled to fit and centred: 200×100 becomes 110×55, drawn 27 pixels
    // below the square's top.
    if (const QImage* thumbnail = thumbnails_.find(name)) {
      const QSize shown = thumbnail->size().scaled(picture.size(), Qt::KeepAspectRatio);
      const QRect target(picture.left() + (picture.width() - shown.width()) / 2,
                         picture.top() + (picture.height() - shown.height()) / 2, shown.width(),
                         shown.height());
      painter->drawImage(target, *thumbnail);
    } else {
      // A missing thumbnail is only requested here; the cache's loaded signal repaints the
      // viewport, and that paint finds the thumbnail.
      thumbnails_.request(name);
    }
  }

  // The texts on the right.
  const QRect texts = card.adjusted(side + 12, 4, -6, -4);
  const QFontMetrics metrics(option.font);
  const int line = metrics.height();
  QFont bold = option.font;
  bold.setBold(true);
  // The selected card is a light tint of the highlight: its texts stay in the text colour.
  painter->setPen(palette.color(QPalette::Text));
  painter->setFont(bold);
  const QFontMetrics bold_metrics(bold);
  const QString title = model_.cellText(*record, kCardNazev);
  // The title gets two lines of height with word wrap. It is elided to twice the text width minus
  // 8 (186 pixels wide gives 364), so a long name ends in an ellipsis within those two lines.
  painter->drawText(QRect(texts.left(), texts.top(), texts.width(), line * 2),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                    bold_metrics.elidedText(title, Qt::ElideRight, texts.width() * 2 - 8));
  painter->setFont(option.font);
  int y = texts.top() + line * 2;
  // Draws caption and value on one elided line and moves y down one line for the next row.
  const auto row = [&](const QString& caption, int column) {
    const QString value = model_.cellText(*record, column);
    painter->drawText(QRect(texts.left(), y, texts.width(), line), Qt::AlignLeft | Qt::AlignTop,
                      metrics.elidedText(caption + value, Qt::ElideRight, texts.width()));
    y += line;
  };
  row(QStringLiteral("ID: "), kCardEAN);
  row(QStringLiteral("Cena: "), kCardCena);
  row(QStringLiteral("Balení: "), kCardBaleni);
  const QString note = model_.cellText(*record, kCardPoznamka);
  // The note is drawn only if at least one full line fits below the three rows; the +1 allows for
  // QRect's bottom being inclusive.
  if (!note.isEmpty() && y + line <= texts.bottom() + 1) {
    painter->setPen(palette.color(QPalette::PlaceholderText));
    painter->drawText(QRect(texts.left(), y, texts.width(), texts.bottom() - y),
                      Qt::AlignLeft | Qt::AlignTop,
                      metrics.elidedText(note.simplified(), Qt::ElideRight, texts.width()));
  }
  painter->restore();
}

// --- CardGrid ------------------------------------------------------------------------------------

CardGrid::CardGrid(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("KatalogGrid"));
  // List mode with left-to-right flow, wrapping and Adjust resizing lays the cards out in rows
  // that reflow when the width changes.
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  // One size for every card: the layout is arithmetic, and only the cards in sight are painted.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Static movement keeps cards from being dragged.
  setMovement(QListView::Static);
}

void CardGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter asks for the add only when a card is current, and is consumed either way.
    if (currentIndex().isValid()) emit addRequested();
    return;
  }
  const QString text = event->text();
  // A single printable character without Ctrl or Alt counts as typing; Shift is allowed for
  // capitals. Such keys go to typed and never reach QListView's own keyboard search.
  const bool typing = text.size() == 1 && text.at(0).isPrint() &&
                      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (typing) {
    emit typed(event);
    return;
  }
  QListView::keyPressEvent(event);
}

void CardGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // A double click on empty space does nothing. On a card, the card is made current first, so
  // listeners can read it through currentRecord.
  if (!index.isValid()) return;
  setCurrentIndex(index);
  emit addRequested();
}

void CardGrid::contextMenuEvent(QContextMenuEvent* event) {
  // A right click follows the same rule, then asks for the viewer.
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) return;
  setCurrentIndex(index);
  emit viewerRequested();
}

// --- CatalogView ---------------------------------------------------------------------------------

CatalogView::CatalogView(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("KatalogP"));
  model_ = new MemTableModel(this);
  std::vector<ColumnSpec> columns;
  // The column order matches CardColumn, so kCardNazev (1) reads "Nazev".
  for (const char* field : {"EAN", "Nazev", "Cena", "Baleni", "Poznamka"}) {
    ColumnSpec spec;
    spec.field = field;
    spec.caption = QString::fromLatin1(field);
    columns.push_back(std::move(spec));
  }
  model_->setColumns(std::move(columns));
  thumbnails_ = new ThumbnailCache(this);
  grid_ = new CardGrid(this);
  // The delegate holds references to the model and the cache; both are children of this view, as
  // the grid is.
  delegate_ = new CardDelegate(*model_, *thumbnails_, grid_);
  grid_->setItemDelegate(delegate_);
  grid_->setModel(model_);
  connect(thumbnails_, &ThumbnailCache::loaded, grid_->viewport(),
          qOverload<>(&QWidget::update));

  wait_ = new QFrame(this);
  wait_->setObjectName(QStringLiteral("KatalogPanelWait"));
  wait_->setAutoFillBackground(true);
  auto* caption = new QLabel(QStringLiteral("Načítání náhledových obrázků"), wait_);
  QFont big = caption->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  caption->setFont(big);
  wait_state_ = new QLabel(wait_);
  wait_state_->setObjectName(QStringLiteral("KatalogViewLabInfoStav"));
  wait_link_ = new QLabel(wait_);
  wait_link_->setObjectName(QStringLiteral("KatalogPanelWaitBootUrlLab"));
  wait_link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                      Qt::LinksAccessibleByKeyboard);
  connect(wait_link_, &QLabel::linkActivated, this, &CatalogView::linkActivated);
  auto* wait_layout = new QVBoxLayout(wait_);
  wait_layout->addStretch(1);
  for (QLabel* label : {caption, wait_state_, wait_link_}) {
    label->setAlignment(Qt::AlignCenter);
    wait_layout->addWidget(label);
  }
  wait_layout->addStretch(1);
  // Starts white with no link.
  setWaitLook(Qt::white, {});

  stack_ = new QStackedWidget(this);
  stack_->addWidget(grid_);
  stack_->addWidget(wait_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  connect(thumbnails_, &ThumbnailCache::progress, this, &CatalogView::Progress);
  connect(thumbnails_, &ThumbnailCache::preloadFinished, this, &CatalogView::ready);
}

void CatalogView::setWaitLook(const QColor& background, const QString& link) {
  QPalette palette = wait_->palette();
  // An invalid colour falls back to white.
  palette.setColor(QPalette::Window, background.isValid() ? background : QColor(Qt::white));
  wait_->setPalette(palette);
  // The link is HTML-escaped and used as both href and text; the label is hidden when there is no
  // link.
  wait_link_->setText(link.isEmpty() ? QString()
                                     : QStringLiteral("<a href=\"%1\">%1</a>").arg(link.toHtmlEscaped()));
  wait_link_->setVisible(!link.isEmpty());
}

void CatalogView::bind(tables::MemTable* table, std::vector<QString> picture_names) {
  // Names are set before the table, so the first paint after binding already has them. Unbinding
  // clears them, so old names never pair with another table's records.
  delegate_->setPictureNames(table != nullptr ? std::move(picture_names) : std::vector<QString>{});
  model_->setTable(table);
  // Unbinding does not switch pages; only startLoading shows the wait panel.
  if (table != nullptr) stack_->setCurrentWidget(grid_);
}

void CatalogView::startLoading(const QString& folder, const QStringList& names) {
  // Unbinding first leaves the grid without a table while loading. "0 of n" is shown before the
  // preload starts.
  bind(nullptr, {});
  stack_->setCurrentWidget(wait_);
  Progress(0, static_cast<int>(names.size()));
  thumbnails_->setFolder(folder);
  thumbnails_->startPreload(names);
}

void CatalogView::Progress(int done, int total) {
  QString text = progress_format_;
  // Fills the first two "%d" in order with done and total. With the default format, 5 and 20 give
  // "načteno 5 z 20..."; a format with fewer "%d" leaves out the missing values.
  const int first = static_cast<int>(text.indexOf(QStringLiteral("%d")));
  if (first >= 0) text.replace(first, 2, QString::number(done));
  const int second = static_cast<int>(text.indexOf(QStringLiteral("%d")));
  if (second >= 0) text.replace(second, 2, QString::number(total));
  wait_state_->setText(text);
}

std::optional<uint32_t> CatalogView::currentRecord() const {
  const QModelIndex index = grid_->currentIndex();
  // With no current card there is no record; otherwise recordAt may still return none.
  if (!index.isValid()) return std::nullopt;
  return model_->recordAt(index.row());
}

void CatalogView::setCurrentRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  // An out-of-range row gives an invalid index, and the current card stays as it was.
  if (!index.isValid()) return;
  grid_->setCurrentIndex(index);
  grid_->scrollTo(index);
}

}  // namespace mirvo::ui

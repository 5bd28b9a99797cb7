// The catalogue view over a 100,000-item price list on the offscreen platform: scrolling the card
// grid one screen at a time with every thumbnail in the cache, as the time of one painted frame
// (scroll and synchronous repaint of the cards in sight; the goal is under 16 ms), and binding
// the grid to the table (the card layout of 100,000 items).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalog/price_tables.h"
#include "tables/memtable.h"
#include "ui/catalog_view.h"

namespace {

using mirvo::tables::MemTable;
using mirvo::ui::CatalogView;

constexpr int kRows = 100000;
// Item i shows picture p(i % 64).jpg, so 100,000 cards draw on only 64 distinct images.
constexpr int kPictures = 64;  // distinct thumbnails, shared by the items

MemTable& Table() {
  // Created on first use and kept for the whole process; the fixture and BM_BindTable both bind
  // the grid to this one table.
  static MemTable* table = [] {
    auto* t = new MemTable;
    (void)t->AddFields(mirvo::catalog::DataFieldDefs());
    t->BeginUpdate();
    for (int i = 0; i < kRows; ++i) {
      (void)t->Append();
      (void)t->SetString("EAN", std::to_string(8590000000000LL + i));
      (void)t->SetString("Nazev", "Šroubovák křížový PH" + std::to_string(i % 4) + " délka " +
                                      std::to_string(50 + i % 200) + " mm");
      (void)t->SetFloat("Cena", static_cast<double>(i % 10000) / 10.0);
      (void)t->SetFloat("Baleni", 1 + i % 12);
      // Only rows 0, 3, 6, … get a Poznamka value; the rest leave it unset.
      if (i % 3 == 0) (void)t->SetString("Poznamka", "Kalená ocel, magnetický hrot");
      (void)t->Post();
    }
    t->EndUpdate();
    return t;
  }();
  return *table;
}

std::vector<QString> Names() {
  std::vector<QString> names;
  // Row 65 maps to p1.jpg, the same picture as row 1.
  for (int i = 0; i < kRows; ++i) names.push_back(QStringLiteral("p%1.jpg").arg(i % kPictures));
  return names;
}

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<CatalogView> view;
  Fixture() {
    // Writes the 64 JPEG files, each 100 × 75 and filled with its own hue (i × 5, from 0 to 315).
    for (int i = 0; i < kPictures; ++i) {
      QImage image(100, 75, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(i * 5, 160, 200));
      image.save(dir.filePath(QStringLiteral("p%1.jpg").arg(i)), "JPG");
    }
    view = std::make_unique<CatalogView>();
    view->resize(1000, 720);
    view->show();
    QStringList walk;
    for (int i = 0; i < kPictures; ++i) walk << QStringLiteral("p%1.jpg").arg(i);
    view->startLoading(dir.path(), walk);
    // Waits for the thumbnail loader to go idle, so every picture is cached before binding and no
    // scroll frame includes loading.
    view->thumbnails().waitForIdle();
    QCoreApplication::processEvents();
    view->bind(&Table(), Names());
    // Lets queued events from the bind run before any benchmark measures a frame.
    QCoreApplication::processEvents();
  }
};

Fixture& TheFixture() {
  static Fixture* f = new Fixture;
  return *f;
}

// One sample per scroll iteration, appended by BM_ScrollOneScreen and read by main once all
// benchmarks have run.
std::vector<double> frame_ms;

void BM_ScrollOneScreen(benchmark::State& state) {
  Fixture& f = TheFixture();
  QScrollBar* bar = f.view->grid()->verticalScrollBar();
  for (auto _ : state) {
    // Wraps back to the top once the next page would pass the maximum, so 200 iterations never
    // stall at the bottom.
    const int next = bar->value() + bar->pageStep();
    const auto t0 = std::chrono::steady_clock::now();
    bar->setValue(next > bar->maximum() ? 0 : next);
    // repaint paints synchronously, so the timed span covers drawing the visible cards, not just
    // moving the scroll bar.
    f.view->grid()->viewport()->repaint();
    frame_ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_BindTable(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    // Unbinding first makes every iteration bind and lay out all 100,000 cards again rather than
    // reuse the current binding.
    f.view->bind(nullptr, {});
    f.view->bind(&Table(), Names());
    f.view->grid()->viewport()->repaint();
  }
}
BENCHMARK(BM_BindTable)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, since Qt selects its platform plugin at that
  // point.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (!frame_ms.empty()) {
    std::sort(frame_ms.begin(), frame_ms.end());
    // With 200 sorted samples the median is element 100 and the 95th percentile element 190.
    std::printf("scroll one screen over %d cards: median %.2f ms, 95th percentile %.2f ms "
                "(goal: under 16 ms)\n",
                kRows, frame_ms[frame_ms.size() / 2], frame_ms[frame_ms.size() * 95 / 100]);
  }
  benchmark::Shutdown();
  return 0;
}

/*
 * Keeps decoded thumbnails in a QCache whose cost is counted in KiB of pixels, reads the files on
 * a two-thread pool, and hands each result back to this object's thread through a queued call to
 * Insert. request loads one name on demand, while startPreload walks a whole name list in a single
 * pool task until the end, a byte budget or the stop flag. The generation counter is raised by
 * setFolder and stop, so Insert drops any result read before that. in_flight_ and missing_ keep a
 * name from being asked for twice. stop blocks until the pool is idle, so the state it resets is
 * no longer touched by a worker.
 */
#include "ui/thumbnail_cache.h"

#include <QFileInfo>
#include <QImageReader>

namespace mirvo::ui {
namespace {

// Cost in KiB, the unit of setMaxCost, and at least 1 so even a tiny image counts: a 100×100
// ARGB32 image is 40000 bytes, which gives a cost of 39.
int CostOf(const QImage& image) {
  return std::max<int>(1, static_cast<int>(image.sizeInBytes() / 1024));
}

// A thumbnail file, or a null image when it is missing or does not load (it is skipped).
QImage ReadThumbnail(const QString& path) {
  // A missing file gives a null image, which Insert records in missing_.
  if (!QFileInfo(path).isFile()) return {};
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) return {};
  // Cards paint it often: the format the painter draws fastest.
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

// Capacity and CostOf share the KiB unit; the default 32 * 1024 allows 32 MiB of pixels.
ThumbnailCache::ThumbnailCache(QObject* parent, int capacity_kib) : QObject(parent) {
  pool_.setMaxThreadCount(2);
  cache_.setMaxCost(capacity_kib);
}

// The stop flag ends a preload loop at its next picture, clear drops tasks not yet started, and
// waitForDone keeps any worker from outliving the object it calls back into.
ThumbnailCache::~ThumbnailCache() {
  stop_->store(true);
  pool_.clear();
  pool_.waitForDone();
}

// Setting the same folder keeps everything; a new one first waits for the workers, then bumps the
// generation so results still queued for the old folder are ignored.
void ThumbnailCache::setFolder(const QString& folder) {
  if (folder == folder_) return;
  stop();
  folder_ = folder;
  ++generation_;
  cache_.clear();
  in_flight_.clear();
  missing_.clear();
}

// Nothing is started for a name already cached, already pending or known to be missing.
void ThumbnailCache::request(const QString& name) {
  if (name.isEmpty() || folder_.isEmpty() || in_flight_.contains(name) ||
      missing_.contains(name) || cache_.contains(name)) {
    return;
  }
  in_flight_.insert(name);
  const QString path = folder_ + QLatin1Char('/') + name;
  const quint64 generation = generation_;
  // The worker only reads the file; the cache and sets are changed in Insert, which runs on this
  // object's thread because the call is queued.
  pool_.start([this, path, name, generation] {
    QImage image = ReadThumbnail(path);
    QMetaObject::invokeMethod(
        this, [this, generation, name, image = std::move(image)] { Insert(generation, name, image); },
        Qt::QueuedConnection);
  });
}

void ThumbnailCache::forget(const QString& name) {
  cache_.remove(name);
  missing_.remove(name);
}

// A result from an earlier generation is discarded without touching in_flight_, which stop or
// setFolder has already cleared.
void ThumbnailCache::Insert(quint64 generation, const QString& name, const QImage& image) {
  if (generation != generation_) return;
  in_flight_.remove(name);
  if (image.isNull()) {
    missing_.insert(name);
    return;
  }
  // QCache takes ownership of the copy and may evict older thumbnails to stay within maxCost.
  cache_.insert(name, new QImage(image), CostOf(image));
  emit loaded(name);
}

void ThumbnailCache::startPreload(const QStringList& names) {
  stop();
  // A fresh flag, so an earlier task keeps seeing its own flag set while this task starts with
  // false.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  preloading_ = true;
  const quint64 generation = generation_;
  const QString folder = folder_;
  // Budget in bytes: the default 32768 KiB gives 33554432.
  const int64_t budget = int64_t{cache_.maxCost()} * 1024;
  pool_.start([this, names, generation, folder, budget, stop = stop_] {
    const int total = static_cast<int>(names.size());
    int64_t kept = 0;
    for (int i = 0; i < total; ++i) {
      if (stop->load()) break;
      // Once the cache is full the rest is loaded when its cards are painted.
      if (kept < budget && !folder.isEmpty()) {
        QImage image = ReadThumbnail(folder + QLatin1Char('/') + names[i]);
        if (!image.isNull()) {
          // Counts bytes read, not what the cache still holds; once the budget is reached, the
          // remaining names only advance the progress count.
          kept += image.sizeInBytes();
          QMetaObject::invokeMethod(
              this,
              [this, generation, name = names[i], image = std::move(image)] {
                Insert(generation, name, image);
              },
              Qt::QueuedConnection);
        }
      }
      // With 250 names this reports 1, 100, 200 and 250.
      if (i == 0 || (i + 1) % 100 == 0 || i + 1 == total) {
        QMetaObject::invokeMethod(
            this, [this, i, total] { emit progress(i + 1, total); }, Qt::QueuedConnection);
      }
    }
    // Skipped when stopped or when the folder changed, so preloadFinished follows only a walk that
    // ran to its end.
    QMetaObject::invokeMethod(
        this,
        [this, generation, stop] {
          if (stop->load() || generation != generation_) return;
          preloading_ = false;
          emit preloadFinished();
        },
        Qt::QueuedConnection);
  });
}

// Raises the current flag; waitForDone waits for on-demand reads as well as the preload.
void ThumbnailCache::stop() {
  stop_->store(true);
  pool_.waitForDone();
  preloading_ = false;
  // Whatever was under way is dropped with the workers' results still queued: ask again.
  ++generation_;
  // Their queued results will be dropped by the new generation, so the names must be free to be
  // requested again.
  in_flight_.clear();
}

}  // namespace mirvo::ui

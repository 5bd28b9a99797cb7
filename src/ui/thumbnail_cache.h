// The catalogue view's thumbnails in memory: a cache keyed by picture name and bounded by the
// size of its pixels, filled by the background loader `TKatalogObrThread` (a walk over the
// price list's picture names, from the first record on, until the end or until it is told to
// stop or the cache is full) and afterwards on demand, for cards painted whose thumbnail was not
// kept. Files are read on worker threads; the cache itself is touched on the user-interface
// thread only.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace mirvo::ui {

class ThumbnailCache : public QObject {
  Q_OBJECT
 public:
  explicit ThumbnailCache(QObject* parent = nullptr, int capacity_kib = 32 * 1024);
  ~ThumbnailCache() override;

  // The thumbnail folder (`Prew/`); a new folder forgets every thumbnail.
  void setFolder(const QString& folder);
  const QString& folder() const { return folder_; }

  // The thumbnail of a picture when it is in memory.
  const QImage* find(const QString& name) const { return cache_.object(name); }
  // Loads a thumbnail that is not in memory (again after the cache let it go; a missing one is
  // not asked for again until it is forgotten); `loaded` follows when there was one.
  void request(const QString& name);
  void forget(const QString& name);

  // `TKatalogObrThread`: loads the thumbnails of `names` (in that order) in the background;
  // `progress` reports the first, every hundredth and the last, `preloadFinished` the end.
  void startPreload(const QStringList& names);
  // Tells the loader to stop (it checks before each picture) and waits for the workers.
  void stop();
  bool preloading() const { return preloading_; }
  // Waits for every worker (tests, shutting down).
  void waitForIdle() { pool_.waitForDone(); }
  int capacityKib() const { return static_cast<int>(cache_.maxCost()); }

 signals:
  void loaded(const QString& name);
  void progress(int done, int total);
  void preloadFinished();

 private:
  void Insert(quint64 generation, const QString& name, const QImage& image);

  QThreadPool pool_;
  QCache<QString, QImage> cache_;
  QSet<QString> in_flight_;  // asked for and not back yet
  QSet<QString> missing_;    // no thumbnail file (or one that does not load): not asked again
  QString folder_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  bool preloading_ = false;
  quint64 generation_ = 0;  // results read for an earlier folder are dropped
};

}  // namespace mirvo::ui

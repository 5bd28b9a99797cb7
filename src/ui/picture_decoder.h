// Decoding of item pictures away from the user-interface thread: a picture file is read and
// decoded on a small thread pool of its own, the result comes back to the user-interface thread
// as a signal, and decoded pictures are kept in a cache bounded by their size in memory. A
// supplier's scrambled JPEG heads (`PicPwd`) are decoded in the worker before the second try.
#pragma once

#include <QCache>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvo::app {
class Session;
}

namespace mirvo::ui {

// What a worker made of a file: an image, or a damaged (or unreadable) file.
struct DecodedPicture {
  QImage image;
  bool damaged = false;  // read, but no usable image in it
  bool unreadable = false;  // not there or not readable: nothing to delete
};

// Decrypts the scrambled head of a picture in place; false when it could not. Must be safe to
// call from a worker thread.
using HeadDecoder = std::function<bool(std::string& bytes)>;

// The decoder of the supplier's scrambled heads (`PicPwd`); empty when the supplier has none.
// Each call makes its own cipher, so it may run on any thread while the session lives.
HeadDecoder HeadDecoderFor(const app::Session& session);

// Reads and decodes one file (any thread). A picture larger than `max_side` on its longer side
// is decoded straight into that size. `decode_head` may be empty.
DecodedPicture DecodePictureFile(const QString& path, const HeadDecoder& decode_head,
                                 int max_side);

class PictureDecoder : public QObject {
  Q_OBJECT
 public:
  // `cache_kib`: the bound of the decoded pictures kept, in KiB of pixels.
  explicit PictureDecoder(QObject* parent = nullptr, int cache_kib = 64 * 1024,
                          int max_side = 2048);
  ~PictureDecoder() override;

  void setHeadDecoder(HeadDecoder decoder) { head_decoder_ = std::move(decoder); }
  // The picture of `path` as decoded before, while the file is unchanged.
  std::optional<QImage> cached(const QString& path) const;
  // Starts decoding `path`; `decoded` brings the result with `ticket`. The result also fills
  // the cache.
  void request(const QString& path, quint64 ticket);
  // Forgets a picture (it was deleted or replaced).
  void forget(const QString& path);
  // Waits for the running workers (tests and shutting down).
  void waitForIdle() { pool_.waitForDone(); }

 signals:
  void decoded(quint64 ticket, const QString& path, const QImage& image, bool damaged,
               bool unreadable);

 private:
  struct Entry {
    QImage image;
    QDateTime modified;
  };
  void Finished(quint64 ticket, const QString& path, const QDateTime& modified,
                const DecodedPicture& result);

  QThreadPool pool_;
  QCache<QString, Entry> cache_;
  HeadDecoder head_decoder_;
  int max_side_;
};

}  // namespace mirvo::ui

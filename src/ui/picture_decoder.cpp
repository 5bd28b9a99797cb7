/*
 * Reads a picture file, decodes it with QImageReader and, when that fails, decrypts a scrambled
 * JPEG head and decodes again. `request` runs this on the object's own pool of at most two threads
 * and posts the result back to the object's thread. `Finished` caches the image under its path,
 * stamped with the file's modification time as seen at request, and emits it with the caller's
 * ticket. Cache costs are in KiB of pixels, so the bound given at construction limits the memory
 * kept, and `cached` misses once the file's modification time differs.
 */
#include "ui/picture_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <utility>

#include "app/session.h"

namespace mirvo::ui {
namespace {

// Decodes in memory; a null image when the bytes hold none.
QImage DecodeBytes(const QByteArray& bytes, int max_side) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // `size()` reads only the header. When it gives a size whose longer side exceeds `max_side`, the
  // reader decodes straight to the smaller size and the full-size pixels are never held; for
  // example, 4000×3000 with 2048 becomes 2048×1536.
  const QSize size = reader.size();
  if (size.isValid() && std::max(size.width(), size.height()) > max_side) {
    reader.setScaledSize(size.scaled(max_side, max_side, Qt::KeepAspectRatio));
  }
  QImage image = reader.read();
  // The check that a picture is usable: something to show.
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
  return image;
}

}  // namespace

HeadDecoder HeadDecoderFor(const app::Session& session) {
  // No key yields an empty function, which `DecodePictureFile` takes as "no second try". The
  // lambda copies the key but holds the session's files by reference.
  const std::string key = session.supplier().Klient("PicPwd");
  if (key.empty()) return {};
  const securefile::SecureFiles& files = session.files();
  return [&files, key](std::string& bytes) { return files.DecodePictureHead(bytes, key).ok(); };
}

DecodedPicture DecodePictureFile(const QString& path, const HeadDecoder& decode_head,
                                 int max_side) {
  DecodedPicture out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    out.unreadable = true;
    return out;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    out.unreadable = true;
    return out;
  }
  out.image = DecodeBytes(bytes, max_side);
  // The head decoding is only a second try for files ending in `.jpg` (any case). Bytes that
  // decode directly are used as they are, and the decrypted copy goes through the same scaled
  // decode.
  if (out.image.isNull() && decode_head &&
      path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) {
    std::string scrambled(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (decode_head(scrambled)) {
      out.image = DecodeBytes(
          QByteArray(scrambled.data(), static_cast<qsizetype>(scrambled.size())), max_side);
    }
  }
  // Unreadable files returned above with `damaged` false. Here `damaged` means the bytes were read
  // but neither try gave an image.
  out.damaged = out.image.isNull();
  return out;
}

PictureDecoder::PictureDecoder(QObject* parent, int cache_kib, int max_side)
    : QObject(parent), max_side_(max_side) {
  pool_.setMaxThreadCount(2);
  cache_.setMaxCost(cache_kib);
}

PictureDecoder::~PictureDecoder() {
  // Workers call back into this object: none may be left running.
  pool_.clear();
  pool_.waitForDone();
}

std::optional<QImage> PictureDecoder::cached(const QString& path) const {
  const Entry* entry = cache_.object(path);
  if (entry == nullptr) return std::nullopt;
  if (QFileInfo(path).lastModified() != entry->modified) return std::nullopt;
  return entry->image;
}

void PictureDecoder::request(const QString& path, quint64 ticket) {
  // Taken before decoding, so a file rewritten while it decodes is stored with the older time and
  // misses in `cached` afterwards.
  const QDateTime modified = QFileInfo(path).lastModified();
  pool_.start([this, path, ticket, modified, decoder = head_decoder_, max_side = max_side_] {
    DecodedPicture result = DecodePictureFile(path, decoder, max_side);
    // Back on the user-interface thread; the destructor waits for this worker, so `this` lives.
    QMetaObject::invokeMethod(
        this, [this, ticket, path, modified, result = std::move(result)] {
          Finished(ticket, path, modified, result);
        },
        Qt::QueuedConnection);
  });
}

void PictureDecoder::forget(const QString& path) { cache_.remove(path); }

void PictureDecoder::Finished(quint64 ticket, const QString& path, const QDateTime& modified,
                              const DecodedPicture& result) {
  if (!result.image.isNull()) {
    // The cost is in KiB with a floor of 1; for example, a 2048×1536 32-bit image costs 12288. A
    // null result is not cached but is still emitted.
    const int cost = std::max<int>(1, static_cast<int>(result.image.sizeInBytes() / 1024));
    cache_.insert(path, new Entry{result.image, modified}, cost);
  }
  emit decoded(ticket, path, result.image, result.damaged, result.unreadable);
}

}  // namespace mirvo::ui

// Resource look-ups over the program's resource module: dialog templates,
// strings and icons (menus and accelerator tables live with their services).
#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <cstdlib>
#include <map>
#include <vector>

#include "winapi/user/icon_file.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

const DialogTemplate* FindDialogTemplate(int id) {
  for (const auto& entry : ProgramResources().dialogs) {
    if (entry.id == id) return entry.resource;
  }
  return nullptr;
}

int LoadStringA(UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  for (const StringTemplate& entry : ProgramResources().strings) {
    if (entry.id == id && entry.text) return CopyText(entry.text, buffer, size);
  }
  buffer[0] = '\0';
  return 0;
}

namespace {

// The images of an .ico file, read by our own reader when it knows every
// one of them, else by Qt's.
std::vector<QImage> ReadIcoImages(std::span<const unsigned char> bytes) {
  std::vector<QImage> images;
  const int listed = IconImageCount(bytes);
  for (int i = 0; i < listed; ++i) {
    QImage image = ReadIconImage(bytes, i);
    if (image.isNull()) {
      images.clear();
      break;
    }
    images.push_back(std::move(image));
  }
  if (!images.empty()) return images;

  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ICO");
  const int count = std::max(1, reader.imageCount());
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    QImage image = reader.read();
    if (!image.isNull()) images.push_back(image);
  }
  return images;
}

// An .ico file holds several images; keep the 32 x 32 and the 16 x 16 one.
IconRecord* DecodeIcon(std::span<const unsigned char> bytes) {
  const std::vector<QImage> images = ReadIcoImages(bytes);
  if (images.empty()) return nullptr;
  auto pick = [&](int edge) {
    for (const QImage& image : images) {
      if (image.width() == edge && image.height() == edge) return image;
    }
    return images.front().scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  };
  auto* icon = new IconRecord;
  icon->large = pick(32);
  icon->small = pick(16);
  return icon;
}

}  // namespace

HICON LoadIconA(int resourceId) {
  // An icon is shared by everyone who loads it, for the life of the process.
  static std::map<int, IconRecord*> loaded;
  if (auto it = loaded.find(resourceId); it != loaded.end()) return it->second;
  for (const IconResource& entry : ProgramResources().icons) {
    if (entry.id != resourceId) continue;
    IconRecord* icon = DecodeIcon(entry.ico);
    if (icon) loaded[resourceId] = icon;
    return icon;
  }
  return nullptr;
}

namespace user_internal {

IconRecord* IconFromResourceText(const char* text) {
  if (!text || text[0] != '#') return nullptr;
  char* end = nullptr;
  const long id = std::strtol(text + 1, &end, 10);
  if (end == text + 1 || *end != '\0') return nullptr;
  return LoadIconA(static_cast<int>(id));
}

QIcon ToQIcon(HICON icon) {
  QIcon result;
  if (!icon) return result;
  if (!icon->large.isNull()) result.addPixmap(QPixmap::fromImage(icon->large));
  if (!icon->small.isNull()) result.addPixmap(QPixmap::fromImage(icon->small));
  return result;
}

}  // namespace user_internal

// Qt's image reader and smooth scaling in bmprender's place.
// qt_peer IN OUT [--frame WxH]
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <cstdio>

#include "peer_args.h"
#include "png_writer.h"

// Decodes IN with QImageReader, builds one RGB32 frame of the requested size and hands it to
// WritePngRgb. A picture larger than the frame on either axis is scaled to fill it, ignoring its
// proportions; one that fits is copied unscaled into a black frame. A bad command line exits with
// 2, a failed read or write with 1.
int main(int argc, char** argv) {
  PeerArgs a;
  if (!ParsePeerArgs(argc, argv, a)) return 2;
  // The 100 MB case is within the default limit, but no case should hinge on it.
  QImageReader::setAllocationLimit(0);
  QImageReader reader(QString::fromLocal8Bit(a.input));
  const QImage image = reader.read();
  if (image.isNull()) {
    std::fprintf(stderr, "qt_peer: %s\n", qPrintable(reader.errorString()));
    return 1;
  }
  const int cx = a.frameWidth, cy = a.frameHeight;
  QImage frame;
  if (MustStretch(image.width(), image.height(), a)) {
    frame = image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
  } else {
    frame = QImage(cx, cy, QImage::Format_RGB32);
    frame.fill(0xFF000000u);
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    // Neither offset can be negative here, because MustStretch was false. An odd remainder leaves
    // the extra pixel right or below: (396 - 321) / 2 gives 37.
    const int x0 = (cx - src.width()) / 2, y0 = (cy - src.height()) / 2;
    for (int y = 0; y < src.height(); ++y) {
      const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
      auto* d = reinterpret_cast<std::uint32_t*>(frame.scanLine(y + y0)) + x0;
      for (int x = 0; x < src.width(); ++x) d[x] = s[x];
    }
  }
  const auto error = WritePngRgb(a.output, reinterpret_cast<const std::uint32_t*>(frame.constBits()), cx, cy,
                                 frame.bytesPerLine() / 4);
  if (!error.empty()) {
    std::fprintf(stderr, "qt_peer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

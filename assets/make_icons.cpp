// Build-time tool: draws the program's pictures with Qt (QPainter on a QImage, saved by
// QImage).
//
// Usage: make_icons <folder>
//          the site's pictures: the icons the pages name (68 pixels square, twice the 34 pixels
//          the pages show them at, so they stay sharp on phone screens; their colours read on
//          light and dark pages) and the blank cover picture (320x240 JPEG).
//        make_icons --device-icons <file.cpp>
//          the UPnP device's icons (a white play triangle on a blue square, one PNG for each of
//          upnp/device_icon.h's kIconSizes) as C++ source that defines DeviceIconPng, compiled
//          into the upnp library so that vidoriad needs neither Qt nor a picture file.
//
// Every file is written beside its place and renamed (QSaveFile), so a failed run never leaves
// half a picture.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "upnp/device_icon.h"

namespace vidoria::assets {
namespace {

constexpr int kIconPixels = 68;
constexpr double kGrid = 34;

constexpr QColor kWhite{255, 255, 255};
constexpr QColor kFolder{242, 178, 51};
constexpr QColor kFolderTab{217, 151, 42};
constexpr QColor kPaper{250, 246, 236};
constexpr QColor kFilm{59, 125, 221};
constexpr QColor kScreenCase{43, 165, 154};
constexpr QColor kScreen{226, 246, 243};
constexpr QColor kList{142, 91, 217};
constexpr QColor kListBehind{183, 154, 240};
constexpr QColor kBookRed{224, 86, 59};
constexpr QColor kShelf{138, 106, 74};

// The shapes the icons are made of, in the painter's units (the 34-unit design grid).
void RoundRect(QPainter& p, double x0, double y0, double x1, double y1, double radius,
               QColor colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), radius, radius);
}

void Polygon(QPainter& p, const QPolygonF& points, QColor colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(points, Qt::OddEvenFill);
}

// A stroke of `width` with round ends.
void Line(QPainter& p, QPointF from, QPointF to, double width, QColor colour) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
}

void PlayMark(QPainter& p, double x, double y, double size, QColor colour) {
  Polygon(p, {{x, y}, {x, y + size}, {x + size * 0.87, y + size / 2}}, colour);
}

void Folder(QPainter& p) {
  RoundRect(p, 3, 6, 15, 13, 2, kFolderTab);
  RoundRect(p, 6, 8.5, 28, 16, 1, kPaper);
  RoundRect(p, 3, 11, 31, 29, 2.5, kFolder);
}

void ListLines(QPainter& p, double x, double y, double length) {
  for (int i = 0; i < 3; ++i) Line(p, {x, y + i * 5.5}, {x + length, y + i * 5.5}, 2.2, kWhite);
}

using Drawing = std::function<void(QPainter&)>;

const std::vector<std::pair<QString, Drawing>>& Icons() {
  static const std::vector<std::pair<QString, Drawing>> kIcons = {
      {"library.png",
       [](QPainter& p) {
         RoundRect(p, 5, 6, 12, 27, 1.2, kBookRed);
         RoundRect(p, 13, 9, 20, 27, 1.2, kFilm);
         Polygon(p, {{21.5, 9.5}, {27.5, 8}, {31, 26}, {25, 27.5}}, kScreenCase);
         for (double x : {5.0, 13.0}) {
           RoundRect(p, x + 1.5, 12, x + 5.5, 13.5, 0.5, kWhite);
           RoundRect(p, x + 1.5, 22, x + 5.5, 23.5, 0.5, kWhite);
         }
         RoundRect(p, 3, 27, 31, 30, 1, kShelf);
       }},
      {"playlists.png",
       [](QPainter& p) {
         RoundRect(p, 9, 3, 31, 25, 3.5, kListBehind);
         RoundRect(p, 3, 9, 25, 31, 3.5, kList);
         ListLines(p, 7.5, 14.5, 6.5);
         PlayMark(p, 16.5, 15.5, 8, kWhite);
       }},
      {"files.png", [](QPainter& p) { Folder(p); }},
      {"fmovie.png",
       [](QPainter& p) {
         Folder(p);
         PlayMark(p, 13.5, 14.5, 11, kWhite);
       }},
      {"ftv.png",
       [](QPainter& p) {
         Folder(p);
         Line(p, {14, 17}, {11.5, 13.5}, 1.4, kWhite);
         Line(p, {20, 17}, {22.5, 13.5}, 1.4, kWhite);
         RoundRect(p, 9.5, 16.5, 24.5, 26, 1.8, kWhite);
         RoundRect(p, 11.3, 18.3, 22.7, 24.2, 0.8, kFolder);
       }},
      {"playlist.png",
       [](QPainter& p) {
         RoundRect(p, 3, 4, 31, 30, 4, kList);
         ListLines(p, 8.5, 11.5, 9);
         PlayMark(p, 20, 12, 10, kWhite);
       }},
      {"movie.png",
       [](QPainter& p) {
         RoundRect(p, 3, 5, 31, 29, 3, kFilm);
         for (double x = 5.5; x < 29; x += 4.2) {
           RoundRect(p, x, 7, x + 2.2, 9.2, 0.5, kWhite);
           RoundRect(p, x, 24.8, x + 2.2, 27, 0.5, kWhite);
         }
         PlayMark(p, 13.5, 11.5, 11, kWhite);
       }},
      {"tv.png",
       [](QPainter& p) {
         Line(p, {13, 8}, {9, 3}, 1.8, kScreenCase);
         Line(p, {21, 8}, {25, 3}, 1.8, kScreenCase);
         RoundRect(p, 14.5, 25, 19.5, 30, 0.5, kScreenCase);
         Line(p, {10.5, 30}, {23.5, 30}, 2.4, kScreenCase);
         RoundRect(p, 2.5, 7.5, 31.5, 26.5, 3.5, kScreenCase);
         RoundRect(p, 5.5, 10.5, 28.5, 23.5, 1.8, kScreen);
       }},
  };
  return kIcons;
}

// The cover shown for a video without a picture of its own: a calm neutral grey, 4:3.
constexpr int kBlankWidth = 320;
constexpr int kBlankHeight = 240;
constexpr QColor kBlankColour{128, 132, 138};

// The device's icon: a white play triangle pointing right, in the middle of a blue square.
constexpr QColor kDeviceBlue{0x1E, 0x5A, 0xB4};

QImage DeviceIcon(int size) {
  QImage image(size, size, QImage::Format_RGB32);  // no alpha: a 24-bit PNG
  image.fill(kDeviceBlue);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double left = size * 0.36, right = size * 0.72, middle = size / 2.0, half = size * 0.22;
  Polygon(p, {{left, middle - half}, {left, middle + half}, {right, middle}}, kWhite);
  return image;
}

bool Fail(const QString& what, const QString& path) {
  std::fprintf(stderr, "make_icons: cannot %s %s\n", qPrintable(what), qPrintable(path));
  return false;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return Fail(QStringLiteral("write"), path);
  }
  return true;
}

// The picture as the bytes of a file of `format` ("PNG" or "JPEG").
QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality)) bytes.clear();
  return bytes;
}

bool Save(const QString& path, const QImage& image, const char* format, int quality = -1) {
  const QByteArray bytes = Encoded(image, format, quality);
  if (bytes.isEmpty()) return Fail(QStringLiteral("encode"), path);
  return WriteFile(path, bytes);
}

int SitePictures(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    Fail(QStringLiteral("create"), folder);
    return 1;
  }
  bool ok = true;
  for (const auto& [name, draw] : Icons()) {
    QImage icon(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
      QPainter p(&icon);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(kIconPixels / kGrid, kIconPixels / kGrid);
      draw(p);
    }
    ok = Save(folder + '/' + name, icon, "PNG") && ok;
  }
  QImage blank(kBlankWidth, kBlankHeight, QImage::Format_RGB32);
  blank.fill(kBlankColour);
  // Quality 100: quantisation 1, so the flat grey keeps its exact colour.
  ok = Save(folder + QStringLiteral("/blank.jpg"), blank, "JPEG", 100) && ok;
  return ok ? 0 : 1;
}

int DeviceIconSource(const QString& path) {
  QByteArray source =
      "// Written by make_icons (assets/make_icons.cpp) at build time; do not edit.\n"
      "// The device's icons as the bytes of PNG files, one for each of kIconSizes.\n"
      "#include \"upnp/device_icon.h\"\n\n"
      "namespace vidoria {\n\nnamespace {\n\n";
  QByteArray lookup;
  for (const int size : kIconSizes) {
    const QByteArray png = Encoded(DeviceIcon(size), "PNG");
    if (png.isEmpty()) {
      Fail(QStringLiteral("encode the device icon for"), path);
      return 1;
    }
    const QByteArray name = "kIcon" + QByteArray::number(size);
    source += "constexpr unsigned char " + name + "[] = {";
    for (qsizetype i = 0; i < png.size(); ++i) {
      source += (i % 16 == 0 ? "\n    " : " ");
      source += "0x" + QByteArray::number(static_cast<uint8_t>(png[i]), 16).rightJustified(2, '0');
      source += ',';
    }
    source += "\n};\n\n";
    lookup += "    case " + QByteArray::number(size) + ":\n      return std::string(" +
              "reinterpret_cast<const char*>(" + name + "), sizeof " + name + ");\n";
  }
  source += "}  // namespace\n\nstd::string DeviceIconPng(int size) {\n  switch (size) {\n" +
            lookup + "  }\n  return {};\n}\n\n}  // namespace vidoria\n";
  return WriteFile(path, source) ? 0 : 1;
}

}  // namespace
}  // namespace vidoria::assets

int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] != '-') {
    return vidoria::assets::SitePictures(QString::fromLocal8Bit(argv[1]));
  }
  if (argc == 3 && QByteArray(argv[1]) == "--device-icons") {
    return vidoria::assets::DeviceIconSource(QString::fromLocal8Bit(argv[2]));
  }
  std::fprintf(stderr, "usage: make_icons <folder> | make_icons --device-icons <file.cpp>\n");
  return 2;
}

#include "ui/qt/icon_list.h"

#include <QPainter>
#include <memory>

#include "base/latin1.h"
#include "ui/qt/latin1_text.h"
#include "values/array.h"

namespace kex::ui {
namespace {

// A static inside the function starts as null, so no widget is created before the application
// object exists.
std::unique_ptr<imagelist>& iconlist() {
  static std::unique_ptr<imagelist> list;
  return list;
}

}  // namespace

imagelist::imagelist(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("imagelist");
  setWindowTitle("Form3");
  setWindowState(Qt::WindowMinimized);
}

// The pointer leads into the vector and holds only until the next add, which may move the
// elements.
const imagelist::Image* imagelist::find(std::string_view key) const {
  for (const Image& image : images_) {
    if (image.key == key) return &image;
  }
  return nullptr;
}

void imagelist::add(std::string_view key, QPixmap picture, std::string tag) {
  // The first picture under a key stays; a second one for the same key is ignored.
  if (key.empty() || picture.isNull() || find(key)) return;
  images_.push_back({std::string(key), std::move(picture), std::move(tag)});
}

void imagelist::loadimage(std::string_view key, std::string_view path) {
  // File names are UTF-8 on Linux; the suite's texts are Latin-1.
  QPixmap picture(QString::fromStdString(latin1ToUtf8(path)));
  add(key, std::move(picture), "");
}

void imagelist::overlay(std::string_view background, std::string_view foreground,
                        std::string_view new_key) {
  if (find(new_key)) return;
  const Image* back = find(background);
  const Image* front = find(foreground);
  if (!back || !front) return;
  // The result takes the background's size and pixel ratio, so that a
  // high-DPI icon stays sharp.
  QPixmap combined = back->picture.copy();
  {
    QPainter painter(&combined);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QSizeF size = combined.deviceIndependentSize();
    // The foreground is stretched to the background's full size, whatever its own.
    painter.drawPixmap(QRectF(QPointF(0, 0), size), front->picture, QRectF(front->picture.rect()));
  }
  add(new_key, std::move(combined), "tmp");
}

QIcon imagelist::getimage(std::string_view key) {
  if (!find(key)) {
    // The split is at the first dot: "a.b.c" asks for "a" and "b.c", and both must already be in
    // the list, as overlay does not build its parts.
    const std::size_t dot = key.find('.');
    if (dot != std::string_view::npos) overlay(key.substr(0, dot), key.substr(dot + 1), key);
  }
  // Searched again, because overlay may have added the key or moved the vector.
  const Image* image = find(key);
  if (!image) image = find("none");
  return image ? QIcon(image->picture) : QIcon();
}

bool imagelist::existsimage(std::string_view key) const { return find(key) != nullptr; }

// Replacing the list destroys the old one, so pointers taken earlier from getImageList become
// invalid.
void iniciarIconos() { iconlist() = std::make_unique<imagelist>(); }

void releaseIconos() { iconlist().reset(); }

imagelist* getImageList() { return iconlist().get(); }

void getIconos(Value& keys, Value& count, const Value& generated) {
  const bool with_generated = !generated.empty();
  const std::vector<imagelist::Image> none;
  const auto& images = iconlist() ? iconlist()->images() : none;
  // Sized for every image plus one row, so it has a row even when the list is empty. Skipped
  // combined images leave spare rows at the end, because n advances only for the keys written.
  auto array = util::makeArray(Value(static_cast<double>(images.size() + 1)), Value(1));
  long n = 0;
  for (const imagelist::Image& image : images) {
    if (!image.tag.empty() && !with_generated) continue;
    ++n;
    array->set(Value(static_cast<double>(n)), Value(1), Value(image.key));
  }
  keys = Value(ObjectRef(array));
  count = Value(static_cast<double>(n));
}

QIcon getIcono(std::string_view key) { return iconlist() ? iconlist()->getimage(key) : QIcon(); }

int existeIcono(std::string_view key) {
  // Trailing blanks are removed here and in overlay, while getIcono looks the key up exactly as
  // given.
  return iconlist() && iconlist()->existsimage(trimRight(key)) ? 1 : 0;
}

void overlay(std::string_view background, std::string_view foreground) {
  if (!iconlist()) return;
  const std::string_view back = trimRight(background);
  const std::string_view front = trimRight(foreground);
  iconlist()->overlay(back, front, std::string(back) + "." + std::string(front));
}

}  // namespace kex::ui

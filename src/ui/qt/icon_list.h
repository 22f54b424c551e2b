// The process-wide icon list: one hidden form imagelist ("Form3", never
// shown) holding the suite's small icons under text keys, shared by the
// tree view and by grids and lists. A key of the form
// «background.foreground» names the two icons drawn one over the other,
// made on first use and tagged "tmp".
//
// The list ignores every failure of its own: a picture that cannot be read
// adds nothing, a combination of keys that are not there adds nothing, and
// a key that is not there gives the image "none" (which the suite loads).
// Keys are Latin-1 and compared exactly.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace kex::ui {

class imagelist : public QWidget {
 public:
  struct Image {
    std::string key;
    QPixmap picture;
    std::string tag;  // empty for a loaded picture, "tmp" for a combined one
  };

  explicit imagelist(QWidget* parent = nullptr);

  // Adds the picture of the file (its name as the suite writes it,
  // Latin-1) under the key.
  void loadimage(std::string_view key, std::string_view path);
  // Draws the foreground over the background (its transparent parts show
  // the background) under the new key, unless the new key is there already.
  void overlay(std::string_view background, std::string_view foreground, std::string_view new_key);
  // The image of the key as an icon; see the header comment.
  QIcon getimage(std::string_view key);
  bool existsimage(std::string_view key) const;

  // The images in the order they were added.
  const std::vector<Image>& images() const { return images_; }

 private:
  const Image* find(std::string_view key) const;
  void add(std::string_view key, QPixmap picture, std::string tag);

  std::vector<Image> images_;
};

// Creates the global iconlist (replacing any earlier one).
void iniciarIconos();
// Deletes the global iconlist: a Qt widget goes before the QApplication.
void releaseIconos();
// The list of iconlist, to hand to other controls; null before iniciarIconos.
imagelist* getImageList();
// keys receives a new one-column array with one row more than the list has
// images, rows 1 to count holding the keys of the loaded images (and of the
// combined ones too when `generated` is not empty); count their number.
void getIconos(Value& keys, Value& count, const Value& generated = Value());
// getimage of iconlist; an empty icon before iniciarIconos.
QIcon getIcono(std::string_view key);
// 1 when an image of the key (trailing blanks removed) exists, else 0.
int existeIcono(std::string_view key);
// When iconlist exists: its overlay under background + "." + foreground
// (both without trailing blanks).
void overlay(std::string_view background, std::string_view foreground);

}  // namespace kex::ui

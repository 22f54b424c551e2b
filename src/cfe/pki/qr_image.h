// QR-code images (libqrencode) written as BMP, JPEG or PNG files, and the
// verification digest printed with them.
//
// A QrImageGenerator writes its images into a folder of its own, made
// under the temporary folder when it is created and removed with all its
// files when it is destroyed, so that no file of a call stays behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kex::cfe {

enum class ImageType { kBmp = 0, kJpg = 1, kPng = 2 };

class QrImageGenerator {
 public:
  QrImageGenerator();
  QrImageGenerator(const QrImageGenerator&) = delete;
  QrImageGenerator& operator=(const QrImageGenerator&) = delete;
  ~QrImageGenerator();

  // The image of the text (Latin-1, encoded in the symbol as UTF-8) at a
  // size setting of 2 to 12 (pixels per module; others are brought into
  // that range), in a file of the generator's folder; none on failure.
  std::optional<std::filesystem::path> image(std::string_view text, int size, ImageType type);

 private:
  std::filesystem::path folder_;
  int count_ = 0;
};

// The QR code of the text as a BMP image at the destination path (its
// extension left as it is); 1 when the destination exists afterwards, else 0
// with the reason reported.
int xQRBitMap(std::string_view text, std::string_view destination);

// The first DigestValue of a signed CFE or envelope; the type, series and
// number do not change it.
std::string xGetHash(std::string_view xml, double type, std::string_view series, double number);

}  // namespace kex::cfe

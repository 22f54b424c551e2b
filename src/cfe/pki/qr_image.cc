/*
 * Turns a text into a QR symbol, paints the symbol into a grey bitmap held in memory, and writes
 * that as BMP, JPEG or PNG. QrImageGenerator numbers its images inside a private temporary folder
 * that it deletes when destroyed, so a returned path is good only while the generator lives.
 * xQRBitMap() therefore makes the image, reads it back and writes it to the destination before
 * letting its generator go, and turns any failure into a report and a 0.
 */
#include "cfe/pki/qr_image.h"

#include <jpeglib.h>
#include <png.h>
#include <qrencode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/latin1.h"
#include "cfe/pki/fiscal_data.h"
#include "platform/suite_path.h"
#include "platform/temp_folder.h"
#include "platform/whole_file.h"
#include "runtime/failure_report.h"

namespace kex::cfe {
namespace {

constexpr int kQuietZone = 4;  // modules of white around the symbol (ISO/IEC 18004)

// A grey image, one byte a pixel, 0 black and 255 white.
struct Bitmap {
  int width = 0;
  int height = 0;
  // Rows from the top down with no padding between them: pixel (x, y) is at y * width + x.
  std::vector<unsigned char> pixels;
};

constexpr unsigned kEciUtf8 = 26;  // ECI designator of UTF-8 (AIM ECI)

struct QrFree {
  void operator()(QRcode* q) const { QRcode_free(q); }
};
using QrSymbol = std::unique_ptr<QRcode, QrFree>;

bool isAscii(std::string_view text) {
  // Where char is signed, a Latin-1 letter is negative and would pass as less than 128 without the
  // cast.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// The symbol of a Latin-1 text, its bytes in UTF-8. A byte segment of a QR
// code is read as ISO 8859-1 unless an ECI header says otherwise (ISO/IEC
// 18004, 7.4.2), so a text with letters beyond ASCII is preceded by the
// ECI header of UTF-8: without it a reader may show the UTF-8 bytes of
// "Ñ" as two Latin-1 letters. Plain ASCII is the same in both and gets the
// shorter symbol without a header.
QrSymbol encode(std::string_view text) {
  const std::string utf8 = latin1ToUtf8(text);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const int size = static_cast<int>(utf8.size());
  // Version 0 lets libqrencode choose the smallest symbol that fits the bytes at error correction
  // level M.
  if (isAscii(text)) return QrSymbol(QRcode_encodeData(size, bytes, 0, QR_ECLEVEL_M));
  struct InputFree {
    void operator()(QRinput* i) const { QRinput_free(i); }
  };
  std::unique_ptr<QRinput, InputFree> input(QRinput_new2(0, QR_ECLEVEL_M));
  // Segments enter the symbol in the order they are appended, so the header has to precede the
  // bytes it describes.
  if (!input || QRinput_appendECIheader(input.get(), kEciUtf8) != 0 ||
      QRinput_append(input.get(), QR_MODE_8, size, bytes) != 0) {
    return nullptr;
  }
  return QrSymbol(QRcode_encodeInput(input.get()));
}

std::optional<Bitmap> render(std::string_view text, int scale) {
  const QrSymbol code = encode(text);
  if (!code) return std::nullopt;
  // The quiet zone counts on both sides. The smallest symbol has 21 modules: 21 + 8 = 29, which at
  // scale 3 makes an image 87 pixels wide.
  const int modules = code->width + 2 * kQuietZone;
  Bitmap bmp{modules * scale, modules * scale, {}};
  bmp.pixels.assign(static_cast<std::size_t>(bmp.width) * bmp.height, 255);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // The lowest bit of a libqrencode module is its colour, 1 for dark; the other bits describe
      // its role. Light modules need no work, as the bitmap starts out white.
      if (!(code->data[y * code->width + x] & 1)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        // Each dark module becomes a square of scale by scale pixels. At scale 3, module (0, 0)
        // fills rows 12 to 14 from column 12, just inside the quiet zone.
        const int row = (y + kQuietZone) * scale + dy;
        std::fill_n(bmp.pixels.begin() + row * bmp.width + (x + kQuietZone) * scale, scale, 0);
      }
    }
  }
  return bmp;
}

// BMP numbers are little-endian. Writing them byte by byte gives the same file whatever the
// machine's byte order: 54 comes out of put32() as 36 00 00 00 in hexadecimal.
void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, unsigned v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A 24-bit uncompressed BMP (BITMAPINFOHEADER), rows bottom-up, each padded
// to 4 bytes.
std::string bmpBytes(const Bitmap& bmp) {
  // Rounds up to a multiple of 4: 87 pixels take 261 bytes, and (261 + 3) & ~3 = 264, so each row
  // ends in 3 bytes of padding.
  const unsigned row_size = (static_cast<unsigned>(bmp.width) * 3 + 3) & ~3u;
  const unsigned data_size = row_size * static_cast<unsigned>(bmp.height);
  std::string out;
  out.reserve(54 + data_size);
  out += "BM";
  // The 54 bytes before the pixels are the 14-byte file header and the 40-byte information header;
  // the same 54 is written below as the offset of the pixels.
  put32(out, 54 + data_size);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<unsigned>(bmp.width));
  put32(out, static_cast<unsigned>(bmp.height));
  put16(out, 1);   // planes
  put16(out, 24);  // bits per pixel
  put32(out, 0);   // no compression
  put32(out, data_size);
  put32(out, 2835);  // 72 dpi
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int y = bmp.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (int x = 0; x < bmp.width; ++x) {
      // The same grey goes into blue, green and red.
      out.append(3, static_cast<char>(bmp.pixels[static_cast<std::size_t>(y) * bmp.width + x]));
    }
    out.append(start + row_size - out.size(), '\0');
  }
  return out;
}

struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

bool writePng(const Bitmap& bmp, const std::filesystem::path& file) {
  std::unique_ptr<FILE, FileClose> out(std::fopen(file.c_str(), "wb"));
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp(), which then returns non-zero, so a
  // failure in any call below ends here. `out` is opened before this point and is closed on
  // return.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(bmp.width), static_cast<png_uint_32>(bmp.height),
               8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < bmp.height; ++y) {
    png_write_row(png, bmp.pixels.data() + static_cast<std::size_t>(y) * bmp.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Pushes out what stdio still buffers, so that a full disk shows as a failure here and not
  // unnoticed at the close.
  return std::fflush(out.get()) == 0;
}

bool writeJpeg(const Bitmap& bmp, const std::filesystem::path& file) {
  std::unique_ptr<FILE, FileClose> out(std::fopen(file.c_str(), "wb"));
  if (!out) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out.get());
  cinfo.image_width = static_cast<JDIMENSION>(bmp.width);
  cinfo.image_height = static_cast<JDIMENSION>(bmp.height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  // Must follow the input colour space, from which the defaults are derived, and precede the
  // quality, which it would otherwise reset.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // JSAMPROW is a pointer to non-const samples even for compression, where the rows are only
    // read.
    JSAMPROW row = const_cast<unsigned char*>(bmp.pixels.data()) +
                   static_cast<std::size_t>(cinfo.next_scanline) * bmp.width;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fflush(out.get()) == 0;
}

}  // namespace

QrImageGenerator::QrImageGenerator() {
  // Without a folder of its own the generator makes no image.
  platform::MadeFolder made = platform::makePrivateFolder("kex-qr-");
  if (made.made()) folder_ = std::move(made.path);
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
QrImageGenerator::~QrImageGenerator() {
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::optional<std::filesystem::path> QrImageGenerator::image(std::string_view text, int size,
                                                             ImageType type) {
  if (folder_.empty()) return std::nullopt;
  const std::optional<Bitmap> bmp = render(text, std::clamp(size, 2, 12));
  if (!bmp) return std::nullopt;
  // Indexed by the value of ImageType, so its order must follow that of the enumerators.
  static constexpr const char* kExtensions[] = {".bmp", ".jpg", ".png"};
  // The counter moves on even if the write then fails, so images of one generator do not overwrite
  // each other.
  const std::filesystem::path file =
      folder_ / ("qr" + std::to_string(++count_) + kExtensions[static_cast<int>(type)]);
  bool ok = false;
  switch (type) {
    case ImageType::kBmp:
      ok = platform::writeWholeFile(file, bmpBytes(*bmp)).ok();
      break;
    case ImageType::kJpg:
      ok = writeJpeg(*bmp, file);
      break;
    case ImageType::kPng:
      ok = writePng(*bmp, file);
      break;
  }
  return ok ? std::optional(file) : std::nullopt;
}

int xQRBitMap(std::string_view text, std::string_view destination) {
  const Result<std::filesystem::path> target = diskPath(destination);
  if (!target) {
    reportFailure(target.status().within("xQRBitMap"));
    return 0;
  }
  // Declared outside the block so that the reason outlives the generator, whose folder is already
  // gone when the failure is reported.
  std::optional<std::string> why_not;
  {
    QrImageGenerator generator;
    if (const auto image = generator.image(text, 3, ImageType::kBmp)) {
      const platform::FileRead bmp = platform::readWholeFile(*image);
      if (!bmp.ok()) {
        why_not = bmp.failure.reason;
      } else if (const platform::FileWrite write = platform::writeWholeFile(*target, *bmp.bytes);
                 !write.ok()) {
        why_not = write.failure->reason;
      }
    } else {
      why_not = "no se pudo hacer la imagen del texto";
    }
  }
  if (why_not) {
    reportFailure("xQRBitMap: " + *why_not);
    return 0;
  }
  std::error_code ec;
  // A destination that took the bytes but is not a regular file, such as a device, still gives 0,
  // without a report.
  return std::filesystem::is_regular_file(*target, ec) ? 1 : 0;
}

// Only the XML counts: the three unnamed arguments do not affect the result.
std::string xGetHash(std::string_view xml, double, std::string_view, double) {
  return xGetDigest(xml);
}

}  // namespace kex::cfe

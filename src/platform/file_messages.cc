/*
 * Builds each Spanish message as a new Latin-1 string from fixed words, a file name and, for
 * failed calls, the system's reason. Paths go through name() first, so that no UTF-8 bytes end up
 * in the Latin-1 text.
 */
#include "platform/file_messages.h"

#include <cerrno>

#include "base/latin1.h"
#include "base/system_error_text.h"

namespace kex::platform::msg {

using namespace kex::literals;

namespace {

std::string s(std::string_view latin1) { return std::string(latin1); }
std::string name(const std::filesystem::path& p) { return utf8ToLatin1(p.string()); }

}  // namespace

std::string systemError(int error) { return systemErrorText(error); }

std::string fileMissing(const std::filesystem::path& file) {
  return "No existe el archivo " + name(file);
}
std::string accessDenied(const std::filesystem::path& file) {
  return "Acceso denegado al archivo " + name(file);
}
std::string fileInUse(const std::filesystem::path& file) {
  // Literals with accented letters go through _l1; the plain ones are ASCII, the same in both
  // encodings.
  return s("El archivo está en uso: "_l1) + name(file);
}
std::string cannot(std::string_view what, const std::filesystem::path& file, int error) {
  // "leer" and a.txt give "No se pudo leer a.txt: ", then the reason.
  return "No se pudo " + s(what) + " " + name(file) + ": " + systemError(error);
}
std::string notAFile(const std::filesystem::path& file) {
  return "No es un archivo: " + name(file);
}
std::string ambiguousName(const std::filesystem::path& given, const std::filesystem::path& a,
                          const std::filesystem::path& b) {
  return "El nombre " + name(given) +
         s(" designa más de un archivo sin distinguir mayúsculas: "_l1) + name(a) + " y " + name(b);
}

}  // namespace kex::platform::msg

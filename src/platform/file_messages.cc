#include "platform/file_messages.h"

#include <cerrno>

#include "base/latin1.h"

namespace kex::platform::msg {

using namespace kex::literals;

namespace {

std::string s(std::string_view latin1) { return std::string(latin1); }
std::string name(const std::filesystem::path& p) { return utf8ToLatin1(p.string()); }

}  // namespace

std::string systemError(int error) {
  switch (error) {
    case ENOENT:
      return "no existe el archivo o la carpeta";
    case ENOTDIR:
      return "una parte del camino no es una carpeta";
    case EISDIR:
      return "es una carpeta";
    case EACCES:
    case EPERM:
      return "acceso denegado";
    case EROFS:
      return s("el disco es de solo lectura"_l1);
    case ENOSPC:
      return s("no queda lugar en el disco"_l1);
    case EDQUOT:
      return s("se agotó la cuota de disco"_l1);
    case EEXIST:
      return "ya existe";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EMFILE:
    case ENFILE:
      return "hay demasiados archivos abiertos";
    case EIO:
      return "error de entrada/salida del disco";
    case EBUSY:
    case EWOULDBLOCK:
      return s("el archivo está en uso"_l1);
    case EFBIG:
      return s("el archivo supera el tamaño máximo permitido"_l1);
    case ELOOP:
      return "hay un ciclo de enlaces en el camino";
    case ENOEXEC:
      return "no es un programa que se pueda ejecutar";
    case EXDEV:
      return s("el destino está en otro disco"_l1);
    default:
      return "error del sistema " + std::to_string(error);
  }
}

std::string fileMissing(const std::filesystem::path& file) {
  return "No existe el archivo " + name(file);
}
std::string accessDenied(const std::filesystem::path& file) {
  return "Acceso denegado al archivo " + name(file);
}
std::string fileInUse(const std::filesystem::path& file) {
  return s("El archivo está en uso: "_l1) + name(file);
}
std::string cannot(std::string_view what, const std::filesystem::path& file, int error) {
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

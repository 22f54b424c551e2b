/*
 * Maps an errno value to its Spanish reason in one switch, keeping no state and asking nothing of
 * the system; codes that mean the same to a user share one text.
 */
#include "base/system_error_text.h"

#include <cerrno>
#include <string_view>

#include "base/latin1.h"

namespace kex {
namespace {

using namespace kex::literals;

// A string_view does not convert implicitly to the std::string returned, so the _l1 texts pass
// through here.
std::string s(std::string_view latin1) { return std::string(latin1); }

}  // namespace

std::string systemErrorText(int error) {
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
    // On Linux EWOULDBLOCK and EAGAIN are the same number, so a separate EAGAIN case would not
    // compile there.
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
    // Zero lands here too, as "error del sistema 0".
    default:
      return "error del sistema " + std::to_string(error);
  }
}

}  // namespace kex

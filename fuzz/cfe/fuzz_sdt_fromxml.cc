// Any bytes as an XML file read into the roots the system reads (an
// envelope, a report, an acknowledgement): a document refused says why, one
// of another root leaves the object as it was, and what was read writes
// back as XML and copies.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/value.h"
#include "cfe/objects/xsdt.h"

namespace {

const std::string& file() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_sdt_" + std::to_string(::getpid()) + ".xml"))
          .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(file(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  for (const char* cls : {"dgi_EnvioCFE", "ReporteDefType", "dgiACKCFEdefType"}) {
    auto obj = kex::cfe::xsdt::create(cls);
    const std::string empty = obj->toXml();
    std::string warning;
    kex::Status read = obj->readXml(file(), warning);
    if (!read.ok() && (read.reason().empty() || !warning.empty())) std::abort();
    std::string xml = obj->toXml();
    if (!warning.empty() && xml != empty) std::abort();
    auto copy = obj->clone();
    if (copy->toXml() != xml) std::abort();
    obj->Clear();
    if (!obj->esNulo()) std::abort();
  }
  return 0;
}

// Any bytes as an XML file read into the roots the system reads (an
// envelope, a report, an acknowledgement): a document refused says why, one
// of another root leaves the object as it was, and what was read writes
// back as XML and copies.
//
// The same bytes read from memory as the objects stream them must give
// what libxml2's tree of the document gives through FromNode, the reading
// the streaming one replaced: the same refusals with the same reasons, the
// same members filled. The input may hold, before a NUL byte, a document
// read first (through the tree) into both objects, so that the streaming
// read also fills, and on a refusal puts back, objects that were already
// there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/value.h"
#include "cfe/objects/sdt_xml.h"
#include "cfe/objects/xsdt.h"

namespace {

using kex::cfe::xsdt;

const std::string& file() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_sdt_" + std::to_string(::getpid()) + ".xml"))
          .string();
  return path;
}

void readFileAndCopy(const char* cls) {
  auto obj = xsdt::create(cls);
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

// The document read through libxml2's tree, as objects were read before.
void readThroughTree(xsdt& obj, std::string_view bytes) {
  auto doc = kex::cfe::loadXmlMemory(bytes);
  if (doc) obj.FromNode(xmlDocGetRootElement(doc->get()));
}

void streamLikeTree(const char* cls, std::string_view first, std::string_view document) {
  auto streamed = xsdt::create(cls);
  auto tree = xsdt::create(cls);
  if (!first.empty()) {
    readThroughTree(*streamed, first);
    readThroughTree(*tree, first);
  }
  const std::string before = streamed->toXml();
  std::string warning;
  const kex::Status read = streamed->readXmlText(document, warning);
  auto doc = kex::cfe::loadXmlMemory(document);
  if (!doc) {
    if (read.ok() || read.reason() != doc.status().reason()) std::abort();
    if (streamed->toXml() != before) std::abort();  // a refused document is undone
    return;
  }
  if (!read.ok()) std::abort();
  if (!warning.empty()) {
    if (streamed->toXml() != before) std::abort();
    return;
  }
  tree->FromNode(xmlDocGetRootElement(doc->get()));
  if (streamed->toXml() != tree->toXml()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(file(), std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const std::size_t nul = bytes.find('\0');
  const std::string_view first = nul == std::string_view::npos ? "" : bytes.substr(0, nul);
  const std::string_view document = nul == std::string_view::npos ? bytes : bytes.substr(nul + 1);
  for (const char* cls : {"dgi_EnvioCFE", "ReporteDefType", "dgiACKCFEdefType"}) {
    readFileAndCopy(cls);
    streamLikeTree(cls, first, document);
  }
  return 0;
}

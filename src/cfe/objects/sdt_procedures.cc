// The procedures of the XML data objects for `kex`, the objects held in
// script variables:
//
//   c = sdtNew "dgi_CFEDefType"
//   sdtSet c "version" "1.0"
//   sdtSet c "efact.encabezado.emisor.rznsoc" "Korvane S.A."
//   l = sdtAdd c "efact.detalle.items"         # a new line, returned
//   sdtSet l "nomitem" "Tornillos"
//   ? sdtGet c "efact.detalle.items.1.nomitem"
//   ? sdtToXml c                               # Latin-1 text
//   sdtAdd c "efact.encabezado.emisor.telefonos" "29001234"
//   ? sdtCount c "efact.detalle.items"
//   sdtRemove c "efact.detalle.items" 1        # sdtClear c PATH empties it
//   sdtToXmlFile c "cfe.xml"                   # the document in UTF-8
//
// A PATH is member names joined by "." (any case), a list's slot by its
// number.
#include <cmath>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "cfe/objects/schema_validation.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/sdt_metadata.h"
#include "cfe/objects/xsdt.h"
#include "platform/suite_path.h"
#include "platform/whole_file.h"
#include "runtime/failure_report.h"
#include "runtime/registry.h"

namespace {

using kex::Error;
using kex::ErrorKind;
using kex::Value;
using kex::cfe::sdtCollection;
using kex::cfe::xsdt;

[[noreturn]] void fail(std::string_view procedure, const std::string& what) {
  throw Error(ErrorKind::kArgument, std::string(procedure) + ": " + what);
}

std::shared_ptr<xsdt> objectArg(const kex::Args& args, std::string_view procedure) {
  if (auto o = args[0].as<xsdt>()) return o;
  fail(procedure, "el primer argumento no es un objeto de datos XML");
}

std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) dot = path.size();
    out.emplace_back(kex::trim(path.substr(start, dot - start)));
    start = dot + 1;
  }
  return out;
}

long slotNumber(const std::string& s) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stol(s);
}

// One step of a path from a data object or a list; `before` is the path
// that led to `from`, for the reason.
Value step(const Value& from, const std::string& segment, std::string_view procedure,
           const std::string& before) {
  if (auto obj = from.as<xsdt>()) {
    if (!obj->has(segment))
      fail(procedure, obj->classDef().name + " no tiene el miembro " + segment);
    return obj->get(segment);
  }
  if (auto list = from.as<sdtCollection>()) {
    long slot = slotNumber(segment);
    if (slot < 1) fail(procedure, "se esperaba el numero de un item de la lista: " + segment);
    return list->Item(slot);
  }
  if (from.isLogical() && !before.empty()) {
    using namespace kex::literals;
    std::string reason;
    reason += "el camino lleva a un item vacío: "_l1;
    fail(procedure, reason + before + " no tiene " + segment);
  }
  fail(procedure, "no se puede seguir el camino en " + segment);
}

// Steps along the segments from `root`.
Value walk(const Value& root, const std::vector<std::string>& path, std::string_view procedure) {
  Value at = root;
  std::string before;
  for (const std::string& s : path) {
    at = step(at, s, procedure, before);
    before += (before.empty() ? "" : ".") + s;
  }
  return at;
}

// The value a path names from an object; an empty path names the object.
Value resolve(const Value& root, std::string_view path, std::string_view procedure) {
  if (kex::trim(path).empty()) return root;
  return walk(root, segments(path), procedure);
}

// A slot given as a number, whole part; one no list can have (not finite,
// or beyond any long) is refused before it is converted, which would be
// undefined.
long slotArgument(const Value& slot, std::string_view procedure) {
  const double n = slot.number();
  if (!std::isfinite(n) || std::fabs(n) > 1e9) {
    fail(procedure, "se esperaba el numero de un item de la lista");
  }
  return static_cast<long>(n);
}

// The list a path names.
std::shared_ptr<sdtCollection> listAt(const kex::Args& args, std::string_view procedure) {
  objectArg(args, procedure);
  auto list = resolve(args[0], args[1].text(), procedure).as<sdtCollection>();
  if (!list) fail(procedure, "el camino no nombra una lista: " + args[1].text());
  return list;
}

}  // namespace

KEX_PROCEDURE(sdtNew, "class C -> O", "A new XML data object of the class of that name.") {
  return Value(kex::ObjectRef(xsdt::create(args[0].text())));
}

KEX_PROCEDURE(sdtGet, "object O, path C -> X",
              "The member (a.b.3.c: members, list slots by number) of a data object.") {
  objectArg(args, "sdtGet");
  return resolve(args[0], args[1].text(), "sdtGet");
}

KEX_PROCEDURE(sdtSet, "object O, path C, value X -> L",
              "Stores a value into the member (or list slot) that the path names.") {
  objectArg(args, "sdtSet");
  std::vector<std::string> path = segments(args[1].text());
  std::string last = path.back();
  path.pop_back();
  Value parent = walk(args[0], path, "sdtSet");
  if (auto obj = parent.as<xsdt>()) {
    if (!obj->has(last)) fail("sdtSet", obj->classDef().name + " no tiene el miembro " + last);
    obj->set(last, args[2]);
  } else if (auto list = parent.as<sdtCollection>()) {
    long slot = slotNumber(last);
    if (slot < 1) fail("sdtSet", "se esperaba el numero de un item de la lista: " + last);
    list->setItem(slot, args[2]);
  } else {
    fail("sdtSet", "no se puede seguir el camino en " + last);
  }
  return Value(true);
}

KEX_PROCEDURE(sdtAdd, "object O, path C, [value CN] -> X",
              "Adds to the list the path names a new item of its class, returned; to a list of "
              "texts or numbers, the value given (returns .T.).") {
  auto list = listAt(args, "sdtAdd");
  if (list->itemClass() == nullptr) {
    if (!args.given(2)) {
      using namespace kex::literals;
      std::string reason;
      reason += "la lista guarda textos o números: falta el valor"_l1;
      fail("sdtAdd", reason);
    }
    list->add(args[2]);
    return Value(true);
  }
  if (args.given(2)) fail("sdtAdd", "la lista guarda objetos de datos, no valores");
  auto item = std::make_shared<xsdt>(*list->itemClass());
  list->add(Value(kex::ObjectRef(item)));
  return Value(kex::ObjectRef(item));
}

KEX_PROCEDURE(sdtFromXml, "object O, file C -> X",
              "Reads an XML file into a data object: \"\" no file, \" \" not read, .T. read.") {
  return objectArg(args, "sdtFromXml")->FromXml(args[1].text());
}

KEX_PROCEDURE(sdtToXml, "object O -> C",
              "The XML document whose root is the data object, as Latin-1 text under a UTF-8 "
              "declaration: ConvertUTF8 gives the bytes it names (or use sdtToXmlFile).") {
  return Value(kex::utf8ToLatin1(objectArg(args, "sdtToXml")->toXml()));
}

KEX_PROCEDURE(sdtToXmlFile, "object O, file C -> L",
              "Writes the data object's XML document to the file in UTF-8, as its declaration "
              "says; .F. and the reason when it cannot.") {
  const std::string xml = objectArg(args, "sdtToXmlFile")->toXml();
  const kex::Result<std::filesystem::path> file = kex::diskPath(args[1].text());
  if (!file) {
    kex::reportFailure(file.status().within("sdtToXmlFile"));
    return Value(false);
  }
  if (const kex::platform::FileWrite write = kex::platform::writeWholeFile(*file, xml);
      !write.ok()) {
    kex::reportFailure("sdtToXmlFile: " + write.failure->reason);
    return Value(false);
  }
  return Value(true);
}

KEX_PROCEDURE(sdtCount, "object O, path C -> N",
              "The number of slots in use of the list the path names.") {
  return Value(static_cast<double>(listAt(args, "sdtCount")->count()));
}

KEX_PROCEDURE(sdtRemove, "object O, path C, [slot N] -> L",
              "Empties a slot of the list the path names (the last one when left out).") {
  auto list = listAt(args, "sdtRemove");
  list->remove(args.given(2) ? slotArgument(args[2], "sdtRemove") : 0);
  return Value(true);
}

KEX_PROCEDURE(sdtToString, "object O -> C", "The data object's element as an XML fragment.") {
  return Value(kex::utf8ToLatin1(objectArg(args, "sdtToString")->toString()));
}

KEX_PROCEDURE(sdtIsNull, "object O -> L",
              "True when the data object or list holds nothing to write.") {
  if (auto list = args[0].as<sdtCollection>()) return Value(list->esNulo());
  return Value(objectArg(args, "sdtIsNull")->esNulo());
}

KEX_PROCEDURE(sdtClone, "object O -> O", "A deep copy of a data object.") {
  return Value(kex::ObjectRef(objectArg(args, "sdtClone")->clone()));
}

KEX_PROCEDURE(sdtClear, "object O, [path C] -> L",
              "Resets every member of a data object; with a path, empties the list it names.") {
  if (args.given(1)) {
    listAt(args, "sdtClear")->clear();
  } else {
    objectArg(args, "sdtClear")->Clear();
  }
  return Value(true);
}

namespace {

// .T. for a valid document; .F. with the reason (every error, or why the
// document could not be checked) on the status line and as the last error.
Value validationVerdict(const kex::Status& status) {
  if (status.ok()) return Value(true);
  kex::reportFailure(status);
  return Value(false);
}

}  // namespace

KEX_PROCEDURE(sdtValidate, "object O -> L",
              "Validates a data object's document against the DGI schemas of CfeSchemaFolder.") {
  std::string xml = objectArg(args, "sdtValidate")->toXml();
  auto folder = kex::cfe::cfeSchemaFolder();
  if (!folder) return validationVerdict(folder.status());
  return validationVerdict(kex::cfe::validateXmlText(xml, folder.value()));
}

KEX_PROCEDURE(xmlValidateFile, "file C -> L",
              "Validates an XML file against the DGI schemas of CfeSchemaFolder.") {
  auto file = kex::existingSuiteFile(args[0].text());
  if (!file) return validationVerdict(file.status());
  auto folder = kex::cfe::cfeSchemaFolder();
  if (!folder) return validationVerdict(folder.status());
  return validationVerdict(kex::cfe::validateXmlFile(file.value(), folder.value()));
}

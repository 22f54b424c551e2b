// The procedures of the XML data objects for `kex`, the objects held in
// script variables:
//
//   c = sdtNew "dgi_CFEDefType"
//   sdtSet c "version" "1.0"
//   sdtSet c "efact.encabezado.emisor.rznsoc" "Korvane S.A."
//   l = sdtAdd c "efact.detalle.items"         # a new line, returned
//   sdtSet l "nomitem" "Tornillos"
//   ? sdtGet c "efact.detalle.items.1.nomitem"
//   ? sdtToXml c
//
// A PATH is member names joined by "." (any case), a list's slot by its
// number.
#include <string>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/sdt_metadata.h"
#include "cfe/objects/xsdt.h"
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

// One step of a path from a data object or a list.
Value step(const Value& from, const std::string& segment, std::string_view procedure) {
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
  fail(procedure, "no se puede seguir el camino en " + segment);
}

// The value a path names from an object; an empty path names the object.
Value resolve(const Value& root, std::string_view path, std::string_view procedure) {
  Value at = root;
  if (kex::trim(path).empty()) return at;
  for (const std::string& s : segments(path)) at = step(at, s, procedure);
  return at;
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
  Value parent = args[0];
  for (const std::string& s : path) parent = step(parent, s, "sdtSet");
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

KEX_PROCEDURE(sdtAdd, "object O, path C -> O",
              "Adds a new item of the list's class to the list the path names; returns it.") {
  objectArg(args, "sdtAdd");
  auto list = resolve(args[0], args[1].text(), "sdtAdd").as<sdtCollection>();
  if (!list) fail("sdtAdd", "el camino no nombra una lista: " + args[1].text());
  if (list->itemClass() == nullptr) fail("sdtAdd", "la lista no guarda objetos de datos");
  auto item = std::make_shared<xsdt>(*list->itemClass());
  list->add(Value(kex::ObjectRef(item)));
  return Value(kex::ObjectRef(item));
}

KEX_PROCEDURE(sdtFromXml, "object O, file C -> X",
              "Reads an XML file into a data object: \"\" no file, \" \" not read, .T. read.") {
  return objectArg(args, "sdtFromXml")->FromXml(args[1].text());
}

KEX_PROCEDURE(sdtToXml, "object O -> C", "The XML document whose root is the data object.") {
  return Value(kex::utf8ToLatin1(objectArg(args, "sdtToXml")->toXml()));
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

KEX_PROCEDURE(sdtClear, "object O -> L", "Resets every member of a data object.") {
  objectArg(args, "sdtClear")->Clear();
  return Value(true);
}

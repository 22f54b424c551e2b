// The procedures over `stack` and `collection`, with the object as the first
// argument:
//
//   s = xstack              c = xcollection
//   xpush s 5               xcoladd c "k" 1
//   ? xpop s                i = xcolfind c "k"
//   ? xIsEmpty s            ? xcolitem c i
//   xstackEmpty s           xcolempty c
//
// xpush, xpop and xIsEmpty are the library's; xstack, xstackEmpty and the
// xcol... procedures name the operations that have no procedure of their
// own. xtope gives the number of values of any container (array, kexarray,
// stack, collection).
#include <string>

#include "base/error.h"
#include "runtime/registry.h"
#include "values/collection.h"
#include "values/stack.h"
#include "values/value_grid.h"

namespace {

template <class T>
T& objectArg(const kex::Args& args, std::string_view procedure) {
  if (auto o = args[0].as<T>()) return *o;
  throw kex::Error(
      kex::ErrorKind::kArgument,
      std::string(procedure) + ": the first argument is not a " + std::string(T::kClassName));
}

}  // namespace

using kex::Value;
using kex::util::Collection;
using kex::util::Stack;

KEX_PROCEDURE(xstack, "-> O", "A new empty stack.") {
  return Value(kex::ObjectRef(std::make_shared<Stack>()));
}

KEX_PROCEDURE(xpush, "stack O, value X", "Puts the value on top of the stack.") {
  objectArg<Stack>(args, "xpush").push(args[1]);
  return Value();
}

KEX_PROCEDURE(xpop, "stack O -> X", "Takes the top value off the stack.") {
  return objectArg<Stack>(args, "xpop").pop();
}

KEX_PROCEDURE(xIsEmpty, "stack O -> L", "True when the stack holds no value.") {
  return Value(objectArg<Stack>(args, "xIsEmpty").isEmpty());
}

KEX_PROCEDURE(xstackEmpty, "stack O", "Drops every value of the stack.") {
  objectArg<Stack>(args, "xstackEmpty").clear();
  return Value();
}

KEX_PROCEDURE(xcollection, "-> O", "A new empty collection of key and value pairs.") {
  return Value(kex::ObjectRef(std::make_shared<Collection>()));
}

KEX_PROCEDURE(xcoladd, "collection O, key X, value X",
              "Adds a key and value pair to the collection.") {
  objectArg<Collection>(args, "xcoladd").add(args[1], args[2]);
  return Value();
}

KEX_PROCEDURE(
    xcolfind, "collection O, key X -> N",
    "The index of the first pair with that key (a text key matches by its beginning), or 0.") {
  return Value(objectArg<Collection>(args, "xcolfind").find(args[1]));
}

KEX_PROCEDURE(xcolitem, "collection O, index N -> X",
              "The value of the collection's pair at the index.") {
  return objectArg<Collection>(args, "xcolitem").item(args[1]);
}

KEX_PROCEDURE(xcolempty, "collection O", "Drops every pair of the collection.") {
  objectArg<Collection>(args, "xcolempty").clear();
  return Value();
}

KEX_PROCEDURE(xtope, "container O -> N",
              "The number of values in use in an array, kexarray, stack or collection.") {
  if (auto g = args[0].as<kex::util::GridObject>()) return Value(g->tope());
  if (auto s = args[0].as<Stack>()) return Value(s->tope());
  if (auto c = args[0].as<Collection>()) return Value(c->tope());
  throw kex::Error(kex::ErrorKind::kArgument, "xtope: the argument is not a container");
}

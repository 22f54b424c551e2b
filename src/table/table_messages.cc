/*
 * Builds the Spanish texts of the table code's errors, as Latin-1 strings. Some functions return a
 * whole message, others a fragment, such as a reason or a position, that is meant to be placed in
 * or after another one. Literals with accented letters carry the _l1 suffix and pass through s(),
 * while plain literals hold ASCII only, which is the same in both encodings. The functions keep no
 * state and throw nothing of their own; raising the error is up to the caller.
 */
#include "table/table_messages.h"

#include <charconv>

#include "base/latin1.h"

namespace kex::table::msg {

using namespace kex::literals;

namespace {

// Makes a std::string of a view, so that the pieces can be joined with +. It converts nothing: the
// text must already be Latin-1.
std::string s(std::string_view latin1) { return std::string(latin1); }
// Paths are taken as UTF-8 and must go through here; joined directly, an accented file name would
// put two encodings in one message.
std::string name(const std::filesystem::path& p) { return utf8ToLatin1(p.string()); }

}  // namespace

std::string recordInUse(const std::filesystem::path& file) {
  return "Registro en uso por otro usuario: " + name(file);
}

// `why` is one of the short reasons below: with headerLength(20) and "a.dbf" the text ends in
// "(largo de cabecera 20): a.dbf". Here `file` is a string, not a path, and is added unchanged, so
// the caller converts it.
std::string notADbfTable(const std::string& file, std::string_view why) {
  return s("No es una tabla DBF válida ("_l1) + s(why) + "): " + file;
}
std::string incompleteHeader() { return "cabecera incompleta"; }
std::string version(int v) { return s("versión "_l1) + std::to_string(v); }
std::string headerLength(std::size_t length) {
  return "largo de cabecera " + std::to_string(length);
}
std::string recordLengthZero() { return "largo de registro 0"; }
std::string fieldWidth(std::string_view f, std::size_t width) {
  return "campo " + s(f) + " de ancho " + std::to_string(width);
}
std::string noFields() { return "sin campos"; }
std::string fieldsLongerThanRecord() { return s("campos más largos que el registro"_l1); }
// `counted` is the header's number of records and `room` the number the file's size allows; the
// wider type lets `room` exceed 32 bits.
std::string recordsMissing(std::uint32_t counted, std::uint64_t room) {
  return "la cabecera cuenta " + std::to_string(counted) +
         s(" registros y el archivo tiene lugar para "_l1) + std::to_string(room);
}
// std::string(1, type) makes a one-letter string, since a char cannot be joined to a literal with
// +: that would be pointer arithmetic.
std::string unsupportedFieldType(char type, std::string_view f, const std::string& file) {
  return "Tipo de campo no soportado '" + std::string(1, type) + "' en el campo " + s(f) + ": " +
         file;
}
std::string damagedMemo(const std::filesystem::path& file) {
  return s("Archivo de memos dañado: "_l1) + name(file);
}
// For damage tied to one memo; the overload without a block number is for the file as a whole.
std::string damagedMemo(const std::filesystem::path& file, std::uint32_t block) {
  return s("Archivo de memos dañado (bloque "_l1) + std::to_string(block) + "): " + name(file);
}
std::string memoFileMissing(const std::filesystem::path& table) {
  return "Falta el archivo de memos de la tabla " + name(table);
}

// Puts the field's name before a reason: field("EDAD", repeatedName()) gives "Campo EDAD: nombre
// repetido".
std::string field(std::string_view f, std::string_view why) {
  return "Campo " + s(f) + ": " + s(why);
}
std::string invalidName() {
  return s("nombre no válido (1 a 10 letras, dígitos o _, empieza con letra)"_l1);
}
std::string repeatedName() { return "nombre repetido"; }
// Here `type` is added to a std::string, so it appears as its letter and not as a number.
std::string widthNotForType(int width, char type) {
  return "ancho " + std::to_string(width) + s(" no válido para el tipo "_l1) + type;
}
// The lower limit is fixed at 1: for a max_width of 254 the text is "ancho fuera de 1..254".
std::string widthOutOf(int max_width) { return "ancho fuera de 1.." + std::to_string(max_width); }
std::string invalidDecimals() { return s("decimales no válidos"_l1); }
std::string decimalsOutOfFixedPoint() {
  return "decimales fuera de 0..15 o mayores que el ancho - 2";
}
std::string decimalsOutOf(int max_decimals) {
  return "decimales fuera de 0.." + std::to_string(max_decimals);
}
std::string unsupportedType(char type) {
  return "tipo no soportado '" + std::string(1, type) + "'";
}
std::string tooManyFields() { return "Demasiados campos para una tabla DBF"; }
std::string needsAField() { return "Una tabla necesita al menos un campo"; }
std::string oneSourcePerField() { return "writeDbf: una columna de origen por campo"; }
// 4294967295 is 2^32 - 1, the largest count that 32 bits hold.
std::string tooManyRecords() { return "DBF: a lo sumo 4294967295 registros"; }
std::string tooManyIndexRows() { return s("Demasiadas filas para un índice"_l1); }
std::string damagedIndex() { return s("Archivo de índice dañado"_l1); }
// Both parts are added as they come, so `file` has to be a display name already in Latin-1. `key`
// is the expression stored in the index file, not the one asked for.
std::string indexOfAnotherKey(std::string_view file, std::string_view key) {
  return s("El índice "_l1) + s(file) + " es de otra clave: " + s(key);
}
// `type` is the field's type letter and `kind` the letter for the value that was offered.
std::string wrongValueKind(std::string_view f, char type, char kind) {
  return "Tipo de dato incorrecto para el campo " + s(f) + " (tipo " + type + "): valor de tipo " +
         kind;
}
std::string valueTooLarge(double value, std::string_view f, char type, int width, int decimals) {
  char buf[40];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, at
  // most 24 characters, so 40 are enough and the result's error code needs no test. It ignores the
  // locale, so the decimal sign is a point: 12345.5.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return "Valor " + std::string(buf, r.ptr) + " demasiado grande para el campo " + s(f) + " (" +
         type + " " + std::to_string(width) + "," + std::to_string(decimals) + ")";
}
std::string cannotWriteType(std::string_view f, char type) {
  return "No se puede escribir el campo " + s(f) + " de tipo " + type;
}
// A suffix with its own leading blank, to be added straight to the end of another message;
// atLine() works the same way.
std::string atRow(std::size_t row) { return " (fila " + std::to_string(row) + ")"; }
std::string atLine(std::size_t line, const std::filesystem::path& file) {
  return s(" (línea "_l1) + std::to_string(line) + " de " + name(file) + ")";
}

// The number is shown as passed, with no shift between counting from 0 and from 1; fieldOutside()
// does the same.
std::string recordOutside(std::size_t record, const std::filesystem::path& file) {
  return "Registro " + std::to_string(record) + " fuera de la tabla " + name(file);
}
std::string fieldOutside(std::size_t f) {
  return "Campo " + std::to_string(f) + " fuera de la tabla";
}
std::string noOpenTable() { return "No hay una tabla abierta"; }
std::string memoTableReadOnly(const std::filesystem::path& file) {
  return "La tabla tiene campos memo y se abre solo para lectura: " + name(file);
}
// `what` opens the sentence, so it should name the operation that was refused.
std::string needsExclusive(std::string_view what, const std::filesystem::path& file) {
  return s(what) + ": la tabla debe abrirse en modo exclusivo: " + name(file);
}
// The condition's text is shown between quotes and must be Latin-1; the path is that of the table
// it was used on, not of the one it was made for.
std::string conditionOfAnotherTable(std::string_view condition, const std::filesystem::path& file) {
  return s("La condición \""_l1) + s(condition) + "\" es de otra tabla, no de " + name(file);
}

}  // namespace kex::table::msg

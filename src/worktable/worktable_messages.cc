/*
 * Assembles the Spanish error and status texts from fixed phrases and the caller's values, and
 * returns each as a new string; raising or showing it is left to the caller. Phrases with accented
 * letters carry the _l1 suffix, while pure ASCII ones are plain literals, which are the same bytes
 * in Latin-1. Paths go through name() for conversion, but string_view arguments are copied byte
 * for byte, so callers must hand them over in Latin-1 already. No state is kept, so the functions
 * can be called in any order.
 */
#include "worktable/worktable_messages.h"

#include <charconv>

#include "base/latin1.h"

namespace kex::worktable::msg {

using namespace kex::literals;

namespace {

// Makes an owning string of a view, since operator+ does not join a std::string_view with a
// literal or a std::string; a concatenation that starts from a view or an _l1 literal needs this
// first.
std::string s(std::string_view latin1) { return std::string(latin1); }
std::string name(const std::filesystem::path& p) { return utf8ToLatin1(p.string()); }

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 1234.5 gives "1234.5", and 100000 gives "1e+05" because that is shorter
// than the plain digits. Such a text has at most 24 characters, so the buffer of 40 cannot run out
// and the error code needs no check.
std::string number(double n) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string invalidFieldType(std::string_view type) {
  return s("Tipo de campo no válido: "_l1) + s(type);
}
std::string dataTypeMismatch() { return "Tipo de dato incorrecto"; }
std::string dataTypeMismatch(std::string_view column) {
  return "Tipo de dato incorrecto para la columna " + s(column);
}
// Extends the text of the column overload, so a change of wording there shows here too. The row is
// printed as passed; the caller decides whether counting starts at 0 or 1.
std::string dataTypeMismatch(std::string_view column, long row) {
  return dataTypeMismatch(column) + " en la fila " + std::to_string(row);
}
std::string columnWithoutName() { return "Columna sin nombre"; }
std::string numericOverflow(std::string_view column) {
  return s("Desbordamiento numérico en la columna "_l1) + s(column);
}
// For 12345.5 in column IMPORTE with width 6 and 2 decimals the text ends in "12345.5 no cabe en
// la columna IMPORTE (N 6,2)".
std::string numberDoesNotFit(double n, std::string_view column, int width, int decimals) {
  return s("Desbordamiento numérico: "_l1) + number(n) + " no cabe en la columna " + s(column) +
         " (N " + std::to_string(width) + "," + std::to_string(decimals) + ")";
}
// The rejected text stands in quotes so that stray blanks in it can be seen.
std::string invalidTotalsPosition(std::string_view text) {
  return s("Posición de totales no válida: \""_l1) + s(text) + "\" (C, P o vacía)";
}
std::string xbeginNotCalled() { return "No existe la variable '_MIARRAY': falta llamar a xbegin"; }
// The name is shown in upper case however the caller spelled it: "total" is reported as 'TOTAL'.
// duplicateColumn() does the same.
std::string columnNotFound(std::string_view column) {
  return "No existe la variable '" + upper(column) + "'";
}
std::string duplicateColumn(std::string_view column) {
  return "Nombre de campo repetido: " + upper(column);
}

std::string workTableNotOpen() {
  return s("No existe el alias 'MICURSOR': la tabla de trabajo no está abierta"_l1);
}
std::string workTableReadOnly() {
  return "No se puede modificar la tabla de trabajo: es de solo lectura (una copia de "
         "xDBFtoCursor)";
}
std::string noCurrentRow() { return s("No hay fila actual: la tabla de trabajo está al final"_l1); }
std::string noIndex() { return s("La tabla de trabajo no tiene índice"_l1); }
std::string appendFromNeedsAnArray() { return "xAppendFrom necesita un arreglo"; }

std::string memoTable(const std::filesystem::path& file, std::string_view field) {
  return "La tabla " + name(file) + " tiene el campo memo " + s(field) +
         s(": no se abre como tabla de trabajo, porque sus cambios no se podrían guardar "
           "(xDBFtoCursor la carga para leerla)"_l1);
}
// Only builds the text; the function of the same name in kex::worktable, outside msg, is the one
// that reports it and returns false.
std::string loadFailed(const std::filesystem::path& file, std::string_view reason) {
  return "No se pudo cargar " + name(file) + ": " + s(reason);
}

std::string importNotText(const std::filesystem::path& file, std::string_view what) {
  return "El archivo " + name(file) + s(" no es texto delimitado por tabulaciones: "_l1) + s(what);
}
std::string importNoColumns(const std::filesystem::path& file) {
  return s("La primera línea de "_l1) + name(file) + " no nombra ninguna columna";
}

std::string fileDoesNotExist(std::string_view file) {
  return "No existe el archivo '" + s(file) + "'";
}
std::string invalidFieldList() { return s("Lista de campos no válida"_l1); }
std::string unknownFormat(std::string_view code) {
  return s("Formato de exportación desconocido: "_l1) + s(code);
}
std::string formatExportsTheWholeTable(std::string_view code) {
  return "El formato " + s(code) + " exporta la tabla entera";
}
std::string exportOntoTheWorkTable(const std::filesystem::path& file) {
  return "No se puede exportar a " + name(file) + ": es la tabla de trabajo abierta (xuse)";
}
std::string printerNotReady() { return s("La impresora no está lista"_l1); }
// Both limits come from the caller and are not checked against each other: max_rows counts data
// rows, max_sheet_rows includes the heading row, so a sheet of 1000 rows is passed as 999 and
// 1000.
std::string tooManyRows(std::size_t rows, std::string_view format, std::size_t max_rows,
                        std::size_t max_sheet_rows) {
  return "La tabla tiene " + std::to_string(rows) + " filas: el formato " + s(format) +
         s(" admite como máximo "_l1) + std::to_string(max_rows) + " filas de datos (" +
         std::to_string(max_sheet_rows) + s(" con la fila de títulos)"_l1);
}
std::string tooManyColumns(std::size_t columns, std::string_view format, std::size_t max_columns) {
  return "La tabla tiene " + std::to_string(columns) + " columnas: el formato " + s(format) +
         s(" admite como máximo "_l1) + std::to_string(max_columns) + " columnas";
}
std::string textsCut(std::string_view column, std::size_t limit) {
  return "Textos cortados: columna " + s(column) + " a " + std::to_string(limit) + " caracteres";
}
// Begins with a comma because it continues textsCut(): cuts of A to 10 and B to 20 read "Textos
// cortados: columna A a 10 caracteres, columna B a 20 caracteres".
std::string textsCutToo(std::string_view column, std::size_t limit) {
  return ", columna " + s(column) + " a " + std::to_string(limit) + " caracteres";
}

}  // namespace kex::worktable::msg

/*
 * Compiles text conditions and formulas against a fixed table schema, evaluates them on one sample
 * row, and checks the values, types, errors and sort keys that come out. Two parameterized tables
 * carry the bulk: one pairs a text with its value, the other pairs a bad text with the position
 * and words of its error. The remaining tests cover size limits, arithmetic out of range and key
 * order. Compiling comes first and reports kSyntax; evaluating the compiled expression on a row
 * comes second and reports range errors as kArgument.
 */
#include "table/expression.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/latin1.h"
#include "value_rows.h"

namespace kex::table {
namespace {

using namespace kex::literals;

// Columns are matched to kRow by index, so a column added or moved here needs the same change
// there.
const std::vector<Field> kSchema = {
    {"NOMBRE", 'C', 10, 0}, {"APELLIDO", 'C', 10, 0}, {"SALDO", 'N', 10, 2},
    {"FECHA", 'D', 8, 0},   {"VACIA", 'D', 8, 0},     {"ACTIVO", 'L', 1, 0},
    {"CANT", 'I', 4, 0},    {"DES", 'C', 12, 0},      {"HORA", 'T', 8, 0}};

// Text values are padded with blanks to the column width, which is why results such as
// lower(nombre) keep their trailing blanks. The _l1 suffix keeps ñ at one byte, so "Añejo" plus
// seven blanks is exactly the 12 bytes of DES.
const std::vector<Value> kRow = {Value("PEREZ     "),
                                 Value("GOMEZ     "),
                                 Value(-12.5),
                                 Value(Date::fromCivil(2025, 7, 1)),
                                 Value(Date()),
                                 Value(true),
                                 Value(3),
                                 Value("Añejo       "_l1),
                                 Value(DateTime(Date::fromCivil(2025, 7, 1), 14, 5, 9))};

// The kind of the expected value counts too: it must equal the type the compiled expression
// declares. An expected number therefore has to be written as a number Value, not as its text.
struct EvalCase {
  const char* text;
  Value expected;
};

class Evaluates : public ::testing::TestWithParam<EvalCase> {};

TEST_P(Evaluates, ToTheExpectedValue) {
  const EvalCase& c = GetParam();
  // Plain compile is used because many cases yield text, numbers or dates, which compileCondition
  // would refuse.
  const Expression e = Expression::compile(c.text, kSchema);
  test::ValueRow row(&kRow);
  EXPECT_EQ(e.evaluate(row), c.expected) << c.text;
  EXPECT_EQ(e.type(), c.expected.kind()) << c.text;
}

const Value T(true), F(false);

// Some results worked out: saldo * 2 + 1 is -25 + 1 = -24, and fecha - {2025-06-01} is the 30 days
// up to July 1. STR(saldo, 2) gives "**" because the sign and two digits need three places. In
// "saldo < 1.AND.activo" the dot belongs to .AND., while in "1..AND." the first dot ends the
// number. NOT binds tighter than AND, so "NOT .F. AND .F." is true AND false, which is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, Evaluates,
    ::testing::Values(
        // columns and joined text keys
        EvalCase{"nombre", Value("PEREZ     ")},
        EvalCase{"Nombre + APELLIDO", Value("PEREZ     GOMEZ     ")},
        // = is "begins with", the right side's trailing blanks dropped
        EvalCase{"nombre = 'PE'", T}, EvalCase{"nombre = \"PEREZ   \"", T},
        EvalCase{"nombre = ''", T}, EvalCase{"nombre = [PEREZA]", F}, EvalCase{"'PE' = nombre", F},
        EvalCase{"nombre = 'pe'", F},  // case-sensitive
        // == is whole-text equality without trailing blanks
        EvalCase{"nombre == 'PEREZ'", T}, EvalCase{"nombre == 'PE'", F},
        EvalCase{"'PEREZ  ' == nombre", T}, EvalCase{"nombre <> 'PE'", F},
        EvalCase{"nombre != 'X'", T}, EvalCase{"nombre # 'PEREZ'", F},
        // ordering compares the left side's first len(right) bytes
        EvalCase{"nombre < 'Q'", T}, EvalCase{"nombre <= 'PE'", T}, EvalCase{"nombre > 'PE'", F},
        EvalCase{"nombre >= 'PEZ'", F}, EvalCase{"nombre > 'PEREA'", T},
        EvalCase{"des > 'AZ'", T},  // Latin-1 bytes: ñ (0xF1) sorts after ASCII
        EvalCase{"'EZ' $ nombre", T}, EvalCase{"'ZZ' $ nombre", F},
        // numbers
        EvalCase{"saldo = -12.5", T}, EvalCase{"saldo < 0", T},
        EvalCase{"saldo >= -12.5 AND saldo <= -12.5", T}, EvalCase{"saldo * 2 + 1", Value(-24.0)},
        EvalCase{"-saldo", Value(12.5)}, EvalCase{"cant = 3", T},
        EvalCase{"cant / 2 - 1", Value(0.5)}, EvalCase{"saldo == -12.5", T},
        // dates
        EvalCase{"fecha = {2025-07-01}", T}, EvalCase{"fecha > {^2025-06-30}", T},
        EvalCase{"fecha = {01/07/25}", T}, EvalCase{"vacia < fecha", T}, EvalCase{"vacia = {}", T},
        EvalCase{"fecha + 1 = {2025-07-02}", T}, EvalCase{"fecha - {2025-06-01}", Value(30.0)},
        EvalCase{"fecha - 1", Value(Date::fromCivil(2025, 6, 30))},
        EvalCase{"hora > {2025-07-01T14:05:08}", T}, EvalCase{"hora = {2025-07-01 14:05:09}", T},
        // logicals, precedence
        EvalCase{"activo", T}, EvalCase{"activo = .T.", T}, EvalCase{"NOT activo", F},
        EvalCase{".NOT. activo .OR. .F.", F}, EvalCase{"!activo", F}, EvalCase{"activo <> .F.", T},
        EvalCase{"activo AND (saldo > 0 OR nombre = 'P')", T}, EvalCase{".T. OR .F. AND .F.", T},
        EvalCase{"NOT .F. AND .F.", F}, EvalCase{"(.T. OR .F.) AND .F.", F},
        EvalCase{"nombre = 'PE' and Saldo < 0 oR .f.", T}, EvalCase{"saldo < 1.AND.activo", T},
        EvalCase{"saldo < 1..AND. activo", T},
        // functions
        EvalCase{"UPPER(des) = 'AÑEJO'"_l1.data(), T},
        EvalCase{"lower(nombre)", Value("perez     ")}, EvalCase{"DTOS(fecha)", Value("20250701")},
        EvalCase{"DTOS(vacia)", Value("        ")}, EvalCase{"STR(saldo, 8, 2)", Value("  -12.50")},
        EvalCase{"STR(cant)", Value("         3")}, EvalCase{"STR(saldo, 2)", Value("**")},
        EvalCase{"VAL('  12.5xyz')", Value(12.5)}, EvalCase{"VAL('abc')", Value(0.0)},
        EvalCase{"VAL(LEFT(nombre, 0))", Value(0.0)},
        EvalCase{"ALLTRIM(nombre) + '!'", Value("PEREZ!")},
        EvalCase{"TRIM(apellido) + ',' + LTRIM('  x')", Value("GOMEZ,x")},
        EvalCase{"SUBSTR(nombre, 2, 3)", Value("ERE")},
        EvalCase{"SUBSTR(nombre, 4)", Value("EZ     ")}, EvalCase{"SUBSTR(nombre, 40)", Value("")},
        EvalCase{"LEFT(apellido, 2)", Value("GO")},
        EvalCase{"EMPTY(vacia) AND NOT EMPTY(nombre) AND EMPTY(0) AND EMPTY('  ')", T}));

// The position counts from 1 and may lie one past the end when something is missing: "nombre ="
// has 8 characters and reports 9. The fragment is a part of the message in UTF-8.
struct ErrorCase {
  const char* text;
  int position;
  const char* fragment;
};

class Rejects : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Rejects, WithASyntaxErrorNamingThePosition) {
  const ErrorCase& c = GetParam();
  try {
    // compileCondition also demands a logical result, which is what makes the bare "saldo" an
    // error at position 1.
    Expression::compileCondition(c.text, kSchema);
    FAIL() << "accepted: " << c.text;
  } catch (const Error& e) {
    // Error texts are Latin-1 while the literals in this source are UTF-8, so without the
    // conversion "posición" and "vacía" would not be found.
    const std::string msg = latin1ToUtf8(e.what());
    EXPECT_EQ(e.kind(), ErrorKind::kSyntax) << msg;
    // The colon after the number matters: without it an expected position 1 would also match 10 or
    // 17.
    EXPECT_NE(msg.find("posición " + std::to_string(c.position) + ":"), std::string::npos)
        << c.text << " -> " << msg;
    EXPECT_NE(msg.find(c.fragment), std::string::npos) << c.text << " -> " << msg;
  }
}

// The position names the part at fault. Mismatched types point at the operator, so "saldo = 'x'"
// gives 7, while a bad argument points at that argument, so cant in "STR(saldo, cant)" gives 12. A
// wrong number of arguments points back at the function name, and an unclosed text or date at its
// opening mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rejects,
    ::testing::Values(
        ErrorCase{"", 1, "vacía"}, ErrorCase{"   ", 1, "vacía"}, ErrorCase{"nombre =", 9, "falta"},
        ErrorCase{"nombre = 'PE", 10, "sin cerrar"},
        ErrorCase{"fecha = {2025-07-01", 9, "sin cerrar"},
        ErrorCase{"apellidos = 'x'", 1, "columna desconocida apellidos"},
        ErrorCase{"saldo = 'x'", 7, "tipos distintos"}, ErrorCase{"nombre = 'a' AND", 17, "falta"},
        ErrorCase{"(saldo > 1", 11, "se esperaba \")\""}, ErrorCase{"saldo > 1)", 10, "sobra"},
        ErrorCase{"fecha = {2025-02-30}", 9, "fecha no válida"},
        ErrorCase{"fecha = {ayer}", 9, "fecha no válida"},
        ErrorCase{"nombre AND activo", 8, "lógicos"},
        ErrorCase{"FOO(nombre) = 1", 1, "función desconocida FOO"},
        ErrorCase{"STR(saldo, cant) = ''", 12, "constante"},
        ErrorCase{"saldo > 1 > 2", 11, "dos comparaciones"},
        ErrorCase{"activo < .T.", 8, "lógicos"},
        ErrorCase{"nombre @ 1", 8, "carácter inesperado '@'"}, ErrorCase{"1abc = 1", 2, "letras"},
        ErrorCase{"UPPER(saldo) = ''", 7, "argumento 1"},
        ErrorCase{"UPPER(nombre, 1) = ''", 1, "1 argumentos"},
        ErrorCase{"saldo", 1, "no es lógica"},
        ErrorCase{"nombre + 1 = ''", 8, "no se puede aplicar +"},
        ErrorCase{"activo .Y", 8, "inesperado"}, ErrorCase{"activo .XOR. activo", 8, "inesperado"},
        ErrorCase{"NOT", 4, "falta"}, ErrorCase{"nombre = 'a' nombre", 14, "sobra"},
        ErrorCase{"fecha * 2 = 1", 7, "dos números"}, ErrorCase{"- nombre = ''", 1, "signo"},
        ErrorCase{"nombre = \x01", 10, "byte 1"}));

TEST(Expression, HostileSizesAreRefusedNotOverflowed) {
  // Returns the error text, or "accepted" when the text compiles, so one helper serves both the
  // refusals and the final success.
  const auto message = [](const std::string& text) {
    try {
      Expression::compile(text, kSchema);
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kSyntax);
      return latin1ToUtf8(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_NE(message(std::string(5000, '(') + "saldo" + std::string(5000, ')')).find("anidada"),
            std::string::npos);
  // Signs and negations nest without any parentheses, so they have to meet the same depth limit.
  EXPECT_NE(message(std::string(5000, '-') + "saldo").find("anidada"), std::string::npos);
  EXPECT_NE(message("NOT " + std::string(5000, '!') + "activo").find("anidada"), std::string::npos);
  // A flat chain of 5000 additions has no written nesting and is refused by a different rule, with
  // its own message about length.
  std::string sum = "saldo";
  for (int i = 0; i < 5000; ++i) sum += "+saldo";
  EXPECT_NE(message(sum).find("demasiado larga"), std::string::npos);
  // Well inside the bounds, nesting works.
  EXPECT_EQ(message(std::string(50, '(') + "saldo > 1" + std::string(50, ')')), "accepted");
}

// Sums that leave the range of dates or of doubles give an error (or, where
// the value is merely too small, 0), never an undefined result.
TEST(Expression, ArithmeticOutOfRangeIsAnError) {
  // Each factor is about 1e100 and fits a double, so the text compiles; the product of four, about
  // 1e400, overflows to infinity only on evaluation. Infinity minus infinity then gives a NaN for
  // the date sum.
  const std::string nines(100, '9'), huge = nines + "*" + nines + "*" + nines + "*" + nines;
  const auto evaluate = [](const std::string& text) {
    test::ValueRow row(&kRow);
    return Expression::compile(text, kSchema).evaluate(row);
  };
  // The dates are pushed past both ends, years 1 and 9999. In "fecha - saldo * 1000000" the
  // negative saldo turns the subtraction into adding 12.5 million days, some 34,000 years.
  for (const std::string& text : std::vector<std::string>{
           "fecha - " + nines, nines + " + fecha", "fecha + 99999999", "fecha - saldo * 1000000",
           "{9999-12-31} + 1", "{0001-01-01} - 1", "fecha + (" + huge + " - " + huge + ")",
           "VAL('" + std::string(400, '7') + "') > 0",
           "VAL(' -" + std::string(400, '7') + "') > 0"}) {
    try {
      evaluate(text);
      ADD_FAILURE() << "evaluated: " << text;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kArgument) << text;
      EXPECT_NE(std::string(e.what()).find("fuera de rango"), std::string::npos) << e.what();
    }
  }
  // An empty date stays empty whatever is added, so even a number far out of range is no error
  // here.
  EXPECT_EQ(evaluate("vacia + " + nines), Value(Date()));
  EXPECT_EQ(evaluate("{9999-12-30} + 1"), Value(Date::fromCivil(9999, 12, 31)));
  EXPECT_EQ(evaluate("fecha + 2.4"), Value(Date::fromCivil(2025, 7, 3)));
  // The digits stand for 1e-401, below the smallest double, and become 0. The next case has 302
  // digits but a value of only 25: the size of the number decides, not the length of its text.
  EXPECT_EQ(evaluate("VAL('0." + std::string(400, '0') + "1')"), Value(0.0));
  EXPECT_EQ(evaluate("VAL('+" + std::string(300, '0') + "25')"), Value(25.0));
  // STR of numbers wider than any width, infinity included, is asterisks.
  EXPECT_EQ(evaluate("STR(" + nines + ", 5)"), Value("*****"));
  EXPECT_EQ(evaluate("STR(" + huge + ", 4, 2)"), Value("****"));
  EXPECT_EQ(evaluate("STR(-" + huge + ", 255)"), Value(std::string(255, '*')));
  // Width and decimals are checked while compiling, so no row is needed. Width 255 was accepted
  // just above, which makes 256 the first one refused.
  for (const char* width :
       {"STR(saldo, 256)", "STR(saldo, 0)", "STR(saldo, 10, 19)", "STR(saldo, 2.5)"}) {
    EXPECT_THROW(Expression::compile(width, kSchema), Error) << width;
  }
  // A single literal too large for a double is refused while compiling, with kSyntax and the
  // position where the number starts, unlike the products above.
  try {
    Expression::compile("saldo < " + std::string(400, '9'), kSchema);
    ADD_FAILURE() << "a literal beyond the doubles compiled";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kSyntax);
    EXPECT_NE(std::string(e.what()).find("posición 9: número fuera de rango"_l1), std::string::npos)
        << e.what();
  }
}

TEST(Expression, KeysSortLikeTheirValues) {
  const std::vector<Field> schema = {{"N", 'N', 10, 2}, {"D", 'D', 8, 0}};
  const Expression n = Expression::compile("n", schema);
  const Expression d = Expression::compile("d", schema);
  // The value fills both columns, so the same helper serves n, which reads the first, and d, which
  // reads the second. The keys are compared as strings, byte by byte, so the encoding alone must
  // put negative numbers before positive ones.
  const auto key = [](const Expression& e, Value v) {
    std::vector<Value> r = {v, v};
    test::ValueRow row(&r);
    std::string k;
    e.appendKey(row, k);
    return k;
  };
  const double numbers[] = {-1e9, -2.5, -0.0, 0.0, 1e-3, 2.5, 1e9};
  for (std::size_t i = 1; i < std::size(numbers); ++i) {
    // Less-or-equal, because the list holds -0.0 next to 0.0 and those two must give the same key.
    EXPECT_LE(key(n, Value(numbers[i - 1])), key(n, Value(numbers[i]))) << numbers[i];
  }
  EXPECT_EQ(key(n, Value(-0.0)), key(n, Value(0.0)));
  // The empty date sorts before the earliest real one, 0001-01-01.
  EXPECT_LT(key(d, Value(Date())), key(d, Value(Date::fromCivil(1, 1, 1))));
  EXPECT_LT(key(d, Value(Date::fromCivil(2024, 12, 31))),
            key(d, Value(Date::fromCivil(2025, 1, 1))));
  std::string k;
  // This overload takes a value and a column type directly, and text offered for a numeric key
  // throws.
  EXPECT_THROW(Expression::appendKey(Value("x"), 'N', k), Error);
}

TEST(Expression, TestOnlyForConditions) {
  const Expression e = Expression::compile("saldo + 1", kSchema);
  test::ValueRow row(&kRow);
  // The sum compiles, but its result is the number -11.5, so test throws instead of treating
  // nonzero as true. Comparing the same sum with 0 makes it a condition.
  EXPECT_THROW(e.test(row), Error);
  EXPECT_TRUE(Expression::compileCondition("saldo + 1 < 0", kSchema).test(row));
}

}  // namespace
}  // namespace kex::table

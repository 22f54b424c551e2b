// Numbers at the digits of their schema type, rounded on the decimal text.
#include "cfe/objects/schema_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kex::cfe {
namespace {

constexpr DecimalDigits kMonto{17, 2};
constexpr DecimalDigits kPrecio{17, 6};
constexpr DecimalDigits kInteger{7, 0};
constexpr DecimalDigits kNone{};

TEST(SchemaDecimalTest, RoundsHalfAwayFromZeroOnTheShortestDecimal) {
  const struct {
    double value;
    DecimalDigits digits;
    const char* text;
  } cases[] = {
      // The double nearest 9922191973.04 is 9922191973.0400009...: six
      // decimals of it are 9922191973.040001, which MontoType refuses.
      {9922191973.04, kMonto, "9922191973.04"},
      {12345678901.23, kMonto, "12345678901.23"},
      {123456789012.34, kMonto, "123456789012.34"},
      {-99999999999.99, kMonto, "-99999999999.99"},
      // 1.005 and 0.285 are a hair below in binary; the decimal rounds up.
      {1.005, kMonto, "1.01"},
      {0.285, kMonto, "0.29"},
      {-0.125, kMonto, "-0.13"},
      {0.004, kMonto, "0"},
      {-0.004, kMonto, "0"},
      {99.995, kMonto, "100"},
      {5, kMonto, "5"},
      {1234.5678915, kPrecio, "1234.567892"},
      {0.0000005, kPrecio, "0.000001"},
      {1e-7, kPrecio, "0"},
      {2.5, kInteger, "3"},
      {-2.5, kInteger, "-3"},
      {9999999, kInteger, "9999999"},
      // No digits given: six decimals, no exponent, no limit.
      {12.5, kNone, "12.5"},
      {1e20, kNone, "100000000000000000000"},
      {1.23e-5, kNone, "0.000012"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<std::string> text = schemaDecimalText(c.value, c.digits);
    ASSERT_TRUE(text) << text.status().reason();
    EXPECT_EQ(*text, c.text);
  }
}

TEST(SchemaDecimalTest, AValueBeyondTheTypeIsRefusedNamingIt) {
  const struct {
    double value;
    DecimalDigits digits;
    const char* reason;
  } cases[] = {
      // 999999999999999.99 has no double: the nearest is 1e15, one digit
      // more than MontoType's fifteen before the point.
      {999999999999999.99, kMonto,
       "el valor 1000000000000000 no cabe en 17 cifras con 2 decimales"},
      {-1e16, kMonto, "el valor -10000000000000000 no cabe en 17 cifras con 2 decimales"},
      {99999999999.9999995, kPrecio, "el valor 100000000000 no cabe en 17 cifras con 6 decimales"},
      {9999999.5, kInteger, "el valor 10000000 no cabe en 7 cifras con 0 decimales"},
  };
  for (const auto& c : cases) {
    const Result<std::string> text = schemaDecimalText(c.value, c.digits);
    ASSERT_FALSE(text) << *text;
    EXPECT_EQ(text.status().reason(), c.reason);
  }
  EXPECT_FALSE(schemaDecimalText(std::numeric_limits<double>::infinity(), kMonto));
  EXPECT_FALSE(schemaDecimalText(std::nan(""), kNone));
}

}  // namespace
}  // namespace kex::cfe

/*
 * Checks the Spanish wording of money amounts: xLetra spells the whole part and appends the cents
 * as a fraction of 100, and xUpperLetter gives the same text with the number words in capitals.
 * The xLetra tests on valid amounts loop over local tables of Case rows and compare the complete
 * text, so spacing, commas and the final period count too. Each test stands alone, with no shared
 * state or order.
 */
#include "texts/amount_words.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kex {
namespace {

struct Case {
  // Whole amounts up to 999999999999999 lie below 2^53, so a double holds them exactly.
  double amount;
  const char* words;
};

TEST(AmountWords, DocumentExamples) {
  // Cents fill two columns, padded with a space, hence the two blanks in "con  0/100.". Zero has
  // words, but 0.50, with cents and no whole part, gives empty text. The final "uno" shortens
  // before a scale word: 21 is "veintiuno", 21000 "veintiun mil".
  const Case cases[] = {
      {0, "cero con  0/100."},
      {0.50, ""},
      {1, "uno con  0/100."},
      {1.05, "uno con  5/100."},
      {16, "dieciseis con  0/100."},
      {21, "veintiuno con  0/100."},
      {31, "treinta y uno con  0/100."},
      {100, "cien con  0/100."},
      {101, "ciento uno con  0/100."},
      {1000, "un mil con  0/100."},
      {21000, "veintiun mil con  0/100."},
      {1000000, "un millon, con  0/100."},
      {2000000.50, "dos millones, con 50/100."},
      {1000000000, "un mil millones, con  0/100."},
      {2000000000000, "dos billones, con  0/100."},
      {999999999999999,
       "novecientos noventa y nueve billones, novecientos noventa y nueve mil novecientos "
       "noventa y nueve millones, novecientos noventa y nueve mil novecientos noventa y nueve "
       "con  0/100."},
  };
  for (const auto& c : cases) EXPECT_EQ(xLetra(c.amount), c.words) << c.amount;
}

// Both sides of every group boundary, and the words inside a group.
TEST(AmountWords, GroupBoundariesAndTableWords) {
  // The last three digits of the millions choose singular or plural: 1001000000 has 1001 millions,
  // ending in 001, so it reads "un mil un millon,", while 1000000000 ends in 000 and reads "un mil
  // millones,". A comma follows millions and billions, never "mil".
  const Case cases[] = {
      {10, "diez con  0/100."},
      {11, "once con  0/100."},
      {15, "quince con  0/100."},
      {19, "diecinueve con  0/100."},
      {20, "veinte con  0/100."},
      {22, "veintidos con  0/100."},
      {30, "treinta con  0/100."},
      {99, "noventa y nueve con  0/100."},
      {110, "ciento diez con  0/100."},
      {116, "ciento dieciseis con  0/100."},
      {121, "ciento veintiuno con  0/100."},
      {200, "doscientos con  0/100."},
      {555, "quinientos cincuenta y cinco con  0/100."},
      {999, "novecientos noventa y nueve con  0/100."},
      {1001, "un mil uno con  0/100."},
      {1100, "un mil cien con  0/100."},
      {2000, "dos mil con  0/100."},
      {100000, "cien mil con  0/100."},
      {101000, "ciento un mil con  0/100."},
      {999999, "novecientos noventa y nueve mil novecientos noventa y nueve con  0/100."},
      {1000001, "un millon, uno con  0/100."},
      {21000000, "veintiun millones, con  0/100."},
      {999999999,
       "novecientos noventa y nueve millones, novecientos noventa y nueve mil novecientos "
       "noventa y nueve con  0/100."},
      {1001000000, "un mil un millon, con  0/100."},
      {2000000000, "dos mil millones, con  0/100."},
      {999999999999,
       "novecientos noventa y nueve mil novecientos noventa y nueve millones, novecientos "
       "noventa y nueve mil novecientos noventa y nueve con  0/100."},
      {1000000000000, "un billon, con  0/100."},
      {1000000000001, "un billon, uno con  0/100."},
      {1000001000000, "un billon, un millon, con  0/100."},
      {1001000000000, "un billon, un mil millones, con  0/100."},
      {123456789012345,
       "ciento veintitres billones, cuatrocientos cincuenta y seis mil setecientos ochenta y "
       "nueve millones, doce mil trescientos cuarenta y cinco con  0/100."},
  };
  for (const auto& c : cases) EXPECT_EQ(xLetra(c.amount), c.words) << c.amount;
}

TEST(AmountWords, Cents) {
  // In 1.995 the cents round to 100, so the whole part has to grow to 2 before it is spelled.
  const Case cases[] = {
      {0.01, ""},
      {1.10, "uno con 10/100."},
      {1.99, "uno con 99/100."},
      {2.29, "dos con 29/100."},  // 0.29 * 100 is just below 29
      {1234.56, "un mil doscientos treinta y cuatro con 56/100."},
      {1.995, "dos con  0/100."},  // carried, never "100/100."
  };
  for (const auto& c : cases) EXPECT_EQ(xLetra(c.amount), c.words) << c.amount;
}

TEST(AmountWords, OutsideTheDomainGivesEmptyText) {
  // NaN fails every ordered comparison, so range tests for too small or too large do not catch it
  // by themselves. Doubles just below 1e15 are 0.125 apart, so the last literal already equals
  // 1e15.
  for (const double amount : {-1.0, -0.5, 1e15, 1e300, std::nan(""), 999999999999999.996}) {
    EXPECT_EQ(xLetra(amount), "") << amount;
  }
}

TEST(AmountWords, UpperCaseKeepsConnectorAndSuffixLower) {
  EXPECT_EQ(xUpperLetter(1), "UNO con  0/100.");
  // The "y" inside a number stays lower case, like "con".
  EXPECT_EQ(xUpperLetter(31), "TREINTA y UNO con  0/100.");
  EXPECT_EQ(xUpperLetter(2000000.50), "DOS MILLONES, con 50/100.");
  EXPECT_EQ(xUpperLetter(1001000000), "UN MIL UN MILLON, con  0/100.");
  EXPECT_EQ(xUpperLetter(21016), "VEINTIUN MIL DIECISEIS con  0/100.");
  EXPECT_EQ(xUpperLetter(2000000000000), "DOS BILLONES, con  0/100.");
  EXPECT_EQ(xUpperLetter(1000000000000), "UN BILLON, con  0/100.");
  EXPECT_EQ(xUpperLetter(0), "CERO con  0/100.");
}

}  // namespace
}  // namespace kex

/*
 * Cuts pieces out of XML held in strings and compares them with fixed results: whole elements
 * found by name or around a fragment, an element's content, a quoted value after a key, and a
 * depth figure. Where nothing matches, or an element is never closed, the expected answer is an
 * empty string. What gettoken returns can be handed straight to getValue. The last test repeats
 * calls by procedure name through callProcedure, with Value arguments.
 */
#include "texts/xml_scanners.h"

#include <gtest/gtest.h>

#include "runtime/registry.h"
#include "support/procedure_call.h"

namespace kex::util {
namespace {

using test::callProcedure;

// Start tags with and without attributes are counted apart. When one with attributes is present,
// only those count: with a plain a holding p, then an a with k='1' holding q, occurrence 1 is q's
// element and occurrence 2 is empty. Nesting is balanced within one form only, so a plain a inside
// an attributed one ends the result at the first end tag.
TEST(Gettoken, FindsElementsByNameAndOccurrence) {
  const struct {
    const char* text;
    const char* name;
    long n;
    const char* expected;
  } cases[] = {
      {"<r><a>x</a><a>y</a></r>", "a", 2, "<a>y</a>"},
      {"<r><a>x</a><a>y</a></r>", "a", 1, "<a>x</a>"},
      {"<r><a>x</a><a>y</a></r>", "a", 3, ""},
      {"<a><a>x</a></a><a>y</a>", "a", 1, "<a><a>x</a></a>"},
      {"<ab>x</ab><a>y</a>", "a", 1, "<a>y</a>"},
      {"<a k='1'><a>x</a></a>", "a", 1, "<a k='1'><a>x</a>"},
      // the attribute form first, even when a plain one comes earlier
      {"<a>p</a><a k='1'>q</a>", "a", 1, "<a k='1'>q</a>"},
      {"<a>p</a><a k='1'>q</a>", "a", 2, ""},
      {"<a k='1'><a k='2'>x</a></a>", "a", 1, "<a k='1'><a k='2'>x</a></a>"},
      {"<a><a><a>x</a></a></a>tail</a>", "a", 1, "<a><a><a>x</a></a></a>"},
      {"<DigestValue>d</DigestValue>", "DigestValue", 1, "<DigestValue>d</DigestValue>"},
      {"<ds:DigestValue>d</ds:DigestValue>", "DigestValue", 1, ""},
      {"<ds:DigestValue>d</ds:DigestValue>", "ds:DigestValue", 1,
       "<ds:DigestValue>d</ds:DigestValue>"},
      {"<a>&lt;</a>", "a", 1, "<a>&lt;</a>"},
      {"<a>x</a>", "a", 0, "<a>x</a>"},  // 0 asks for the first
      {"<a>x</a>", "a", -1, ""},
      // opened and never closed
      {"<a>x", "a", 1, ""},
      {"<a><a>x</a>", "a", 1, ""},
      {"", "a", 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gettoken(c.text, c.name, c.n), c.expected) << c.text << " " << c.name << c.n;
}

// The content starts after the first blank or closing bracket, so an attribute stays in the
// result, as in k='1'>x. It ends at the last end tag, which keeps a nested b element whole.
TEST(GetValue, ContentBetweenTheTags) {
  const struct {
    const char* element;
    const char* expected;
  } cases[] = {
      {"<Fecha>2024-05-01</Fecha>", "2024-05-01"},
      {"<a k='1'>x</a>", "k='1'>x"},
      {"<a><b>x</b></a>", "<b>x</b>"},
      {"<a></a>", ""},
      {"", ""},
      {"plain text", ""},
      {"<a>x</a", ""},  // no ">" after the last "</"
      {"x</a>", ""},    // no start tag
      {"<a</a>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(getValue(c.element), c.expected) << c.element;
  EXPECT_EQ(getValue(gettoken("<r><Nro>42</Nro></r>", "Nro", 1)), "42");
}

// The level counts enclosing elements from the innermost outwards, and only start tags with
// attributes count. Level 0 acts as 1, and a negative level gives an empty string.
TEST(GetEnvToken, EnclosingElementByLevel) {
  const std::string siblings = "<C a=\"1\"><N>1</N></C><C a=\"2\"><N>2</N></C>";
  EXPECT_EQ(getEnvToken(siblings, "<N>2</N>", "C", 1), "<C a=\"2\"><N>2</N></C>");
  EXPECT_EQ(getEnvToken(siblings, "<N>1</N>", "C", 1), "<C a=\"1\"><N>1</N></C>");
  EXPECT_EQ(getEnvToken(siblings, "<N>2</N>", "C", 2), "");

  // The outer C encloses both siblings, so level 2 is the whole text for either N. The first
  // sibling is closed before the second N and is not a level of it.
  const std::string nested = "<C o=\"x\">" + siblings + "</C>";
  EXPECT_EQ(getEnvToken(nested, "<N>2</N>", "C", 1), "<C a=\"2\"><N>2</N></C>");
  EXPECT_EQ(getEnvToken(nested, "<N>2</N>", "C", 2), nested);
  EXPECT_EQ(getEnvToken(nested, "<N>1</N>", "C", 2), nested);
  EXPECT_EQ(getEnvToken(nested, "<N>3</N>", "C", 1), "");   // absent fragment
  EXPECT_EQ(getEnvToken("<C>x</C>", "x", "C", 1), "");      // plain form does not count
  EXPECT_EQ(getEnvToken("<C a=\"1\">x", "x", "C", 1), "");  // never closed
  EXPECT_EQ(getEnvToken(siblings, "<N>2</N>", "C", 0), "<C a=\"2\"><N>2</N></C>");
  EXPECT_EQ(getEnvToken(siblings, "<N>2</N>", "C", -1), "");
}

// The count picks an end tag after the fragment, and the result is the element which that tag
// closes. After x come the ends of b, a and r, so counts 1, 2 and 3 give those elements and 4
// finds nothing.
TEST(GetOutToken, ElementClosedByTheCountthEndTag) {
  const std::string text = "<r><a><b>x</b></a></r>";
  EXPECT_EQ(getOutToken(text, "x", 1), "<b>x</b>");
  EXPECT_EQ(getOutToken(text, "x", 2), "<a><b>x</b></a>");
  EXPECT_EQ(getOutToken(text, "x", 3), text);
  EXPECT_EQ(getOutToken(text, "x", 4), "");
  EXPECT_EQ(getOutToken(text, "y", 1), "");
  EXPECT_EQ(getOutToken("<a>x</", "x", 1), "");
}

// The number counts occurrences of the fragment, not of the element. Occurrences 1 and 2 of a give
// equal text, so the empty third is what shows the counting.
TEST(GetNextToken, ElementAroundTheNthFragment) {
  const std::string text = "<L><I>a</I><I>b</I><I>a</I></L>";
  EXPECT_EQ(getNextToken(text, "a", 1, "I"), "<I>a</I>");
  EXPECT_EQ(getNextToken(text, "a", 2, "I"), "<I>a</I>");
  EXPECT_EQ(getNextToken(text, "b", 1, "I"), "<I>b</I>");
  EXPECT_EQ(getNextToken(text, "b", 1, "L"), text);
  EXPECT_EQ(getNextToken(text, "a", 3, "I"), "");
  EXPECT_EQ(getNextToken(text, "<I>", 2, "I"), "<I>b</I>");  // a start at the fragment itself
  EXPECT_EQ(getNextToken("<I>a", "a", 1, "I"), "");
}

// The value ends at the second quote after the key. An unquoted value therefore runs on into the
// next attribute: a=1 b="2" gives 1 b="2.
TEST(GetInToken, QuotedValueAfterTheKey) {
  const struct {
    const char* text;
    const char* key;
    const char* expected;
  } cases[] = {
      {"<CFE version=\"1.0\">", "version=", "1.0"},
      {"<CFE version= \"1.0\" >", "version=", "1.0"},
      {"<x a=\"\" b=\"2\">", "a=", ""},
      {"<x a=\"1\" b=\"2\">", "b=", "2"},
      {"<x a=\"1\">", "c=", ""},
      {"<x a=\"1>", "a=", ""},
      {"<x a=1 b=\"2\">", "a=", "1 b=\"2"},
  };
  for (const auto& c : cases) EXPECT_EQ(getInToken(c.text, c.key), c.expected) << c.text;
}

// Plain start tags and those with attributes are counted apart. One attributed a and two plain
// ones give 2 + 1 = 3, although the two plain ones are siblings, so the figure is not the true
// nesting.
TEST(GetDepth, OneMoreThanTheLargerCount) {
  EXPECT_EQ(getDepth("<r></r>", "a"), 1);
  EXPECT_EQ(getDepth("<a>x</a>", "a"), 2);
  EXPECT_EQ(getDepth("<a k='1'><a>x</a><a>y</a></a>", "a"), 3);
  EXPECT_EQ(getDepth("<a k='1'><a k='2'><a k='3'>", "a"), 4);
  EXPECT_EQ(getDepth("<ab>", "a"), 1);
}

TEST(XmlScanners, Procedures) {
  const Value text("<r><Fecha>2024-05-01</Fecha><CFE version=\"1.0\"></CFE></r>");
  EXPECT_EQ(callProcedure("gettoken", {text, "Fecha", 1}), Value("<Fecha>2024-05-01</Fecha>"));
  // Without an occurrence number the first element is returned.
  EXPECT_EQ(callProcedure("gettoken", {text, "Fecha"}), Value("<Fecha>2024-05-01</Fecha>"));
  EXPECT_EQ(callProcedure("getValue", {callProcedure("gettoken", {text, "Fecha", 1})}),
            Value("2024-05-01"));
  EXPECT_EQ(callProcedure("getInToken", {text, "version="}), Value("1.0"));
  EXPECT_EQ(callProcedure("getDepth", {text, "Fecha"}), Value(2));
  EXPECT_EQ(callProcedure("getOutToken", {text, "2024", 1}), Value("<Fecha>2024-05-01</Fecha>"));
  EXPECT_EQ(callProcedure("getNextToken", {text, "2024", 1, "Fecha"}),
            Value("<Fecha>2024-05-01</Fecha>"));
  // The r element has no attributes, so it is no level for getEnvToken and the result is empty.
  EXPECT_EQ(callProcedure("getEnvToken", {text, "2024", "r", 1}), Value(""));
  // A number in place of the text gives an empty text, not an error.
  EXPECT_EQ(callProcedure("gettoken", {Value(5), "a", 1}), Value(""));
}

}  // namespace
}  // namespace kex::util

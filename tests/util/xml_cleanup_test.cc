/*
 * Checks three clean-ups that treat XML as plain characters: dropping the prefix of one named
 * element, dropping declared prefixes, and collecting the text between tags. Input that is not
 * well formed gives a result and no failure.
 */
#include "util/xml_cleanup.h"

#include <gtest/gtest.h>

namespace kex {
namespace {

TEST(XmlCleanup, NamespacePrefixOfOneElement) {
  EXPECT_EQ(xCleanNS("<ns0:CFE><a>1</a></ns0:CFE>", "CFE"), "<CFE><a>1</a></CFE>");
  EXPECT_EQ(xCleanNS("<x:CFE></x:CFE><y:CFE></y:CFE>", "CFE"), "<CFE></CFE><CFE></CFE>");
  // Attributes, other names and a ":CFE>" outside a tag stay.
  EXPECT_EQ(xCleanNS("<ns0:CFE a=\"1\"></ns0:CFE>", "CFE"), "<ns0:CFE a=\"1\"></CFE>");
  EXPECT_EQ(xCleanNS("<ns0:Other></ns0:Other>", "CFE"), "<ns0:Other></ns0:Other>");
  EXPECT_EQ(xCleanNS("<a>texto:CFE></a>", "CFE"), "<a>texto:CFE></a>");
  EXPECT_EQ(xCleanNS("sin tag:CFE>", "CFE"), "sin tag:CFE>");
}

TEST(XmlCleanup, DeclaredPrefixes) {
  // Removing xmlns:ns0 as well as each ns0: leaves the bare value of the declaration behind.
  EXPECT_EQ(
      xCleanPrefixes("<ns0:CFE xmlns:ns0=\"http://cfe.dgi.gub.uy\"><ns0:A>1</ns0:A></ns0:CFE>"),
      "<CFE =\"http://cfe.dgi.gub.uy\"><A>1</A></CFE>");
  // Prefixes go from element names only, so the attribute b:y keeps its own.
  EXPECT_EQ(xCleanPrefixes("<a:R xmlns:a=\"u\" xmlns:b=\"v\"><b:X b:y=\"1\"/></a:R>"),
            "<R =\"u\" =\"v\"><X b:y=\"1\"/></R>");
  EXPECT_EQ(xCleanPrefixes("<R xmlns=\"u\"><X/></R>"), "<R xmlns=\"u\"><X/></R>");
  EXPECT_EQ(xCleanPrefixes("<R xmlns:p"), "<R ");  // unterminated declaration
}

TEST(XmlCleanup, TextBetweenTags) {
  // Each text is followed by one blank.
  EXPECT_EQ(xCleanTags("<a>x</a><b>y</b>"), "x y ");
  EXPECT_EQ(xCleanTags("<a> </a>"), "  ");  // whitespace counts as text
  EXPECT_EQ(xCleanTags("<r><a>uno</a>\n<b>dos</b></r>"), "uno \n dos ");
  EXPECT_EQ(xCleanTags("antes<a>x"), "");  // no "<" after the text: not between tags
  EXPECT_EQ(xCleanTags(""), "");
}

}  // namespace
}  // namespace kex

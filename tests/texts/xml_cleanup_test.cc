#include "texts/xml_cleanup.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(xCleanNS("</:CFE><:CFE>", "CFE"), "</CFE><CFE>");  // an empty prefix goes too
}

// Every one of many tags loses its prefix, whatever stands between them.
TEST(XmlCleanup, NamespacePrefixOfManyTags) {
  EXPECT_EQ(xCleanNS("x:<p:CFE>", "CFE"), "x:<CFE>");
  EXPECT_EQ(xCleanNS("<p:a:a:a>", "a:a"), "<p:a:a:a>");  // "a:a:a" is no prefix and name
  std::string many, clean;
  for (int i = 0; i < 20000; ++i) {
    many += "<ns" + std::to_string(i % 7) + ":CFE>" + std::to_string(i) + "</ns0:CFE>";
    clean += "<CFE>" + std::to_string(i) + "</CFE>";
  }
  EXPECT_EQ(xCleanNS(many, "CFE"), clean);
}

TEST(XmlCleanup, DeclaredPrefixes) {
  EXPECT_EQ(
      xCleanPrefixes("<ns0:CFE xmlns:ns0=\"http://cfe.dgi.gub.uy\"><ns0:A>1</ns0:A></ns0:CFE>"),
      "<CFE =\"http://cfe.dgi.gub.uy\"><A>1</A></CFE>");
  EXPECT_EQ(xCleanPrefixes("<a:R xmlns:a=\"u\" xmlns:b=\"v\"><b:X b:y=\"1\"/></a:R>"),
            "<R =\"u\" =\"v\"><X b:y=\"1\"/></R>");
  EXPECT_EQ(xCleanPrefixes("<R xmlns=\"u\"><X/></R>"), "<R xmlns=\"u\"><X/></R>");
  EXPECT_EQ(xCleanPrefixes("<R xmlns:p"), "<R ");  // unterminated declaration
  // A declaration that its own odd prefix takes apart does not stop the ones
  // after it.
  EXPECT_EQ(xCleanPrefixes("<X xmlns:X xmlns=\"u\"><b:Y xmlns:b=\"v\"/>"),
            "<X xmlns=\"u\"><Y =\"v\"/>");
}

TEST(XmlCleanup, TextBetweenTags) {
  EXPECT_EQ(xCleanTags("<a>x</a><b>y</b>"), "x y ");
  EXPECT_EQ(xCleanTags("<a> </a>"), "  ");  // whitespace counts as text
  EXPECT_EQ(xCleanTags("<r><a>uno</a>\n<b>dos</b></r>"), "uno \n dos ");
  EXPECT_EQ(xCleanTags("antes<a>x"), "");  // no "<" after the text: not between tags
  EXPECT_EQ(xCleanTags(""), "");
}

}  // namespace
}  // namespace kex

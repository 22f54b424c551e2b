// The bytes of the data objects' XML writer: those of libxml2's
// xmlTextWriter for the same calls (fuzz_xml_writer compares the two on any
// sequence of calls; these are the rules it found, spelled out).
#include "cfe/objects/xml_writer.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace kex::cfe {
namespace {

// Puts each value through attribute() and element() in one document, since the two escape
// differently. A tab and a line feed stay raw in text and become references in an attribute. The
// Latin-1 byte ed becomes the UTF-8 bytes c3 ad in text and &#xED; in an attribute.
TEST(XmlWriterTest, TextAndAttributesEscapeAsLibxml2Does) {
  struct Case {
    const char* what;
    std::string value;
    const char* as_text;
    const char* as_attribute;
  };
  const Case cases[] = {
      {"plain", "Montevideo 1234", "Montevideo 1234", "Montevideo 1234"},
      {"markup", "a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c'", "a&lt;b&gt;&amp;&quot;c'"},
      {"line ends and tab", "a\r\nb\tc", "a&#13;\nb\tc", "a&#13;&#10;b&#9;c"},
      {"Latin-1",
       "Ferreter\xed"
       "a Uni\xf3n \xff\x80",
       "Ferreter\xc3\xad"
       "a Uni\xc3\xb3n \xc3\xbf\xc2\x80",
       "Ferreter&#xED;a Uni&#xF3;n &#xFF;&#x80;"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    XmlWriter w;
    w.startElement("a");
    w.attribute("v", c.value);
    w.element("b", c.value);
    w.endElement();
    EXPECT_EQ(w.take(), std::string("<a v=\"") + c.as_attribute + "\"><b>" + c.as_text + "</b></a>")
        << c.what;
    // Escaping is no loss, so it leaves no note; notes are for characters taken out.
    EXPECT_TRUE(w.notes().empty()) << c.what;
  }
}

// An element closed with nothing inside is shortened to <Caratula/>, while element() with an empty
// text writes the pair <Vacio></Vacio>. Raw text is copied unescaped, but it still counts as
// content: the open <CFE tag gets its > first.
TEST(XmlWriterTest, EmptyElementsAndNestingAndRawText) {
  XmlWriter w;
  w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  w.startElement("EnvioCFE");
  w.attribute("xmlns", "http://cfe.dgi.gub.uy");
  w.startElement("Caratula");
  w.endElement();
  w.element("Vacio", "");
  w.startElement("CFE");
  w.raw("<X>1</X>");
  w.endElement();
  w.endElement();
  EXPECT_EQ(w.take(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<EnvioCFE xmlns=\"http://cfe.dgi.gub.uy\"><Caratula/><Vacio></Vacio>"
            "<CFE><X>1</X></CFE></EnvioCFE>");
}

TEST(XmlWriterTest, ControlCharactersAreDroppedWithANoteNamingTheElement) {
  XmlWriter w;
  w.startElement("a");
  // Split because \0 followed by 2 would be read as one octal escape. The length 4 keeps the NUL,
  // so two of the four bytes are dropped.
  w.attribute("id", std::string("1\0"
                                "2\x1f",
                                4));
  w.element("Nombre", "x\x01y\x7f");
  w.endElement();
  EXPECT_EQ(w.take(), "<a id=\"12\"><Nombre>xy\x7f</Nombre></a>");
  // One note per value, in writing order.
  EXPECT_EQ(w.notes(),
            (std::vector<std::string>{"se quitaron 2 caracteres de control del valor de id",
                                      "se quitaron 1 caracteres de control del valor de Nombre"}));
}

TEST(XmlWriterTest, RefusedCallsThrowAndWriteNothing) {
  XmlWriter w;
  EXPECT_THROW(w.attribute("v", "1"), Error);  // no element open
  EXPECT_THROW(w.endElement(), Error);
  EXPECT_THROW(w.startElement(""), Error);
  EXPECT_THROW(w.element("", "x"), Error);
  w.startElement("a");
  EXPECT_THROW(w.attribute("", "1"), Error);
  w.element("b", "1");
  // Writing b has already closed the start tag of a.
  EXPECT_THROW(w.attribute("late", "1"), Error);  // the element already has content
  w.endElement();
  EXPECT_EQ(w.take(), "<a><b>1</b></a>");
}

TEST(XmlWriterTest, TakeHandsOverTheTextAndTheElementsStayOpen) {
  XmlWriter w(64);
  w.startElement("a");
  w.element("b", "1");
  // The end tag of a comes out in the second take, so taking the text must not forget which
  // elements are open.
  EXPECT_EQ(w.take(), "<a><b>1</b>");
  w.endElement();
  EXPECT_EQ(w.take(), "</a>");
  EXPECT_EQ(w.take(), "");
}

}  // namespace
}  // namespace kex::cfe

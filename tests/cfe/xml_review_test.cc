// The streaming read of the data objects against what the tree read it
// replaced gave for the same documents (texts in pieces, CDATA, references,
// prefixes, nested elements of one name), and documents refused after
// members were filled leaving the object as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/sdt_xml.h"
#include "cfe/objects/xsdt.h"

namespace kex::cfe {
namespace {

// A CFE that already holds a version, a signing time and one line.
std::shared_ptr<xsdt> filledCfe() {
  auto cfe = xsdt::create("dgi_CFEDefType");
  cfe->set("version", Value("0.9"));
  auto efact = cfe->object("efact");
  efact->set("tmstfirma", Value("antes"));
  auto line = xsdt::create("dgi_Item_Det_Fact");
  line->set("nomitem", Value("A"));
  efact->object("detalle")->list("items")->add(Value(ObjectRef(line)));
  return cfe;
}

std::string efact(const std::string& inside) { return "<CFE><eFact>" + inside + "</eFact></CFE>"; }

TEST(XmlStreamingReadTest, MembersReadAsTheTreeReadThem) {
  const std::string long_text = std::string(5000, 'x') + "&amp;" + std::string(5000, 'y');
  struct Case {
    std::string xml;
    Value version;
    std::string tmstfirma;
    long items;
  };
  const std::vector<Case> cases = {
      {efact("<TmstFirma>a<![CDATA[<b>&amp;]]>c</TmstFirma>"), Value::null(), "a<b>&amp;c", 1},
      {"<CFE version=\"&amp;&#38;&#60;&quot;x&#xE9;&#38;#38;\"><eFact><TmstFirma>&amp;&lt;"
       "&#233;&#x41;&gt;</TmstFirma></eFact></CFE>",
       Value("&&<\"x\xe9&#38;"),
       "&<\xe9"
       "A>",
       1},
      {"<p:CFE xmlns:p=\"http://cfe.dgi.gub.uy\" version=\"2\"><p:eFact><p:TmstFirma>n"
       "</p:TmstFirma></p:eFact></p:CFE>",
       Value("2"), "n", 1},
      // Another namespace's document is left unread.
      {"<p:CFE xmlns:p=\"urn:otro\" version=\"2\"><p:eFact><p:TmstFirma>n</p:TmstFirma>"
       "</p:eFact></p:CFE>",
       Value("0.9"), "antes", 1},
      {"<CFE xmlns:q=\"urn:otro\" q:version=\"3\"><eFact><q:TmstFirma>n</q:TmstFirma></eFact>"
       "</CFE>",
       Value("3"), "n", 1},
      // All the text below the element, without comments or instructions.
      {efact("<TmstFirma><TmstFirma>x</TmstFirma>y<!-- c --><?pi z?></TmstFirma>"), Value::null(),
       "xy", 1},
      {efact("<TmstFirma>  \n </TmstFirma>"), Value::null(), "antes", 1},
      {efact("<TmstFirma>uno</TmstFirma><TmstFirma>dos</TmstFirma>"), Value::null(), "dos", 1},
      {efact("<TmstFirma>" + long_text + "</TmstFirma>"), Value::null(),
       std::string(5000, 'x') + "&" + std::string(5000, 'y'), 1},
      // Items are the list's own children, not those further down.
      {efact("<Detalle><x><Item><NomItem>hondo</NomItem></Item></x><Item><NomItem>B</NomItem>"
             "<Item><NomItem>C</NomItem></Item></Item></Detalle>"),
       Value::null(), "antes", 2},
      {"<CFE version=\"v\"><eFact/></CFE>", Value("v"), "antes", 1},
      {"<CFE>solo texto</CFE>", Value("0.9"), "antes", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    auto cfe = filledCfe();
    std::string warning;
    ASSERT_TRUE(cfe->readXmlText(c.xml, warning).ok());
    EXPECT_EQ(cfe->get("version"), c.version);
    EXPECT_EQ(cfe->object("efact")->get("tmstfirma"), Value(c.tmstfirma));
    EXPECT_EQ(cfe->object("efact")->object("detalle")->list("items")->count(), c.items);
  }
}

// Refused once its members, a nested object and items were read: the
// object is the one it was, and the reason is the parser's.
TEST(XmlStreamingReadTest, DocumentRefusedAfterItsMembersLeavesTheObjectAsItWas) {
  const std::string read =
      "<CFE version=\"2\"><eFact><TmstFirma>z</TmstFirma><Encabezado><Totales><MntTotal>7"
      "</MntTotal></Totales></Encabezado><Detalle><Item><NomItem>B</NomItem></Item></Detalle>"
      "</eFact></CFE>";
  struct Case {
    std::string xml;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {read + "<CFE/>", "Extra content at the end of the document"},
      {read + "basura", "Extra content at the end of the document"},
      {read.substr(0, read.size() - 6) + "<TmstFirma>q</TmstFirma></C>",
       "Opening and ending tag mismatch"},
      {read.substr(0, read.size() - 6), "Premature end of data in tag CFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    auto cfe = filledCfe();
    const std::string before = cfe->toString();
    std::string warning;
    const Status status = cfe->readXmlText(c.xml, warning);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.reason().find(c.reason), std::string::npos) << status.reason();
    EXPECT_EQ(cfe->toString(), before);
    EXPECT_EQ(cfe->object("efact")->object("detalle")->list("items")->count(), 1);
  }
  auto cfe = filledCfe();
  EXPECT_EQ(cfe->FromXmlText(read), Value(true));
  EXPECT_EQ(cfe->object("efact")->object("detalle")->list("items")->count(), 2);
  EXPECT_EQ(cfe->object("efact")->object("encabezado")->object("totales")->get("mnttotal"),
            Value(7));
}

// Texts of any length (in place or not, with NUL bytes) and values of
// another kind than the member's survive a second set, a clone, a copy and
// a Clear that empties them as their kind.
TEST(XmlObjectMembersTest, TextsAndOtherKindsThroughSetCloneCopyAndClear) {
  const std::string with_nul("ab\0cd", 5);
  for (const std::string& text : {std::string(), std::string(16, 'c'), std::string(17, 'l'),
                                  with_nul, std::string(4000, 'x') + with_nul}) {
    SCOPED_TRACE(text.size());
    auto line = xsdt::create("dgi_Item_Det_Fact");
    line->set("nomitem", Value(std::string(40, 'o')));
    line->set("nomitem", Value(text));
    line->set("cantidad", Value(Date::fromCivil(2025, 7, 1)));
    line->set("cantidad", Value(3));
    line->set("unimed", Value(Date::fromCivil(2025, 7, 1)));
    auto copy = line->clone();
    auto target = xsdt::create("dgi_Item_Det_Fact");
    target->set("nomitem", Value("antes"));
    line->CopyTo(*target);
    line->Clear();  // the original's values gone: the copies hold their own
    for (const auto& o : {copy, target}) {
      EXPECT_EQ(o->get("nomitem"), Value(text));
      EXPECT_EQ(o->get("cantidad"), Value(3));
      EXPECT_EQ(o->get("unimed"), Value(Date::fromCivil(2025, 7, 1)));
    }
    EXPECT_EQ(line->get("nomitem"), Value(""));
    EXPECT_EQ(line->get("cantidad"), Value(0));
    EXPECT_EQ(line->get("unimed"), Value(Date()));
  }
}

// Counts the elements and stops at the one of `stop_at`.
class StopAt : public XmlEvents {
 public:
  explicit StopAt(std::string stop_at) : stop_at_(std::move(stop_at)) {}
  bool startElement(const XmlStartTag& tag) override {
    names.emplace_back(tag.local_name);
    return tag.local_name != stop_at_;
  }
  bool endElement() override { return true; }
  bool text(std::string_view) override { return true; }
  std::vector<std::string> names;

 private:
  std::string stop_at_;
};

// A read its handler stopped is no refusal of the document, even when what
// follows would have been one; nothing more reaches the handler.
TEST(XmlStreamingReadTest, HandlerThatStopsEndsTheReadWithoutARefusal) {
  StopAt events("b");
  EXPECT_TRUE(streamXmlMemory("<a><b/><c/></a>garbage<", events).ok());
  EXPECT_EQ(events.names, (std::vector<std::string>{"a", "b"}));
  StopAt bad("never");
  EXPECT_FALSE(streamXmlMemory("<a><b/><c/></a>garbage<", bad).ok());
}

}  // namespace
}  // namespace kex::cfe

// Speed and memory of the XML data objects on an envelope of 1,000 CFEs of
// 20 lines each (e-invoices with header, codes, totals and CAE data), each
// against libxml2 doing the same work directly, in the same process:
//   build + toXml     vs. xmlTextWriter writing the same document
//                     (the two outputs are checked to be the same bytes)
//   FromXml           vs. xmlReadFile building the DOM of the same file
// Each pair runs by turns, round after round, each variant in a fresh
// process, so that its time and its peak memory are its own; the goals are
// judged by the median of the ratio per round: ours at most 1.5 times
// libxml2's time, and the memory ours adds at most 3 times the document.
// Usage: bench_sdt [--pairs P] [cfes] [lines] [folder] [read]
// (read: only FromXml, 20 times, for a profiler; the folder is made when
// missing)
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/latin1.h"
#include "cfe/objects/schema_decimal.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/xsdt.h"
#include "paired.h"

namespace {

using namespace kex;
using namespace kex::cfe;
using Clock = std::chrono::steady_clock;

// Both counts are set in main before the first document is built. Both builders read them, so
// changing one between two builds makes the documents differ.
std::size_t g_cfes = 1000;
std::size_t g_lines = 20;

// The values of line j of CFE i.
double quantity(std::size_t i, std::size_t j) { return static_cast<double>((i + j) % 9 + 1); }
double price(std::size_t i, std::size_t j) {
  return static_cast<double>((i * 31 + j * 17) % 10000) / 4 + 1;
}
std::string code(std::size_t j) { return "ART-" + std::to_string(1000 + j); }
std::string itemName(std::size_t j) {
  // Latin-1 bytes. The literal is cut after \xed because a hex escape takes every hex digit that
  // follows, and the c of "culo" would become part of it.
  return "Art\xed"
         "culo de ferreter\xed"
         "a n\xfa"
         "mero " +
         std::to_string(j);
}
// Walks the lines again on every call, a cost both builders pay once per CFE. With two lines, CFE
// 0 gives 1 * 1 + 2 * 5.25 = 11.5.
double net(std::size_t i) {
  double s = 0;
  for (std::size_t j = 0; j < g_lines; ++j) s += quantity(i, j) * price(i, j);
  return s;
}

const char* const kRuc = "219999830019";
const char* const kEmisor = "Korvane Sociedad An\xf3nima";

// Fills the whole tree of objects first and serialises it in one call at the end, so its peak
// memory holds the objects of all CFEs as well as the text. Strings are given in Latin-1.
std::string buildWithObjects() {
  auto envio = xsdt::create("dgi_EnvioCFE");
  envio->set("version", Value("1.0"));
  // The object obtained here is filled in place and never set back on envio, although only envio
  // is serialised. The same pattern serves every nested object and list below.
  auto car = envio->object("caratula");
  car->set("version", Value("1.0"));
  car->set("rutreceptor", Value("214844360018"));
  car->set("rucemisor", Value(kRuc));
  car->set("idemisor", Value(1));
  car->set("cantcfe", Value(static_cast<double>(g_cfes)));
  car->set("fecha", Value("2025-07-01T10:20:00-03:00"));
  car->set("x509certificate", Value("TUlJRg=="));
  auto cfes = envio->list("cfes");
  for (std::size_t i = 0; i < g_cfes; ++i) {
    auto cfe = xsdt::create("dgi_CFEDefType");
    cfe->set("version", Value("1.0"));
    auto efact = cfe->object("efact");
    efact->set("tmstfirma", Value("2025-07-01T10:15:00-03:00"));
    auto head = efact->object("encabezado");
    auto iddoc = head->object("iddoc");
    iddoc->set("tipocfe", Value(111));
    iddoc->set("serie", Value("A"));
    iddoc->set("nro", Value(static_cast<double>(i + 1)));
    iddoc->set("fchemis", Value("2025-07-01"));
    iddoc->set("fmapago", Value(1));
    auto em = head->object("emisor");
    em->set("rucemisor", Value(kRuc));
    em->set("rznsoc", Value(kEmisor));
    em->set("cdgdgisucur", Value(1));
    em->set("domfiscal", Value("Avda. 18 de Julio 1234"));
    em->set("ciudad", Value("Montevideo"));
    em->set("departamento", Value("Montevideo"));
    auto rec = head->object("receptor");
    rec->set("tipodocrecep", Value(2));
    rec->set("codpaisrecep", Value("UY"));
    rec->set("docrecep", Value("210000000017"));
    rec->set("rznsocrecep", Value("Ferreter\xed"
                                  "a Uni\xf3n"));
    auto tot = head->object("totales");
    // Summed once and used for four amounts. The products n * 0.22 and n * 1.22 must stay the same
    // expressions as in buildDirect, since a difference in the last bit could show in the text.
    double n = net(i);
    tot->set("tpomoneda", Value("UYU"));
    tot->set("mntnetoivatasabasica", Value(n));
    tot->set("ivatasamin", Value(10));
    tot->set("ivatasabasica", Value(22));
    tot->set("mntivatasabasica", Value(n * 0.22));
    tot->set("mnttotal", Value(n * 1.22));
    tot->set("cantlindet", Value(static_cast<double>(g_lines)));
    tot->set("mntpagar", Value(n * 1.22));
    auto items = efact->object("detalle")->list("items");
    for (std::size_t j = 0; j < g_lines; ++j) {
      auto line = xsdt::create("dgi_Item_Det_Fact");
      line->set("nrolindet", Value(static_cast<double>(j + 1)));
      auto ci = xsdt::create("dgi_Item_Det_FactCodItem");
      ci->set("tpocod", Value("INT1"));
      ci->set("cod", Value(code(j)));
      // A list of one entry, which buildDirect writes as a CodItem element straight inside Item,
      // with no element around the list.
      line->list("coditems")->add(Value(ObjectRef(ci)));
      line->set("indfact", Value(3));
      line->set("nomitem", Value(itemName(j)));
      line->set("cantidad", Value(quantity(i, j)));
      line->set("unimed", Value("N/A"));
      line->set("preciounitario", Value(price(i, j)));
      line->set("montoitem", Value(quantity(i, j) * price(i, j)));
      items->add(Value(ObjectRef(line)));
    }
    auto cae = efact->object("caedata");
    // Written as a double because the number is beyond the range of a 32-bit int.
    cae->set("cae_id", Value(90150000012.0));
    cae->set("dnro", Value(1));
    cae->set("hnro", Value(1000000));
    cae->set("fecvenc", Value("2026-12-31"));
    cfes->add(Value(ObjectRef(cfe)));
  }
  return envio->toXml();
}

// The schema types' digits of the numbers the envelope holds, with which
// the objects write them (MontoType, PrecioUnitarioType, CantType and the
// integer types): written otherwise, an amount such as 229.075 would not
// be the 229.08 of the objects' document.
constexpr DecimalDigits kAmount{17, 2};
constexpr DecimalDigits kPrice{17, 6};
constexpr DecimalDigits kQuantity{17, 3};
constexpr DecimalDigits kWhole{0, 0};

// The same document, written with libxml2 directly.
class Direct {
 public:
  Direct() : buf_(xmlBufferCreate()), w_(xmlNewTextWriterMemory(buf_, 0)) {}
  ~Direct() {
    xmlFreeTextWriter(w_);
    xmlBufferFree(buf_);
  }
  void start(const char* n) { xmlTextWriterStartElement(w_, x(n)); }
  void end() { xmlTextWriterEndElement(w_); }
  void attr(const char* n, const char* v) { xmlTextWriterWriteAttribute(w_, x(n), x(v)); }
  void el(const char* n, const std::string& utf8) {
    xmlTextWriterWriteElement(w_, x(n), x(utf8.c_str()));
  }
  void num(const char* n, double v, DecimalDigits digits = kWhole) {
    el(n, schemaDecimalText(v, digits).value());
  }
  void raw(const char* s) { xmlTextWriterWriteRaw(w_, x(s)); }
  std::string take() {
    xmlTextWriterFlush(w_);
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buf_)),
                       static_cast<std::size_t>(xmlBufferLength(buf_)));
  }

 private:
  static const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
  xmlBufferPtr buf_;
  xmlTextWriterPtr w_;
};

std::string buildDirect() {
  const std::string emisor = latin1ToUtf8(kEmisor);
  const std::string receptor = latin1ToUtf8(
      "Ferreter\xed"
      "a Uni\xf3n");
  Direct d;
  d.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  d.start("EnvioCFE");
  d.attr("version", "1.0");
  d.attr("xmlns", "http://cfe.dgi.gub.uy");
  d.start("Caratula");
  d.attr("version", "1.0");
  d.el("RutReceptor", "214844360018");
  d.el("RUCEmisor", kRuc);
  d.num("Idemisor", 1);
  d.num("CantCFE", static_cast<double>(g_cfes));
  d.el("Fecha", "2025-07-01T10:20:00-03:00");
  d.el("X509Certificate", "TUlJRg==");
  d.end();
  for (std::size_t i = 0; i < g_cfes; ++i) {
    d.start("CFE");
    d.attr("version", "1.0");
    d.start("eFact");
    d.el("TmstFirma", "2025-07-01T10:15:00-03:00");
    d.start("Encabezado");
    d.start("IdDoc");
    d.num("TipoCFE", 111);
    d.el("Serie", "A");
    d.num("Nro", static_cast<double>(i + 1));
    d.el("FchEmis", "2025-07-01");
    d.num("FmaPago", 1);
    d.end();
    d.start("Emisor");
    d.el("RUCEmisor", kRuc);
    d.el("RznSoc", emisor);
    d.num("CdgDGISucur", 1);
    d.el("DomFiscal", "Avda. 18 de Julio 1234");
    d.el("Ciudad", "Montevideo");
    d.el("Departamento", "Montevideo");
    d.end();
    d.start("Receptor");
    d.num("TipoDocRecep", 2);
    d.el("CodPaisRecep", "UY");
    d.el("DocRecep", "210000000017");
    d.el("RznSocRecep", receptor);
    d.end();
    double n = net(i);
    d.start("Totales");
    d.el("TpoMoneda", "UYU");
    d.num("MntNetoIVATasaBasica", n, kAmount);
    d.num("IVATasaMin", 10);
    d.num("IVATasaBasica", 22);
    d.num("MntIVATasaBasica", n * 0.22, kAmount);
    d.num("MntTotal", n * 1.22, kAmount);
    d.num("CantLinDet", static_cast<double>(g_lines));
    d.num("MntPagar", n * 1.22, kAmount);
    d.end();
    d.end();
    d.start("Detalle");
    for (std::size_t j = 0; j < g_lines; ++j) {
      d.start("Item");
      d.num("NroLinDet", static_cast<double>(j + 1));
      d.start("CodItem");
      d.el("TpoCod", "INT1");
      d.el("Cod", code(j));
      d.end();
      d.num("IndFact", 3);
      d.el("NomItem", latin1ToUtf8(itemName(j)));
      d.num("Cantidad", quantity(i, j), kQuantity);
      d.el("UniMed", "N/A");
      d.num("PrecioUnitario", price(i, j), kPrice);
      d.num("MontoItem", quantity(i, j) * price(i, j), kAmount);
      d.end();
    }
    d.end();
    d.start("CAEData");
    d.num("CAE_ID", 90150000012.0);
    d.num("DNro", 1);
    d.num("HNro", 1000000);
    d.el("FecVenc", "2026-12-31");
    d.end();
    d.end();
    d.end();
  }
  d.end();
  std::string s = d.take();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The variants, each in a fresh process; ARGS: cfes, lines, the envelope's file.
void nameVariants() {
  using Args = const std::vector<std::string>&;
  const auto sizes = [](Args a) {
    g_cfes = std::stoul(a.at(0));
    g_lines = std::stoul(a.at(1));
  };
  kex::bench::childVariant("write-ours", [=](Args a) {
    sizes(a);
    return static_cast<long>(buildWithObjects().size());
  });
  kex::bench::childVariant("write-libxml2", [=](Args a) {
    sizes(a);
    return static_cast<long>(buildDirect().size());
  });
  kex::bench::childVariant("read-ours", [](Args a) {
    auto envio = xsdt::create("dgi_EnvioCFE");
    if (!(envio->FromXml(a.at(2)) == Value(true))) throw std::runtime_error("FromXml failed");
    return 0L;
  });
  kex::bench::childVariant("read-libxml2", [](Args a) {
    xmlDocPtr doc = xmlReadFile(a.at(2).c_str(), nullptr, XML_PARSE_NONET);
    if (doc == nullptr) throw std::runtime_error("xmlReadFile failed");
    xmlFreeDoc(doc);
    return 0L;
  });
}

// The memory a variant's work added, over the document's size, per round.
kex::bench::Ratios overDocument(const std::vector<kex::bench::Sample>& samples, double kib) {
  kex::bench::Ratios r;
  for (const auto& s : samples) r.values.push_back(static_cast<double>(s.addedKib()) / kib);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  nameVariants();
  xsdt::create("dgi_Emisor");  // the metadata table, read once per process
  if (const int rc = kex::bench::runChildIfAsked(argc, argv); rc >= 0) return rc;
  const int pairs = kex::bench::takePairs(argc, argv);
  if (argc > 1) g_cfes = std::strtoul(argv[1], nullptr, 10);
  if (argc > 2) g_lines = std::strtoul(argv[2], nullptr, 10);
  const kex::bench::ScratchFolder scratch("kex-bench-sdt");
  const std::filesystem::path dir = argc > 3 ? argv[3] : scratch.path();
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "bench_sdt_envelope.xml";

  const std::string ours = buildWithObjects();
  std::ofstream(file, std::ios::binary) << ours;
  if (argc > 4 && std::string(argv[4]) == "read") {
    for (int i = 0; i < 20; ++i) {
      auto envio = xsdt::create("dgi_EnvioCFE");
      if (!(envio->FromXml(file.string()) == Value(true))) std::abort();
    }
    std::filesystem::remove(file);
    return 0;
  }
  const std::string direct = buildDirect();
  std::printf("envelope: %zu CFEs of %zu lines, %.1f MB; same bytes as libxml2's: %s\n", g_cfes,
              g_lines, static_cast<double>(ours.size()) / 1e6, ours == direct ? "yes" : "NO");

  const std::vector<std::string> args = {std::to_string(g_cfes), std::to_string(g_lines),
                                         file.string()};
  kex::bench::Rounds rounds;
  for (const char* v : {"write-ours", "write-libxml2", "read-ours", "read-libxml2"})
    rounds.add(v, [&, v] { return kex::bench::inFreshProcess(v, args); });
  // FromXml and the DOM read each take a fraction of a second, their ratio
  // near its goal: five rounds on a loaded machine gave a median on either
  // side of it, this many at least give the same verdict run after run.
  constexpr int kLeastPairs = 15;
  rounds.run(std::max(pairs, kLeastPairs));

  std::printf("%-26s %9s %14s %14s\n", "medians", "wall s", "peak RSS KiB", "added KiB");
  for (const char* v : {"write-ours", "write-libxml2", "read-ours", "read-libxml2"}) {
    std::vector<double> added;
    for (const auto& s : rounds.samples(v)) added.push_back(static_cast<double>(s.addedKib()));
    std::printf("%-26s %9.3f %14ld %14.0f\n", v, rounds.medianSeconds(v), rounds.medianPeakKib(v),
                kex::bench::Ratios{added}.median());
  }
  kex::bench::printGoal("build + toXml / libxml2 xmlTextWriter",
                        rounds.timeRatio("write-ours", "write-libxml2"), 1.5);
  kex::bench::printGoal("FromXml / libxml2 DOM (xmlReadFile)",
                        rounds.timeRatio("read-ours", "read-libxml2"), 1.5);
  const double kib = static_cast<double>(ours.size()) / 1024;
  std::printf("  document %.0f KiB; memory each adds over its process's start, per document:\n",
              kib);
  kex::bench::printGoal("build + toXml memory / document",
                        overDocument(rounds.samples("write-ours"), kib), 3);
  kex::bench::printGoal("FromXml memory / document", overDocument(rounds.samples("read-ours"), kib),
                        3);
  kex::bench::printRatio("xmlTextWriter memory / document",
                         overDocument(rounds.samples("write-libxml2"), kib));
  kex::bench::printRatio("libxml2 DOM memory / document",
                         overDocument(rounds.samples("read-libxml2"), kib));
  std::filesystem::remove(file);
  return ours == direct ? 0 : 1;
}

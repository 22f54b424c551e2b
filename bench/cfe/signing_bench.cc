// SignXML of an envelope of 200 CFEs, against the limit (one RSA-2048
// private operation per CFE, the raw signing rate of the same OpenSSL in
// the same process) and against xmlsec1 signing the same CFEs: run once per
// CFE, as a user would script it, and once over all 200 templates, which
// leaves out its process start.
//
// The four run by turns, round after round; the ratios printed are the
// medians of one ratio per round.
//
//   signing_bench [--pairs P] [CFES]
// Needs the openssl command (for the test certificate) and xmlsec1.
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/latin1.h"
#include "cfe/pki/certificate.h"
#include "cfe/pki/digest.h"
#include "cfe/pki/xml_signing.h"
#include "paired.h"
#include "texts/scrambler.h"
#include "texts/xml_scanners.h"

namespace {

int run(const std::string& command) { return std::system(command.c_str()); }

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A CFE of about 3 KB: header, ten lines, totals.
std::string cfe(int n) {
  std::string out = "<CFE version=\"1.0\"><eFact><TmstFirma>2025-07-01T10:00:00-03:00</TmstFirma>";
  out += "<Encabezado><IdDoc><TipoCFE>111</TipoCFE><Serie>A</Serie><Nro>" + std::to_string(n) +
         "</Nro><FchEmis>2025-07-01</FchEmis></IdDoc><Emisor><RUCEmisor>219999830019</RUCEmisor>"
         "<RznSoc>Empresa de Prueba S.A.</RznSoc></Emisor></Encabezado><Detalle>";
  for (int line = 1; line <= 10; ++line) {
    out += "<Item><NroLinDet>" + std::to_string(line) +
           "</NroLinDet><IndFact>3</IndFact><NomItem>Producto de prueba numero " +
           std::to_string(line) +
           "</NomItem><Cantidad>2.000</Cantidad><UniMed>N/A</UniMed><PrecioUnitario>150.00"
           "</PrecioUnitario><MontoItem>300.00</MontoItem></Item>";
  }
  out += "</Detalle><Totales><TpoMoneda>UYU</TpoMoneda><MntTotal>3000.00</MntTotal></Totales>";
  return out + "</eFact></CFE>";
}

// The xmlsec1 template of one CFE: the same signature, values left empty.
std::string xmlsecTemplate(const std::string& one) {
  // The empty URI together with the enveloped-signature transform signs the whole document except
  // the signature itself. xmlsec1 fills in the empty DigestValue, SignatureValue and
  // X509Certificate elements.
  const std::string sig =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
      "<Reference URI=\"\"><Transforms><Transform "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></Transforms>"
      "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/>"
      "</Reference></SignedInfo><SignatureValue/><KeyInfo><X509Data><X509Certificate/>"
      "</X509Data></KeyInfo></Signature>";
  std::string out = one;
  out.insert(out.rfind("</CFE>"), sig);
  // The five characters replaced are "<CFE ", with which the text from cfe() starts. Inside the
  // envelope a CFE inherits this namespace from EnvioCFE; standing alone, it must declare it
  // itself.
  return out.replace(0, 5, "<CFE xmlns=\"http://cfe.dgi.gub.uy\" ");
}

}  // namespace

int main(int argc, char** argv) {
  // Takes --pairs and its value out of argv first, so that argv[1] below is the number of CFEs.
  const int pairs = kex::bench::takePairs(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 200;
  const auto dir =
      std::filesystem::temp_directory_path() / ("kex-sign-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string cd = "cd " + dir.string() + " && ";
  // The .pfx password is the scrambled form of the word, while xCrypCreate below gets the plain
  // word. openssl reads the first line of this file as the password.
  writeText(dir / "pw", kex::latin1ToUtf8(kex::xencripta("clave")) + "\n");
  // The && chain stops at the first command that fails, and xCrypCreate is tried only after the
  // whole chain succeeded. -nodes leaves empresa.key unencrypted, so xmlsec1 can read it without a
  // password.
  if (run(cd + "openssl req -x509 -newkey rsa:2048 -nodes -keyout empresa.key -out empresa.pem "
               "-days 30 -subj '/C=UY/serialNumber=RUC219999830019/CN=Empresa' 2>/dev/null && "
               "openssl pkcs12 -export -in empresa.pem -inkey empresa.key -out empresa.pfx "
               "-passout file:pw && sleep 1") != 0 ||
      kex::cfe::xCrypCreate((dir / "empresa.pem").string(), "clave").empty()) {
    std::fprintf(stderr, "cannot make the test certificate\n");
    return 1;
  }

  std::string envelope = "<EnvioCFE xmlns=\"http://cfe.dgi.gub.uy\" version=\"1.0\">\n";
  for (int i = 1; i <= count; ++i) envelope += cfe(i) + "\n";
  envelope += "</EnvioCFE>";

  // The limit: the bare RSA-2048 PKCS#1 v1.5 signatures of as many SHA-1
  // digests, through one prepared context.
  EVP_PKEY* key = kex::cfe::currentCertificate()->privateKey();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_sign_init(ctx);
  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
  // With the digest type set, each signing call wraps the digest in its PKCS#1 DigestInfo and
  // accepts only input of SHA-1's length, 20 bytes, which is why the made-up digest below is that
  // long.
  EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1());
  const std::string digest(20, 'x');
  unsigned char signature[512];
  std::string one_run = "xmlsec1 --sign --privkey-pem " + (dir / "empresa.key").string() + "," +
                        (dir / "empresa.pem").string();
  // The templates are written before any timing starts, so neither xmlsec1 variant is charged for
  // them. one_run ends up naming every template in a single command.
  for (int i = 1; i <= count; ++i) {
    writeText(dir / ("t" + std::to_string(i) + ".xml"), xmlsecTemplate(cfe(i)));
    one_run += " " + (dir / ("t" + std::to_string(i) + ".xml")).string();
  }
  std::string signed_envelope;
  // Shared by both xmlsec1 variants: once set, neither starts further commands, and main returns 1
  // before printing times that would then mean nothing.
  bool xmlsec_failed = false;
  kex::bench::Rounds rounds;
  rounds.add("raw", [&] {
    return kex::bench::timed([&] {
      for (int i = 0; i < count; ++i) {
        // EVP_PKEY_sign reads the buffer size from n and overwrites it with the signature's
        // length, so n is set anew for each call.
        std::size_t n = sizeof signature;
        if (EVP_PKEY_sign(ctx, signature, &n, reinterpret_cast<const unsigned char*>(digest.data()),
                          digest.size()) != 1) {
          std::exit(1);
        }
      }
      return 0L;
    });
  });
  rounds.add("ours", [&] {
    return kex::bench::timed(
        [&] { return signed_envelope = kex::cfe::SignXML(envelope, "CFE", 1), 0L; });
  });
  rounds.add("xmlsec each", [&] {
    return kex::bench::timed([&] {
      for (int i = 1; i <= count && !xmlsec_failed; ++i) {
        // The output goes to a file of its own, so the template keeps its empty values for later
        // rounds and for the other variant.
        const std::string t = (dir / ("t" + std::to_string(i) + ".xml")).string();
        xmlsec_failed =
            run("xmlsec1 --sign --privkey-pem " + (dir / "empresa.key").string() + "," +
                (dir / "empresa.pem").string() + " --output " + t + ".signed " + t) != 0;
      }
      return 0L;
    });
  });
  rounds.add("xmlsec once", [&] {
    return kex::bench::timed([&] {
      xmlsec_failed = xmlsec_failed || run(one_run + " >/dev/null") != 0;
      return 0L;
    });
  });
  rounds.run(pairs);
  EVP_PKEY_CTX_free(ctx);
  // Asks for CFE number count in the envelope signed in the last round; an empty answer ends the
  // program before any figure is printed.
  if (kex::util::gettoken(signed_envelope, "CFE", count).empty()) return 1;
  if (xmlsec_failed) {
    std::fprintf(stderr, "xmlsec1 failed (is it installed?)\n");
    return 1;
  }
  // Each variant signs count CFEs per round, so one divisor serves all: a median of 0.3 s for 200
  // CFEs gives 1000 * 0.3 / 200 = 1.5 ms.
  const auto per_cfe = [&](const char* v) { return 1000 * rounds.medianSeconds(v) / count; };
  std::printf("CFEs: %d (%zu bytes), medians\n", count, envelope.size());
  std::printf("raw RSA-2048 sign:        %8.3f ms per CFE\n", per_cfe("raw"));
  std::printf("SignXML:                  %8.3f ms per CFE\n", per_cfe("ours"));
  std::printf("xmlsec1, one run per CFE: %8.3f ms per CFE\n", per_cfe("xmlsec each"));
  std::printf("xmlsec1, one run for all: %8.3f ms per CFE\n", per_cfe("xmlsec once"));
  // The first name is the numerator: 1.20 here means SignXML takes 20% longer than the bare RSA
  // operations. In the next two ratios SignXML is the denominator, so values above 1 mean xmlsec1
  // is slower.
  kex::bench::printRatio("SignXML / raw RSA rate", rounds.timeRatio("ours", "raw"));
  kex::bench::printRatio("xmlsec1 one run per CFE / SignXML",
                         rounds.timeRatio("xmlsec each", "ours"));
  kex::bench::printRatio("xmlsec1 one run for all / SignXML",
                         rounds.timeRatio("xmlsec once", "ours"));
  kex::cfe::releaseCertificates();
  std::filesystem::remove_all(dir);
  return 0;
}

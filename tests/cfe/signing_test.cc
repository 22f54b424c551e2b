// Signing: the cleaning of the text, the layouts of the CFE signature and of
// the SOAP envelope byte for byte, each signature checked by programs we did
// not write (xmlsec1 for the CFEs, openssl for the SOAP body).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>

#include "base/latin1.h"
#include "cfe/pki/certificate.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/digest.h"
#include "cfe/pki/utf8_text.h"
#include "cfe/pki/xml_signing.h"
#include "runtime/failure_report.h"
#include "runtime/scripted_fixture.h"
#include "test_pki.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {
namespace {

// Latin-1 texts are written as escapes: clang 14 crashes on some of the
// _l1 literals of this file in the sanitizer build.
using test::TestPki;

// Ends in #, so the algorithm names below are made by appending to it, such as sha1 or
// enveloped-signature.
const std::string kDsig = "http://www.w3.org/2000/09/xmldsig#";
// Starts with a blank, so it can be appended straight after another attribute.
const std::string kSchemas =
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// Binary mode and an explicit length keep the bytes exactly as given. A converted line end or a
// cut at a zero byte would change the digest.
void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// SHA-1 in Base64, as the openssl command computes it.
std::string opensslDigest(const test::TempDir& dir, std::string_view bytes) {
  // The digest goes through base64 as raw bytes, not as hex text, and -w0 keeps the result on one
  // line so that it can be compared with DigestValue.
  writeBytes(dir / "digested", bytes);
  std::string out =
      test::mustRun("openssl dgst -sha1 -binary " + (dir / "digested").string() + " | base64 -w0");
  return out;
}

// What a verifying program said, and whether it accepted.
struct Verdict {
  bool verified = false;
  std::string output;
};

// The signature (Base64) of the text checked with the company's public key
// by openssl, which says "Verified OK" or "Verification failure".
Verdict opensslVerdict(const test::TempDir& dir, std::string_view text, std::string_view b64) {
  writeBytes(dir / "signed", text);
  writeBytes(dir / "signature", bytesFromBase64(b64));
  Verdict v;
  v.verified =
      test::runCommand("openssl dgst -sha1 -verify " + TestPki::get().company_pubkey.string() +
                           " -signature " + (dir / "signature").string() + " " +
                           (dir / "signed").string() + " 2>&1",
                       &v.output) == 0;
  return v;
}
bool opensslVerifies(const test::TempDir& dir, std::string_view text, std::string_view b64) {
  return opensslVerdict(dir, text, b64).verified;
}

// A signed document checked by xmlsec1 against a trusted CA.
Verdict xmlsecVerdict(const std::filesystem::path& file, const std::filesystem::path& ca) {
  Verdict v;
  v.verified = test::runCommand(
                   "xmlsec1 --verify --trusted-pem " + ca.string() + " " + file.string() + " 2>&1",
                   &v.output) == 0;
  return v;
}

// The text with the character at `at` replaced by another of its kind (a
// digit by a digit, a letter by a letter), so that the change is one byte
// and the document still parses.
std::string changedAt(std::string text, std::size_t at) {
  char& c = text.at(at);
  c = std::isdigit(static_cast<unsigned char>(c)) ? (c == '9' ? '0' : c + 1)
                                                  : (c == 'Z' || c == 'z' ? c - 1 : c + 1);
  return text;
}

// What lies between the first start tag and end tag of the name.
std::string between(std::string_view text, std::string_view open, std::string_view close) {
  const std::size_t a = text.find(open);
  // The search for the end starts at the opening text, so an equal end text earlier in the
  // document is passed over.
  const std::size_t b = text.find(close, a == std::string_view::npos ? 0 : a);
  if (a == std::string_view::npos || b == std::string_view::npos) return {};
  return std::string(text.substr(a + open.size(), b - a - open.size()));
}

// Gives each test an open company certificate. It is shared state behind currentCertificate(),
// which the signing calls use without being handed it, so a test that closes it can sign nothing
// afterwards.
class SigningTest : public test::ScriptedUiTest {
 protected:
  void SetUp() override {
    test::ScriptedUiTest::SetUp();
    // Must come before TestPki::get(), which runs openssl to make the certificates when the build
    // tree has none yet.
    KEX_REQUIRE_TOOL("openssl");
    pki = &TestPki::get();
    // company is a base path without extension, hence the added .pem. An empty result means that
    // the certificate could not be opened, and ASSERT then keeps the test body from running.
    ASSERT_NE(xCrypCreate(pki->company.string() + ".pem", TestPki::kPassword), "");
  }
  void TearDown() override {
    // Runs after a skipped SetUp as well, and after a test that has already closed the certificate
    // itself.
    xCrypClose();
    test::ScriptedUiTest::TearDown();
  }
  const TestPki* pki = nullptr;
  test::TempDir dir;
};

TEST(SigningClean, RemovesAndFoldsAsTheAuthorityExpects) {
  // Dropping & leaves the blanks on both sides, so "P\xE9rez & C\xED" "a" gets two in a row, and
  // an escaped &amp; turns into the plain text amp;. Carriage returns and tabs go while line feeds
  // stay. Listed accented letters fold to their base letter, but the bytes \xC7 and \xE7 in the
  // last case are removed, not folded.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<RznSoc>\xD1"
       "and\xFA S.A.</RznSoc>",
       "<RznSoc>Nandu S.A.</RznSoc>"},
      {"P\xE9rez & C\xED"
       "a",
       "Perez  Cia"},
      {"a &amp; b", "a amp; b"},
      {"<a>\r\n\t<b>x</b>\r\n</a>", "<a>\n<b>x</b>\n</a>"},
      {"it's ^`x`\xB4", "its x"},
      {"\xC0\xC1\xC8\xC9\xCC\xCD\xD2\xD3\xD9\xDA\xE0\xE1\xE8\xE9\xEA\xEC\xED\xF2\xF3\xF9\xFA\xFC",
       "AAEEIIOOUUaaeeeiioouuu"},
      {"\x80\xA9\xFF\xC7\xE7 ok", " ok"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanForSigning(in), out) << in;
}

// Which texts are taken for UTF-8 and read back as Latin-1 before the
// cleaning: well-formed UTF-8 with a sequence of two bytes or more.
TEST(SigningText, Utf8IsToldFromLatin1) {
  const struct {
    std::string in;
    std::optional<std::string> latin1;
  } cases[] = {
      {"\xC3\x91"
       "and\xC3\xBA P\xC3\xA9rez",
       std::string("\xD1"
                   "and\xFA P\xE9rez")},
      {"10 \xE2\x82\xAC y \xF0\x9F\x98\x80!", std::string("10  y !")},  // past U+00FF: left out
      {"\xD1"
       "and\xFA P\xE9rez",
       std::nullopt},                              // Latin-1
      {"plain <a>x</a>", std::nullopt},            // ASCII
      {"\xC3\xB1 and a lone \xE9", std::nullopt},  // mixed
      {"overlong \xC0\xAF \xE0\x80\xAF", std::nullopt},
      {"surrogate \xED\xA0\x80", std::nullopt},
      {"past U+10FFFF \xF4\x90\x80\x80", std::nullopt},
      {"cut short \xC3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(latin1FromUtf8Text(c.in), c.latin1) << c.in;
}

TEST_F(SigningTest, TheCfeSignatureFollowsItsLayoutByteForByte) {
  // The input has its attributes in another order and a different xmlns, so the expected text can
  // match only if the start tag is rebuilt, not copied.
  const std::string cfe = "<CFE version=\"1.0\" xmlns=\"old\"><eFact><Nro>1</Nro></eFact></CFE>";
  const std::string signed_cfe = SignTag2(cfe, "CFE");

  // Namespace declarations come before the version attribute, as in canonical XML. The digest is
  // taken over this text as it stands, so it must already have the form a verifier gets by
  // canonicalizing it.
  const std::string start = "<CFE xmlns=\"http://cfe.dgi.gub.uy\"" + kSchemas + " version=\"1.0\">";
  const std::string rewritten = start + "<eFact><Nro>1</Nro></eFact></CFE>";
  // Digest of the CFE before the Signature is inserted. The enveloped-signature transform makes a
  // verifier remove that element again before it computes its own.
  const std::string digest = opensslDigest(dir, rewritten);
  // A SHA-1 digest has 20 bytes, which Base64 writes as 28 characters. An empty or failed openssl
  // output stops here.
  ASSERT_EQ(digest.size(), 28u);
  // The signature covers exactly these bytes. The xsd and xsi declarations are repeated here
  // because inclusive canonicalization adds the namespaces in scope from the enclosing CFE, and
  // empty elements are written as a start and an end tag for the same reason.
  const std::string signed_info =
      "<SignedInfo xmlns=\"" + kDsig + "\"" + kSchemas +
      "><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
      "</CanonicalizationMethod><SignatureMethod Algorithm=\"" +
      kDsig +
      "rsa-sha1\"></SignatureMethod><Reference URI=\"\"><Transforms><Transform Algorithm=\"" +
      kDsig + "enveloped-signature\"></Transform></Transforms><DigestMethod Algorithm=\"" + kDsig +
      "sha1\"></DigestMethod><DigestValue>" + digest + "</DigestValue></Reference></SignedInfo>";
  // The value is taken from the output and checked with the public key instead of being computed
  // here. Once verified, it can be put into the expected text below.
  const std::string value = between(signed_cfe, "<SignatureValue>", "</SignatureValue>");
  EXPECT_TRUE(opensslVerifies(dir, signed_info, value));
  const xCryptoUtils& cert = *currentCertificate();
  const std::string expected =
      start + "<eFact><Nro>1</Nro></eFact><Signature xmlns=\"" + kDsig + "\">" + signed_info +
      "<SignatureValue>" + value +
      "</SignatureValue><KeyInfo><X509Data><X509IssuerSerial><X509IssuerName>" + cert.issuername +
      "</X509IssuerName><X509SerialNumber>" + cert.issuerserial +
      "</X509SerialNumber></X509IssuerSerial><X509Certificate>" + cert.x509certificate +
      "</X509Certificate></X509Data></KeyInfo></Signature></CFE>";
  EXPECT_EQ(signed_cfe, expected);

  // A start tag without a version gets none; other attributes are dropped.
  const std::string plain = SignTag2("<CFE id=\"7\"><x/></CFE>", "CFE");
  EXPECT_TRUE(plain.starts_with("<CFE xmlns=\"http://cfe.dgi.gub.uy\"" + kSchemas + "><x/>"))
      << plain;
}

TEST_F(SigningTest, AnEnvelopeComesBackWithEveryCfeSignedAndTheRestKept) {
  // Mixes what cleaning has to handle: carriage returns, a tab, accented letters and a bare &.
  const std::string envelope =
      "<EnvioCFE xmlns=\"http://cfe.dgi.gub.uy\">\r\n\t<Caratula>c</Caratula>\r\n"
      "<CFE version=\"1.0\"><eTck><RznSoc>" +
      std::string(
          "\xD1"
          "and\xFA & C\xED"
          "a") +
      "</RznSoc></eTck></CFE>\r\n"
      "<CFE version=\"1.0\"><eTck><Nro>2</Nro></eTck></CFE>\n</EnvioCFE>\n";
  const std::string out = SignXML(envelope, "CFE", 1);
  EXPECT_TRUE(out.starts_with(
      "<EnvioCFE xmlns=\"http://cfe.dgi.gub.uy\">\n<Caratula>c</Caratula>\n<CFE xmlns="))
      << out;
  EXPECT_TRUE(out.ends_with("</Signature></CFE>\n</EnvioCFE>\n")) << out;
  // The line break between the two CFEs is dropped, while those before the first and after the
  // last are kept, as the two checks above show.
  EXPECT_NE(out.find("</Signature></CFE><CFE xmlns="), std::string::npos)
      << "the two CFEs are adjacent";
  EXPECT_NE(out.find("<RznSoc>Nandu  Cia</RznSoc>"), std::string::npos);
  EXPECT_TRUE(currentCertificate()->includebase64cert);
  // Asking for a third CFE and getting an empty text shows that no more than two came out.
  EXPECT_EQ(util::gettoken(out, "CFE", 3), "");

  // A same-named element inside one is part of it, as gettoken reads it.
  const std::string nested =
      SignXML("<r><CFE a=\"1\"><CFE>x</CFE></CFE><CFE>y</CFE></r>", "CFE", 0);
  EXPECT_EQ(util::gettoken(nested, "Signature", 3), "") << "two CFEs, two signatures";
  // The signature comes after the inner element's end tag, so it belongs to the outer CFE and the
  // inner one stays unsigned.
  EXPECT_NE(nested.find("<CFE>x</CFE><Signature"), std::string::npos) << nested;
  EXPECT_NE(nested.find("<CFE xmlns=\"http://cfe.dgi.gub.uy\"" + kSchemas + ">y<Signature"),
            std::string::npos)
      << nested;
}

TEST_F(SigningTest, ModeTwoSignsTheElementAsGivenAndNeedsACertificate) {
  const std::string element = "<CFE version=\"1.0\"><a>\xC3\xB1 &amp;</a></CFE>";
  const std::string out = xCryptoSign(2, element, "CFE", 0);
  EXPECT_NE(out.find("<a>\xC3\xB1 &amp;</a><Signature"), std::string::npos) << out;
  xCrypClose();
  EXPECT_EQ(xCryptoSign(1, element, "CFE", 0), "");
  EXPECT_EQ(xCryptoSign(2, element, "CFE", 0), "");
  // Without a certificate no signature is made, not even an empty one: ""
  // with the reason, on the status line and as the last error.
  EXPECT_EQ(SignTag2(element, "CFE"), "");
  EXPECT_EQ(SignXML(element, "CFE", 0), "");
  EXPECT_EQ(SignSoap("<a/>", "sobre"), "");
  const std::string why = "No hay un certificado cargado para firmar";
  EXPECT_EQ(ui().statuses(), std::vector<std::string>(5, why));
  EXPECT_EQ(lastFailure(), why);
}

// Each CFE cut out of the signed envelope, as a document of its own,
// verifies with xmlsec1 against the test CA, as the authority checks it.
TEST_F(SigningTest, EverySignedCfeVerifiesWithXmlsec) {
  KEX_REQUIRE_TOOL("xmlsec1");
  const std::string cfe =
      "<CFE version=\"1.0\"><eFact><Encabezado><Emisor><RznSoc>" +
      std::string(
          "P\xE9rez & C\xED"
          "a\tS.A.") +
      "</RznSoc></Emisor></Encabezado>\r\n<Detalle><Item><NroLinDet>1</NroLinDet></Item>"
      "</Detalle></eFact></CFE>";
  const std::string envelope = "<EnvioCFE xmlns=\"http://cfe.dgi.gub.uy\" version=\"1.0\">\n" +
                               cfe + "\n" + cfe + "\n" + cfe + "\n</EnvioCFE>";
  const std::string single = SignXML(cfe, "CFE", 0);
  const std::string signed_envelope = SignXML(envelope, "CFE", 0);
  std::vector<std::string> documents{single};
  for (long k = 1; k <= 3; ++k) documents.push_back(util::gettoken(signed_envelope, "CFE", k));
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const auto file = dir / ("cfe" + std::to_string(i) + ".xml");
    writeBytes(file, documents[i]);
    const Verdict v = xmlsecVerdict(file, pki->ca_pem);
    EXPECT_TRUE(v.verified) << documents[i] << "\n" << v.output;
  }

  // Negative controls, each failing for its own reason (not a parse error):
  // a byte of the signed content changed breaks the digest; a byte of the
  // signature value, the signature.
  const std::string& doc = documents[0];
  const auto file = dir / "changed.xml";
  writeBytes(file, changedAt(doc, doc.find("<NroLinDet>") + 11));
  Verdict v = xmlsecVerdict(file, pki->ca_pem);
  EXPECT_FALSE(v.verified);
  EXPECT_NE(v.output.find("data and digest do not match"), std::string::npos) << v.output;
  // A letter or digit of the value: a "+" or "/" changed, or a line break,
  // would break its Base64 before the signature is checked (the test keys
  // are made anew for each build, and so is the value).
  std::size_t in_value = doc.find("</SignatureValue>") - 20;
  while (!std::isalnum(static_cast<unsigned char>(doc[in_value]))) --in_value;
  writeBytes(file, changedAt(doc, in_value));
  v = xmlsecVerdict(file, pki->ca_pem);
  EXPECT_FALSE(v.verified);
  EXPECT_NE(v.output.find("signature verification failed"), std::string::npos) << v.output;
}

// A document handed over in UTF-8 (ConvertUTF8 of the Latin-1 text) is
// cleaned as the Latin-1 one: its accented letters fold to plain ones
// instead of being thrown away byte by byte, and the signature verifies.
TEST_F(SigningTest, AUtf8DocumentKeepsItsNames) {
  KEX_REQUIRE_TOOL("xmlsec1");
  const std::string latin1 =
      "<CFE version=\"1.0\"><eFact><RznSoc>\xD1"
      "and\xFA P\xE9rez</RznSoc></eFact></CFE>";
  const std::string from_utf8 = xCryptoSign(1, latin1ToUtf8(latin1), "CFE", 0);
  EXPECT_NE(from_utf8.find("<RznSoc>Nandu Perez</RznSoc>"), std::string::npos) << from_utf8;
  EXPECT_EQ(from_utf8, SignXML(latin1, "CFE", 0)) << "the same document either way";
  const auto file = dir / "utf8.xml";
  writeBytes(file, from_utf8);
  const Verdict v = xmlsecVerdict(file, pki->ca_pem);
  EXPECT_TRUE(v.verified) << v.output;
}

// A certificate whose issuer's name holds accents and "&", "<", ">": the
// signature names the issuer as openssl prints it (RFC 2253, UTF-8), as an
// XML reader reads X509IssuerName back, and xmlsec1 verifies the document
// against that issuer.
TEST_F(SigningTest, AnIssuerWithAccentsIsNamedAsOpensslReadsIt) {
  KEX_REQUIRE_TOOL("xmlsec1");
  KEX_REQUIRE_TOOL("xmllint");
  ASSERT_NE(xCrypCreate(pki->accented.string() + ".pem", TestPki::kPassword), "");
  EXPECT_EQ(currentCertificate()->_rut, TestPki::kRuc);
  const auto file = dir / "acentos.xml";
  writeBytes(file, SignXML("<CFE version=\"1.0\"><eFact><Nro>1</Nro></eFact></CFE>", "CFE", 0));
  std::string issuer = test::mustRun(
      "xmllint --xpath 'string(//*[local-name()=\"X509IssuerName\"])' " + file.string());
  if (issuer.ends_with('\n')) issuer.pop_back();
  EXPECT_EQ(
      "issuer=" + issuer + "\n",
      test::mustRun("openssl x509 -noout -issuer -nameopt RFC2253,-esc_msb,sep_comma_plus_space "
                    "-in " +
                    pki->accented.string() + ".pem"));
  EXPECT_NE(issuer.find("Direcci\xC3\xB3n"), std::string::npos) << issuer;
  const Verdict v = xmlsecVerdict(file, pki->accented_ca_pem);
  EXPECT_TRUE(v.verified) << v.output;
}

TEST_F(SigningTest, TheSoapEnvelopeFollowsItsLayoutAndItsBodySignatureVerifies) {
  const std::string payload = "<a>x\xC3\xB3</a>";
  const std::string envelope = SignSoap(payload, "SOBRE");
  const std::string wsu =
      "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
  const std::string token =
      "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
  const std::string body =
      "<s:Body xmlns=\"" + kDsig +
      "\" xmlns:dgi=\"http://dgi.gub.uy\" xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:u=\"" +
      wsu + "\"" + kSchemas +
      " u:Id=\"TheBody\"><dgi:WS_eFactura.EFACRECEPCIONSOBRE><dgi:Datain><dgi:xmlData>"
      "&lt;a&gt;x\xC3\xB3&lt;/a&gt;</dgi:xmlData></dgi:Datain></dgi:WS_eFactura.EFACRECEPCIONSOBRE>"
      "</s:Body>";
  const std::string digest = opensslDigest(dir, body);
  const std::string signed_info =
      "<SignedInfo xmlns=\"" + kDsig +
      "\"><CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\">"
      "</CanonicalizationMethod><SignatureMethod Algorithm=\"" +
      kDsig +
      "rsa-sha1\"></SignatureMethod><Reference URI=\"#TheBody\"><DigestMethod Algorithm=\"" +
      kDsig + "sha1\"></DigestMethod><DigestValue>" + digest +
      "</DigestValue></Reference></SignedInfo>";
  const std::string value = between(envelope, "<SignatureValue>", "</SignatureValue>");
  const Verdict v = opensslVerdict(dir, signed_info, value);
  EXPECT_TRUE(v.verified) << v.output;
  EXPECT_EQ(v.output, "Verified OK\n");

  // Negative controls: a byte of the signed information changed fails the
  // signature; a byte of the body as sent changed no longer has the digest
  // the envelope carries (the body is placed in Latin-1, digested in UTF-8).
  const Verdict changed =
      opensslVerdict(dir, changedAt(signed_info, signed_info.find("#TheBody") + 3), value);
  EXPECT_FALSE(changed.verified);
  EXPECT_NE(changed.output.find("bad signature"), std::string::npos) << changed.output;
  EXPECT_TRUE(changed.output.ends_with("Verification failure\n")) << changed.output;
  const std::size_t body_at = envelope.find("<s:Body");
  const std::size_t body_end = envelope.find("</s:Body>") + 9;
  ASSERT_LT(body_at, body_end);
  const std::string sent_body = latin1ToUtf8(envelope.substr(body_at, body_end - body_at));
  const std::string carried = between(envelope, "<DigestValue>", "</DigestValue>");
  EXPECT_EQ(opensslDigest(dir, sent_body), carried);
  EXPECT_NE(opensslDigest(dir, changedAt(sent_body, sent_body.find("&gt;x") + 4)), carried);

  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<s:Envelope xmlns:dgi=\"http://dgi.gub.uy\" "
      "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:u=\"" +
      wsu +
      "\">\n<s:Header><o:Security xmlns:o=\"http://docs.oasis-open.org/wss/2004/01/"
      "oasis-200401-wss-wssecurity-secext-1.0.xsd\">\n"
      "<o:BinarySecurityToken u:Id=\"TheX509Certificate\" ValueType=\"" +
      token +
      "\" EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
      "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" +
      currentCertificate()->x509certificate + "</o:BinarySecurityToken>\n<Signature xmlns=\"" +
      kDsig + "\">" + signed_info + "\n<SignatureValue>" + value +
      "</SignatureValue>\n<KeyInfo><o:SecurityTokenReference><o:Reference ValueType=\"" + token +
      "\" URI=\"#TheX509Certificate\"/>\n</o:SecurityTokenReference></KeyInfo></Signature>\n"
      "</o:Security></s:Header>\n" +
      utf8ToLatin1(body) + "\n</s:Envelope>";
  EXPECT_EQ(envelope, expected);
}

TEST_F(SigningTest, SoapOperationsAndTheirWrappers) {
  // A query carries its payload unescaped, in its own wrapper, unconverted.
  const std::string query = SignSoap("<dgi:TipoCFE>111</dgi:TipoCFE>\xC3\xB3", "statcfe");
  EXPECT_NE(query.find("<dgi:WS_eFactura_Consultas.EFACCONSULTARESTADOCFE><dgi:Cfeid>"
                       "<dgi:TipoCFE>111</dgi:TipoCFE>\xC3\xB3</dgi:Cfeid>"
                       "</dgi:WS_eFactura_Consultas.EFACCONSULTARESTADOCFE></s:Body>"),
            std::string::npos)
      << query;
  // The inner wrapper depends on the operation too: Consultarespuestareporte here, Cfeid for
  // statcfe above.
  EXPECT_NE(SignSoap("<dgi:IdReceptor>7</dgi:IdReceptor>", "RESPREP")
                .find("<dgi:WS_eFactura_Consultas.EFACCONSULTARRESPUESTAREPORTE>"
                      "<dgi:Consultarespuestareporte><dgi:IdReceptor>7</dgi:IdReceptor>"
                      "</dgi:Consultarespuestareporte>"
                      "</dgi:WS_eFactura_Consultas.EFACCONSULTARRESPUESTAREPORTE></s:Body>"),
            std::string::npos);
  // sobres and resp are one letter too long and a cut-off form of codes that work, so a code must
  // match as a whole. Upper or lower case does not matter, as statcfe, RESPREP and Ruc show.
  for (const char* code : {"", "sobres", "resp"}) EXPECT_EQ(SignSoap("<a/>", code), "") << code;
  EXPECT_EQ(soapOperationElement("Ruc"), "dgi:WS_eFactura_Consultas.EFACCONSULTARRUCEMISORES");
}

}  // namespace
}  // namespace kex::cfe

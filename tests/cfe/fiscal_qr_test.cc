// The fiscal-data encryption (decrypted back by the openssl command with the
// authority's test key), the inter-company envelope, the QR image (decoded
// back by zbarimg) and the digest of a signed CFE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/config.h"
#include "base/latin1.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/fiscal_data.h"
#include "cfe/pki/qr_image.h"
#include "runtime/failure_report.h"
#include "runtime/scripted_fixture.h"
#include "test_pki.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {
namespace {

// Latin-1 texts are written as escapes: clang 14 crashes on some of the
// _l1 literals of this file in the sanitizer build.
using test::TestPki;

// The 48 hex digits are the 24 bytes of a three-key triple-DES key, and the 16 below are one
// 8-byte block for the IV. The digits stay in upper case because the unwrapped bytes are compared
// with these texts after upper().
const std::string kKeyHex = "0123456789ABCDEFFEDCBA98765432100011223344556677";
const std::string kIvHex = "A1B2C3D4E5F60718";

// Runs the test inside a folder of its own, with the authority's
// certificate there as dgiprueba.pem and the key settings given.
class FiscalDataTest : public test::ScriptedUiTest {
 protected:
  // The working folder and the global configuration belong to the whole process, so the old folder
  // is kept before the change and TearDown puts it back. The certificate must be in place under
  // this relative name before a test calls xtriple.
  void SetUp() override {
    test::ScriptedUiTest::SetUp();
    KEX_REQUIRE_TOOL("openssl");
    pki = &TestPki::get();
    previous_ = std::filesystem::current_path();
    std::filesystem::copy_file(pki->authority.string() + ".pem", dir / "dgiprueba.pem");
    std::filesystem::current_path(dir.path());
    Config::global().set(kFiscalDataKeySetting, kKeyHex);
    Config::global().set(kFiscalDataIvSetting, kIvHex);
  }
  // Runs before the members are destroyed, so the process has already left the temporary folder
  // when that folder goes away.
  void TearDown() override {
    Config::global().clear();
    std::filesystem::current_path(previous_);
    test::ScriptedUiTest::TearDown();
  }
  const TestPki* pki = nullptr;
  test::TempDir dir;

 private:
  std::filesystem::path previous_;
};

// Builds an element of exactly the given number of bytes by filling Nombre with x. The fixed text
// takes 62 + 29 = 91 bytes, so 203 gives 112 fill characters. A length below 91 would wrap the
// unsigned subtraction.
std::string complement(std::size_t length) {
  std::string element = "<Compl_Fiscal_Data><RUCEmisor>219999830019</RUCEmisor><Nombre>";
  const std::string end = "</Nombre></Compl_Fiscal_Data>";
  element.append(length - element.size() - end.size(), 'x');
  return element + end;
}

TEST_F(FiscalDataTest, TheEncryptedComplementDecryptsBackWithOpenssl) {
  const std::string clear = complement(203);
  ASSERT_EQ(clear.size(), 203u);
  const std::string before = "<CFE><eFact>";
  const std::string after = "<Totales/></eFact></CFE>";
  const std::string out = xtriple(before + clear + after);
  ASSERT_TRUE(out.starts_with(before + "<EncryptedData ")) << out;
  ASSERT_TRUE(out.ends_with("</EncryptedData>" + after)) << out;
  const std::string block = out.substr(before.size(), out.size() - before.size() - after.size());
  EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 7);

  const std::string key_cipher = util::getValue(util::gettoken(block, "CipherValue", 1));
  const std::string data_cipher = util::getValue(util::gettoken(block, "CipherValue", 2));
  EXPECT_EQ(data_cipher.size(), 280u);                  // 208 bytes: 203 padded to whole blocks
  EXPECT_EQ(bytesFromBase64(key_cipher).size(), 256u);  // a 2048-bit authority key

  // The authority's side: unwrap IV and key with its private key, then
  // decrypt the complement.
  test::mustRun("cd " + dir.path().string() + " && echo -n " + key_cipher +
                " | base64 -d > key.bin && echo -n " + data_cipher + " | base64 -d > data.bin");
  const std::string wrapped = test::mustRun(
      "cd " + dir.path().string() + " && openssl pkeyutl -decrypt -inkey " +
      pki->authority.string() +
      ".key -pkeyopt rsa_padding_mode:pkcs1 -in key.bin | od -An -tx1 | tr -d ' \\n'");
  EXPECT_EQ(upper(wrapped.substr(0, 64)), kIvHex + kKeyHex);
  const std::string decrypted =
      test::mustRun("cd " + dir.path().string() + " && openssl enc -d -des-ede3-cbc -nopad -K " +
                    kKeyHex + " -iv " + kIvHex + " -in data.bin");
  EXPECT_EQ(decrypted, clear + "     ");

  // Negative controls. A byte of the wrapped key changed: the authority's
  // key refuses it for its PKCS#1 v1.5 padding. A byte of the data changed:
  // the complement no longer decrypts to the clear element (CBC garbles the
  // changed block and the next).
  std::string bad_key = bytesFromBase64(key_cipher);
  bad_key[100] = static_cast<char>(bad_key[100] ^ 0x01);
  test::mustRun("cd " + dir.path().string() + " && echo -n " + base64FromBytes(bad_key) +
                " | base64 -d > bad-key.bin");
  std::string refusal;
  EXPECT_NE(test::runCommand("cd " + dir.path().string() + " && openssl pkeyutl -decrypt -inkey " +
                                 pki->authority.string() +
                                 ".key -pkeyopt rsa_padding_mode:pkcs1 -in bad-key.bin 2>&1",
                             &refusal),
            0);
  EXPECT_NE(refusal.find("padding check failed"), std::string::npos) << refusal;
  std::string bad_data = bytesFromBase64(data_cipher);
  bad_data[40] = static_cast<char>(bad_data[40] ^ 0x01);
  test::mustRun("cd " + dir.path().string() + " && echo -n " + base64FromBytes(bad_data) +
                " | base64 -d > bad-data.bin");
  const std::string garbled =
      test::mustRun("cd " + dir.path().string() + " && openssl enc -d -des-ede3-cbc -nopad -K " +
                    kKeyHex + " -iv " + kIvHex + " -in bad-data.bin");
  ASSERT_EQ(garbled.size(), decrypted.size());
  EXPECT_EQ(garbled.substr(0, 40), decrypted.substr(0, 40)) << "the blocks before are intact";
  EXPECT_NE(garbled.substr(40, 16), decrypted.substr(40, 16));
}

TEST_F(FiscalDataTest, TextsPassUnchangedWithoutAnElementOrAUsableSetting) {
  const std::string plain = "<CFE><eFact>sin complemento</eFact></CFE>";
  EXPECT_EQ(xtriple(plain), plain);
  const std::string with = "<CFE>" + complement(120) + "</CFE>";
  Config::global().set(kFiscalDataKeySetting, "12");
  EXPECT_EQ(xtriple(with), with);
  ASSERT_FALSE(ui().statuses().empty());
  EXPECT_NE(ui().statuses().back().find("FiscalDataKey"), std::string::npos);
  EXPECT_EQ(ui().statuses().back().find("12"), std::string::npos) << "the value is never shown";
  Config::global().set(kFiscalDataKeySetting, kKeyHex);
  // The authority's certificate is found without regard to case; without
  // it the text passes unchanged and the status line says why.
  std::filesystem::rename(dir / "dgiprueba.pem", dir / "DgiPrueba.PEM");
  EXPECT_NE(xtriple(with), with);
  std::filesystem::remove(dir / "DgiPrueba.PEM");
  EXPECT_EQ(xtriple(with), with);
  EXPECT_EQ(ui().statuses().back(), "xtriple: No existe el archivo dgiprueba.pem");
  EXPECT_EQ(lastFailure(), ui().statuses().back());
}

// A last folder named aceptads in any letter case is dropped, but only on a full match, so
// aceptadsx stays. The file name is cut at its first dot, E1.v2.xml giving E1AD.xml, while dots in
// folder names do not count. Both kinds of slash are covered.
TEST(Adenda, OutputPathRules) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\CFE\\ACEPTADS\\E101A12.xml", "C:\\CFE\\E101A12AD.xml"},
      {"C:\\CFE\\E101A12.xml", "C:\\CFE\\E101A12AD.xml"},
      {"C:\\CFE\\aceptads\\E101A12.xml", "C:\\CFE\\E101A12AD.xml"},
      {"/srv/cfe/Aceptads/E1.v2.xml", "/srv/cfe/E1AD.xml"},
      {"/home/ana.m/cfe/E1.xml", "/home/ana.m/cfe/E1AD.xml"},
      {"/srv/aceptadsx/E1.xml", "/srv/aceptadsx/E1AD.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(adendaPath(c.in), c.out) << c.in;
}

TEST(Adenda, WritesTheInterCompanyEnvelope) {
  const test::TempDir dir;
  const std::string cfe = "<CFE version=\"1.0\">\n<eFact>\xE1</eFact>\n</CFE>";
  const std::string input =
      "<EnvioCFE><Caratula><RUCEmisor> 219999830019 </RUCEmisor><Idemisor>7</Idemisor>"
      "<Fecha>2025-07-01T10:00:00-03:00</Fecha><X509Certificate>MIIB</X509Certificate>"
      "</Caratula>" +
      cfe + "<DocRecep>210000000011</DocRecep></EnvioCFE>";
  std::filesystem::create_directory(dir / "ACEPTADS");
  test::mustRun("printf '%s' " + test::shellQuote(input) + " > " +
                (dir / "ACEPTADS/E1.xml").string());
  xAdenda((dir / "ACEPTADS/E1.xml").string(), std::string("dep\xF3sito"), "nota");
  // DocRecep supplies RutReceptor, the spaces around RUCEmisor are trimmed, and the CFE keeps its
  // own line breaks. The result lands beside ACEPTADS, not in it.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<EnvioCFE_entreEmpresas version=\"1.0\" xmlns=\"http://cfe.dgi.gub.uy\">\n"
      "<Caratula version=\"1.0\">\n<RutReceptor>210000000011</RutReceptor>\n"
      "<RUCEmisor>219999830019</RUCEmisor>\n<Idemisor>7</Idemisor>\n<CantCFE>1</CantCFE>\n"
      "<Fecha>2025-07-01T10:00:00-03:00</Fecha>\n<X509Certificate>MIIB</X509Certificate>\n"
      "</Caratula>\n<CFE_Adenda>\n" +
      cfe +
      "\n<Adenda>\n<Observaciones>dep\xC3\xB3sito</Observaciones>\n<Notas>nota</Notas>\n"
      "</Adenda>\n</CFE_Adenda>\n</EnvioCFE_entreEmpresas>";
  EXPECT_EQ(test::readFile(dir / "E1AD.xml"), expected);
  xAdenda((dir / "nada.xml").string(), "", "");  // a missing file: nothing written
  EXPECT_FALSE(std::filesystem::exists(dir / "nadaAD.xml"));
}

// Observations and notes are element text: markup in them stays text (no
// element injected), the envelope parses, and each reads back as given.
TEST(Adenda, ObservationsWithMarkupStayText) {
  KEX_REQUIRE_TOOL("xmllint");
  const test::TempDir dir;
  test::mustRun("printf '%s' '<EnvioCFE><CFE version=\"1.0\"/></EnvioCFE>' > " +
                (dir / "E2.xml").string());
  const struct {
    std::string observations;
    std::string notes;
  } cases[] = {
      {"a</Observaciones><Inyectado/><Observaciones>&b", "Perez & Cia <SA>"},
      {"fin ]]> de CDATA", "&amp; ya escrito"},
      {std::string("dep\xF3sito & <caja>"), "1 < 2 > 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.observations);
    xAdenda((dir / "E2.xml").string(), c.observations, c.notes);
    const std::string file = (dir / "E2AD.xml").string();
    std::string out;
    ASSERT_EQ(test::runCommand("xmllint --nonet --noout " + file + " 2>&1", &out), 0) << out;
    for (const auto& [element, given] :
         {std::pair{"Observaciones", c.observations}, std::pair{"Notas", c.notes}}) {
      ASSERT_EQ(test::runCommand("xmllint --nonet --xpath \"string(//*[local-name()='" +
                                     std::string(element) + "'])\" " + file,
                                 &out),
                0);
      EXPECT_EQ(utf8ToLatin1(out), given + "\n") << element;  // xmllint ends the line
    }
    EXPECT_EQ(test::runCommand(
                  "xmllint --nonet --xpath \"count(//*[local-name()='Inyectado'])\" " + file, &out),
              0);
    EXPECT_EQ(out, "0\n");
  }
}

// The document type, series and number do not select a CFE: both calls return the first digest of
// the text, and a text without one gives an empty string.
TEST(Digest, FirstDigestValueWhateverTheIdentification) {
  const std::string digest = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
  const std::string text = "<CFE><Signature><DigestValue>" + digest +
                           "</DigestValue></Signature></CFE><CFE><DigestValue>x</DigestValue>";
  EXPECT_EQ(xGetHash(text, 101, "A", 5), digest);
  EXPECT_EQ(xGetHash(text, 0, "", 0), digest);
  EXPECT_EQ(xGetDigest("<CFE/>"), "");
}

// Points TMPDIR at an empty folder of the test's own, so that leftover temporary files can be
// found there. An earlier value that was unset or empty ends up unset.
class QrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KEX_REQUIRE_TOOL("zbarimg");
    const char* old = std::getenv("TMPDIR");
    if (old) previous_tmp_ = old;
    setenv("TMPDIR", tmp.path().c_str(), 1);
  }
  void TearDown() override {
    if (previous_tmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", previous_tmp_.c_str(), 1);
    }
  }
  test::TempDir out;
  test::TempDir tmp;

 private:
  std::string previous_tmp_;
};

TEST_F(QrTest, TheBmpDecodesBackToTheTextAndNothingStaysBehind) {
  std::string long_text;
  while (long_text.size() < 300)
    long_text += std::string("Ca\xF1\xF3n \xC1\xC9\xCD\xD3\xDA \xFC-123 ");
  // The phrase has 18 bytes, so the loop stops at 306 and this cuts it to 300. In Latin-1 every
  // character is one byte, so the cut cannot split one.
  long_text.resize(300);
  for (const std::string& text : {std::string("https://www.efactura.dgi.gub.uy/?x=1"), long_text}) {
    const auto file = out / "qr.png";  // the name's extension is kept; the file is a BMP
    ASSERT_EQ(xQRBitMap(text, file.string()), 1);
    EXPECT_EQ(test::readFile(file).substr(0, 2), "BM");
    const std::string decoded = test::mustRun("zbarimg --raw -q " + file.string());
    // zbarimg prints UTF-8 and ends the text with a line break, hence the conversion and the added
    // newline.
    EXPECT_EQ(decoded, latin1ToUtf8(text) + "\n");
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("kex-qr")) << entry.path();
    }
  }
  // A target folder that does not exist is reported by the return value 0.
  EXPECT_EQ(xQRBitMap("x", (out.path() / "no/such/folder/qr.bmp").string()), 0);
}

// A text beyond ASCII is marked UTF-8 by an ECI header: without it
// zbarimg, like many readers, guesses another character set for these
// bytes and shows "Ñandú" garbled.
TEST_F(QrTest, AnAccentedTextReadsBackExactly) {
  const auto file = out / "qr.bmp";
  const std::string name =
      "\xD1"
      "and\xFA P\xE9rez";
  ASSERT_EQ(xQRBitMap(name, file.string()), 1);
  EXPECT_EQ(test::mustRun("zbarimg --raw -q " + file.string()), latin1ToUtf8(name) + "\n");
}

// A 24-bit BMP read back: dark[y][x] for each pixel, top row first.
std::vector<std::vector<bool>> darkPixels(const std::string& bmp) {
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp.at(at))) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp.at(at + 1))) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp.at(at + 2))) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp.at(at + 3))) << 24;
  };
  const std::uint32_t offset = u32(10), width = u32(18), height = u32(22);
  const std::size_t row_size = (width * 3 + 3) & ~3u;
  std::vector<std::vector<bool>> dark(height, std::vector<bool>(width));
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t row = offset + (height - 1 - y) * row_size;  // rows bottom-up
    for (std::uint32_t x = 0; x < width; ++x) dark[y][x] = bmp.at(row + x * 3) == 0;
  }
  return dark;
}

// ISO/IEC 18004 asks for a quiet zone of 4 modules on every side: the
// light border of the written image, measured in modules of the symbol
// (the top-left finder pattern is 7 modules wide).
TEST_F(QrTest, TheImageKeepsAQuietZoneOfFourModulesOnEverySide) {
  const auto file = out / "qr.bmp";
  ASSERT_EQ(xQRBitMap("https://www.efactura.dgi.gub.uy/?x=1", file.string()), 1);
  const auto dark = darkPixels(test::readFile(file));
  ASSERT_FALSE(dark.empty());
  const std::size_t height = dark.size(), width = dark[0].size();
  std::size_t top = height, bottom = 0, left = width, right = 0;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      if (!dark[y][x]) continue;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  ASSERT_LT(top, height) << "no dark pixel";
  std::size_t finder = 0;
  while (left + finder < width && dark[top][left + finder]) ++finder;
  ASSERT_EQ(finder % 7, 0u) << finder;
  const std::size_t module = finder / 7;
  for (const std::size_t border : {top, left, height - 1 - bottom, width - 1 - right}) {
    EXPECT_GE(border, 4 * module) << "module of " << module << " pixels";
  }
  EXPECT_EQ(width, height);
}

TEST_F(QrTest, TheGeneratorWritesEveryImageTypeInItsOwnFolder) {
  std::filesystem::path folder;
  {
    // The inner block ends the generator's life before the last check: its images must be read
    // inside the block, since its folder is gone afterwards.
    QrImageGenerator generator;
    for (const ImageType type : {ImageType::kBmp, ImageType::kJpg, ImageType::kPng}) {
      const auto image = generator.image("KEX 42", 4, type);
      ASSERT_TRUE(image);
      folder = image->parent_path();
      EXPECT_EQ(test::mustRun("zbarimg --raw -q " + image->string()), "KEX 42\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace kex::cfe

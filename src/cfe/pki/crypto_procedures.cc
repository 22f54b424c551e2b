// Registers the certificate, key, conversion, signing, fiscal-data, QR and
// hash procedures of electronic invoicing for the kex command and the
// suite's other programs.
#include <optional>
#include <string>

#include "base/latin1.h"
#include "base/value.h"
#include "cfe/pki/certificate.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/crypto_error.h"
#include "cfe/pki/fiscal_data.h"
#include "cfe/pki/key_files.h"
#include "cfe/pki/key_strings.h"
#include "cfe/pki/qr_image.h"
#include "cfe/pki/x509_certificate.h"
#include "cfe/pki/xml_signing.h"
#include "platform/suite_path.h"
#include "runtime/failure_report.h"
#include "runtime/registry.h"
#include "runtime/ui.h"

namespace kex::cfe {
namespace {

int intArg(const Value& v) {
  const double n = v.number();
  // The range test comes before the cast because converting a double outside the int range is
  // undefined. A fraction is cut toward zero (2.9 gives 2, -2.9 gives -2), and NaN fails both
  // comparisons and gives 0.
  return n > -2147483648.0 && n < 2147483648.0 ? static_cast<int>(n) : 0;
}

// A file argument, found as a suite file name; the failure recorded for
// pkiGetLastError too.
Result<std::filesystem::path> fileArg(const Value& v) {
  Result<std::filesystem::path> file = existingSuiteFile(v.text());
  // recorded() stores the reason and hands the same status back, so the caller still sees the
  // original kind of failure.
  if (!file) return recorded(file.status());
  return file;
}

// The path is settled before any key is parsed, so a missing file is told apart from an unreadable
// key. The optional password goes on untouched to readPrivateKeyFile, which decides what its
// absence means.
Result<PkeyPtr> privateKeyArg(const Value& path, std::optional<std::string_view> password) {
  const Result<std::filesystem::path> file = fileArg(path);
  if (!file) return file.status();
  return readPrivateKeyFile(*file, password);
}

Result<PkeyPtr> publicKeyArg(const Value& path) {
  const Result<std::filesystem::path> file = fileArg(path);
  if (!file) return file.status();
  return readPublicKeyFile(*file);
}

// The text, or "" with the reason reported.
Value textOr(Result<std::string> text) {
  // Where a failed Result leaves the typed code: the reason goes to reportFailure and the caller
  // of the procedure gets only an empty text.
  if (!text) {
    reportFailure(text.status());
    return Value(std::string());
  }
  return Value(std::move(text).value());
}

// The key string of a private key, held; "" with the reason reported.
Value heldKeyOr(Result<PkeyPtr> key) {
  // The status converts to a failed Result of text, so textOr does the reporting for keys too.
  if (!key) return textOr(key.status());
  // Ownership of the key moves into the table of held keys; only its handle goes back to the
  // caller.
  return Value(holdPrivateKey(std::move(key).value()));
}

// The key string (PEM) of a public key; "" with the reason reported.
Value publicKeyOr(const Result<PkeyPtr>& key) {
  if (!key) return textOr(key.status());
  // The key is only borrowed here. A key that cannot be written as PEM is reported by the same
  // textOr.
  return textOr(publicKeyString(key->get()));
}

Result<PkeyPtr> certificateKey(const Result<X509Ptr>& cert) {
  if (!cert) return cert.status();
  // X509_get_pubkey gives a reference of its own, which PkeyPtr frees. The key therefore stays
  // valid after the certificate is gone, as the callers need: they pass a temporary certificate.
  PkeyPtr key(X509_get_pubkey(cert->get()));
  if (!key) return pkiFailure(FailureKind::kInvalid, "No se pudo leer la clave del certificado");
  return key;
}

}  // namespace

// Certificates.
KEX_PROCEDURE(xCrypCreate, "path C, password C -> C",
              "Loads the company certificate (.pem with its .pfx); its Base64 text, or \"\".") {
  return Value(xCrypCreate(args[0].text(), args[1].text()));
}
KEX_PROCEDURE(xCrypClose, "-> N", "Drops the current certificate.") { return Value(xCrypClose()); }
KEX_PROCEDURE(FindCertificate, "path C, password C -> C",
              "Checks a certificate and its key container; the RUC text, or \"\".") {
  // The check runs on a local object that ends with the call; only the text it returns leaves the
  // procedure.
  xCryptoUtils probe;
  return Value(probe.FindCertificate(args[0].text(), args[1].text()));
}
KEX_PROCEDURE(xmakecert, "container C, password C -> N",
              "Writes <base>.cer and <base>.pem from <base>.pfx; -1 without the container.") {
  return Value(xmakecert(args[0].text(), args[1].text()));
}

// Keys. A private key comes back as a handle to the key held in memory.
KEX_PROCEDURE(rsaReadPrivateKey, "path C, password C -> C",
              "Reads a password-protected private key file; its key string, or \"\".") {
  return heldKeyOr(privateKeyArg(args[0], args[1].text()));
}
KEX_PROCEDURE(rsaReadPrivateKeyInfo, "path C -> C",
              "Reads an unprotected private key file; its key string, or \"\".") {
  // With no password, readPrivateKeyFile uses an empty passphrase, so an encrypted file ends in a
  // reported failure and "".
  return heldKeyOr(privateKeyArg(args[0], std::nullopt));
}
KEX_PROCEDURE(rsaReadPublicKey, "path C -> C",
              "Reads a public key file; its key string (PEM), or \"\".") {
  return publicKeyOr(publicKeyArg(args[0]));
}
KEX_PROCEDURE(rsaGetPublicKeyFromCert, "path C -> C",
              "The public key of a certificate file as a key string, or \"\".") {
  // A failure to read the certificate passes through certificateKey unchanged and is reported
  // once, by publicKeyOr.
  return publicKeyOr(certificateKey(readCertificateFile(args[0].text())));
}
KEX_PROCEDURE(GetRSAKeyValueFromCert, "path C -> C",
              "The public key of a certificate file as an XML RSAKeyValue, or \"\".") {
  // The failed case is handled here instead of in publicKeyOr because it needs a message box with
  // fixed words.
  const Result<PkeyPtr> key = certificateKey(readCertificateFile(args[0].text()));
  if (!key) {
    // The message box says what the suite has always said; the last error
    // keeps why as well.
    const std::string shown = "Cannot read certificate file '" + args[0].text() + "'";
    ui::current().message({shown, "KEX", ui::Icon::kExclamation, ui::Buttons::kOk});
    keepLastError(shown + ": " + key.reason());
    return Value(std::string());
  }
  // A certificate whose key is not RSA gets this far; that failure goes through textOr and shows
  // no box of its own here.
  return textOr(rsaKeyValueXml(key->get()));
}
KEX_PROCEDURE(pkiGetLastError, "-> C", "The text of the last failure of the PKI operations.") {
  // Reading the text does not clear it, so it may belong to an earlier operation than the latest
  // one. Check the result of an operation first, then ask for the reason.
  return Value(lastError());
}
KEX_PROCEDURE(pkiErrorLookup, "code N -> C", "The text of a PKI library error code.") {
  const double code = args[0].number();
  // A negative code is kept from the cast, which would be undefined for an unsigned type, and
  // gives "". NaN fails the comparison and does the same.
  return Value(code >= 0 ? errorText(static_cast<unsigned long>(code)) : std::string());
}

// Conversions.
KEX_PROCEDURE(cnvB64StrFromBytes, "bytes C -> C", "Bytes as Base64 in one line.") {
  return Value(base64FromBytes(args[0].text()));
}
KEX_PROCEDURE(cnvBytesFromB64Str, "base64 C -> C", "The bytes of a Base64 text.") {
  // A malformed text and an empty one both give "", so the result alone does not tell them apart.
  return Value(bytesFromBase64(args[0].text()));
}
KEX_PROCEDURE(cnvHexStrFromBytes, "bytes C -> C", "Bytes as hexadecimal digits.") {
  return Value(hexFromBytes(args[0].text()));
}
KEX_PROCEDURE(cnvBytesFromHexStr, "hex C -> C", "The bytes of a hexadecimal text.") {
  // Decoding stops silently at the first bad pair: "4AZZ" gives the single byte 4A.
  return Value(bytesFromHex(args[0].text()));
}
KEX_PROCEDURE(cnvB64StrFromHexStr, "hex C -> C", "Hexadecimal digits as Base64.") {
  // The digits become bytes first, since Base64 must encode the bytes and not their hexadecimal
  // spelling: "4B4558" is the three bytes "KEX" and gives "S0VY".
  return Value(base64FromBytes(bytesFromHex(args[0].text())));
}
KEX_PROCEDURE(cnvHexStrFromB64Str, "base64 C -> C", "Base64 as hexadecimal digits.") {
  // The reverse path, with digits in upper case: "S0VY" gives "4B4558".
  return Value(hexFromBytes(bytesFromBase64(args[0].text())));
}
KEX_PROCEDURE(ConvertUTF8, "latin1 C -> C", "A Latin-1 text as UTF-8 bytes.") {
  // The result can be longer than the argument, as each character above 7F takes two bytes: F1
  // becomes C3 B1.
  return Value(latin1ToUtf8(args[0].text()));
}
KEX_PROCEDURE(ConvertLatin1, "utf8 C -> C", "UTF-8 bytes as a Latin-1 text.") {
  return Value(utf8ToLatin1(args[0].text()));
}

// Signatures.
KEX_PROCEDURE(xCryptoSign, "mode N, xml C, name C, [includeCert N] -> C",
              "Signs every element of that name (mode 2: the one given element).") {
  // Both numbers pass through intArg, so a mode or flag outside the int range arrives as 0.
  return Value(xCryptoSign(intArg(args[0]), args[1].text(), args[2].text(), intArg(args[3])));
}
KEX_PROCEDURE(SignXML, "xml C, name C, [includeCert N] -> C",
              "The cleaned text with every element of that name signed.") {
  return Value(SignXML(args[0].text(), args[1].text(), intArg(args[2])));
}
KEX_PROCEDURE(SignTag2, "element C, name C -> C", "One element with its signature inserted.") {
  return Value(SignTag2(args[0].text(), args[1].text()));
}
KEX_PROCEDURE(SignSoap, "payload C, operation C -> C",
              "The signed SOAP envelope of a web-service operation, or \"\".") {
  return Value(SignSoap(args[0].text(), args[1].text()));
}

// Fiscal data, the inter-company envelope, QR code and hash.
KEX_PROCEDURE(xtriple, "xml C -> C",
              "Encrypts the first Compl_Fiscal_Data element for the tax authority.") {
  // A result equal to the argument means that nothing was encrypted, either for lack of the
  // element or after a reported failure.
  return Value(xtriple(args[0].text()));
}
KEX_PROCEDURE(xAdenda, "path C, observations C, notes C -> L",
              "Writes the inter-company envelope with an addendum beside the envelope file.") {
  xAdenda(args[0].text(), args[1].text(), args[2].text());
  // The result is true whether or not the envelope was written, because xAdenda returns nothing; a
  // failure shows only through reportFailure.
  return Value(true);
}
KEX_PROCEDURE(xGetDigest, "xml C -> C", "The first DigestValue of a signed text, or \"\".") {
  return Value(xGetDigest(args[0].text()));
}
KEX_PROCEDURE(xQRBitMap, "text C, destination C -> N",
              "Writes the QR code of the text as a BMP image; 1 when written.") {
  return Value(xQRBitMap(args[0].text(), args[1].text()));
}
KEX_PROCEDURE(xGetHash, "xml C, [type N], [series C], [number N] -> C",
              "The digest of the first signed CFE of the text, or \"\".") {
  // The type and number go on as doubles, not through intArg, so a number such as 3000000000 is
  // passed whole instead of becoming 0.
  return Value(xGetHash(args[0].text(), args[1].number(), args[2].text(), args[3].number()));
}

}  // namespace kex::cfe

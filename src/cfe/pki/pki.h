// The PKI operations of electronic invoicing, over OpenSSL 3: certificates
// (PEM or DER), PKCS#12 key containers, RSA keys, PKCS#1 v1.5, SHA-1,
// triple-DES CBC, Base64 and hexadecimal texts.
//
// A key travels between these operations as a key string. A public key's
// string is its PEM text (SubjectPublicKeyInfo). A private key's string is
// an opaque handle ("KEXKEY:" and a number) to the key held in this
// process's memory only, so that no private key material reaches a text a
// caller might print, log or store; releasePrivateKey() (and xBye, through
// releaseAllPrivateKeys()) wipes it.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kex::cfe {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The last failure of an operation of this file, at most 511 characters
// (empty when none failed yet).
std::string lastError();
// The text of an OpenSSL error code, at most 127 characters.
std::string errorText(unsigned long code);

// Base64 in one line, and back ("" for a text that is not Base64).
std::string base64FromBytes(std::string_view bytes);
std::string bytesFromBase64(std::string_view text);
// Hexadecimal digits (upper case), and back: pairs of digits are decoded up
// to the first character that is not a digit pair.
std::string hexFromBytes(std::string_view bytes);
std::string bytesFromHex(std::string_view text);

// SHA-1 of the bytes (20 bytes).
std::string sha1(std::string_view bytes);

// A certificate file, PEM or DER; none when it cannot be read.
X509Ptr readCertificate(const std::filesystem::path& file);
// The certificate's DER in Base64, one line.
std::string certificateBase64(const X509* cert);
// The serial number in decimal digits.
std::string serialDecimal(const X509* cert);
// A distinguished name in LDAP form, most specific first, ", " between the
// parts (as the authority's documents write it), UTF-8.
std::string nameText(const X509_NAME* name);
// A validity bound as "YYYY-MM-DDTHH:MM:SSZ" (UTC); "" when unreadable.
std::string timeText(const ASN1_TIME* time);

// The private key (and certificate) of a PKCS#12 container. The password is
// a Latin-1 text, given to the container as UTF-8 (PKCS#12 passwords are
// BMPString characters). Containers made with the older algorithms (RC2,
// 3DES) are opened through OpenSSL's legacy provider.
struct KeyContainer {
  PkeyPtr key;
  X509Ptr cert;
};
std::optional<KeyContainer> readKeyContainer(const std::filesystem::path& file,
                                             std::string_view latin1_password);

// A private key file (PEM or DER; PKCS#8 or the traditional RSA form),
// protected by the Latin-1 password, or unprotected when `password` is
// none; a public key file (PEM or DER, SubjectPublicKeyInfo).
PkeyPtr readPrivateKeyFile(const std::filesystem::path& file,
                           std::optional<std::string_view> latin1_password);
PkeyPtr readPublicKeyFile(const std::filesystem::path& file);

// Key strings. Private keys: a handle to the key kept in memory.
std::string holdPrivateKey(PkeyPtr key);
// The key behind a private key string; nullptr for an unknown handle.
EVP_PKEY* heldPrivateKey(std::string_view key_string);
void releasePrivateKey(std::string_view key_string);
void releaseAllPrivateKeys();
// Public keys: PEM text; and back.
std::string publicKeyString(EVP_PKEY* key);
PkeyPtr publicKeyFromString(std::string_view key_string);

// The size of a key in bytes (its modulus for RSA); 0 for none.
int keySize(EVP_PKEY* key);

// RSA PKCS#1 v1.5 signature of the SHA-1 digest of the message: the digest
// put in a signature block as long as the key, raised by the private
// operation. "" on failure.
std::string signSha1(EVP_PKEY* key, std::string_view message);
// RSA PKCS#1 v1.5 encryption block of the data under a public key; "" on
// failure.
std::string encryptPkcs1(EVP_PKEY* key, std::string_view data);
// Triple DES (three keys) in CBC mode without padding: the data must be a
// multiple of 8 bytes long; "" on failure.
std::string tripleDesCbc(std::string_view key24, std::string_view iv8, std::string_view data);

// Writes the certificate as DER, and a DER file as PEM ("CERTIFICATE",
// 64-character lines). False on failure (lastError() says why).
bool writeDer(const X509* cert, const std::filesystem::path& file);
bool derFileToPem(const std::filesystem::path& der, const std::filesystem::path& pem);

// The public key of an RSA key as an XML key value
// (<RSAKeyValue><Modulus>..</Modulus><Exponent>..</Exponent></RSAKeyValue>).
std::string rsaKeyValueXml(EVP_PKEY* key);

}  // namespace kex::cfe

// The plain way of signing documents, the baseline of the host roads
// benchmark's signing jump: reads documents as hexadecimal words (as isql
// prints a column of octets; other words are skipped), and signs each with
// the signer's certificate and key into a detached CMS signature (DER) and
// checks the signature as made against the trusted CA certificates, as the
// jump does (the signer's chain verified with the first signature, each
// later one by its signature alone).
// Usage: sign_plain CERT KEY CAFILE < documents
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

bool HexWord(const std::string& w) {
  if (w.size() < 16 || w.size() % 2) return false;
  for (char c : w)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string Bytes(const std::string& hex) {
  std::string out(hex.size() / 2, '\0');
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: sign_plain CERT KEY CAFILE < documents\n";
    return 2;
  }
  BIO* in = BIO_new_file(argv[1], "r");
  X509* cert = in ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  in = BIO_new_file(argv[2], "r");
  EVP_PKEY* key = in ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(in);
  X509_STORE* store = X509_STORE_new();
  if (!cert || !key || X509_STORE_load_file(store, argv[3]) != 1) {
    std::cerr << "sign_plain: the certificate, the key or the CA file is not read\n";
    return 1;
  }
  long signed_ = 0;
  std::string word;
  while (std::cin >> word) {
    if (!HexWord(word)) continue;
    const std::string document = Bytes(word);
    BIO* data = BIO_new_mem_buf(document.data(), static_cast<int>(document.size()));
    CMS_ContentInfo* cms = CMS_sign(cert, key, nullptr, data, CMS_DETACHED | CMS_BINARY);
    BIO_free(data);
    unsigned char* der = nullptr;
    const int size = cms ? i2d_CMS_ContentInfo(cms, &der) : -1;
    OPENSSL_free(der);
    data = BIO_new_mem_buf(document.data(), static_cast<int>(document.size()));
    const unsigned flags = CMS_BINARY | (signed_ > 0 ? CMS_NO_SIGNER_CERT_VERIFY : 0);
    const bool ok = size > 0 && CMS_verify(cms, nullptr, store, data, nullptr, flags) == 1;
    BIO_free(data);
    CMS_ContentInfo_free(cms);
    if (!ok) {
      const char* why = ERR_reason_error_string(ERR_get_error());
      std::cerr << "sign_plain: document " << signed_ + 1 << " is not signed: " << (why ? why : "?") << "\n";
      return 1;
    }
    ++signed_;
  }
  std::cout << "signed: " << signed_ << "\n";
  X509_STORE_free(store);
  EVP_PKEY_free(key);
  X509_free(cert);
  return 0;
}

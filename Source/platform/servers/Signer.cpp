/*
 * Makes and checks detached CMS signatures with OpenSSL. SetUserParams loads a certificate and its
 * key, Sign uses them to produce DER bytes, and Verify checks such bytes against a document and
 * the certificates in caFile_. Two caches shorten the work: the structure of the last signature
 * made, and the signers whose chains were recently verified. Start drops the second cache, and
 * Finish drops both along with the keys. Signing failures are described in error_, verification
 * results in the info argument.
 */
#include "platform/servers/Signer.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

namespace vt {

namespace {

// Sole owner of one OpenSSL object, freed on scope exit. Copying is disabled because two owners
// would free the same pointer twice; release() hands the object on and leaves this owner empty.
template <class T, void (*Free)(T*)>
struct TOwned {
  T* p = nullptr;
  TOwned() = default;
  explicit TOwned(T* v) : p(v) {}
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  ~TOwned() {
    if (p) Free(p);
  }
  T* release() {
    T* v = p;
    p = nullptr;
    return v;
  }
};

// BIO_free returns an int, while the template wants a function returning void, hence the wrapper.
void freeBio(BIO* b) { BIO_free(b); }
using TBio = TOwned<BIO, freeBio>;
using TX509 = TOwned<X509, X509_free>;
using TKey = TOwned<EVP_PKEY, EVP_PKEY_free>;
using TCms = TOwned<CMS_ContentInfo, CMS_ContentInfo_free>;
using TStore = TOwned<X509_STORE, X509_STORE_free>;

// The text of the oldest error of the queue (the first cause), the queue
// emptied.
std::string sslError(const std::string& fallback) {
  unsigned long first = ERR_get_error();
  while (ERR_get_error() != 0) {
  }
  if (first == 0) return fallback;
  const char* reason = ERR_reason_error_string(first);
  return reason ? std::string(reason) : fallback;
}

std::string trim(std::string s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// "name=value" items separated by ";" or line breaks.
std::string paramOf(const std::string& params, const std::string& name) {
  // The first matching item wins, and an item without '=' is skipped. Keys are lower-cased before
  // comparing, so name must be passed in lower case: " Cert = a.pem;key=b.pem" with "cert" gives
  // "a.pem". A value cannot contain ';', since that ends the item.
  std::size_t at = 0;
  while (at <= params.size()) {
    std::size_t end = params.find_first_of(";\r\n", at);
    if (end == std::string::npos) end = params.size();
    const std::string item = params.substr(at, end - at);
    const auto eq = item.find('=');
    if (eq != std::string::npos) {
      std::string key = trim(item.substr(0, eq));
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (key == name) return trim(item.substr(eq + 1));
    }
    at = end + 1;
  }
  return {};
}

// Password callback for an encrypted PEM key. OpenSSL takes the returned length, so no terminating
// zero is written; a phrase longer than the buffer is cut to size, and an unset variable gives 0.
int passphrase(char* buf, int size, int, void*) {
  const char* phrase = std::getenv(kSignPassphraseVariable);
  if (!phrase || size <= 0) return 0;
  const int n = static_cast<int>(std::min<std::size_t>(std::strlen(phrase), static_cast<std::size_t>(size)));
  std::memcpy(buf, phrase, static_cast<std::size_t>(n));
  return n;
}

std::string nameText(X509_NAME* name) {
  if (!name) return {};
  TBio out(BIO_new(BIO_s_mem()));
  // Without the ESC_MSB flag, letters outside ASCII come out as UTF-8 text instead of backslash
  // escapes.
  X509_NAME_print_ex(out.p, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long n = BIO_get_mem_data(out.p, &data);
  // The memory belongs to the BIO, so it is copied before out frees it.
  return std::string(data, static_cast<std::size_t>(n));
}

std::string serialText(X509* cert) {
  const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
  // A serial number may be longer than any built-in integer, so it goes through a BIGNUM to
  // hexadecimal.
  BIGNUM* bn = ASN1_INTEGER_to_BN(serial, nullptr);
  if (!bn) return {};
  char* hex = BN_bn2hex(bn);
  std::string out = hex ? hex : "";
  OPENSSL_free(hex);
  BN_free(bn);
  return out;
}

// The signing time of the first signer as "dd.mm.yyyy hh:mm:ss" (UTC).
std::string signingTime(CMS_ContentInfo* cms) {
  STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
  if (!infos || sk_CMS_SignerInfo_num(infos) == 0) return {};
  CMS_SignerInfo* si = sk_CMS_SignerInfo_value(infos, 0);
  // The attribute is optional, and its absence gives an empty text. The time is the one the
  // signer's own machine stated, not that of a timestamp service.
  const int at = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1);
  if (at < 0) return {};
  X509_ATTRIBUTE* attr = CMS_signed_get_attr(si, at);
  ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attr, 0);
  if (!value) return {};
  ASN1_TIME* t = nullptr;
  if (value->type == V_ASN1_UTCTIME) t = value->value.utctime;
  else if (value->type == V_ASN1_GENERALIZEDTIME) t = value->value.generalizedtime;
  std::tm tm{};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tm);
  return buf;
}

}  // namespace

struct TDocumentSigner::TKeys {
  TX509 cert;
  TKey key;
};

// The trusted certificates as read from their file for this session, and
// the signers' certificates whose chain they verified: a signature by one
// of those has only its own signature checked for a while, as verifying the
// same chain again answers the same (a chain is verified afresh once that
// while has passed, so that an expiry shows).
struct TDocumentSigner::TTrusted {
  TStore store;
  struct TVerified {
    TX509 cert;
    std::time_t at = 0;
  };
  std::deque<TVerified> verified;
  static constexpr std::time_t kFreshSeconds = 60;

  // A chain verified at second 1000 counts through 1059 and no longer at 1060. The test now >=
  // v.at rejects entries that lie in the future after the clock was set back.
  bool Verified(X509* cert, std::time_t now) const {
    for (const TVerified& v : verified)
      if (now - v.at < kFreshSeconds && now >= v.at && X509_cmp(v.cert.p, cert) == 0) return true;
    return false;
  }
  void Remember(X509* cert, std::time_t now) {
    for (TVerified& v : verified)
      if (X509_cmp(v.cert.p, cert) == 0) {
        // A known certificate only gets a new time and keeps its place, so the entry pushed out at
        // the limit of 16 is the one added first, not the one verified longest ago.
        v.at = now;
        return;
      }
    constexpr std::size_t kMost = 16;
    if (verified.size() >= kMost) verified.pop_front();
    // The caller's structure owns cert and will free it; the extra reference lets this entry keep
    // the certificate beyond that.
    if (X509_up_ref(cert) != 1) return;
    verified.emplace_back();
    verified.back().cert.p = cert;
    verified.back().at = now;
  }
};

// The last signature's bytes with the structure they were written from, so that a Verify right
// after Sign need not parse them again.
struct TDocumentSigner::TLastSigned {
  std::string bytes;
  TCms cms;
};

TDocumentSigner::TDocumentSigner() = default;
TDocumentSigner::~TDocumentSigner() = default;

void TDocumentSigner::SetTrustedCertificates(const std::string& path) {
  // Setting the same path again keeps the loaded store and the remembered signers; a changed file
  // under that path is read again only after Start or Finish.
  if (path != caFile_) trusted_.reset();
  caFile_ = path;
}

bool TDocumentSigner::Start() {
  started_ = true;
  error_.clear();
  trusted_.reset();
  return true;
}

bool TDocumentSigner::Finish() {
  keys_.reset();
  trusted_.reset();
  last_.reset();
  started_ = false;
  return true;
}

bool TDocumentSigner::HasKey() const { return keys_ && keys_->cert.p && keys_->key.p; }

bool TDocumentSigner::SetUserParams(const std::string& params) {
  // The old pair goes first, and the new one is installed only after both files are read and found
  // to match. Any failure therefore leaves the signer without a key, never with half a pair.
  keys_.reset();
  const std::string certFile = paramOf(params, "cert"), keyFile = paramOf(params, "key");
  if (certFile.empty() || keyFile.empty()) {
    error_ = "в параметрах подписи пользователя не названы сертификат (cert) и ключ (key)";
    return false;
  }
  auto keys = std::make_unique<TKeys>();
  {
    TBio in(BIO_new_file(certFile.c_str(), "r"));
    if (!in.p) {
      ERR_clear_error();
      error_ = "не читается сертификат " + certFile;
      return false;
    }
    keys->cert.p = PEM_read_bio_X509(in.p, nullptr, nullptr, nullptr);
    if (!keys->cert.p) {
      error_ = "сертификат " + certFile + " не прочитан: " + sslError("неизвестный формат");
      return false;
    }
  }
  {
    TBio in(BIO_new_file(keyFile.c_str(), "r"));
    if (!in.p) {
      ERR_clear_error();
      error_ = "не читается ключ " + keyFile;
      return false;
    }
    keys->key.p = PEM_read_bio_PrivateKey(in.p, nullptr, &passphrase, nullptr);
    if (!keys->key.p) {
      error_ = "ключ " + keyFile + " не прочитан: " + sslError("неверный формат или пароль");
      return false;
    }
  }
  if (X509_check_private_key(keys->cert.p, keys->key.p) != 1) {
    error_ = "ключ " + keyFile + " не соответствует сертификату " + certFile;
    ERR_clear_error();
    return false;
  }
  keys_ = std::move(keys);
  return true;
}

bool TDocumentSigner::Sign(const std::string& document, std::string& signature) {
  signature.clear();
  last_.reset();
  if (!HasKey()) {
    // A reason already recorded, such as an unreadable key file, is kept because it says more than
    // this general text.
    if (error_.empty()) error_ = "нет ключа подписи пользователя";
    return false;
  }
  TBio data(BIO_new_mem_buf(document.data(), static_cast<int>(document.size())));
  // CMS_DETACHED leaves the document out of the signature, so Verify needs it supplied again.
  // CMS_BINARY signs the bytes as they are, without converting line endings; Verify passes the
  // same flag.
  TCms cms(CMS_sign(keys_->cert.p, keys_->key.p, nullptr, data.p, CMS_DETACHED | CMS_BINARY));
  if (!cms.p) {
    error_ = "подпись не создана: " + sslError("ошибка подписи");
    return false;
  }
  TBio out(BIO_new(BIO_s_mem()));
  if (i2d_CMS_bio(out.p, cms.p) != 1) {
    error_ = "подпись не записана: " + sslError("ошибка записи");
    return false;
  }
  char* bytes = nullptr;
  const long n = BIO_get_mem_data(out.p, &bytes);
  signature.assign(bytes, static_cast<std::size_t>(n));
  last_ = std::make_unique<TLastSigned>();
  last_->bytes = signature;
  last_->cms.p = cms.release();
  return true;
}

bool TDocumentSigner::Verify(const std::string& document, const std::string& signature, std::string& info) {
  info.clear();
  if (signature.empty()) {
    info = "Подпись пуста";
    return false;
  }
  TCms cms;
  // Only identical bytes may reuse the kept structure. It is moved out and last_ is dropped, so it
  // serves one check at most and a second Verify parses the bytes.
  if (last_ && last_->bytes == signature) {
    cms.p = last_->cms.release();
  } else {
    TBio sig(BIO_new_mem_buf(signature.data(), static_cast<int>(signature.size())));
    cms.p = d2i_CMS_bio(sig.p, nullptr);
  }
  last_.reset();
  if (!cms.p) {
    info = "Подпись не читается: " + sslError("неверный формат");
    return false;
  }
  // Loaded on the first check that needs it. trusted_ is set only after a successful load, so a
  // failed one is tried again on the next call.
  if (!trusted_) {
    auto trusted = std::make_unique<TTrusted>();
    trusted->store.p = X509_STORE_new();
    if (caFile_.empty() || X509_STORE_load_file(trusted->store.p, caFile_.c_str()) != 1) {
      ERR_clear_error();
      info = caFile_.empty() ? "Не заданы доверенные сертификаты" : "Не читаются доверенные сертификаты " + caFile_;
      return false;
    }
    trusted_ = std::move(trusted);
  }
  // Signers whose chains were all verified a moment ago need only their
  // signatures checked; any other signature is verified whole.
  const std::time_t now = std::time(nullptr);
  bool chainsKnown = false;
  // Matches signers with the certificates carried in the signature itself, which must happen
  // before the loop can ask each signer for its certificate. One signer without a fresh entry is
  // enough to require full verification.
  if (CMS_set1_signers_certs(cms.p, nullptr, 0) >= 0) {
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.p);
    const int count = infos ? sk_CMS_SignerInfo_num(infos) : 0;
    chainsKnown = count > 0;
    for (int i = 0; i < count && chainsKnown; ++i) {
      X509* cert = nullptr;
      CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(infos, i), nullptr, &cert, nullptr, nullptr);
      chainsKnown = cert && trusted_->Verified(cert, now);
    }
  }
  // Errors left by the matching above would otherwise be reported as the cause if CMS_verify
  // fails, since sslError takes the oldest one.
  ERR_clear_error();
  TBio data(BIO_new_mem_buf(document.data(), static_cast<int>(document.size())));
  // CMS_NO_SIGNER_CERT_VERIFY skips only the certificate chains; the signatures and the document
  // digest are still checked. With checks at seconds 0, 30 and 60, the first and third verify the
  // chain and the second does not.
  const int ok = CMS_verify(cms.p, nullptr, trusted_->store.p, data.p, nullptr,
                            CMS_BINARY | (chainsKnown ? CMS_NO_SIGNER_CERT_VERIFY : 0));
  std::string who, serial;
  // Read even when the check failed, so the message can name the signer.
  if (STACK_OF(X509)* signers = CMS_get0_signers(cms.p)) {
    if (sk_X509_num(signers) > 0) {
      X509* c = sk_X509_value(signers, 0);
      who = nameText(X509_get_subject_name(c));
      serial = serialText(c);
    }
    // Only a full check renews an entry. If the short one did too, frequent checks would put off
    // the next chain verification without end.
    if (ok == 1 && !chainsKnown)
      for (int i = 0; i < sk_X509_num(signers); ++i) trusted_->Remember(sk_X509_value(signers, i), now);
    // The certificates still belong to the CMS structure, so only the stack holding them is freed.
    sk_X509_free(signers);
  }
  if (ok != 1) {
    info = "Подпись неверна: " + sslError("проверка не пройдена");
    if (!who.empty()) info += "; подписал: " + who;
    return false;
  }
  ERR_clear_error();
  info = "Подпись верна; подписал: " + who + "; серийный номер: " + serial;
  const std::string when = signingTime(cms.p);
  if (!when.empty()) info += "; время подписи: " + when;
  return true;
}

}  // namespace vt

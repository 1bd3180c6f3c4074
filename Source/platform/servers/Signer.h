#pragma once
// The document signer of the workplace, on OpenSSL 3: a user's certificate
// and private key sign a document's bytes into a detached CMS signature
// (DER), and a signature is checked against the trusted CA certificates.
//
//   TDocumentSigner s;
//   s.SetTrustedCertificates("/etc/vantor/ca.pem");
//   if (s.Start() && s.SetUserParams("cert=/home/u/u.crt;key=/home/u/u.key")) ...
//   std::string signature;
//   s.Sign(bytes, signature);
//   std::string info;
//   bool ok = s.Verify(bytes, signature, info);
//
// The user's parameters name the certificate ("cert") and the key ("key")
// files, items "name=value" separated by ";" or line breaks. A key under a
// pass phrase is opened with the phrase of the environment variable
// VANTOR_SIGN_PASSPHRASE; no phrase is ever taken from a parameter text.

#include <memory>
#include <string>

namespace vt {

inline constexpr const char* kSignPassphraseVariable = "VANTOR_SIGN_PASSPHRASE";

class TDocumentSigner {
 public:
  TDocumentSigner();
  ~TDocumentSigner();
  TDocumentSigner(const TDocumentSigner&) = delete;
  TDocumentSigner& operator=(const TDocumentSigner&) = delete;

  // The file of trusted CA certificates (PEM, one or more) the checks use.
  // They are read once a session, at the first check.
  void SetTrustedCertificates(const std::string& path);
  const std::string& TrustedCertificates() const { return caFile_; }

  // Starts a session; true when the signer is ready to check.
  bool Start();
  // Ends the session and forgets the key.
  bool Finish();
  // Loads the certificate and the key the parameters name; false (with
  // LastError) when a file is missing or unreadable, or the key does not
  // belong to the certificate.
  bool SetUserParams(const std::string& params);
  bool HasKey() const;

  // Signs the bytes; false (with LastError) without a key or on failure.
  bool Sign(const std::string& document, std::string& signature);
  // Checks the signature over the bytes: info is the signer, the serial
  // number and the signing time, or the reason of the failure.
  bool Verify(const std::string& document, const std::string& signature, std::string& info);

  const std::string& LastError() const { return error_; }

 private:
  struct TKeys;
  struct TTrusted;
  struct TLastSigned;
  std::unique_ptr<TKeys> keys_;
  std::unique_ptr<TTrusted> trusted_;
  // The signature made last, as made: a check of those very bytes needs
  // not read them back.
  std::unique_ptr<TLastSigned> last_;
  std::string caFile_;
  std::string error_;
  bool started_ = false;
};

}  // namespace vt

#pragma once
// Document sets over an FTP server. The settings of a server are one record
// of "Платформа.Синхронизация.ЭкспортИмпортДокументовЧерезFTP" (the one named
// "QuillFTP" unless the download is given another name):
//   "Платформа.Синхронизация.ЭкспортИмпорт.СохранитьДокументНаСерверЧерезFTP":
//     "ХМЛДокумент" wrapped in "Документы", formatted and saved as the local
//     export file (stem from the settings, date and region, "-" alias);
//     with "ЗапроситьДопПараметрыВыгрузки" 1 the extra-parameters screen is
//     shown first ("Результат": its modal result) and a chosen parameter
//     code names the file instead; a post-processing controller of the
//     layer gets "ЛокальныйПутьФайла";
//   "…ЭкспортИмпорт.ЗакачатьФайлНаСерверЧерезFTP": that file put to the
//     server (binary); the outcome is a message to the user;
//   "…ЭкспортИмпорт.СкачатьФайлFTPСервера": the files matching the pattern in
//     each remote download folder fetched into the local download folder
//     ("Результат" one line per file, "Статус");
//   "Платформа.Интерфейсы.РедакторДокументов.ПолучитьИменаФайловДляИмпортаFTP":
//     the local "*.xml" files of the download folder -> "ФайлыДляЗагрузки".
// The transfer is plain FTP; explicit TLS with a verified certificate is
// asked by the environment VANTOR_FTP_TLS=1 (VANTOR_FTP_CA_FILE names the
// certificate authorities when the system's are not the ones). The
// password of the settings goes to the server only: no message, log line
// or answer carries it.

#include <string>
#include <vector>

#include "platform/itf/Controller.h"

namespace vt {

inline constexpr const char* kFtpSettingsLayerAlias = "Платформа.Синхронизация.ЭкспортИмпортДокументовЧерезFTP";
inline constexpr const char* kFtpPostProcessingLayerAlias =
    "Платформа.Синхронизация.ЭкспортИмпортДокументовЧерезFTPПостОбработка";
inline constexpr const char* kFtpExtraParamsInterfaceName =
    "Платформа.Интерфейсы.Синхронизация.ИнтерфейсЭкспортаИмпортаДокументовЧерезFTPДопПараметры";
inline constexpr const char* kFtpDefaultSetting = "QuillFTP";

// The stem of export file names: every "%date%" (any case) replaced by the
// date (integer yyyymmdd) as "yyyy-mm-dd", every "%region%" by the region.
std::string FtpExportStem(const std::string& pattern, const std::string& region, int date);

// A name the server listed, fit to be a local file name: not empty, no
// separator, no "." or "..", no control byte.
bool FtpSafeFileName(const std::string& name);

// One connection to an FTP server (libcurl). Paths are relative to the
// login folder (a leading "/" is the server's root as the login sees it).
class TFtpConnection {
 public:
  TFtpConnection(const std::string& host, int port, const std::string& user, const std::string& password);
  ~TFtpConnection();
  TFtpConnection(const TFtpConnection&) = delete;
  TFtpConnection& operator=(const TFtpConnection&) = delete;

  bool Put(const std::string& localFile, const std::string& remoteFile);
  bool Get(const std::string& remoteFile, const std::string& localFile);
  bool Delete(const std::string& remoteFile);
  // The names in the folder that match the pattern (case ignored); false
  // when the folder cannot be listed.
  bool List(const std::string& folder, const std::string& pattern, std::vector<std::string>& names);
  // The server's last answer (or the transfer's error), the password
  // masked.
  std::string LastResponse() const;

 private:
  bool Perform(const std::string& path);
  std::string Url(const std::string& path) const;
  void* curl_ = nullptr;
  std::string base_, password_;
  std::string lastLine_, error_;
  std::string body_;
};

class TSaveDocumentToFileFTP : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TUploadFileToServerFTP : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TDownloadFileServerFTP : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TGetNamesFilesToImportFTP : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace vt

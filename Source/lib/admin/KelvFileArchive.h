#pragma once
// Macro archives: the combined file in which the installable files of the
// remote workplace travel, kept in a BLOB field of a layer record (normally
// "Кельв" of "Платформа.Контроллеры.Макросы").
//
// The combined file (all integers unsigned 32-bit little-endian): the
// signature 0xAAF0DDAA, 4 reserved bytes (written 0, skipped when read),
// then entries up to the end: the marker 0xAAF0DD01, the name length N
// (never 0), the name in windows-1251 with "\" separators plus one zero
// byte, the data length S and the S bytes of the file. On disk names use
// "/".
//
// Registered by the layer-description editor's unit (shared instances):
//   "Платформа.Контроллеры.Макросы_СформироватьАрхив" (TPackUpdaterFilesToBlob):
//     "Слой" and "Директория" required, "ИмяПоля" (default "Кельв"): packs
//     the subfolders "Kelv_OCX", "Шаблоны" and "Файлы_Кельв" of the folder
//     into the field of the current record (cleared when nothing is packed);
//   "Платформа.Контроллеры.Макросы_РаспаковатьАрхив" (TUnpackUpdaterFilesFromBlob):
//     "Слой" required, "ИмяПоля", "Директория" (in, or out: a new temporary
//     folder): unpacks the field of the current record.
// An entry whose name would leave the target (a ".." part, an absolute
// name, a drive letter) stops the unpacking before anything of it is
// written; the packer removes its temporary file when it fails.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"

namespace vt {

inline constexpr std::uint32_t kCombinedFileSignature = 0xAAF0DDAA;
inline constexpr std::uint32_t kCombinedEntryMarker = 0xAAF0DD01;
inline constexpr const char* kCombinedFilePrefix = "KelvFileBatch";
inline constexpr std::size_t kPackChunk = 16384;
inline constexpr std::size_t kUnpackChunk = 1048576;
inline constexpr const char* kPackArchiveController = "Платформа.Контроллеры.Макросы_СформироватьАрхив";
inline constexpr const char* kUnpackArchiveController = "Платформа.Контроллеры.Макросы_РаспаковатьАрхив";
inline constexpr const char* kArchiveFieldDefault = "Кельв";

// The system's temporary folder, ending with "/".
std::string SystemTempDir();

// Creates a new temporary file for writing (its name begins with prefix)
// in the temporary folder; answers its descriptor and name. Raises "Не
// удалось создать временный файл <path>".
int CreateTempFile(const std::string& prefix, std::string& fileName);

// Appends the file to the combined file open as handle; with handle -1 a
// temporary file "KelvFileBatch…" is made first (handle and tempName then
// name it) and gets the header. The entry's name is the file's path
// relative to the folder that holds baseFolder. The caller closes and
// deletes the temporary file.
void PutFileToCombinedFile(const std::string& fileName, const std::string& baseFolder, int& handle,
                           std::string& tempName);

// A new empty folder in the temporary folder: "LayersKelvUnpack", else
// "LayersKelvUnpack000", "…001" and so on (path without final "/").
std::string CreateTemporaryDir();

// Unpacks combined-file bytes into the folder; onChunk (when set) hears of
// every chunk written (the file's path and the chunk's size). Errors name
// "TUnpackUpdaterFilesFromBlob" first, as the controller's do.
void UnpackCombinedFile(std::string_view bytes, const std::string& target,
                        const std::function<void(const std::string& path, std::size_t size)>& onChunk = {});

class TPackUpdaterFilesToBlob : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

class TUnpackUpdaterFilesFromBlob : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

// Registers the two controllers (called by the layer-description editor's
// registration routine).
void InitModule_KelvFileArchive();

}  // namespace vt

#pragma once
// The script module "Encoding" (module 20015): MIME base64 of streams and
// of strings for scripts. Strings are encoded as their windows-1251 bytes;
// a character outside that code page is an error.

#include <string>
#include <vector>

#include "lib/com/ScriptModuleBase.h"
#include "platform/automation/Guid.h"
#include "platform/servers/DataSetStream.h"

namespace vt {

inline constexpr int kEncodingModule = 20015;
inline constexpr TGuid kClsidEncoding = TGuid::Parse("{2158BA57-6E2C-4846-ABA7-1BDA10A4C4C7}");
inline constexpr int kEncoderType = 1110;

// A stream object over a script's stream: the counts of its reads and
// writes (0 when the stream fails), its seek and set-size.
class TExternStream {
 public:
  explicit TExternStream(Ptr<IDataStream> stream);
  std::size_t Read(void* buffer, std::size_t count);
  std::size_t Write(const void* data, std::size_t count);
  // The low 32 bits of the new position.
  std::uint32_t Seek(std::int32_t offset, int origin);
  void SetSize(std::int64_t size);

 private:
  Ptr<IDataStream> stream_;
};

// The base64 codec: reads the source from its position in blocks of 510
// bytes, writes lines of 76 characters each closed by CR LF (the last line
// only when it is full); decoding skips every character outside the
// alphabet and "=", and writes one to three bytes per group of four.
void EncodeBase64(TExternStream& source, TExternStream& target);
void DecodeBase64(TExternStream& source, TExternStream& target);

struct IEncodingHelper : virtual IInterface {
  virtual void EncodeStream(const Ptr<IDataStream>& source, const Ptr<IDataStream>& target) = 0;
  virtual void DecodeStream(const Ptr<IDataStream>& source, const Ptr<IDataStream>& target) = 0;
  virtual std::string EncodeString(const std::string& text) = 0;
  virtual std::string DecodeString(const std::string& text) = 0;
};

class TEncodingHelper : public TBaseObject, public virtual IEncodingHelper {
 public:
  void EncodeStream(const Ptr<IDataStream>& source, const Ptr<IDataStream>& target) override;
  void DecodeStream(const Ptr<IDataStream>& source, const Ptr<IDataStream>& target) override;
  // Raises for a character outside windows-1251.
  std::string EncodeString(const std::string& text) override;
  // Raises for decoded bytes that are no text of windows-1251.
  std::string DecodeString(const std::string& text) override;
};

const std::vector<TDravoTypeRow>& EncodingDeclaration();

class TEncodingImpl : public TBaseImpl {
 protected:
  std::uint16_t GetModuleID() override { return kEncodingModule; }
  void RegIdentifiers(IDravoRegistrar& registrar) override;
  bool InvokeMethod(IDravoCallContext& context, int id, int typeCode, int argCount) override;
};

// Registers "Vozadi.Encoding" and the module class for the script executors.
void RegisterEncodingModule();

}  // namespace vt

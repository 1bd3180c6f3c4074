/*
 * Converts data between raw bytes and Base64 text and offers this to scripts as an encoder object.
 * A script call arrives in InvokeMethod, which either creates the encoder or passes the arguments
 * to its helper. The helper wraps the source and target in TExternStream and runs one of the two
 * block loops, which keep no state between calls. The string methods use the same loops over
 * in-memory streams and convert between UTF-8 and windows-1251 on the way. The ids in the
 * declaration table must match the cases in InvokeMethod.
 */
#include "lib/com/EncodingModule.h"

#include <QByteArray>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {
// A multiple of three, so a full read leaves no bytes over: 510 bytes become 680 characters, which
// is eight lines of 76 with 72 characters still pending.
constexpr std::size_t kReadBlock = 510;
constexpr int kLineLength = 76;

// Padding counts as part of the alphabet, so a padded last group also reaches four characters in
// DecodeBase64.
bool inAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

// The index counts from zero, while the error message counts arguments from one.
Ptr<IDataStream> streamArg(IDravoCallContext& c, int index) {
  Ptr<IInterface> p = c.ParamAsInterface(index);
  Ptr<IDataStream> s = Query<IDataStream>(p);
  if (!s) throw EIntfCastError("Encoding", "", "аргумент " + std::to_string(index + 1) + " не является потоком");
  return s;
}
}  // namespace

TExternStream::TExternStream(Ptr<IDataStream> stream) : stream_(std::move(stream)) {
  if (!stream_) throw EIntfCastError("TExternStream", "Create", "нет потока");
}

// An exception from the stream turns into a count of 0, which the encoding and decoding loops take
// as the end of the data. Seek and SetSize let exceptions through.
std::size_t TExternStream::Read(void* buffer, std::size_t count) {
  try {
    return stream_->Read(buffer, count);
  } catch (...) {
    return 0;
  }
}

std::size_t TExternStream::Write(const void* data, std::size_t count) {
  try {
    return stream_->Write(data, count);
  } catch (...) {
    return 0;
  }
}

std::uint32_t TExternStream::Seek(std::int32_t offset, int origin) {
  // Only the low 32 bits of the position are returned, so a position of 4294967301 comes back as
  // 5.
  return static_cast<std::uint32_t>(stream_->Seek(static_cast<std::int64_t>(offset), origin) & 0xFFFFFFFF);
}

void TExternStream::SetSize(std::int64_t size) { stream_->SetSize(size); }

void EncodeBase64(TExternStream& source, TExternStream& target) {
  char block[kReadBlock];
  QByteArray pending;  // encoded characters not yet written as a line
  // Writes each full line with a line break; with all set, the shorter rest follows without one.
  // So 57 source bytes give 76 characters and a break, and 58 give that line plus four characters.
  auto flushLines = [&](bool all) {
    int at = 0;
    while (pending.size() - at >= kLineLength) {
      target.Write(pending.constData() + at, kLineLength);
      target.Write("\r\n", 2);
      at += kLineLength;
    }
    if (all && pending.size() > at) {
      target.Write(pending.constData() + at, static_cast<std::size_t>(pending.size() - at));
      at = static_cast<int>(pending.size());
    }
    pending.remove(0, at);
  };
  QByteArray raw;  // bytes read and not yet encoded (fewer than three)
  for (;;) {
    const std::size_t n = source.Read(block, kReadBlock);
    if (n == 0) break;
    // Whole groups of three bytes encode without padding, so the pieces
    // join; a short read leaves its last one or two bytes for the next.
    raw.append(block, static_cast<int>(n));
    const int whole = raw.size() - raw.size() % 3;
    pending.append(raw.left(whole).toBase64());
    raw.remove(0, whole);
    flushLines(false);
  }
  // Only here can padding arise, because the loop encodes whole groups of three; with nothing left
  // over this appends nothing.
  pending.append(raw.toBase64());
  flushLines(true);
}

void DecodeBase64(TExternStream& source, TExternStream& target) {
  char block[kReadBlock];
  // Lives outside the read loop because four characters that belong together may be split across
  // two reads or by a line break.
  QByteArray group;
  for (;;) {
    const std::size_t n = source.Read(block, kReadBlock);
    if (n == 0) break;
    for (std::size_t i = 0; i < n; ++i) {
      if (!inAlphabet(block[i])) continue;
      group.append(block[i]);
      if (group.size() == 4) {
        const QByteArray bytes = QByteArray::fromBase64(group);
        if (!bytes.isEmpty()) target.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        group.clear();
      }
    }
  }
  // An unfinished last group gives what its characters hold.
  if (!group.isEmpty()) {
    // Three characters such as "QUI" still give the two bytes "AB"; a single character holds only
    // six bits and gives none.
    const QByteArray bytes = QByteArray::fromBase64(group);
    if (!bytes.isEmpty()) target.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
}

// Works from the current positions of both streams: nothing here rewinds them or truncates the
// target.
void TEncodingHelper::EncodeStream(const Ptr<IDataStream>& source, const Ptr<IDataStream>& target) {
  TExternStream from(source), to(target);
  EncodeBase64(from, to);
}

void TEncodingHelper::DecodeStream(const Ptr<IDataStream>& source, const Ptr<IDataStream>& target) {
  TExternStream from(source), to(target);
  DecodeBase64(from, to);
}

// The Base64 covers windows-1251 bytes, not UTF-8: "Я" is the single byte DF and becomes "3w==".
// Results of 76 characters or more contain line breaks, which DecodeString skips.
std::string TEncodingHelper::EncodeString(const std::string& text) {
  std::string bytes;
  if (!Utf8ToCp1251(text, bytes))
    throw EBaseException("TEncodingHelper", "EncodeString",
                         "строка содержит символы вне кодовой страницы windows-1251");
  Ptr<IDataStream> out = NewDataStream();
  TExternStream from(NewDataStream(std::move(bytes))), to(out);
  EncodeBase64(from, to);
  return out->ReadAll();
}

std::string TEncodingHelper::DecodeString(const std::string& text) {
  Ptr<IDataStream> out = NewDataStream();
  TExternStream from(NewDataStream(text)), to(out);
  DecodeBase64(from, to);
  std::string utf;
  if (!Cp1251ToUtf8(out->ReadAll(), utf))
    throw EBaseException("TEncodingHelper", "DecodeString", "байты строки не являются текстом windows-1251");
  return utf;
}

const std::vector<TDravoTypeRow>& EncodingDeclaration() {
  constexpr int S = dtString, H = dtHostObject;
  static const std::vector<TDravoTypeRow> d = {
      {"", 0, -1, {{1, "Кодировщик", kEncoderType, 0, {}}}},
      {"Кодировщик",
       kEncoderType,
       -1,
       {
           {1, "КодироватьПоток", dtVariant, DravoArgCounts(2, 2), {{"Источник", H}, {"Приемник", H}}},
           {2, "ДекодироватьПоток", dtVariant, DravoArgCounts(2, 2), {{"Источник", H}, {"Приемник", H}}},
           {3, "КодироватьСтроку", S, DravoArgCounts(1, 1), {{"Источник", S}}},
           {4, "ДекодироватьСтроку", S, DravoArgCounts(1, 1), {{"Источник", S}}},
       }},
  };
  return d;
}

void TEncodingImpl::RegIdentifiers(IDravoRegistrar& registrar) { DeclareDravoTypes(registrar, EncodingDeclaration()); }

bool TEncodingImpl::InvokeMethod(IDravoCallContext& c, int id, int typeCode, int) {
  // Type code 0 is the module's own level, where id 1 makes a new encoder on every call.
  if (typeCode == 0) {
    if (id != 1) return false;
    c.SetValue(Variant(Ptr<IInterface>(static_cast<IEncodingHelper*>(Make<TEncodingHelper>().get()))));
    return true;
  }
  CheckObjectExist(c, id, typeCode);
  if (typeCode != kEncoderType) return false;
  Ptr<IEncodingHelper> helper = Query<IEncodingHelper>(Ptr<IInterface>(c.SelfObject()));
  if (!helper) throw EIntfCastError("Encoding", "", "объект не является кодировщиком");
  switch (id) {
    // The two stream arguments may be evaluated in either order, so if neither is a stream, which
    // one the error names is not fixed.
    case 1: helper->EncodeStream(streamArg(c, 0), streamArg(c, 1)); break;
    case 2: helper->DecodeStream(streamArg(c, 0), streamArg(c, 1)); break;
    case 3: c.SetValueString(helper->EncodeString(c.ParamAsString(0))); break;
    case 4: c.SetValueString(helper->DecodeString(c.ParamAsString(0))); break;
    default: break;
  }
  return true;  // every id of the type counts as served
}

void RegisterEncodingModule() {
  TClassInfo c;
  c.serverName = "Vozadi";
  c.className = "Encoding";
  c.clsid = kClsidEncoding;
  c.description = "";
  c.threading = ThreadingModel::Single;
  c.kind = FactoryKind::Plain;
  c.multipleInstances = true;
  c.create = [] { return Ptr<IInterface>(static_cast<IDravoModule*>(Make<TEncodingImpl>().get())); };
  ClassRegistry().Register(std::move(c));
  RegisterDravoModuleClass("Encoding", [] { return Ptr<IDravoModule>(Make<TEncodingImpl>()); });
}

}  // namespace vt

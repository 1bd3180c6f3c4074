/*
 * Turns registry nodes into image lists with a parallel vector of picture names. A request goes
 * from PictureCollection through the object factory to GetChild, which splits the path, finds or
 * creates the list and lets it load the named collection. Lists are cached in the factory and
 * create their collections unloaded; the bitmaps are read at the first request for a collection.
 * The raw pointers handed out rely on that cache for their lifetime.
 */
#include "lib/screens/PictureCollections.h"

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/controls/DrawingApplication.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/host/Project.h"
#include "platform/host/Registry.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kNotFoundText = "В реестре не найдены ресурсы картинок по пути: ";

bool isSizeOrComment(const std::string& name) {
  return SameText(name, "Высота") || SameText(name, "Ширина") || SameText(name, "Комментарий");
}

// A picture that cannot be read goes without its picture: the others of
// its collection are there all the same.
void badPicture(const std::string& name) {
  LogEvent("Ошибка чтения картинки \"" + name + ". Возможно ее размер не корректен\"", llWarning, 0);
}

// The largest side of a collection's pictures: the image list is sized
// before any picture is read.
constexpr int kMaxPictureSide = 1024;

// The picture of a bitmap: its transparent colour (that of the lower-left
// pixel) taken out; a picture of another size is cut or padded from its
// upper-left corner to the list's size, never scaled.
QPixmap maskedPicture(const QImage& bitmap, int width, int height) {
  // The fixed 32-bit format is what allows a scan line to be read as an array of QRgb below.
  QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
  // Alpha is forced to opaque here and in the comparison, so only the colour decides. Every pixel
  // of that colour becomes transparent, also inside the picture.
  const QRgb transparent = image.pixel(0, image.height() - 1) | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] | 0xFF000000u) == transparent) line[x] = 0;
  }
  // In a 16 by 16 list, a picture 20 wide loses its right 4 columns, and one 12 wide gets 4
  // transparent columns on the right.
  if (width > 0 && height > 0 && (image.width() != width || image.height() != height)) {
    QImage fitted(width, height, QImage::Format_ARGB32);
    fitted.fill(0);
    for (int y = 0; y < std::min(height, image.height()); ++y)
      for (int x = 0; x < std::min(width, image.width()); ++x) fitted.setPixel(x, y, image.pixel(x, y));
    image = fitted;
  }
  return QPixmap::fromImage(image);
}

// A list path stays below the edition root of the registry.
bool listPathAllowed(const std::string& listPath) {
  // A remaining percent sign means a placeholder was not replaced, so the path is refused.
  if (!IsSafeRegistryPath(listPath) || listPath.find('%') != std::string::npos) return false;
  const std::string root = GetRemoteReestrRootName();
  // The backslash is part of the prefix so that a sibling node whose name merely begins with the
  // root's name does not match.
  return SameText(listPath, root) || StartsWithText(listPath, root + "\\");
}

}  // namespace

// ---- TCustomResource ----------------------------------------------------------

TCustomResource::TCustomResource(Ptr<IRegistryNode> node, void* creator)
    : node_(std::move(node)), name_(node_ ? node_->Name() : std::string()), creator_(creator) {}

// ---- TPictureResource ---------------------------------------------------------

TPictureResource::TPictureResource(Ptr<IRegistryNode> node, TPicturesListResource* list)
    : TCustomResource(std::move(node), list), images_(std::make_unique<TImageList>()) {}

TPictureResource::~TPictureResource() = default;

// The position in imageNames_ is also the index in images_, which LoadResource keeps in step. With
// duplicate names the first one wins.
int TPictureResource::GetImageIndexByName(const std::string& name) const {
  for (std::size_t i = 0; i < imageNames_.size(); ++i)
    if (SameText(imageNames_[i], name)) return static_cast<int>(i);
  return -1;
}

void TPictureResource::LoadResource() {
  if (!node_) return;
  // A missing entry gives 16; a value outside 1 to kMaxPictureSide throws. Both sizes are read
  // before anything is cleared, so a bad size leaves the present pictures untouched.
  auto readSize = [&](const char* entry) {
    Ptr<IRegistryEntry> e = node_->GetEntry(entry);
    if (!e) return 16;
    const auto side = e->AsInteger();
    if (side < 1 || side > kMaxPictureSide)
      throw Exception("Недопустимый размер картинок набора \"" + name_ + "\": " + std::string(entry) + " = " +
                      std::to_string(side) + " (допустимо от 1 до " + std::to_string(kMaxPictureSide) + ")");
    return static_cast<int>(side);
  };
  height_ = readSize("Высота");
  width_ = readSize("Ширина");
  // QPixmap needs a running GUI application, so this must succeed before the first picture is
  // built.
  if (!EnsureDrawingApplication())
    throw Exception("Картинки набора \"" + name_ + "\" недоступны: в этом запуске нечем рисовать");
  // Pictures and names are cleared together, so a repeated load starts from index 0 in both.
  images_->Clear();
  imageNames_.clear();
  images_->SetSize(width_, height_);
  for (int i = 0; i < node_->EntryCount(); ++i) {
    Ptr<IRegistryEntry> entry = node_->EntryAt(i);
    // Size and comment entries, and entries that are not streams, are no pictures and are passed
    // over without a warning.
    if (!entry || isSizeOrComment(entry->Name()) || entry->Kind() != rkStream) continue;
    const std::string bytes = entry->Data();
    QImage bitmap;
    if (bytes.empty() ||
        !bitmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP") ||
        bitmap.isNull()) {
      badPicture(entry->Name());
      // Skipped before Add, so an unreadable picture takes no index: if the second of three fails,
      // the third gets index 1.
      continue;
    }
    const int index = images_->Add(QIcon(maskedPicture(bitmap, width_, height_)));
    // The name goes in at the index Add returned, which keeps both sequences aligned; the bound
    // keeps the insertion point within the vector.
    imageNames_.insert(imageNames_.begin() + std::min<std::size_t>(index, imageNames_.size()), entry->Name());
  }
  // Set last, so that a load ended by an exception is tried again at the next CheckLoaded.
  loaded_ = true;
}

// ---- TPicturesListResource ----------------------------------------------------

TPicturesListResource::TPicturesListResource(const std::string& listPath, void* factory)
    : TCustomResource(nullptr, factory) {
  // The base class received no node because the registry has to be found first; node_ and name_
  // are filled in here. A node that cannot be opened leaves node_ null, and LoadResource then
  // yields an empty list.
  const std::string path = ReplaceRegRoot(listPath);
  Ptr<IProject> project = GetProjectItf();
  Ptr<IRegistry> registry = project ? project->Registry() : nullptr;
  if (!registry) RaiseNoInterface(project.get(), "IRegistry", typeid(IRegistry));
  Ptr<IRegistryNode> root = registry->Root();
  if (!root) throw ERegistryError("TPicturesListResource", "Create", "Реестр конфигурации недоступен");
  node_ = path.empty() ? root : root->OpenNode(path);
  name_ = node_ ? node_->Name() : std::string();
}

// Only creates the collection objects. Their bitmaps wait for GetPicturesByName, so one faulty
// collection does not prevent the others from being used.
void TPicturesListResource::LoadResource() {
  collections_.clear();
  if (!node_) return;
  for (const std::string& name : node_->NodeNames())
    if (Ptr<IRegistryNode> child = node_->OpenNode(name)) collections_.push_back(Make<TPictureResource>(child, this));
}

TPictureResource* TPicturesListResource::GetPicturesByName(const std::string& name) {
  for (const auto& c : collections_)
    if (SameText(c->Name(), name)) {
      c->CheckLoaded();
      return c.get();
    }
  return nullptr;
}

// ---- TPictureResourceFactory --------------------------------------------------

Ptr<IInterface> TPictureResourceFactory::GetChild(const std::string& name) {
  const std::string path = ReplaceRegRoot(name);
  // The last backslash separates the collection from its list: "A\B\C" gives list path "A\B" and
  // collection "C".
  const auto cut = path.rfind('\\');
  const std::string listPath = cut == std::string::npos ? std::string() : path.substr(0, cut);
  const std::string collection = cut == std::string::npos ? path : path.substr(cut + 1);
  if (!listPathAllowed(listPath)) throw Exception(kNotFoundText + listPath);
  TPicturesListResource* list = nullptr;
  // No early exit is needed: a path is added only when no key matches it, so at most one entry
  // fits.
  for (auto& [key, l] : lists_)
    if (SameText(key, listPath)) list = l.get();
  if (!list) {
    auto made = Make<TPicturesListResource>(listPath, this);
    made->LoadResource();
    // Cached only after loading, so an exception on the way leaves no half-made list behind. Child
    // nodes added to the registry later are not seen by a cached list.
    lists_.emplace_back(listPath, made);
    list = made.get();
  }
  TPictureResource* pictures = list->GetPicturesByName(collection);
  if (!pictures) throw Exception(kNotFoundText + listPath);
  return Ptr<IInterface>(static_cast<IObject*>(pictures));
}

void TPictureResourceFactory::DoFinalize() {
  // Releases the factory's hold on the collections; raw pointers obtained from PictureCollection
  // must not be used past this point.
  lists_.clear();
  TDynamicObjectFactory::DoFinalize();
}

// The local reference ends on return; the collection stays alive because the factory's cached list
// still holds it.
TPictureResource* PictureCollection(const std::string& path) {
  Ptr<IInterface> obj = ObjectFactory().CreateObject(std::string(kPictureListsCaption) + "." + path);
  auto* pictures = dynamic_cast<TPictureResource*>(obj.get());
  if (!pictures) throw Exception(kNotFoundText + path);
  return pictures;
}

void InitModule_uPicturesListFactory() {
  ObjectFactory().RegisterFactory(kPictureListsFactory, Make<TPictureResourceFactory>(), kPictureListsCaption);
}

namespace {
const bool kRoutineSet = (SetModuleInitRoutine("uPicturesListFactory", &InitModule_uPicturesListFactory), true);
}

}  // namespace vt

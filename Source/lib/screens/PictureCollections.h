#pragma once
// Picture collections kept in the host's configuration registry. A picture
// list is one registry node; each of its child nodes is a collection whose
// stream entries hold Windows bitmaps (the entry name is the picture name)
// and whose entries "Высота" and "Ширина" give the pictures' height and
// width (16 when missing). Callers ask the object factory for
// "КоллекцииКартинок." followed by "<list path>\<collection name>" and get
// the collection, loaded; every list and collection is read once per
// process and lives until the factory goes.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/ObjectFactory.h"

namespace vt {

struct IRegistryNode;
class TImageList;
class TPicturesListResource;

inline constexpr const char* kPictureListsFactory = "System.PictureLists";
inline constexpr const char* kPictureListsCaption = "КоллекцииКартинок";
// The list of the system's own collections.
inline constexpr const char* kSystemPicturesPath = "%root%\\Ресурсы\\Наборы картинок";

// What a list and a collection share: the registry node and its name.
class TCustomResource : public TBaseObject {
 public:
  TCustomResource(Ptr<IRegistryNode> node, void* creator);
  const std::string& Name() const { return name_; }
  IRegistryNode* Node() const { return node_.get(); }
  virtual void LoadResource() = 0;

 protected:
  Ptr<IRegistryNode> node_;
  std::string name_;
  void* creator_;  // the list of a collection, the factory of a list; not owned
};

// One picture collection.
class TPictureResource : public TCustomResource {
 public:
  TPictureResource(Ptr<IRegistryNode> node, TPicturesListResource* list);
  ~TPictureResource() override;
  // The pictures; the list lives as long as the collection.
  TImageList* Images() const { return images_.get(); }
  const std::vector<std::string>& ImageNames() const { return imageNames_; }
  // The index of a picture name (letter case aside); -1 when none. Does not
  // load the collection.
  int GetImageIndexByName(const std::string& name) const;
  bool PicturesLoaded() const { return loaded_; }
  void CheckLoaded() {
    if (!loaded_) LoadResource();
  }
  // Reads the sizes and the pictures (see the unit's comment). A picture
  // entry that is not a bitmap raises "Ошибка чтения картинки \"<name>.
  // Возможно ее размер не корректен\"" and leaves the collection unloaded.
  void LoadResource() override;

 private:
  std::vector<std::string> imageNames_;
  int height_ = 16, width_ = 16;
  std::unique_ptr<TImageList> images_;
  bool loaded_ = false;
};

// One picture list: its collections in registry order, unloaded until asked.
class TPicturesListResource : public TCustomResource {
 public:
  // Opens the node of the list path (after "%root%" is replaced) below the
  // project registry's root.
  TPicturesListResource(const std::string& listPath, void* factory);
  void LoadResource() override;
  // The first collection of the name (letter case aside), loaded; nil when none.
  TPictureResource* GetPicturesByName(const std::string& name);
  const std::vector<Ptr<TPictureResource>>& Collections() const { return collections_; }

 private:
  std::vector<Ptr<TPictureResource>> collections_;
};

// The factory "System.PictureLists" ("КоллекцииКартинок"): a child name is
// "<list path>\<collection name>".
class TPictureResourceFactory : public TDynamicObjectFactory {
 public:
  Ptr<IInterface> GetChild(const std::string& name) override;
  // How many list paths were read so far.
  int ListCount() const { return static_cast<int>(lists_.size()); }

 protected:
  void DoFinalize() override;

 private:
  std::vector<std::pair<std::string, Ptr<TPicturesListResource>>> lists_;
};

// The collection at a registry path through the object factory; raises the
// factory's error, or when the object is no collection.
TPictureResource* PictureCollection(const std::string& path);

void InitModule_uPicturesListFactory();

}  // namespace vt

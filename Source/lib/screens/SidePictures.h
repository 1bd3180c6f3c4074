#pragma once
// Side pictures of grid rows. A side picture is a named rule with its own
// image collection; its controllers, connected to its event
// "ПолучитьИндексКартинки", choose an image of that collection and a hint
// for the grid's current record. The pictures of one grid form a schema,
// which joins the grid's own record images and the pictures' collections
// into one image list: a picture's local index plus its offset in that list
// is the index the grid draws.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TCoolGrid;
class TImageList;

inline constexpr const char* kSidePictureIndexEvent = "ПолучитьИндексКартинки";
inline constexpr const char* kSidePictureImagesEvent = "ПолучитьКоллекциюКартинок";
inline constexpr const char* kSidePictureAddedEvent = "ДобавлениеНовойКартинки";

struct ISidePicture : virtual IInterface {
  virtual TImageList* GetImages() = 0;
  // Fires "ПолучитьИндексКартинки" with "Грид"; false when no "Индекс" came
  // back (index and hint then stay as they were).
  virtual bool GetImageIndexAndHint(TCoolGrid* grid, int& index, std::string& hint) = 0;
  virtual void GetName(std::string& name) = 0;
};

struct ISidePicturesSchema : virtual IInterface {
  // The first picture of the name (letter case counts); nil when none.
  virtual Ptr<ISidePicture> GetPictureByName(const std::string& name) = 0;
  // Raises the list's index error outside [0, GetCount).
  virtual Ptr<ISidePicture> GetPictureByIndex(int index) = 0;
  virtual int GetCount() = 0;
  // The joined image list, owned by the schema.
  virtual TImageList* GetImages() = 0;
  virtual void AddSidePicture(Ptr<ISidePicture> picture) = 0;
  // The picture's answer moved by its offset; raises "Передана
  // некорректная коллекция боковых картинок" for a picture not in the schema.
  virtual bool GetGlobalImageIndexAndHint(TCoolGrid* grid, ISidePicture* picture, int& index, std::string& hint) = 0;
  // The grid's own record images come first (nil: none).
  virtual void SetFirstImageList(TImageList* images) = 0;
};

class TSidePicture : public TEventedObject, public virtual ISidePicture {
 public:
  // A picture made in code: no controllers, no event fired.
  TSidePicture(std::string name, bool ownsImages, TImageList* images);
  // A described picture, its controllers already connected by the caller:
  // fires "ПолучитьКоллекциюКартинок" and takes "Результат" (an image
  // list; owned only when "УдалятьСписокКартинокПриОсвобождении" is
  // present), else an empty list of its own.
  explicit TSidePicture(std::string name);
  void TakeImagesFromEvent();
  ~TSidePicture() override;

  TImageList* GetImages() override { return images_; }
  bool GetImageIndexAndHint(TCoolGrid* grid, int& index, std::string& hint) override;
  void GetName(std::string& name) override { name = name_; }
  bool OwnsImages() const { return owns_; }
  Ptr<IList> EnumConnectionPoints() override;

 private:
  std::string name_;
  TImageList* images_ = nullptr;
  bool owns_ = false;
};

class TSidePictures : public TEventedObject, public virtual ISidePicturesSchema {
 public:
  TSidePictures();
  ~TSidePictures() override;
  Ptr<ISidePicture> GetPictureByName(const std::string& name) override;
  Ptr<ISidePicture> GetPictureByIndex(int index) override;
  int GetCount() override { return static_cast<int>(pictures_.size()); }
  TImageList* GetImages() override { return images_.get(); }
  void AddSidePicture(Ptr<ISidePicture> picture) override;
  bool GetGlobalImageIndexAndHint(TCoolGrid* grid, ISidePicture* picture, int& index, std::string& hint) override;
  void SetFirstImageList(TImageList* images) override;
  const std::vector<int>& Offsets() const { return offsets_; }
  Ptr<IList> EnumConnectionPoints() override;

 private:
  std::vector<Ptr<ISidePicture>> pictures_;
  std::vector<int> offsets_;
  std::unique_ptr<TImageList> images_;
  TImageList* firstImages_ = nullptr;
};

// The day the date rules take as today, as yyyymmdd; the clock is the
// system's unless a test sets another (nil: the system's again).
int SidePicturesToday();
void SetSidePicturesClock(std::function<int()> today);

// The controllers of the side-picture unit (registered names in the .cpp).
namespace sidepictures {

class TGetPicturesFromRegister : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// Kept apart from the document-state controller of the same class name.
class TGetImageIndexController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// Unwiring a schema from a grid view: the view's record images go back to
// those kept in the cache under "OldImages" (Null when none were kept).
class TBeforeDisconnectSidePictures : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TAddSidePictureToSchema : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TGetImageIndexByDate : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TGetImageIndexByDateOpen : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
class TGetImageIndexForFileAttach : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};

}  // namespace sidepictures

void InitModule_uSidePictures();

}  // namespace vt

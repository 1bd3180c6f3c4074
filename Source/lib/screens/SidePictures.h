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

#include "lib/screens/ScreensItf.h"
#include "lib/screens/ViewDef.h"
#include "platform/core/BaseObject.h"
#include "platform/core/ObjectFactory.h"
#include "platform/itf/Controller.h"
#include "platform/itf/EventedObject.h"

namespace vt {

class TCoolGrid;
class TImageList;

inline constexpr const char* kSidePictureIndexEvent = "ПолучитьИндексКартинки";
inline constexpr const char* kSidePictureImagesEvent = "ПолучитьКоллекциюКартинок";
inline constexpr const char* kSidePictureAddedEvent = "ДобавлениеНовойКартинки";
inline constexpr const char* kSidePictureSchemasAlias = "Платформа.Представления.БоковыеКартинки.Схемы";
inline constexpr const char* kSidePictureDefsAlias = "Платформа.Представления.БоковыеКартинки.Картинки";

// A described picture: its name, its place in the schema and its
// controllers (listener rows whose "ИДЗаголовка" is the picture's key).
struct ISidePictureDef : virtual IInterface {
  virtual std::string GetName() = 0;
  virtual int GetPosition() = 0;
  virtual Ptr<IList> GetControllers() = 0;
};

// A described schema: its name and its pictures in their order.
struct ISidePictureSchemaDef : virtual IInterface {
  virtual std::string GetName() = 0;
  virtual Ptr<IList> GetSidePictures() = 0;
};

class TSidePictureDef : public TDefRecord, public virtual ISidePictureDef {
 public:
  using TDefRecord::TDefRecord;
  std::string GetName() override { return Text("Название"); }
  int GetPosition() override;
  Ptr<IList> GetControllers() override;

 protected:
  void DoFinalize() override;

 private:
  TDefDetail controllers_;
};

class TSidePictureSchemaDef : public TDefRecord, public virtual ISidePictureSchemaDef {
 public:
  using TDefRecord::TDefRecord;
  std::string GetName() override { return Text("Название"); }
  Ptr<IList> GetSidePictures() override { return pictures_.Get(this, kSidePictureDefsAlias, "СсылкаНаСхему"); }

 protected:
  void DoFinalize() override;

 private:
  TDefDetail pictures_;
};

// The pictures layer, kept sorted on "Позиция".
class TSidePictureDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Make<TSidePictureDef>(this, buffer); }
  void InitSectors(const std::string& alias) override;
};

class TSidePictureSchemaDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Make<TSidePictureSchemaDef>(this, buffer); }
};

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
  // A picture made from its name alone, its controllers connected by the caller:
  // fires "ПолучитьКоллекциюКартинок" and takes "Результат" (an image
  // list; owned only when "УдалятьСписокКартинокПриОсвобождении" is
  // present), else an empty list of its own.
  explicit TSidePicture(std::string name);
  // The picture of a description: its controllers are connected to its
  // events, then its collection is asked for.
  static Ptr<TSidePicture> FromDef(ISidePictureDef* def);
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
  // The schema of the described pictures (ISidePictureDef records), in
  // their order.
  static Ptr<TSidePictures> FromDefs(IList* pictureDefs);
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
  // Every name is a picture's name: the first picture of that name (object
  // paths reach a schema's pictures so), empty when none.
  Variant Get_PropValue(const std::string& name) override;
  // The base's entries, then "Элементы": the pictures as a list.
  Ptr<IList> EnumProps() override;

 private:
  std::vector<Ptr<ISidePicture>> pictures_;
  std::vector<int> offsets_;
  std::unique_ptr<TImageList> images_;
  TImageList* firstImages_ = nullptr;
};

// "System.SidePictures" ("БоковыеКартинки"): the child of a schema's name
// is that schema, built from its description on every request; the last
// one built stays registered under the name until the factory is
// refreshed or finalized.
class TSidePicturesFactory : public TDynamicObjectFactory,
                             public virtual IDescriptionSourceFactory,
                             public virtual IRefreshable {
 public:
  std::vector<std::string> GetSupportedClassNames() override;
  Ptr<IInterface> GetChild(const std::string& name) override;
  std::string GetComponentClassName() override { return kSidePictureSchemasAlias; }
  std::string GetComponentNameAttribute() override { return "Название"; }
  // Forgets the schemas built so far (their descriptions may have changed).
  void Refresh() override;

 protected:
  void DoFinalize() override;

 private:
  std::vector<std::string> built_;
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
// Wiring a schema to a grid: the grid's own record images go first into
// the schema's joined list (kept in the cache under "OldImages"), the
// joined list becomes the grid's record images, and one bind of the
// described connection "…АспектБоковыхКартинокВнутренний" per picture
// ("SidePicturesBind" and the position) asks the picture for its index.
class TAfterInitInterfaceController : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override;
};
// A picture added to a wired schema gets its bind too.
class TShowNewPictureOnAppendInSchema : public TBaseObject, public virtual IController {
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

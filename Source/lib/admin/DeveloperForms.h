#pragma once
// Developer dialogs: the structure of a screen ("Структура интерфейса": the
// objects, their events and the controllers connected to them) and the
// properties of an object ("Свойства объекта": the property tree its
// property lists give). Both wait for the user through the dialog service;
// a batch run answers them with the safe answer.

#include <string>

#include "platform/controls/Forms.h"
#include "platform/core/Collections.h"

namespace vt {

class TfControlsListForm : public TForm {
 public:
  TfControlsListForm();
  // The objects shown (a list of IObject); the tree is built from them.
  void SetObjectList(const Ptr<IList>& objects);
  TTreeView* Tree() const { return tree_; }
  // The tree as text: one line per node, two blanks of indent per level.
  std::string TreeText() const;

 private:
  TTreeView* tree_ = nullptr;
};

class TfPropView : public TForm {
 public:
  // Mode 0 also offers the choice of an object by name and a load button.
  explicit TfPropView(int selectionMode);
  int SelectionMode() const { return mode_; }
  void SetRootObject(const Ptr<IObject>& root);
  Ptr<IObject> RootObject() const { return root_; }
  // Loads the object of the name chosen in the choice box as the root.
  void LoadChosen();
  TTreeView* Tree() const { return tree_; }
  TComboBox* Choice() const { return choice_; }
  std::string TreeText() const;

 private:
  void Fill();
  int mode_;
  Ptr<IObject> root_;
  TTreeView* tree_ = nullptr;
  TComboBox* choice_ = nullptr;
};

// Gives the screens the two dialogs (done when the library loads).
void InstallDeveloperDialogs();

}  // namespace vt

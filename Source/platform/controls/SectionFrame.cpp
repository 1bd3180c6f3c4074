/*
 * Hosts project sections in one window and merges their menus, tool buttons and status panels into
 * its bars. Calls from the sections change the stored menus and button lists and then go through
 * Changed, which has both bars built anew from that stored state; status panels are written
 * directly. Clicks travel back to the handler that came with the menu, or to the button list. The
 * window can be freed before the frame, so form_ is tested before the window is used. The
 * messenger stores alerts and lists them in its own window on request.
 */
#include "platform/controls/SectionFrame.h"

#include <QTimer>
#include <algorithm>

#include "platform/core/Log.h"

namespace vt {

namespace {
// Elements of a menu item's array (as ItemInfo makes it).
constexpr int kCaption = 0, kState = 2, kCommand = 3, kItems = 6;
// Sub-menus nested deeper are not shown.
constexpr int kMaxDepth = 16;
}  // namespace

TSectionFrame::TSectionFrame(const std::string& caption) {
  auto* form = new TForm();
  form_ = form;
  form->SetName("SectionFrame");
  form->SetCaption(caption);
  form->SetBounds(0, 0, 760, 520);
  menu_ = std::make_unique<TMainMenu>();
  images_ = std::make_unique<TImageList>(16, 16);
  toolBar_ = NewControl<TToolBar>(form, "ToolBar");
  toolBar_->SetImages(images_.get());
  toolBar_->SetShowCaptions(true);
  toolBar_->SetList(true);
  toolBar_->SetButtonSize(23, 24);
  statusBar_ = NewControl<TStatusBar>(form, "StatusBar");
  client_ = NewControl<TPanel>(form, "SectionHost");
  client_->SetBevelOuter(bvNone);
  client_->SetCaption("");
  client_->SetAlign(alClient);
  // Only the menu is built here; the frame's own tool button appears with the first Rebuild.
  BuildMenu();
  form->SetMenu(menu_.get());
}

TSectionFrame::~TSectionFrame() {
  // A frame whose window still lives takes its menu off it first.
  if (form_) form_->SetMenu(nullptr);
}

// The bars are raw pointers into the window, so they are handed out only while form_ shows that it
// still exists.
TToolBar* TSectionFrame::ToolBar() const { return form_ ? toolBar_ : nullptr; }
TStatusBar* TSectionFrame::StatusBar() const { return form_ ? statusBar_ : nullptr; }

void TSectionFrame::Embed(TControl* section) {
  if (!form_ || !section) return;
  // The window grows to the section's own size (its tool bar, menu and
  // status bar around it), never shrinks below its first size.
  const int width = section->Width(), height = section->Height();
  constexpr int kChrome = 80;
  // A section of 900 by 500 makes the first 760 by 520 window 900 by 580; one of 700 by 600 makes
  // it 760 by 680.
  if (width > form_->Width() || height + kChrome > form_->Height())
    form_->SetBounds(form_->Left(), form_->Top(), std::max(width, form_->Width()),
                     std::max(height + kChrome, form_->Height()));
  section->SetParent(client_);
  section->SetAlign(alClient);
}

void TSectionFrame::AddSection(Ptr<IProjectItem> section) {
  // Keeps a section that is added twice, or that installs several menus, from being refreshed more
  // than once per request.
  for (const auto& s : sections_)
    if (s == section) return;
  sections_.push_back(std::move(section));
}

AutoVariant TSectionFrame::MenuVariant(int handle) const {
  auto it = menus_.find(handle);
  return it == menus_.end() ? AutoVariant() : it->second.menu;
}

void TSectionFrame::AddToolButtons(Ptr<IInterface> buttons) {
  auto list = Query<IToolButtonList>(buttons);
  if (!list) return;
  for (const auto& b : buttons_)
    if (b == list) return;
  buttons_.push_back(list);
  // The callback holds a plain pointer to the frame, so RemoveToolButtons and DoFinalize must take
  // it off before the list is let go.
  list->SetOnChange([this] { Changed(); });
  Changed();
}

void TSectionFrame::RemoveToolButtons(Ptr<IInterface> buttons) {
  auto list = Query<IToolButtonList>(buttons);
  for (auto it = buttons_.begin(); it != buttons_.end(); ++it)
    if (*it == list) {
      (*it)->SetOnChange(nullptr);
      // Erasing invalidates the iterator, hence the return right after the rebuild.
      buttons_.erase(it);
      Changed();
      return;
    }
}

int TSectionFrame::InstallMenu(Ptr<IProjectItem> handler, const AutoVariant& menu) {
  // Handles count up from 1 and are not reused, which leaves 0 free for sections to mean "no
  // menu".
  const int handle = nextHandle_++;
  menus_[handle] = TMerged{handler, menu};
  // The section stays in sections_ after RemoveMenu; only DoFinalize empties that list, and a
  // refresh relies on CanAction to pass over sections that are not ready.
  if (handler) AddSection(handler);
  Changed();
  return handle;
}

void TSectionFrame::UpdateMenu(Ptr<IProjectItem> handler, const AutoVariant& menu, int handle) {
  auto it = menus_.find(handle);
  if (it == menus_.end()) return;
  // The entry keeps its handle and with it its place in the menu bar.
  it->second = TMerged{handler, menu};
  Changed();
}

void TSectionFrame::RemoveMenu(const AutoVariant& handle) {
  if (handle.IsEmpty() || handle.IsNull() || handle.IsArray() || handle.IsInterface()) return;
  int h = 0;
  try {
    h = handle.AsInt();
  } catch (const std::exception&) {
    return;  // no handle of this frame
  }
  // An unknown or already removed handle erases nothing and causes no rebuild.
  if (menus_.erase(h) > 0) Changed();
}

void TSectionFrame::SetStatusBar(const AutoVariant& status) {
  if (!form_) return;
  // Cleared before the check, so a Null status, as an inactive section sends, leaves the bar
  // empty.
  statusBar_->Panels().clear();
  if (status.IsArray() && status.Dims() == 1) {
    for (const AutoVariant& panel : status.Items()) {
      if (!panel.IsArray() || panel.Dims() != 1 || panel.Count() < 2) continue;
      std::vector<AutoVariant> p = panel.Items();
      // A panel whose text or width does not convert is left out.
      try {
        // A width of -5 becomes 0 and one of 9000 becomes 4000.
        const int width = std::clamp(p[1].AsInt(), 0, 4000);
        statusBar_->AddPanel(p[0].IsArray() || p[0].IsInterface() ? std::string() : p[0].AsString(), width);
      } catch (const std::exception&) {
      }
    }
  }
  statusBar_->update();
}

AutoVariant TSectionFrame::ExecProjectAction(int action, const AutoVariant&) {
  if (action != kProjectActionRefresh) return AutoVariant();
  ++refreshes_;
  // A primary action may add sections, which would invalidate iteration over the member itself, so
  // the loop walks a copy.
  auto sections = sections_;
  for (const auto& s : sections) {
    // Caught for each section, so one failure is reported and the remaining sections are still
    // refreshed.
    try {
      if (s->CanAction(paDoPrimary, AutoVariant())) s->ExecAction(paDoPrimary, AutoVariant());
    } catch (const std::exception& e) {
      MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
    }
  }
  return AutoVariant(true);
}

void TSectionFrame::Changed() {
  // Inside a click of one of the frame's own items the bars are built
  // afterwards: the item clicked must outlive its click.
  if (clicking_ > 0) {
    // Several changes during one click queue a single rebuild, because pending_ is already set
    // after the first.
    if (!pending_ && form_) {
      pending_ = true;
      // The captured reference keeps the frame alive until the timer fires. With the form as the
      // timer's context, the call is dropped if the window goes first.
      Ptr<TSectionFrame> self(this);
      QTimer::singleShot(0, form_.data(), [self] {
        // A direct Rebuild in the meantime has cleared pending_, and then there is nothing left to
        // do.
        if (self->pending_) self->Rebuild();
      });
    }
    return;
  }
  Rebuild();
}

void TSectionFrame::Rebuild() {
  pending_ = false;
  if (!form_) return;
  BuildMenu();
  BuildButtons();
}

void TSectionFrame::AddItems(TMenuItem* parent, const AutoVariant& items, const Ptr<IProjectItem>& handler, int depth) {
  if (!items.IsArray() || items.Dims() != 1 || depth > kMaxDepth) return;
  for (const AutoVariant& info : items.Items()) {
    // An element that is not an item's array, or whose state, caption or
    // command does not convert, is left out.
    if (!info.IsArray() || info.Dims() != 1 || info.Count() < 7) continue;
    int state = 0, command = 0;
    std::string caption;
    try {
      // Positions are relative to the array's low bound: in an array that starts at 1, the caption
      // is at 1 and the command at 4.
      const int low = info.LowBound();
      state = info.At({low + kState}).AsInt();
      command = info.At({low + kCommand}).AsInt();
      const AutoVariant& c = info.At({low + kCaption});
      if (c.IsArray() || c.IsInterface()) continue;
      caption = c.AsString();
    } catch (const std::exception&) {
      continue;
    }
    if (state == -1) continue;
    TMenuItem* item = parent->Add(caption);
    if (state & 8) item->SetChecked(true);
    // Both low bits are needed to disable an item: state 2 leaves it enabled, while 11 (8 + 2 + 1)
    // makes it checked and disabled.
    if ((state & 3) == 3) item->SetEnabled(false);
    const AutoVariant& subs = info.At({info.LowBound() + kItems});
    // An item with an array of sub-items, even an empty one, only opens a sub-menu and gets no
    // click handler.
    if (subs.IsArray()) {
      AddItems(item, subs, handler, depth + 1);
      continue;
    }
    // The items belong to the frame: they never outlive it.
    TSectionFrame* self = this;
    item->OnClick = [self, handler, command](TControl*) {
      if (!handler) return;
      // While the counter is above 0, Changed queues the rebuild instead of destroying the item
      // whose handler is running.
      ++self->clicking_;
      try {
        // TDecoratedProjectSection answers action 20 by dispatching the command to its own main
        // menu. Catching the exception here makes sure the counter is lowered again.
        handler->ExecAction(20, AutoVariant(command));
      } catch (const std::exception& e) {
        MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
      }
      --self->clicking_;
    };
  }
}

void TSectionFrame::BuildMenu() {
  TMenuItem& root = menu_->Items();
  root.Clear();
  // The frame's own menu, then the merged menus in the order they came.
  TMenuItem* window = root.Add("Окно");
  window->Name = "miWindow";
  TMenuItem* close = window->Add("Закрыть");
  // Captures a copy of the QPointer, which turns null with the window.
  close->OnClick = [f = form_](TControl*) {
    if (f) f->Close();
  };
  // A merged menu is itself an item's array; only its sub-items, element 6, are hung on the menu
  // bar, and its own caption is not shown.
  for (const auto& [handle, merged] : menus_)
    if (merged.menu.IsArray() && merged.menu.Dims() == 1 && merged.menu.Count() > kItems)
      AddItems(&root, merged.menu.At({merged.menu.LowBound() + kItems}), merged.handler, 0);
  menu_->Update();
  if (form_) form_->Realign();
}

void TSectionFrame::BuildButtons() {
  // The old buttons go first, since they refer by index to the images cleared next.
  for (TControl* c : toolBar_->ChildControls()) FreeControl(c);
  images_->Clear();
  // The frame's own button refreshes the open sections; the sections'
  // buttons follow.
  auto* refresh = NewControl<TToolButton>(toolBar_, "RefreshButton");
  refresh->SetImageIndex(images_->AddGlyph(0x00808000, "О"));
  refresh->SetCaption("Обновить");
  refresh->SetHint("Обновить открытые разделы");
  refresh->SetShowHint(true);
  refresh->OnClick = [this](TControl*) {
    ++clicking_;
    ExecProjectAction(kProjectActionRefresh, AutoVariant(0));
    --clicking_;
  };
  NewControl<TToolButton>(toolBar_, "Separator")->SetStyle(tbsSeparator);
  int n = 0;
  for (const auto& list : buttons_) {
    for (int i = 0; i < list->ButtonCount(); ++i) {
      // The counter runs on across the lists, so names stay distinct: lists of 2 and 3 buttons
      // give ToolButton1 to ToolButton5.
      auto* b = NewControl<TToolButton>(toolBar_, "ToolButton" + std::to_string(++n));
      QIcon icon = list->ButtonImage(i);
      if (!icon.isNull()) b->SetImageIndex(images_->Add(icon));
      b->SetCaption(list->ButtonCaption(i));
      b->SetHint(list->ButtonHint(i));
      b->SetShowHint(true);
      b->SetEnabled(list->ButtonEnabled(i));
      if (list->ButtonDown(i)) {
        b->SetStyle(tbsCheck);
        b->SetDown(true);
      }
      // The buttons belong to the frame: the bar is built anew only after
      // the click (the button clicked must outlive it).
      b->OnClick = [this, list, i](TControl*) {
        ++clicking_;
        try {
          // The index is the button's position when the bar was built; a change reported by the
          // list rebuilds the bar and binds the indexes anew.
          list->ClickButton(i);
        } catch (const std::exception& e) {
          MessageDlg(e.what(), TMsgDlgType::Error, mbOK);
        }
        --clicking_;
      };
    }
  }
  form_->Realign();
}

void TSectionFrame::DoFinalize() {
  // The lists may outlive the frame, and their callbacks point to it.
  for (const auto& b : buttons_) b->SetOnChange(nullptr);
  buttons_.clear();
  // The frame and its sections hold references to each other; clearing the menus, the sections and
  // the menu items, whose click handlers also hold sections, breaks that cycle.
  menus_.clear();
  sections_.clear();
  menu_->Items().Clear();
  TBaseObject::DoFinalize();
}

// ---------------------------------------------------------------------------

TAlertMessenger::~TAlertMessenger() { delete window_.data(); }

// Only stores the text; a message window already open shows it after the next Show.
void TAlertMessenger::ShowAlert(const std::string& message, int, int) { messages_.push_back(message); }

void TAlertMessenger::Show(int what) {
  if (what != kMessengerWindow) return;
  // Also true after the window has been destroyed, in which case a new one is made and filled from
  // the stored messages.
  if (!window_) {
    auto* form = new TForm();
    form->SetName("MessageWindow");
    form->SetCaption("Окно сообщений");
    form->SetBounds(0, 0, 480, 260);
    auto* memo = NewControl<TMemo>(form, "Messages");
    memo->SetAlign(alClient);
    memo->SetReadOnly(true);
    window_ = form;
  }
  if (auto* memo = dynamic_cast<TMemo*>(window_->FindChildControl("Messages"))) memo->SetLines(messages_);
  window_->ShowForm();
}

}  // namespace vt

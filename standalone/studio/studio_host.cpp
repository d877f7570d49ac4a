// The studio's UI thread: the host's hooks that turn the plug-in's dialogs, image windows
// and progress into what the page shows, the scene and module loaded and unloaded, and the
// state published to the page.
#include <cstdio>

#include "standalone/imageio/image_format_table.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/runtime/memory_bitmap.h"
#include "standalone/runtime/module_path.h"
#include "standalone/runtime/window.h"
#include "standalone/studio/panel_model.h"
#include "standalone/studio/studio_impl.h"
#include "standalone/studio/studio_warnings.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace standalone {
namespace {

// The buttons of a message box type (low four bits) and the answers they give.
std::vector<int> AnswersOf(UINT type) {
  // Masking keeps the button choice and drops the icon and default-button bits above it: 0x34 &
  // 0xF is 4, so the answers are yes and no. The size of this list matters to Ask, which picks its
  // preset answer by whether there is more than one.
  switch (type & 0xF) {
    case 0x1: return {IDOK, IDCANCEL};
    case 0x2: return {3, 4, 5};         // abort, retry, ignore
    case 0x3: return {6, 7, IDCANCEL};  // yes, no, cancel
    case 0x4: return {6, 7};            // yes, no
    case 0x5: return {4, IDCANCEL};     // retry, cancel
    default: return {IDOK};
  }
}

// A file:// address as a local path ("" when it is not one).
std::string FileUrlPath(const std::string& url) {
  const std::string prefix = "file://";
  if (url.compare(0, prefix.size(), prefix) != 0) return "";
  std::string path;
  for (std::size_t i = prefix.size(); i < url.size(); ++i) {
    // An escape is decoded only when two hex digits really follow: "%20" becomes the character 32,
    // while "%zz" or a lone "%4" at the end is copied as it stands. The digit checks also keep
    // std::stoi from throwing, and the casts keep isxdigit from getting a negative char.
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      // Passes the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

}  // namespace

// The page as the run's front end: each dialog waits for the page's answer, image windows
// and progress become events.
class StudioFrontEnd final : public FrontEnd {
 public:
  explicit StudioFrontEnd(Studio::Impl& studio) : studio_(studio) {}
  ~StudioFrontEnd() override {
    // Uninstalls only itself: if another front end has been installed since, that one must stay.
    if (Host().frontEnd == this) InstallFrontEnd(nullptr);
  }
  int AnswerMessageBox(const MessageBoxRecord& box) override { return studio_.AnswerMessageBox(box); }
  bool SelectOutputFile(BitmapInfo& info, const std::string& title) override {
    return studio_.SelectOutputFile(info, title);
  }
  bool OpenDocument(const ShellRecord& record) override { return studio_.OpenDocument(record); }
  void ImageWindowChanged(Bitmap* bitmap, ImageWindowEvent event) override { studio_.OnImageWindow(bitmap, event); }
  void CursorChanged(HCURSOR cursor) override { studio_.CursorChanged(cursor); }
  void BitmapCreated(int width, int height) override { studio_.BitmapCreated(width, height); }
  void ImageWriting(const BMM_Color_64*, int, int) override { studio_.PublishProgress(true, "saving"); }

 private:
  Studio::Impl& studio_;
};

void Studio::Impl::InstallHostHooks() {
  // The reset comes before the install, so the front end goes into fresh host state. The object
  // itself is made once and used again by later calls.
  ResetHostState();
  if (!frontEnd_) frontEnd_ = std::make_unique<StudioFrontEnd>(*this);
  InstallFrontEnd(frontEnd_.get());
}

int Studio::Impl::AnswerMessageBox(const MessageBoxRecord& box) {
  PendingDialog d;
  // The id 0 is a placeholder; Ask gives the real one under the lock.
  d.shown = {0, "message", box.caption, box.text, AnswersOf(box.type)};
  d.type = box.type;
  return Ask(d).answer;
}

bool Studio::Impl::SelectOutputFile(BitmapInfo& info, const std::string& title) {
  PendingDialog d;
  d.shown = {0, "file", title, "", {IDOK, IDCANCEL}};
  const PendingDialog answered = Ask(d);
  // On cancel neither the bitmap info nor saving_ is touched, so Act has no save to announce.
  if (answered.answer != IDOK) return false;
  info.SetName(answered.target.path.c_str());
  info.SetDevice(answered.target.format.c_str());
  // Kept for Act, which looks for this file once the action is over and then tells the page that
  // it was saved.
  saving_ = answered.target;
  return true;
}

void Studio::Impl::CursorChanged(HCURSOR cursor) {
  const bool wait = CursorId(cursor) == IDC_WAIT_ID;
  // A merge is counted when the wait cursor goes away, not when it appears: arrow, wait, wait,
  // arrow counts as one.
  if (progress_.merging && !wait) ++progress_.merges;
  progress_.merging = wait;
  PublishProgress(true, wait ? "merging" : "");
}

void Studio::Impl::BitmapCreated(int width, int height) {
  // The first image of an action is the output image; the ones after it the bake pass's.
  ++progress_.images;
  progress_.detail = "drawing into a " + std::to_string(width) + " x " + std::to_string(height) + " image";
  PublishProgress(true, progress_.images == 1 ? "drawing" : "baking");
}

// Each step needs the ones before it: the scene goes into the core's root, the cameras are loaded
// against that core, and the module's utility is opened on it. A failure returns at once and
// leaves the members made so far in place; Unload copes with the ones still null.
bool Studio::Impl::Load(std::string* error) {
  InstallHostHooks();
  core_ = std::make_unique<Core>();
  SetCore(core_.get());
  ImportReport report;
  if (!LoadSceneIsolated(options.scenePath, core_->root(), &report, error, options.scene.textures(),
                         options.scene.importLimits)) return false;
  for (const std::string& w : report.warnings) {
    std::fprintf(stderr, "maploom studio: warning: %s\n", w.c_str());
    startupWarnings_.push_back(w);
  }
  std::error_code ec;
  // The baseline ReloadIfChanged compares with. The error_code overload doesn't throw if the file
  // has vanished since the import.
  sceneTime_ = fs::last_write_time(options.scenePath, ec);
  cameras_ = std::make_unique<StudioCameras>();
  if (!cameras_->Load(options.cameras, options.scenePath, options.scene, *core_, error)) return false;

  module_ = PluginModule::Load(options.scene.module(), error);
  if (!module_) return false;
  if (!module_->OpenUtility(*core_, error)) return false;
  if (!cameras_->TickProjection(*core_, error)) return false;
  PublishScene();
  PublishState();
  return true;
}

// The module goes first, while the core its utility was opened on still exists. The retired nodes
// go after it because the plug-in may hold a pointer to one until then.
void Studio::Impl::Unload() {
  if (module_) {
    module_->CloseUtility();
    module_.reset();  // frees the plug-in's image
  }
  shown_ = nullptr;
  picked_ = nullptr;
  if (core_) core_->ClearPickMode();
  core_.reset();
  cameras_.reset();
  projection_ = nullptr;
  retired_.clear();
  SetCore(nullptr);
  ResetHostState();
}

// Calling this often is cheap for the page: PublishState sends nothing when the state's content is
// the same as last time.
void Studio::Impl::Idle() {
  if (options.watch) ReloadIfChanged();
  PublishState();
}

void Studio::Impl::PublishState() {
  if (!core_) return;
  StudioState state;
  state.pages = PanelPagesJson(*core_);
  state.pickMode = core_->pickMode() != nullptr;
  state.cursor = CursorId(Host().currentCursor) == IDC_WAIT_ID ? "wait" : "arrow";
  state.scene = fs::path(options.scenePath).filename().string();
  state.saveFolder = startFolder_;
  state.saveExtensions = ImageExtensions();
  // An import warning that the picked node's render checks already repeat is left out here, so the
  // page shows it once.
  for (const std::string& w : startupWarnings_)
    if (std::find(importSaid_.begin(), importSaid_.end(), w) == importSaid_.end()) state.warnings.push_back({"startup", w});
  for (const std::string& w : renderWarnings_) state.warnings.push_back({"render", w});
  state.projection = projection_;

  json errors = json::array();
  // Sends only errors not yet told: with errorsSeen_ at 3 and five errors, numbers 3 and 4 go out.
  // This comes before the unchanged-state return below, so an error reaches the page even when
  // nothing else changed.
  for (std::size_t i = errorsSeen_; i < Host().errors.size(); ++i) errors.push_back(Host().errors[i]);
  errorsSeen_ = Host().errors.size();
  if (!errors.empty()) events_.Publish("notice", json{{"errors", errors}}.dump());
  {
    std::lock_guard lock(mutex_);
    state.image = image_.state;
    state.sceneFile = sceneFile_;
    // An answered dialog is left out, although dialog_ may still be set until Ask wakes and clears
    // it.
    if (dialog_ && !dialog_->done) state.dialog = dialog_->shown;
    json body = ToJson(state);
    std::string text = body.dump();
    // The comparison is made before seq is added; with the number in the text every state would
    // look new.
    if (text == lastStateBody_) return;
    lastStateBody_ = std::move(text);
    body["seq"] = ++stateSeq_;
    stateJson_ = body.dump();
  }
  // StateText locks mutex_ itself, and std::mutex can't be locked twice by one thread, so the
  // block above has to end first.
  events_.Publish("state", StateText());
}

void Studio::Impl::PublishProgress(bool busy, const std::string& step) {
  ProgressEvent e;
  e.busy = busy;
  // When no longer busy: what just finished.
  e.text = busy && !progress_.detail.empty() ? progress_.what + ": " + progress_.detail : progress_.what;
  e.step = step;
  e.images = progress_.images;
  e.merges = progress_.merges;
  if (busy)
    e.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - progress_.start)
                      .count();
  if (!step.empty() || progress_.merging) e.cursor = progress_.merging ? "wait" : "arrow";
  events_.Publish("progress", ToJson(e).dump());
}

PendingDialog Studio::Impl::Ask(PendingDialog d) {
  // The preset answer, returned unchanged if the studio stops before the person replies.
  d.answer = d.shown.answers.size() > 1 ? IDCANCEL : IDOK;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return d;
    // A fresh id for each dialog lets the wait below tell its own answer from one meant for an
    // earlier dialog.
    d.shown.id = ++nextDialog_;
    dialog_ = d;
  }
  // Called without the lock, since PublishState takes it; the page learns of the dialog from this
  // state.
  PublishState();
  std::unique_lock lock(mutex_);
  // Blocks the UI thread and gives up the mutex while it sleeps, so a server worker can fill in
  // the answer. The condition is tested again on each wake-up, which covers spurious ones.
  changed_.wait(lock, [&] { return stopping_ || (dialog_ && dialog_->shown.id == d.shown.id && dialog_->done); });
  if (!stopping_ && dialog_) d = *dialog_;
  // Cleared before unlocking, so the state published next has no dialog and the page can take it
  // down.
  dialog_.reset();
  lock.unlock();
  PublishState();
  return d;
}

void Studio::Impl::OnImageWindow(Bitmap* bitmap, ImageWindowEvent event) {
  auto* memory = dynamic_cast<MemoryBitmap*>(bitmap);
  std::lock_guard lock(mutex_);
  switch (event) {
    case ImageWindowEvent::Shown:
    case ImageWindowEvent::Refreshed:
      if (!memory) return;
      shown_ = bitmap;
      image_.state.open = true;
      ++image_.state.version;
      image_.state.width = memory->Width();
      image_.state.height = memory->Height();
      // A copy, so server threads never read the plug-in's own bitmap. The cast to size_t comes
      // before the multiplication, which would otherwise be done in int.
      image_.pixels.assign(memory->pixels(),
                           memory->pixels() + static_cast<std::size_t>(image_.state.width) * image_.state.height);
      // The cached encoding belongs to the old pixels; emptying it makes the next request encode
      // the new ones.
      image_.png.clear();
      break;
    case ImageWindowEvent::Closed:
    case ImageWindowEvent::Deleted:
      // Closing some other bitmap must not close the one on show. When it is the shown one, its
      // pixels and version stay and only the open mark goes.
      if (bitmap != shown_) return;
      shown_ = nullptr;
      image_.state.open = false;
      break;
  }
}

bool Studio::Impl::OpenDocument(const ShellRecord& record) {
  const std::string& address = record.parameters.empty() ? record.file : record.parameters;
  std::string url;
  const std::string path = FileUrlPath(address);
  std::error_code ec;
  if (!path.empty()) {
    if (!fs::is_regular_file(path, ec)) return false;
    std::lock_guard lock(mutex_);
    // The page gets just the file name, "/help/a.html" for "/docs/a.html", while the full path
    // stays here for the server's side.
    helpFile_ = path;
    url = "/help/" + fs::path(path).filename().string();
  } else if (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0) {
    url = address;
  } else {
    // Anything else, such as a plain path or another scheme, is turned down and no event is sent.
    return false;
  }
  events_.Publish("show-page", json{{"url", url}}.dump());
  return true;
}

void Studio::Impl::Picked(SceneNode* node) {
  picked_ = node;
  std::lock_guard lock(mutex_);
  image_.state.stale = false;
  // Only the "pick again" message is settled by a pick; "missing" and "failed" still hold and
  // stay.
  if (sceneFile_.status == "reloaded") sceneFile_ = {};
}

// With no new report the image version decides. A report taken at version 4 survives an action
// that draws nothing, but a redraw without projection makes version 5 and drops it.
void Studio::Impl::TakeProjectionReport() {
  std::optional<json> report = cameras_ ? cameras_->TakeReport() : std::nullopt;
  std::lock_guard lock(mutex_);
  if (report) {
    projection_ = std::move(*report);
    projectionImage_ = image_.state.version;
  } else if (image_.state.version != projectionImage_) {
    projection_ = nullptr;
  }
}

void Studio::Impl::Recheck() {
  TakeProjectionReport();
  // Emptied before the early return, so no warnings of an earlier node remain when nothing is
  // picked.
  renderWarnings_.clear();
  importSaid_.clear();
  if (!picked_ || !core_) return;
  NodeWarnings checks = CheckPickedNode(*core_, *picked_, options.scene.textureDirs);
  renderWarnings_ = std::move(checks.warnings);
  importSaid_ = std::move(checks.said);
  // Locked only now, for image_; the node checks above run without holding up the server. A stale
  // image is not tested for emptiness because it shows the scene before the reload.
  std::lock_guard lock(mutex_);
  if (image_.state.open && !image_.state.stale &&
      EmptyImage(image_.pixels.data(), image_.state.width, image_.state.height))
    renderWarnings_.push_back(EmptyImageText(checks.emptyCause));
}

}  // namespace standalone

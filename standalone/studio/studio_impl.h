// The studio's insides, shared by its files: the UI thread's side (studio_host.cpp,
// studio_reload.cpp), the server's routes (studio_routes.cpp, studio_handlers.cpp,
// studio_streams.cpp) and the start and stop (studio.cpp).
//
// Threads: core_, module_ and the fields marked "UI thread" are touched only on the UI
// thread; the fields under mutex_ are shared with the server's workers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/studio/event_stream.h"
#include "standalone/studio/http_gate.h"
#include "standalone/studio/request_guard.h"
#include "standalone/studio/save_path.h"
#include "standalone/studio/studio_cameras.h"
#include "standalone/studio/studio.h"
#include "standalone/studio/studio_state.h"
#include "standalone/studio/ui_thread.h"

namespace standalone {

// A modal dialog the UI thread waits on: a message box or the output-file dialog.
struct PendingDialog {
  DialogState shown;
  UINT type = 0;
  bool done = false;
  int answer = 2;     // IDCANCEL
  SaveTarget target;  // file: where the person chose to save
};

// A copy of the image window's pixels, taken on the UI thread when it changes.
struct ImageSnapshot {
  ImageState state;
  std::vector<BMM_Color_64> pixels;
  std::string png;  // encoded on first request
};

// What the host has reported during the action in progress, for the progress event.
struct ActionProgress {
  std::string what;    // the action, in the panel's words
  std::string detail;  // what the host does for it now ("Drawing into a 640 x 480 image")
  std::chrono::steady_clock::time_point start;
  int images = 0, merges = 0;
  bool merging = false;
};

class Studio::Impl {
 public:
  explicit Impl(StudioOptions o) : options(std::move(o)) {}

  bool Start(std::string* error);
  void Stop();
  void Wait();
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token; }

  StudioOptions options;
  std::string token;
  int port = 0;

  // ---- on the UI thread (studio_host.cpp) ----
  // The studio's front end (the page answers the dialogs and hears of the progress),
  // installed once per load.
  void InstallHostHooks();
  bool Load(std::string* error);
  void Unload();
  void Idle();
  void PublishState();
  void PublishProgress(bool busy, const std::string& step = "");
  // Shows the dialog in the page and waits for the answer; a studio that ends meanwhile
  // answers Cancel where the dialog has one.
  PendingDialog Ask(PendingDialog dialog);
  void OnImageWindow(Bitmap* bitmap, ImageWindowEvent event);
  bool OpenDocument(const ShellRecord& record);
  int AnswerMessageBox(const MessageBoxRecord& box);
  bool SelectOutputFile(BitmapInfo& info, const std::string& title);
  void CursorChanged(HCURSOR cursor);
  void BitmapCreated(int width, int height);
  // After every action: the node's render checks and the empty-image check again.
  void Recheck();
  // A node was picked: the image is current again and its checks are the node's.
  void Picked(SceneNode* node);
  // After every action: a projection's report goes with the image the action drew; an image
  // drawn without a projection has none.
  void TakeProjectionReport();

  // ---- on the UI thread (studio_reload.cpp) ----
  void ReloadIfChanged();
  void PublishScene();

  // ---- on the server's threads (studio_routes.cpp, studio_handlers.cpp, studio_streams.cpp) ----
  void Routes();
  httplib::Server::HandlerResponse Admit(const httplib::Request& req, httplib::Response& res);
  bool SessionOk(const httplib::Request& req, httplib::Response& res);
  static void Reply(httplib::Response& res, int status, const nlohmann::json& body);
  // Runs fn on the UI thread as a person's action: the page hears "busy" while it runs
  // and gets the state after it.
  void Act(httplib::Response& res, const std::string& what, const std::function<nlohmann::json()>& fn);
  std::string StateText();

  void ServeAsset(const httplib::Request& req, httplib::Response& res);
  void ServeHelp(const httplib::Request& req, httplib::Response& res);
  void ServeState(const httplib::Request& req, httplib::Response& res);
  void ServeScene(const httplib::Request& req, httplib::Response& res);
  void ServeSceneBinary(const httplib::Request& req, httplib::Response& res);
  void ServeImage(const httplib::Request& req, httplib::Response& res);
  void ServeEvents(const httplib::Request& req, httplib::Response& res);
  void IssueTicket(const httplib::Request& req, httplib::Response& res);
  void HandleAction(const httplib::Request& req, httplib::Response& res);
  void HandleClick(const httplib::Request& req, httplib::Response& res);
  void HandlePickNode(const httplib::Request& req, httplib::Response& res);
  void HandleEndPick(const httplib::Request& req, httplib::Response& res);
  void HandleCloseImage(const httplib::Request& req, httplib::Response& res);
  void HandleAnswer(const httplib::Request& req, httplib::Response& res);
  void HandleDefaults(const httplib::Request& req, httplib::Response& res);

  UiThread ui_;
  GatedServer server_;
  std::thread serverThread_;
  EventStream events_;
  TicketBook tickets_;
  std::string startFolder_;
  std::string tempFolder_;

  // UI thread only.
  std::unique_ptr<FrontEnd> frontEnd_;
  std::unique_ptr<Core> core_;
  std::unique_ptr<PluginModule> module_;
  std::unique_ptr<StudioCameras> cameras_;  // the calibrated cameras offered to the plug-in
  nlohmann::json projection_ = nullptr;      // the camera projection's report of the image shown
  std::uint64_t projectionImage_ = 0;        // the image version it goes with
  Bitmap* shown_ = nullptr;
  std::vector<std::unique_ptr<SceneNode>> retired_;  // nodes of earlier loads (the plug-in may remember one)
  std::filesystem::file_time_type sceneTime_{};
  bool sceneMissing_ = false;
  std::chrono::steady_clock::time_point lastWatch_{};
  std::size_t errorsSeen_ = 0;
  SceneNode* picked_ = nullptr;               // the node picked last (null after a reload)
  std::vector<std::string> startupWarnings_;  // the import's and the studio's own
  std::vector<std::string> importSaid_;       // import warnings the render checks include
  std::vector<std::string> renderWarnings_;
  ActionProgress progress_;
  std::optional<SaveTarget> saving_;  // the file the plug-in was told to write in this action
  std::string lastStateBody_;         // the last state published, without its seq
  std::uint64_t stateSeq_ = 0;

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool stopped_ = false;
  std::optional<PendingDialog> dialog_;
  std::uint64_t nextDialog_ = 0;
  std::string stateJson_ = "{}";
  std::string sceneJson_ = "{}";
  std::string sceneBinary_;
  ImageSnapshot image_;
  SceneFileState sceneFile_;
  std::string session_;
  std::string helpFile_;
};

}  // namespace standalone

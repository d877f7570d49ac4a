// Maploom Studio: the standalone host with a web front end. One studio loads the scene and
// the plug-in module, opens the utility's panel and serves one page on the loopback
// interface that shows the panel's rollup pages, a viewport of the scene and the image
// window, and turns what the person does there into the same panel messages, pick-mode
// calls and window closes the headless host sends.
//
// Threads: every plug-in call runs on the studio's UI thread. HTTP handlers post work to it
// and wait; message boxes and the output-file dialog block that thread until the page
// answers (or the studio stops).
#pragma once

#include <memory>
#include <string>

#include "standalone/cameras/load_cameras.h"
#include "standalone/isolation/scene_options.h"

namespace standalone {

struct StudioOptions {
  std::string scenePath;
  int port = 0;  // 0: any free port
  bool noBrowser = false;
  bool watch = false;         // reload the scene when its file changes
  bool allowAnyPath = false;  // Save Image may take an absolute name anywhere
  std::string startFolder;    // empty: the current folder; saves are confined to it
  std::string token;          // empty: a fresh random token
  SceneOptions scene;         // texture folders, --confine, the import child's limits, the module
  CameraSource cameras;       // --cameras, --photos, --camera-transform (empty: the scene file's own)
};

class Studio {
 public:
  explicit Studio(StudioOptions options);
  ~Studio();  // Stop()
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  // Starts the UI thread, which loads the scene and the module and opens the panel, then
  // binds 127.0.0.1:port and serves. Answers false with a message naming the file or the
  // port when any of it fails; nothing keeps running then.
  bool Start(std::string* error);
  // Ends the server, answers open dialogs with Cancel, closes the panel, unloads the module
  // and joins the threads. Safe to call twice and from any thread but the UI thread.
  void Stop();
  // Blocks until Stop() was called or the server ended.
  void Wait();

  int port() const;
  const std::string& token() const;
  // The page's address, token included: http://127.0.0.1:PORT/?token=...
  std::string Address() const;
  // A warning of the studio's own start (a browser that could not be opened), shown in the
  // page beside the import's.
  void AddStartupWarning(const std::string& text);
  // The studio's own folder (mode 0700) for files no one else may read; removed by Stop().
  const std::string& privateFolder() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace standalone

// Maploom Studio's start and stop: the private folder, the UI thread that holds the plug-in,
// the server that the page talks to, in that order, and their ends in the reverse order.
#include "standalone/studio/studio.h"

#include <unistd.h>

#include "standalone/studio/studio_impl.h"

namespace fs = std::filesystem;

namespace standalone {

// Brings the studio up in stages and takes it down again, with Studio forwarding to Impl. Start
// prepares the token and folders, loads on the UI thread through ui_.Invoke, sets up the routes,
// binds the port and only then starts the thread that serves. That thread, Stop and Wait meet
// through mutex_, changed_ and the two flags stopping_ and stopped_.
bool Studio::Impl::Start(std::string* error) {
  token = options.token.empty() ? NewToken() : options.token;
  std::error_code ec;
  startFolder_ =
      fs::canonical(options.startFolder.empty() ? fs::current_path(ec) : fs::path(options.startFolder), ec)
          .string();
  if (ec) {
    *error = "the start folder cannot be read: " + ec.message();
    return false;
  }
  // A writable array, because mkdtemp replaces the six X characters in place.
  char folder[] = "/tmp/maploom-studio-XXXXXX";
  if (!mkdtemp(folder)) {  // mode 0700
    *error = "cannot make a private folder in /tmp";
    return false;
  }
  tempFolder_ = folder;

  ui_.Start([this] { Idle(); }, std::chrono::milliseconds(250));
  bool loaded = false;
  ui_.Invoke([&] { loaded = Load(error); });
  if (loaded) {
    Routes();
    port = server_.Bind("127.0.0.1", options.port, error);
  }
  // A failed load or bind is undone here: Unload needs the UI thread, so it runs before that
  // thread is stopped.
  if (!loaded || port <= 0) {
    ui_.Invoke([&] { Unload(); });
    ui_.Stop();
    fs::remove_all(tempFolder_, ec);
    return false;
  }
  serverThread_ = std::thread([this] {
    server_.Serve();
    // Reached also when Serve returns by itself, so Wait wakes without a call to Stop.
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  });
  return true;
}

void Studio::Impl::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !serverThread_.joinable()) return;
    stopping_ = true;
    changed_.notify_all();  // open dialogs answer Cancel
  }
  events_.Close();
  server_.Stop();
  // mutex_ must be free here: the server thread takes it after Serve returns, so joining under the
  // lock would deadlock.
  if (serverThread_.joinable()) serverThread_.join();
  ui_.Invoke([&] { Unload(); });
  ui_.Stop();
  std::error_code ec;
  if (!tempFolder_.empty()) fs::remove_all(tempFolder_, ec);
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

void Studio::Impl::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopped_ || stopping_; });
}

Studio::Studio(StudioOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Studio::~Studio() { Stop(); }
bool Studio::Start(std::string* error) { return impl_->Start(error); }
void Studio::Stop() { impl_->Stop(); }
void Studio::Wait() { impl_->Wait(); }
int Studio::port() const { return impl_->port; }
const std::string& Studio::token() const { return impl_->token; }
std::string Studio::Address() const { return impl_->Address(); }
void Studio::AddStartupWarning(const std::string& text) {
  // Runs on the UI thread, where Load and Unload run too, and publishes the state at once so the
  // new warning is included.
  impl_->ui_.Invoke([&] {
    impl_->startupWarnings_.push_back(text);
    impl_->PublishState();
  });
}
const std::string& Studio::privateFolder() const { return impl_->tempFolder_; }

}  // namespace standalone

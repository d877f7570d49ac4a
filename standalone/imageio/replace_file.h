// Replacing a file all at once: the new content is written to a temporary file in the
// target's folder, synced to the disk, and renamed over the target only when it is
// complete; the folder is synced after the rename. Temporary files are registered while
// they exist, so an interrupted program can remove them on its way out.
#pragma once

#include <functional>
#include <string>

namespace standalone {

// Creates an empty temporary file beside `target` (same folder, a name no other writer
// uses), runs `write` on its path and, when `write` answers true, syncs it, renames it over
// `target` and syncs the folder.
// - On any failure the temporary is removed and `target` is left as it was.
// - Answers false with *error set: a message naming `target`, from `write` or from
//   creating / renaming the file ("\"out/x.png\": cannot create file: No such file or
//   directory").
bool ReplaceFileAtomically(
    const std::string& target,
    const std::function<bool(const std::string& temporary, std::string* error)>& write,
    std::string* error);

// A name for a file beside `target` that stands for it while it is being made: hidden, in
// the same folder, with the target's extension, unique to this process and call, and short
// (at most 48 bytes) so it fits the file system's name limit whatever the target's name.
std::string PendingPath(const std::string& target);

// Syncs the file `from` to the disk, renames it over `to` (same folder) and syncs the
// folder, so that after a crash `to` is either the old file or the whole new one. False with
// the reason (strerror) in *why when a step fails; `from` is then left in place.
// - A large file that `to` named, and nothing else does, is freed on a helper thread (when
//   the image writers have more than one), so the caller does not wait for that.
bool RenameDurably(const std::string& from, const std::string& to, std::string* why);

// Temporary files an interrupt should take away. Register before the file is created,
// unregister once it is renamed or removed. Thread-safe; a path that does not fit the
// table (more than a few dozen at once, or longer than PATH_MAX) is simply not registered.
void RegisterTemporary(const std::string& path);
void UnregisterTemporary(const std::string& path);

// Unlinks every registered temporary. Async-signal-safe: called from a signal handler.
void RemoveRegisteredTemporaries();

}  // namespace standalone

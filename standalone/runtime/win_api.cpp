// Message boxes, formatting, cursors, string resources, the shell's "open" and the
// assertion report, routed to the run's front end.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/core.h"
#include "host/win.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"

using standalone::Host;

// Carries out Win32 calls by recording in the shared host state what the program asked for and
// letting the current front end answer or show it. A message box is answered first and recorded
// afterwards, so its record holds the final answer, while a shell request, cursor change or
// assertion is recorded before it is passed on. Null strings are recorded as empty ones.
int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  standalone::MessageBoxRecord record{caption ? caption : "", text ? text : "", type, IDOK};
  record.answer = standalone::CurrentFrontEnd().AnswerMessageBox(record);
  // A box with only an OK button can answer nothing else.
  if ((type & 0xF) == MB_OK) record.answer = IDOK;
  Host().messageBoxes.push_back(record);
  return record.answer;
}

int wsprintfA(char* buf, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, 1024, format, args);
  va_end(args);
  if (n < 0) {
    buf[0] = '\0';
    return 0;
  }
  // vsnprintf gives the length the full text would have had, so a 2000-character result is
  // reported as the 1023 characters that were really written.
  return n < 1024 ? n : 1023;
}

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
  auto id = reinterpret_cast<std::uintptr_t>(name);
  // Only the two system cursors exist, and only without an instance; the name pointer then carries
  // an integer id rather than text.
  if (instance != nullptr || (id != IDC_ARROW_ID && id != IDC_WAIT_ID)) return nullptr;
  return standalone::SystemCursor(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = Host().currentCursor;
  Host().currentCursor = cursor;
  standalone::CurrentFrontEnd().CursorChanged(cursor);
  return previous;
}

int LoadStringA(HINSTANCE instance, UINT id, char* buf, int maxChars) {
  if (!buf || maxChars <= 0) return 0;
  const ModuleResources* resources = standalone::FindModuleResources(instance);
  if (!resources) return 0;
  for (int i = 0; i < resources->stringCount; ++i) {
    const StringResource& s = resources->strings[i];
    if (s.id != id || !s.text) continue;
    int length = static_cast<int>(std::strlen(s.text));
    // Leaves room for the terminator: with maxChars 5, "Hello" is cut to "Hell" and 4 is returned.
    if (length > maxChars - 1) length = maxChars - 1;
    std::memcpy(buf, s.text, static_cast<std::size_t>(length));
    buf[length] = '\0';
    return length;
  }
  return 0;
}

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char* parameters,
                        const char*, int) {
  standalone::ShellRecord record{verb ? verb : "", file ? file : "", parameters ? parameters : ""};
  Host().shellRequests.push_back(record);
  const bool ok = standalone::CurrentFrontEnd().OpenDocument(record);
  // Win32 callers take a result above 32 as success, so 33 reports an opened document and 2 a
  // failure.
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(ok ? 33 : 2));
}

void assert1(int line, const char* file) {
  Host().assertions.push_back({line, file ? file : ""});
  standalone::ReportHostError(std::string("assertion failed: ") + (file ? file : "?") + ", line " +
                              std::to_string(line));
}

Interface* GetCOREInterface() { return standalone::CurrentCore(); }

// The small slice of the Windows user-interface API that the plug-in calls.
//
// These are our own declarations, written from what the plug-in needs: opaque handles,
// the dialog messages it answers, check boxes, message boxes, cursors, string resources
// and the shell's "open". The standalone host implements every function headlessly.
#pragma once

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using ULONG = unsigned long;
using COLORREF = std::uint32_t;  // packed 0x00BBGGRR
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using INT_PTR = std::intptr_t;
using LPVOID = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct HWND__;
struct HINSTANCE__;
struct HCURSOR__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HCURSOR = HCURSOR__*;

// A dialog procedure: answers nonzero for a message it handled.
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr int SW_SHOWNORMAL = 1;

// System cursor resource numbers (used with a null instance).
constexpr std::uintptr_t IDC_ARROW_ID = 32512;
constexpr std::uintptr_t IDC_WAIT_ID = 32514;

// Resource numbers travel in the name pointer, as integer resources do on Windows.
inline const char* MAKEINTRESOURCEA(std::uintptr_t id) { return reinterpret_cast<const char*>(id); }

inline WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }

// DLL entry reasons.
constexpr ULONG DLL_PROCESS_DETACH = 0;
constexpr ULONG DLL_PROCESS_ATTACH = 1;
constexpr ULONG DLL_THREAD_ATTACH = 2;
constexpr ULONG DLL_THREAD_DETACH = 3;

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
HWND GetDlgItem(HWND dialog, int id);
BOOL EnableWindow(HWND window, BOOL enable);

// Modal message box; answers IDOK, IDCANCEL, ... as the user chose.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// printf-style formatting into buf (at most 1024 characters including the terminator,
// as on Windows); answers the number of characters written.
int wsprintfA(char* buf, const char* format, ...);

HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);  // answers the cursor that was current before

// Copies string resource id of the module into buf (at most maxChars including the
// terminator, cutting longer texts); answers the length copied, 0 when there is none.
int LoadStringA(HINSTANCE instance, UINT id, char* buf, int maxChars);

void InitCommonControls();

// The path of the file the module was loaded from, into buf (at most size characters
// including the terminator, cutting longer paths); answers the length copied, size when
// the path was cut, 0 for a module the system does not know.
DWORD GetModuleFileNameA(HINSTANCE module, char* buf, DWORD size);

// Opens `file` with `parameters`; answers a value above 32 on success.
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int showCommand);

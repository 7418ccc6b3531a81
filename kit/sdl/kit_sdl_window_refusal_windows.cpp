// Windows refuses a window with no error code of its own when no display
// driver is loaded; SDL then appends whatever code an earlier call left
// ("Environment variable not found"). Under Wine that is the common case: the
// desktop process (explorer.exe /desktop) loads the X11 driver and notes the
// result in the registry under the desktop window's display-device GUID, and
// a program that asked for the desktop before it was ready, or whose desktop
// could not reach the X display, has no driver. Those notes are read here.
#include <windows.h>

#include <string>

#include "kit/sdl/kit_sdl_window_refusal.h"

namespace {

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], size, nullptr, nullptr);
  }
  return out;
}

bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool readString(const std::wstring& key, const wchar_t* name, std::wstring& value) {
  wchar_t buffer[512];
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
    return false;
  }
  value = buffer;
  return true;
}

std::string displayVariable() {
  wchar_t value[256];
  const DWORD n = GetEnvironmentVariableW(L"DISPLAY", value, 256);
  if (n == 0 || n >= 256) return "DISPLAY is not set";
  return "DISPLAY is " + narrow(value);
}

std::string wineReason() {
  const HWND desktop = GetDesktopWindow();
  const ATOM atom = desktop != nullptr
                        ? static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(GetPropW(desktop, L"__wine_display_device_guid")))
                        : 0;
  wchar_t guid[64];
  if (atom == 0 || GlobalGetAtomNameW(atom, guid, 64) == 0) {
    return "Wine's desktop process had not started (" + displayVariable() + ")";
  }
  const std::wstring key = std::wstring(L"System\\CurrentControlSet\\Control\\Video\\{") + guid + L"}\\0000";
  std::wstring text;
  if (readString(key, L"DriverError", text)) {
    return "Wine's desktop has no display driver: " + narrow(text) + " (" + displayVariable() + ")";
  }
  if (readString(key, L"GraphicsDriver", text)) {
    return "Wine's desktop was not ready when the game started (it is now: start the game again)";
  }
  return "Wine's desktop had not loaded its display driver yet (" + displayVariable() + ")";
}

}  // namespace

std::string kitSdlWindowRefusal(const std::string& sdlError) {
  // Whether the refusal carries a reason of its own: a small window asked
  // for with the error code cleared just before.
  SetLastError(0);
  const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  const DWORD code = GetLastError();
  if (probe != nullptr) {
    DestroyWindow(probe);
    return sdlError;
  }
  if (underWine()) return wineReason();
  if (code == 0) return "Windows refused the window without a reason; no display driver may be loaded";
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = text != nullptr ? narrow(text) : "error " + std::to_string(code);
  LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) words.pop_back();
  return "Couldn't create window: " + words;
}

/*
 * Drives windows of another process through Win32. WaitWindow comes first: it stores the window
 * and its process id, which the control methods, WaitGone, LongestAnswer and WaitMessageBox's
 * default search rely on. Controls are found by enumerating all descendants for a control id, and
 * message boxes by enumerating visible top-level #32770 windows. Texts cross processes through
 * WM_GETTEXT with time-outs, and the waiting methods poll every 100 ms.
 */
#include "tools/uidriver/ui_session.h"

#include <vector>

namespace ov::uidriver {
namespace {

constexpr int kMessageBoxTextId = 0xFFFF;  // the static text of a standard message box

struct ControlSearch {
  int Id;
  HWND Found;
};

// EnumChildWindows also visits nested children; returning FALSE stops at the first control with
// the id.
BOOL CALLBACK MatchControl(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ControlSearch*>(param);
  if (GetDlgCtrlID(child) != search->Id) return TRUE;
  search->Found = child;
  return FALSE;
}

struct BoxSearch {
  DWORD Process;
  HWND Found;
};

// A Process of 0 matches every process; class names are cut to 15 characters, which is enough to
// compare with #32770.
BOOL CALLBACK MatchBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if ((search->Process != 0 && process != search->Process) || wcscmp(cls, L"#32770") != 0 ||
      !IsWindowVisible(window))
    return TRUE;
  search->Found = window;
  return FALSE;
}

}  // namespace

// WM_GETTEXT is marshalled between processes (a status bar answers it with its first part).
std::string WindowText(HWND window) {
  DWORD_PTR length = 0;
  // SMTO_ABORTIFHUNG with a 5 s cap gives an empty text for a hung window instead of blocking. The
  // length excludes the terminator, hence the extra element.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return {};
  std::vector<wchar_t> buffer(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  // Only the characters actually copied are used; if the second call fails, copied stays 0 and the
  // text is empty.
  return Narrow(std::wstring(buffer.data(), copied));
}

bool UiSession::WaitWindow(const std::string& window_class, const std::string& caption,
                           DWORD timeout_ms) {
  const std::wstring cls = Widen(window_class);
  const std::wstring title = Widen(caption);
  const DWORD start = GetTickCount();
  // A do-while, so a zero timeout still makes one attempt; the DWORD subtraction stays right when
  // GetTickCount wraps.
  do {
    HWND found = FindWindowW(cls.c_str(), title.c_str());
    if (found && IsWindowVisible(found)) {
      window_ = found;
      // The process id is kept for WaitMessageBox's default search.
      GetWindowThreadProcessId(found, &process_);
      return true;
    }
    Sleep(100);
  } while (GetTickCount() - start < timeout_ms);
  return false;
}

bool UiSession::WaitGone(DWORD timeout_ms) const {
  const DWORD start = GetTickCount();
  while (IsWindow(window_)) {
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(100);
  }
  return true;
}

HWND UiSession::FindControl(int control_id) const {
  ControlSearch search{control_id, nullptr};
  EnumChildWindows(window_, MatchControl, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Posted, not sent: the click handler runs the whole installation with its own message boxes.
bool UiSession::Click(int control_id) const {
  HWND control = FindControl(control_id);
  return control && PostMessageW(control, BM_CLICK, 0, 0);
}

std::optional<std::string> UiSession::ControlText(int control_id) const {
  HWND control = FindControl(control_id);
  if (!control) return std::nullopt;
  return WindowText(control);
}

std::optional<bool> UiSession::ControlEnabled(int control_id) const {
  HWND control = FindControl(control_id);
  if (!control) return std::nullopt;
  return IsWindowEnabled(control) != FALSE;
}

std::optional<POINT> UiSession::ControlCentre(int control_id) const {
  if (control_id == 0) {  // the title bar: halfway across, just above the client area
    RECT frame, client;
    POINT origin{0, 0};
    if (!GetWindowRect(window_, &frame) || !GetClientRect(window_, &client) ||
        !ClientToScreen(window_, &origin))
      return std::nullopt;
    // The y is halfway between the frame's top and the client area's top: a frame top of 100 and a
    // client top of 131 give 115.
    return POINT{(frame.left + frame.right) / 2, (frame.top + origin.y) / 2};
  }
  HWND control = FindControl(control_id);
  RECT box;
  if (!control || !GetWindowRect(control, &box)) return std::nullopt;
  return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

DWORD UiSession::LongestAnswer(DWORD duration_ms) const {
  DWORD longest = 0;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < duration_ms && IsWindow(window_)) {
    const DWORD sent = GetTickCount();
    DWORD_PTR result = 0;
    // A hung window counts as about 10 s instead of blocking the loop indefinitely.
    SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
    const DWORD took = GetTickCount() - sent;
    if (took > longest) longest = took;
    Sleep(20);
  }
  return longest;
}

std::optional<MessageBoxSeen> UiSession::WaitMessageBox(DWORD timeout_ms, bool any_process) const {
  const DWORD start = GetTickCount();
  do {
    // any_process passes 0, which MatchBox takes as any process.
    BoxSearch search{any_process ? 0 : process_, nullptr};
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
    if (search.Found) {
      Sleep(300);  // let the box finish laying out before it is read and answered
      HWND text = GetDlgItem(search.Found, kMessageBoxTextId);
      return MessageBoxSeen{search.Found, WindowText(search.Found), text ? WindowText(text) : ""};
    }
    Sleep(100);
  } while (GetTickCount() - start < timeout_ms);
  return std::nullopt;
}

bool UiSession::Press(const MessageBoxSeen& box, int button_id) {
  HWND button = GetDlgItem(box.Dialog, button_id);
  if (!button) return false;
  // Sends the box the WM_COMMAND that a click on the button would send, posted rather than sent;
  // the button lookup before it makes a missing id return false.
  return PostMessageW(box.Dialog, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button));
}

}  // namespace ov::uidriver

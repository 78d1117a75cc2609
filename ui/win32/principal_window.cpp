/*
 * Builds the installer's main window and its controls and keeps them sized for the window's DPI.
 * Create registers the classes and creates the frame with the object passed along, so WindowProc
 * can bind it to the handle. CreateControls then records every child with its designer rectangle,
 * ApplyDpi sets fonts and scaled positions, and PlaceWindow centres the frame. Handle turns
 * messages into the handlers in events_, each called through RunSafely. While run_in_progress_ is
 * set, menus and move loops that would block are refused and title-bar drags are done by hand, so
 * ProcessMessages and WaitForMessages keep the pump running during a download.
 */
#include "ui/win32/principal_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "net/unicode.h"
#include "ov/build_config.h"
#include "ui/win32/panel_class.h"

namespace ov::win32 {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr UINT kWmDpiChanged = 0x02E0;

// Turns the designer's left, top, width and height into edges. For example, Box(374, 358, 75, 25)
// gives {374, 358, 449, 383]. ApplyDpi scales each edge on its own.
RECT Box(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

// Per-monitor DPI functions exist from Windows 10 on; older systems use the screen's DPI.
UINT WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // The lookup runs once, on the first call, and is kept in the function's static. It stays null
  // where user32 has no such export.
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi && hwnd) {
    const UINT dpi = get_dpi(hwnd);
    // A zero result falls through to the screen's DPI.
    if (dpi) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // 96 is the DPI that every design coordinate and font size in this file is written for.
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

void AdjustForDpi(RECT& rect, DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  // Looked up once. Without it, AdjustWindowRectEx sizes the frame for the system DPI instead of
  // `dpi`.
  static const auto adjust = reinterpret_cast<AdjustFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust) {
    adjust(&rect, style, FALSE, ex_style, dpi);
  } else {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
}

GdiFont MakeFont(int pixel_height, bool bold, UINT dpi) {
  LOGFONTW font{};
  // A negative height asks for the character height rather than the cell height. For example, 11
  // px at 144 DPI is MulDiv(11, 144, 96) = 17 after rounding, so lfHeight is -17.
  font.lfHeight = -MulDiv(pixel_height, static_cast<int>(dpi), 96);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(font.lfFaceName, L"Tahoma", LF_FACESIZE);
  return GdiFont(CreateFontIndirectW(&font));
}

// Edit controls and message boxes break lines only at CR LF. A lone LF gets a CR before it, and an
// existing CR LF stays as it is: "a\nb" becomes "a\r\nb".
std::wstring CrLf(const std::string& utf8) {
  std::wstring text;
  for (wchar_t c : Widen(utf8)) {
    if (c == L'\n' && (text.empty() || text.back() != L'\r')) text += L'\r';
    text += c;
  }
  return text;
}

// WS_EX_CONTROLPARENT lets IsDialogMessageW tab into controls that sit inside panels.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kMainExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

}  // namespace

// Maps each Control to its fixed id from control_ids.h. The 0 after the switch is reached only for
// a value outside the listed enumerators.
int ControlId(Control control) {
  switch (control) {
    case Control::BtnCancelar:
      return control_id::kBtnCancelar;
    case Control::BtnInstalar:
      return control_id::kBtnInstalar;
    case Control::StatusBar:
      return control_id::kStatusBar;
    case Control::PPasso1:
      return control_id::kPPasso1;
    case Control::MMLicencaUsoGratuito:
      return control_id::kMMLicencaUsoGratuito;
    case Control::RGAceite:
      return control_id::kRGAceite;
    case Control::ProgressBar:
      return control_id::kProgressBar;
    case Control::MMLicencaUsoDemo:
      return control_id::kMMLicencaUsoDemo;
    case Control::PTipo:
      return control_id::kPTipo;
    case Control::Image1:
      return control_id::kImage1;
    case Control::Label1:
      return control_id::kLabel1;
    case Control::LblSistema:
      return control_id::kLblSistema;
    case Control::Label2:
      return control_id::kLabel2;
    case Control::Label3:
      return control_id::kLabel3;
    case Control::Label4:
      return control_id::kLabel4;
    case Control::Label5:
      return control_id::kLabel5;
    case Control::Image2:
      return control_id::kImage2;
    case Control::Label6:
      return control_id::kLabel6;
    case Control::Label7:
      return control_id::kLabel7;
  }
  return 0;
}

// Starts from the English defaults and replaces each separator only when GetLocaleInfoW succeeds.
// The 16-character buffer includes the terminator.
NumberSeparators ReadLocaleSeparators() {
  NumberSeparators separators;
  wchar_t buffer[16];
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buffer, 16) > 0)
    separators.thousands = Narrow(buffer);
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 16) > 0)
    separators.decimal = Narrow(buffer);
  return separators;
}

// white_ is the one brush behind the panels, the text controls and the owner-drawn images.
PrincipalWindow::PrincipalWindow(WindowContent content)
    : content_(std::move(content)), white_(CreateSolidBrush(kWhite)) {}

// USERDATA is cleared first so that the messages DestroyWindow sends reach DefWindowProcW through
// WindowProc, not Handle on an object being destroyed.
PrincipalWindow::~PrincipalWindow() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

// The window class is registered only once per instance, so a later Create reuses the icon given
// first. The frame has no WS_VISIBLE, so it stays hidden until it is shown elsewhere.
std::unique_ptr<PrincipalWindow> PrincipalWindow::Create(HINSTANCE instance,
                                                         WindowContent content) {
  INITCOMMONCONTROLSEX common{sizeof(INITCOMMONCONTROLSEX),
                              ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);
  if (!RegisterPanelClass(instance)) throw std::runtime_error("cannot register the panel class");
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (!GetClassInfoExW(instance, kWindowClassName, &existing)) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = WindowProc;
    cls.hInstance = instance;
    cls.hIcon = content.Icon;
    cls.hIconSm = content.Icon;
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    cls.lpszClassName = kWindowClassName;
    if (!RegisterClassExW(&cls)) throw std::runtime_error("cannot register the window class");
  }
  // The object exists before its window so it can travel in lpCreateParams. If any step below
  // throws, the unique_ptr destroys both.
  std::unique_ptr<PrincipalWindow> window(new PrincipalWindow(std::move(content)));
  HWND hwnd = CreateWindowExW(kMainExStyle, kWindowClassName, L"Instalador", kMainStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr,
                              nullptr, instance, window.get());
  if (!hwnd) throw std::runtime_error("cannot create the installer window");
  // The order matters: ApplyDpi lays out what CreateControls put in placements_, and PlaceWindow
  // sizes the frame for the DPI it stored.
  window->CreateControls();
  window->ApplyDpi(WindowDpi(hwnd));
  window->PlaceWindow(window->dpi_);
  return window;
}

// Controls are created with zero size; ApplyDpi gives them their real geometry from `design`. Each
// one is recorded three ways: by Control, by handle, and with its placement.
HWND PrincipalWindow::Add(Control control, HWND parent, const wchar_t* cls,
                          const std::wstring& text, DWORD style, RECT design, DWORD ex_style) {
  HWND child = CreateWindowExW(ex_style, cls, text.c_str(), style, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(control))),
                               GetModuleHandleW(nullptr), nullptr);
  if (!child) throw std::runtime_error("cannot create a control of the installer window");
  controls_[Index(control)] = child;
  control_of_[child] = control;
  placements_.push_back({child, design});
  return child;
}

// Used for the two radio buttons, which have no Control of their own. They get a placement only,
// and the caller adds them to control_of_.
HWND PrincipalWindow::AddChild(int id, HWND parent, const wchar_t* cls, const std::wstring& text,
                               DWORD style, RECT design) {
  HWND child = CreateWindowExW(0, cls, text.c_str(), style, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  if (!child) throw std::runtime_error("cannot create a control of the installer window");
  placements_.push_back({child, design});
  return child;
}

void PrincipalWindow::CreateControls() {
  const DWORD button = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  const DWORD memo =
      kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
  const DWORD text = kChild | SS_LEFTNOWORDWRAP;
  const DWORD label = text | SS_NOTIFY;

  Add(Control::BtnCancelar, hwnd_, L"BUTTON", L"Cancelar", button, Box(374, 358, 75, 25));
  Add(Control::BtnInstalar, hwnd_, L"BUTTON", L"Instalar", button, Box(293, 358, 75, 25));
  // A single part whose right edge is -1 stretches to the bar's right end.
  HWND status = Add(Control::StatusBar, hwnd_, STATUSCLASSNAMEW, L"", kChild, Box(0, 413, 455, 19));
  int part = -1;
  SendMessageW(status, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&part));

  HWND top = Add(Control::PPasso1, hwnd_, kPanelClassName, L"",
                 kChild | WS_BORDER | WS_CLIPCHILDREN, Box(3, 3, 449, 341), WS_EX_CONTROLPARENT);
  SetPanelBrush(top, white_.get());
  // The free and demo licence boxes share one rectangle. Which one is seen depends on visibility
  // and on the stacking set at the end of this method.
  HWND free_box = Add(Control::MMLicencaUsoGratuito, top, L"EDIT", content_.FreeLicence, memo,
                      Box(12, 92, 429, 192));
  // The acceptance group: a panel that draws its own etched frame and caption.
  HWND group =
      Add(Control::RGAceite, top, kPanelClassName, L" Aceitar licen\u00E7a de uso do sistema? ",
          kChild | WS_CLIPCHILDREN, Box(12, 290, 429, 43), WS_EX_CONTROLPARENT);
  SetPanelBrush(group, white_.get());
  // WS_GROUP on the first radio starts the group, so the arrow keys move between the two automatic
  // radios. Only the first one is a tab stop.
  HWND no = AddChild(kRadioNaoAceitoId, group, L"BUTTON", L"N\u00E3o aceito",
                     kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, Box(8, 17, 200, 18));
  HWND yes = AddChild(kRadioAceitoId, group, L"BUTTON", L"Aceito", kChild | BS_AUTORADIOBUTTON,
                      Box(217, 17, 200, 18));
  // Mapping both radios to RGAceite gives them the group's white colours and normal font.
  control_of_[no] = control_of_[yes] = Control::RGAceite;
  SendMessageW(no, BM_SETCHECK, BST_CHECKED, 0);
  // Without WS_VISIBLE the bar starts hidden. Its range stays 0 to 100 until SetProgressMax.
  HWND progress = Add(Control::ProgressBar, top, PROGRESS_CLASSW, L"", WS_CHILD | WS_CLIPSIBLINGS,
                      Box(12, 283, 429, 17));
  SendMessageW(progress, PBM_SETRANGE32, 0, 100);
  HWND demo_box = Add(Control::MMLicencaUsoDemo, top, L"EDIT", content_.DemoLicence, memo,
                      Box(12, 92, 429, 192));
  // A limit of 0 lifts the default text limit, so a long log can keep growing. The subclass data
  // is `this`, so TextBoxProc can read run_in_progress_.
  for (HWND box : {free_box, demo_box}) {
    SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(box, TextBoxProc, 0, reinterpret_cast<DWORD_PTR>(this));
  }

  HWND edition = Add(Control::PTipo, hwnd_, kPanelClassName, L"", kChild | WS_CLIPCHILDREN,
                     Box(199, 37, 246, 53), WS_EX_CONTROLPARENT);
  // Until SetColour is called for PTipo, this is the red brush PanelBrush makes by default.
  SetPanelBrush(edition, PanelBrush(Control::PTipo));
  // Owner-drawn statics are painted by OnDrawItem from content_.
  Add(Control::Image1, top, L"STATIC", L"", kChild | SS_OWNERDRAW, Box(12, 10, 181, 76));
  Add(Control::Label1, top, L"STATIC", L"Bem vindo ao instalador ", text, Box(197, 4, 238, 23));
  Add(Control::LblSistema, edition, L"STATIC", L"", kChild | SS_CENTER, Box(1, 1, 244, 51));
  Add(Control::Label2, hwnd_, L"STATIC", L"Site:", text, Box(8, 343, 30, 16));
  // SS_NOTIFY makes a click on a label arrive as WM_COMMAND with STN_CLICKED.
  Add(Control::Label3, hwnd_, L"STATIC", L"E-Mail: " + Widen(build_config::kVendorEmail), label,
      Box(4, 360, 272, 16));
  Add(Control::Label4, hwnd_, L"STATIC", L"Telefone: " + Widen(build_config::kVendorPhone), text,
      Box(4, 376, 166, 16));
  Add(Control::Label5, hwnd_, L"STATIC", L"WhatsApp ", label, Box(8, 391, 72, 16));
  Add(Control::Image2, hwnd_, L"STATIC", L"", kChild | SS_OWNERDRAW, Box(76, 391, 19, 20));
  Add(Control::Label6, hwnd_, L"STATIC", Widen(build_config::kVendorWhatsAppShown) + L" ", label,
      Box(99, 391, 114, 16));
  Add(Control::Label7, hwnd_, L"STATIC", Widen(build_config::kVendorSite), label,
      Box(44, 343, 191, 16));

  // Stacking from the top: buttons first (tab order), the edition panel above the top panel.
  HWND after = HWND_TOP;
  // Each SetWindowPos puts the control just below the one before it, so the order from the top is
  // Cancelar, Instalar, status bar, edition panel, top panel. Tab order follows this order.
  for (Control c : {Control::BtnCancelar, Control::BtnInstalar, Control::StatusBar, Control::PTipo,
                    Control::PPasso1}) {
    SetWindowPos(controls_[Index(c)], after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = controls_[Index(c)];
  }
  HWND inner = HWND_TOP;
  // The same chaining inside the top panel puts the free licence box above the group, the progress
  // bar and the demo box.
  for (Control c : {Control::MMLicencaUsoGratuito, Control::RGAceite, Control::ProgressBar,
                    Control::MMLicencaUsoDemo}) {
    SetWindowPos(controls_[Index(c)], inner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    inner = controls_[Index(c)];
  }
}

// The fonts are rebuilt for `dpi`. Then every recorded control gets its font and its scaled
// rectangle, with MoveWindow not repainting until the whole frame is invalidated at the end.
void PrincipalWindow::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  fonts_.normal = MakeFont(11, false, dpi);
  fonts_.bold10 = MakeFont(13, true, dpi);
  fonts_.bold16 = MakeFont(16, true, dpi);
  fonts_.bold19 = MakeFont(19, true, dpi);
  for (const Placement& p : placements_) {
    const auto found = control_of_.find(p.hwnd);
    const bool known = found != control_of_.end();
    // Handles without a Control get the normal font.
    HFONT font = known ? FontOf(found->second) : fonts_.normal.get();
    SendMessageW(p.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Edges are scaled before subtracting, so neighbours that touch in the design still touch
    // after rounding.
    int width = Scale(p.design.right) - Scale(p.design.left);
    // A one-line label grows to its text's width but never shrinks below the design width.
    if (known && IsOneLineLabel(found->second)) width = std::max(width, TextWidth(p.hwnd, font));
    MoveWindow(p.hwnd, Scale(p.design.left), Scale(p.design.top), width,
               Scale(p.design.bottom) - Scale(p.design.top), FALSE);
  }
  // The status bar docks itself to the bottom edge again with the new font.
  SendMessageW(ControlHandle(Control::StatusBar), WM_SIZE, 0, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Label1 gets 19 px bold, LblSistema 16 px bold, Label2 to Label7 13 px bold, and every other
// control 11 px normal.
HFONT PrincipalWindow::FontOf(Control control) const {
  if (control == Control::Label1) return fonts_.bold19.get();
  if (control == Control::LblSistema) return fonts_.bold16.get();
  if (IsOneLineLabel(control)) return fonts_.bold10.get();  // Label2 to Label7
  return fonts_.normal.get();
}

bool PrincipalWindow::IsOneLineLabel(Control control) {
  switch (control) {
    case Control::Label1:
    case Control::Label2:
    case Control::Label3:
    case Control::Label4:
    case Control::Label5:
    case Control::Label6:
    case Control::Label7:
      return true;
    default:
      return false;
  }
}

// Width of a control's visible text (trailing blanks left out) in `font`: one-line labels grow
// to it, as the toolkit's self-sizing labels do, so a font wider than the designer's (another
// Tahoma) still shows the whole line; the blanks may overlap what stands to the right.
int PrincipalWindow::TextWidth(HWND control, HFONT font) {
  const int length = GetWindowTextLengthW(control);
  // The extra character holds GetWindowTextW's terminator. The resize then drops it.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  while (!text.empty() && text.back() == L' ') text.pop_back();
  HDC dc = GetDC(control);
  // The font is measured in the control's DC, and the DC's previous object is put back before the
  // DC is released.
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return size.cx;
}

// The client size is scaled to `dpi` and grown to the outer frame for this style, then centred on
// the window's monitor, or on the primary one if there is none. For example, a 600-pixel-wide
// frame on a 1920-pixel monitor at x 0 gets left 660.
void PrincipalWindow::PlaceWindow(UINT dpi) {
  RECT frame{0, 0, MulDiv(kClientWidth, static_cast<int>(dpi), 96),
             MulDiv(kClientHeight, static_cast<int>(dpi), 96)};
  AdjustForDpi(frame, kMainStyle, kMainExStyle, dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& screen = monitor.rcMonitor;
  const int left = screen.left + (screen.right - screen.left - width) / 2;
  const int top = screen.top + (screen.bottom - screen.top - height) / 2;
  SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The first request for a control creates a red entry, both colour and brush, which SetColour
// later replaces.
HBRUSH PrincipalWindow::PanelBrush(Control control) {
  auto found = panel_colours_.find(control);
  if (found == panel_colours_.end()) {
    found = panel_colours_
                .emplace(control,
                         std::make_pair(RGB(255, 0, 0), GdiBrush(CreateSolidBrush(RGB(255, 0, 0)))))
                .first;
  }
  return found->second.second.get();
}

// WM_NCCREATE is the first message that carries lpCreateParams. Storing the pointer there sets
// hwnd_ before CreateWindowExW returns. Messages sent before it, or after the destructor clears
// USERDATA, go to DefWindowProcW.
LRESULT CALLBACK PrincipalWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<PrincipalWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<PrincipalWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT PrincipalWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // During a run the system menu and the keyboard's move and size loops are left out: closing
  // stays with the close box, Alt+F4 and "Cancelar", moving with the title bar (below).
  if (run_in_progress_ && OpensModalLoop(message, wparam)) return 0;
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      // The returned brush paints the background of statics, edit boxes and radio buttons.
      return OnColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_SETCURSOR:
      // Returning TRUE keeps DefWindowProcW from putting the class arrow back.
      if (OnSetCursor(reinterpret_cast<HWND>(wparam))) return TRUE;
      break;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_DRAWITEM:
      OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_SIZE:
      // The status bar keeps itself at the bottom edge of the client area.
      SendMessageW(ControlHandle(Control::StatusBar), WM_SIZE, 0, 0);
      break;
    case WM_CLOSE:
      // The window is destroyed only after the message loop has returned.
      RunSafely(events_.Close);
      return 0;
    // The system moves a window by its title bar in a modal loop of its own, which would hold a
    // download waiting in the socket's heartbeat until the mouse is let go. The window follows
    // the mouse itself instead, and every message keeps flowing through the installer's pump.
    case WM_NCLBUTTONDOWN:
      // Only presses on the caption are taken. The close box, the borders and the icon keep their
      // default handling.
      if (wparam != HTCAPTION) break;
      BeginCaptionDrag(PointOf(lparam));
      return 0;
    case WM_MOUSEMOVE: {
      if (!dragging_) break;
      // WM_MOUSEMOVE gives client coordinates, even under capture. They are converted to screen
      // coordinates to match the offset taken from the frame.
      POINT cursor = PointOf(lparam);
      ClientToScreen(hwnd_, &cursor);
      FollowCaptionDrag(cursor);
      return 0;
    }
    case WM_LBUTTONUP:
      if (!dragging_) break;
      ReleaseCapture();  // ends the drag through WM_CAPTURECHANGED
      return 0;
    case WM_CAPTURECHANGED:
      // Losing capture for any reason, including to another window, ends the drag.
      dragging_ = false;
      break;
    case kWmDpiChanged: {
      // The low word of wparam carries the new DPI. Fonts and layout are rebuilt first, then the
      // frame takes the rectangle the system suggests in lparam.
      ApplyDpi(LOWORD(wparam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// The system menu opens by Alt, Alt+Space (SC_KEYMENU), a click on its icon (SC_MOUSEMENU) or a
// right-click on the title bar (the button's own message, then WM_CONTEXTMENU); its "Move" and
// "Size" start a keyboard loop. Each runs inside whatever pumped the message, and holds it.
bool PrincipalWindow::OpensModalLoop(UINT message, WPARAM wparam) const {
  switch (message) {
    case WM_SYSCOMMAND:
      // The low four bits of the command are used by the system and are masked off before
      // comparing.
      switch (wparam & 0xFFF0) {
        case SC_KEYMENU:
        case SC_MOUSEMENU:
        case SC_MOVE:
        case SC_SIZE:
          return true;
        default:
          return false;  // SC_CLOSE (Alt+F4, the close box) goes on as before
      }
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
      return wparam == HTCAPTION || wparam == HTSYSMENU;
    case WM_CONTEXTMENU:
      return reinterpret_cast<HWND>(wparam) == hwnd_;  // the frame's, not a control's
    default:
      return false;
  }
}

// A text box's own context menu (Copy, Select all) is a modal menu loop as well: during a run
// it stays shut; the keyboard still copies.
LRESULT CALLBACK PrincipalWindow::TextBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                              UINT_PTR /*id*/, DWORD_PTR data) {
  const auto* self = reinterpret_cast<const PrincipalWindow*>(data);
  if (message == WM_CONTEXTMENU && self->run_in_progress_) return 0;
  // WM_NCDESTROY is the box's last message, so the subclass is removed there before it is passed
  // on.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, TextBoxProc, 0);
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

// The positions come with the messages: by the time a message is handled the mouse may have
// moved on already.
void PrincipalWindow::BeginCaptionDrag(POINT cursor) {
  RECT frame;
  if (!GetWindowRect(hwnd_, &frame)) return;
  SetForegroundWindow(hwnd_);
  // WM_NCLBUTTONDOWN gives screen coordinates, so the offset is from the frame's top-left corner.
  // For example, frame.left 100 and cursor x 250 give offset 150, and a later cursor at x 400 puts
  // the frame at 250.
  drag_offset_ = {cursor.x - frame.left, cursor.y - frame.top};
  // Capture keeps WM_MOUSEMOVE and WM_LBUTTONUP coming here even when the cursor leaves the
  // window.
  SetCapture(hwnd_);
  dragging_ = true;
}

void PrincipalWindow::FollowCaptionDrag(POINT cursor) {
  SetWindowPos(hwnd_, nullptr, cursor.x - drag_offset_.x, cursor.y - drag_offset_.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT PrincipalWindow::OnColour(HDC dc, HWND child) {
  const auto found = control_of_.find(child);
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF back = kWhite;
  // By default a control shows system window-text colour on white. Label6 and Label7 get blue
  // text, and LblSistema gets white text on the edition panel's colour.
  HBRUSH brush = white_.get();
  if (found != control_of_.end()) {
    if (found->second == Control::Label6 || found->second == Control::Label7) text = kBlue;
    if (found->second == Control::LblSistema) {
      text = kWhite;
      brush = PanelBrush(Control::PTipo);
      // PanelBrush, called just above, has created the PTipo entry if it was missing, so at()
      // finds it.
      back = panel_colours_.at(Control::PTipo).first;
    }
  }
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  return reinterpret_cast<LRESULT>(brush);
}

bool PrincipalWindow::OnSetCursor(HWND child) {
  const auto found = control_of_.find(child);
  if (found == control_of_.end()) return false;
  switch (found->second) {
    case Control::Label3:
    case Control::Label5:
    case Control::Label6:
    case Control::Label7:
      // The clickable labels show a hand cursor.
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649) /* IDC_HAND */));
      return true;
    default:
      return false;
  }
}

void PrincipalWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;  // STN_CLICKED has the same value
  if (id == kRadioNaoAceitoId || id == kRadioAceitoId) {
    // Index 0 is "Não aceito" and index 1 is "Aceito", in the order of the group.
    const int index = id == kRadioAceitoId ? 1 : 0;
    if (events_.RGAceiteClick) RunSafely([&] { events_.RGAceiteClick(index); });
  } else if (id == ControlId(Control::BtnCancelar)) {
    RunSafely(events_.BtnCancelarClick);
  } else if (id == ControlId(Control::BtnInstalar)) {
    // A disabled button can still be "clicked" by a message; the licence must be accepted.
    if (IsWindowEnabled(ControlHandle(Control::BtnInstalar))) RunSafely(events_.BtnInstalarClick);
  } else if (id == ControlId(Control::Label5) || id == ControlId(Control::Label6)) {
    RunSafely(events_.Label5Click);
  } else if (id == ControlId(Control::Label7)) {
    RunSafely(events_.Label7Click);
  }
}

void PrincipalWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
  const RECT& box = item.rcItem;
  // The whole item is filled white first, so whatever the bitmap does not cover stays white.
  FillRect(item.hDC, &box, white_.get());
  // Image1 shows the logo. Any other owner-drawn control shows the chat bitmap.
  const bool logo = item.hwndItem == ControlHandle(Control::Image1);
  HBITMAP bitmap = logo ? content_.Logo.get() : content_.Chat.get();
  if (!bitmap) return;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  HDC memory = CreateCompatibleDC(item.hDC);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  if (logo && info.bmWidth > 0 && info.bmHeight > 0) {
    // Stretched into the box, keeping the picture's proportions.
    const int box_width = box.right - box.left;
    const int box_height = box.bottom - box.top;
    int width = box_width;
    // The picture fits the box's width first and falls back to its height. For example, a 400x200
    // bitmap in a 181x76 box gives height 91, which is over 76, so it becomes 152x76.
    int height = MulDiv(info.bmHeight, box_width, info.bmWidth);
    if (height > box_height) {
      height = box_height;
      width = MulDiv(info.bmWidth, box_height, info.bmHeight);
    }
    SetStretchBltMode(item.hDC, HALFTONE);
    // The brush origin is reset after the switch to HALFTONE stretching, as that mode requires.
    SetBrushOrgEx(item.hDC, 0, 0, nullptr);
    StretchBlt(item.hDC, box.left, box.top, width, height, memory, 0, 0, info.bmWidth,
               info.bmHeight, SRCCOPY);
  } else {
    // The chat bitmap is copied at its own size from the box's top-left corner, without scaling.
    BitBlt(item.hDC, box.left, box.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  }
  SelectObject(memory, previous);
  DeleteDC(memory);
}

void PrincipalWindow::RunSafely(const std::function<void()>& handler) {
  // An empty handler does nothing. Only std::exception is caught, and anything else propagates to
  // the caller.
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& error) {
    // A failed click leaves the window open, as the toolkit's standard error box does.
    ShowError(error_caption_, error.what());
  }
}

int PrincipalWindow::RunMessageLoop() {
  MSG msg;
  // GetMessageW returns 0 on WM_QUIT and -1 on failure. Both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // IsDialogMessageW gives the frame Tab, arrow-key and default-button handling.
    if (!IsDialogMessageW(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The user asked for the end: the window goes now, whatever the clean-up after it takes.
  ShowWindow(hwnd_, SW_HIDE);
  // For WM_QUIT, wParam holds the code given to PostQuitMessage.
  return static_cast<int>(msg.wParam);
}

void PrincipalWindow::SetVisible(Control control, bool visible) {
  // SW_SHOWNA shows the control without activating it.
  ShowWindow(ControlHandle(control), visible ? SW_SHOWNA : SW_HIDE);
}

void PrincipalWindow::SetEnabled(Control control, bool enabled) {
  EnableWindow(ControlHandle(control), enabled);
}

void PrincipalWindow::SetCaption(Control control, const std::string& text) {
  if (control == Control::StatusBar) {
    // The status bar's text goes through its own message, not SetWindowTextW.
    SetStatusText(text);
  } else if (control == Control::RGAceite) {
    SetWindowTextW(ControlHandle(control), Widen(text).c_str());
    // The group panel draws its own caption, so it is repainted to show the new text.
    InvalidateRect(ControlHandle(control), nullptr, TRUE);
  } else {
    SetWindowTextW(ControlHandle(control), CrLf(text).c_str());
  }
}

void PrincipalWindow::AppendLine(Control control, const std::string& line) {
  HWND box = ControlHandle(control);
  const int length = GetWindowTextLengthW(box);
  // A newline is added only when the box already has text. For example, an empty box gets the line
  // alone.
  const std::wstring text = (length > 0 ? L"\r\n" : L"") + CrLf(line);
  // Putting the caret at the end and replacing the empty selection appends the text without
  // resetting the box, and scrolls the new line into view.
  SendMessageW(box, EM_SETSEL, length, length);
  SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void PrincipalWindow::SetColour(Control control, Rgb colour) {
  const COLORREF value = RGB(colour.r, colour.g, colour.b);
  auto& entry = panel_colours_[control];
  // The entry's colour and brush are replaced together. OnColour reads both the next time it
  // paints.
  entry = std::make_pair(value, GdiBrush(CreateSolidBrush(value)));
  HWND hwnd = ControlHandle(control);
  // Only these two panels are told about the new brush directly. LblSistema follows PTipo through
  // OnColour.
  if (control == Control::PTipo || control == Control::PPasso1)
    SetPanelBrush(hwnd, entry.second.get());
  // RDW_ALLCHILDREN repaints the children too, so labels on the panel take the new background.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void PrincipalWindow::SetProgressMax(int maximum) {
  // The range becomes 0 to `maximum`.
  SendMessageW(ControlHandle(Control::ProgressBar), PBM_SETRANGE32, 0, maximum);
}

void PrincipalWindow::SetProgressPosition(int position) {
  SendMessageW(ControlHandle(Control::ProgressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void PrincipalWindow::SetStatusText(const std::string& text) {
  const std::wstring wide = Widen(text);
  SendMessageW(ControlHandle(Control::StatusBar), SB_SETTEXTW, 0,
               reinterpret_cast<LPARAM>(wide.c_str()));
}

void PrincipalWindow::ShowInformation(const std::string& caption, const std::string& text) {
  MessageBoxW(hwnd_, CrLf(text).c_str(), Widen(caption).c_str(), MB_OK);
}

bool PrincipalWindow::AskYesNo(const std::string& caption, const std::string& text,
                               MessageIcon icon) {
  const UINT style =
      MB_YESNO | (icon == MessageIcon::Question ? MB_ICONQUESTION : MB_ICONEXCLAMATION);
  return MessageBoxW(hwnd_, CrLf(text).c_str(), Widen(caption).c_str(), style) == IDYES;
}

void PrincipalWindow::ShowError(const std::string& caption, const std::string& text) {
  MessageBoxW(hwnd_, CrLf(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONERROR);
}

void PrincipalWindow::ProcessMessages() {
  MSG msg;
  bool quit = false;
  WPARAM exit_code = 0;
  // Drains the queue without blocking and returns once it is empty.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The end belongs to the outer message loop: keep it for that loop.
      quit = true;
      exit_code = msg.wParam;
      break;
    }
    if (!IsDialogMessageW(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // WM_QUIT is posted again so that RunMessageLoop sees it and ends.
  if (quit) PostQuitMessage(static_cast<int>(exit_code));
}

void PrincipalWindow::WaitForMessages(int milliseconds) {
  // Blocks until any input reaches the queue or the time runs out. It reads no message, so
  // ProcessMessages must follow.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds), QS_ALLINPUT);
}

// RunMessageLoop then ends and returns 0.
void PrincipalWindow::EndApplication() { PostQuitMessage(0); }

void PrincipalWindow::OpenUrl(const std::string& url) {
  // The "open" verb hands the address to the shell's default handler for it.
  ShellExecuteW(nullptr, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace ov::win32

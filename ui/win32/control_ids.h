// The dialog control ids of the installer's window, fixed here once. The window, the window
// tests and the whole-program scenarios (tests/e2e/installation reads this file) name controls
// by them, so reordering the controls never changes an id.
#pragma once

namespace ov::win32::control_id {

inline constexpr int kBtnCancelar = 1000;
inline constexpr int kBtnInstalar = 1001;
inline constexpr int kStatusBar = 1002;
inline constexpr int kPPasso1 = 1003;
inline constexpr int kMMLicencaUsoGratuito = 1004;  // the licence box, then the run's log
inline constexpr int kRGAceite = 1005;
inline constexpr int kProgressBar = 1006;
inline constexpr int kMMLicencaUsoDemo = 1007;
inline constexpr int kPTipo = 1008;
inline constexpr int kImage1 = 1009;
inline constexpr int kLabel1 = 1010;
inline constexpr int kLblSistema = 1011;
inline constexpr int kLabel2 = 1012;
inline constexpr int kLabel3 = 1013;
inline constexpr int kLabel4 = 1014;
inline constexpr int kLabel5 = 1015;
inline constexpr int kImage2 = 1016;
inline constexpr int kLabel6 = 1017;
inline constexpr int kLabel7 = 1018;
// The two items of the acceptance group ("Não aceito", "Aceito").
inline constexpr int kRadioNaoAceito = 1100;
inline constexpr int kRadioAceito = 1101;

}  // namespace ov::win32::control_id

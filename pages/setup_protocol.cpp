/*
 * Fills the agreement box once the window object is attached; if the window, the control or its
 * edit interface is not there, the fill ends quietly.
 */
#include "pages/setup_protocol.h"

#include <cwchar>

#include "pages/page_support.h"

namespace zem::ui::pages {
namespace {

constexpr int kUiAgreement = 692;

}  // namespace

SkinCharFormat CEDSetupProtocl::AgreementFormat() {
  SkinCharFormat format = {};
  format.mask = 0xE000000Fu;  // size, colour, face, bold, italic, underline, strike-out
  format.effects = 0;
  format.color = 0;
  std::wcsncpy(format.face, L"Tahoma", 31);
  // Counted in twentieths of a point: 180 / 20 = 9.
  format.size = 180;  // 9 pt
  return format;
}

void CEDSetupProtocl::OnAttach() {
  if (!window()) return;
  ISkinView* box = window()->FindControl(kAgreementBox, 1);
  if (!box) return;
  zem::win::ComPtr<ISkinEdit> edit;
  box->QueryInterface(IID_ISkinEdit, reinterpret_cast<void**>(edit.Receive()));
  if (!edit) return;
  // Emptied first, so that a repeated attach replaces the text instead of adding to it.
  edit->Clear();
  SkinCharFormat format = AgreementFormat();
  std::wstring text = UiText(kUiAgreement);
  edit->Insert(-1, text.c_str(), &format);
  edit->Insert(0, L"", nullptr);  // caret back to the start
}

}  // namespace zem::ui::pages

/*
 * Walks a window's accessible objects depth-first into a flat list, where an item's depth alone
 * records the nesting, and translates role and state numbers to the driver's words.
 * ReadAccessibleTree fetches the client object, ReadItem copies the properties of one element, and
 * ReadChildren lists an object's children and recurses into those that are objects themselves. The
 * two word tables serve both directions, so a table word printed by DescribeItem is one that the
 * lookups by word accept.
 */
#include "tests/e2e/driver/accessible_tree.h"

#include <cstdio>
#include <memory>

namespace zem::e2e {
namespace {

using win::ComPtr;

// IAccessible's IID is __uuidof(IAccessible) throughout: MinGW's import
// library resolves IID_IAccessible to a code thunk, not to the GUID.

struct RoleName {
  LONG role;
  const wchar_t* word;
};
// RoleWord and RoleByWord take the first match, so numbers and words must both stay unique for a
// role to survive the way there and back.
constexpr RoleName kRoles[] = {
    {ROLE_SYSTEM_DIALOG, L"dialog"},         {ROLE_SYSTEM_TOOLTIP, L"tooltip"},
    {ROLE_SYSTEM_PUSHBUTTON, L"button"},     {ROLE_SYSTEM_CHECKBUTTON, L"checkbox"},
    {ROLE_SYSTEM_STATICTEXT, L"text"},       {ROLE_SYSTEM_TEXT, L"edit"},
    {ROLE_SYSTEM_PROGRESSBAR, L"progress"},  {ROLE_SYSTEM_LINK, L"link"},
    {ROLE_SYSTEM_GRAPHIC, L"graphic"},       {ROLE_SYSTEM_GROUPING, L"group"},
    {ROLE_SYSTEM_CLIENT, L"client"},         {ROLE_SYSTEM_WINDOW, L"window"},
};

struct StateName {
  LONG bit;
  const wchar_t* word;
};
// The order of the rows is the order in which StateWords prints the words.
constexpr StateName kStates[] = {
    {STATE_SYSTEM_FOCUSED, L"focused"},     {STATE_SYSTEM_CHECKED, L"checked"},
    {STATE_SYSTEM_UNAVAILABLE, L"unavailable"}, {STATE_SYSTEM_INVISIBLE, L"invisible"},
    {STATE_SYSTEM_FOCUSABLE, L"focusable"}, {STATE_SYSTEM_DEFAULT, L"default"},
    {STATE_SYSTEM_READONLY, L"readonly"},   {STATE_SYSTEM_LINKED, L"linked"},
};

// A BSTR owned for the scope.
class ScopedBstr {
 public:
  ScopedBstr() = default;
  ~ScopedBstr() { ::SysFreeString(text_); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  // Hands out the raw address without freeing a string already held, so use it for one call per
  // object.
  BSTR* Receive() { return &text_; }
  // The length comes from the BSTR itself, so embedded nulls survive; a null BSTR reads as empty
  // text.
  std::wstring Text() const { return text_ ? std::wstring(text_, ::SysStringLen(text_)) : std::wstring(); }

 private:
  BSTR text_ = nullptr;
};

// A VARIANT cleared at the end of the scope.
class ScopedVariant {
 public:
  // The destructor's VariantClear looks at the type tag, which must therefore be valid even when
  // no getter ever wrote a value.
  ScopedVariant() { ::VariantInit(&value_); }
  ~ScopedVariant() { ::VariantClear(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* Get() { return &value_; }

 private:
  VARIANT value_;
};

// A VT_I4 variant owns nothing, so it can be passed by value and needs no VariantClear.
VARIANT ChildId(LONG child) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = child;
  return v;
}

// Every property is optional: a getter that fails leaves the item's default in place, and the
// others are still read.
void ReadItem(const ComPtr<IAccessible>& object, LONG child, int depth, AccessibleItem* item) {
  item->depth = depth;
  item->object = object;
  item->child = child;
  VARIANT id = ChildId(child);
  ScopedBstr name, value, action;
  if (SUCCEEDED(object->get_accName(id, name.Receive()))) item->name = name.Text();
  if (SUCCEEDED(object->get_accValue(id, value.Receive()))) item->value = value.Text();
  if (SUCCEEDED(object->get_accDefaultAction(id, action.Receive()))) item->action = action.Text();
  ScopedVariant role, state;
  // MSAA lets a server return a role or state as a string; only numbers are taken, otherwise the
  // field stays 0.
  if (SUCCEEDED(object->get_accRole(id, role.Get())) && role.Get()->vt == VT_I4) item->role = role.Get()->lVal;
  if (SUCCEEDED(object->get_accState(id, state.Get())) && state.Get()->vt == VT_I4) item->state = state.Get()->lVal;
  long left = 0, top = 0, width = 0, height = 0;
  if (SUCCEEDED(object->accLocation(&left, &top, &width, &height, id)))
    item->location = {left, top, left + width, top + height};
}

void ReadChildren(const ComPtr<IAccessible>& object, int depth, int max_depth, std::vector<AccessibleItem>* items) {
  // The root is level 0 and its children level 1, so a max_depth of 0 lists the root alone.
  if (depth > max_depth) return;
  long count = 0;
  if (FAILED(object->get_accChildCount(&count)) || count <= 0) return;
  // make_unique zeroes the array, which makes each entry VT_EMPTY. Fewer children than announced
  // may arrive, hence the loop up to obtained.
  auto children = std::make_unique<VARIANT[]>(static_cast<size_t>(count));
  long obtained = 0;
  if (FAILED(::AccessibleChildren(object.Get(), 0, count, children.get(), &obtained))) return;
  for (long i = 0; i < obtained; ++i) {
    // A reference, so that the VariantClear ending each round releases the array's own entry;
    // freeing the array would not do that.
    VARIANT& child = children[i];
    if (child.vt == VT_DISPATCH && child.pdispVal) {
      if (ComPtr<IAccessible> sub = win::As<IAccessible>(child.pdispVal)) {
        AccessibleItem item;
        ReadItem(sub, CHILDID_SELF, depth, &item);
        // Stored before the recursion, which puts a parent ahead of its descendants. The item is
        // moved from here, so the recursion works with sub.
        items->push_back(std::move(item));
        ReadChildren(sub, depth + 1, max_depth, items);
      }
    } else if (child.vt == VT_I4) {
      // A simple element is only a number within its parent: it is read through the parent's
      // object and has no children to visit.
      AccessibleItem item;
      ReadItem(object, child.lVal, depth, &item);
      items->push_back(std::move(item));
    }
    ::VariantClear(&child);
  }
}

}  // namespace

bool ReadAccessibleTree(HWND window, int max_depth, std::vector<AccessibleItem>* items, std::wstring* error) {
  // Cleared first, so a failed call leaves no items of an earlier read behind.
  items->clear();
  ComPtr<IAccessible> root;
  HRESULT hr = ::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                            reinterpret_cast<void**>(root.Receive()));
  if (FAILED(hr) || !root) {
    // Enough for 0x, eight hex digits and the terminator, 11 characters.
    wchar_t code[16];
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    *error = L"AccessibleObjectFromWindow failed (" + std::wstring(code) + L")";
    return false;
  }
  AccessibleItem self;
  ReadItem(root, CHILDID_SELF, 0, &self);
  items->push_back(std::move(self));
  ReadChildren(root, 1, max_depth, items);
  return true;
}

std::wstring RoleWord(LONG role) {
  for (const RoleName& r : kRoles) {
    if (r.role == role) return r.word;
  }
  // Role 33 becomes "role33", for example; RoleByWord does not accept this form.
  return L"role" + std::to_wstring(role);
}

bool RoleByWord(const std::wstring& word, LONG* role) {
  for (const RoleName& r : kRoles) {
    if (word == r.word) {
      *role = r.role;
      return true;
    }
  }
  return false;
}

std::wstring StateWords(LONG state) {
  std::wstring words;
  // Bits without a row are dropped. STATE_SYSTEM_FOCUSED (0x4) with STATE_SYSTEM_CHECKED (0x10),
  // 0x14 in all, gives "focused,checked".
  for (const StateName& s : kStates) {
    if (state & s.bit) words += (words.empty() ? L"" : L",") + std::wstring(s.word);
  }
  return words.empty() ? L"-" : words;
}

bool StateByWord(const std::wstring& word, LONG* bit) {
  for (const StateName& s : kStates) {
    if (word == s.word) {
      *bit = s.bit;
      return true;
    }
  }
  return false;
}

std::wstring DescribeItem(const AccessibleItem& item) {
  // Two blanks per level. Further down, edges turn back into a size: left 10, top 20, right 110,
  // bottom 50 prints as "at 10,20 100x30".
  std::wstring line(static_cast<size_t>(item.depth) * 2, L' ');
  line += RoleWord(item.role) + L" \"" + item.name + L"\" state=" + StateWords(item.state);
  if (!item.value.empty()) line += L" value=\"" + item.value + L"\"";
  if (!item.action.empty()) line += L" action=\"" + item.action + L"\"";
  const RECT& r = item.location;
  line += L" at " + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " +
          std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top);
  return line;
}

}  // namespace zem::e2e

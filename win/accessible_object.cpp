#include "win/accessible_object.h"

#include <oleacc.h>

#include <atomic>
#include <utility>

#include "lookup/accessible_form.h"
#include "lookup/form_layout.h"
#include "win/wide.h"

namespace brenvik::win {
namespace {

// IIDs by __uuidof: MinGW's import library of oleacc.dll gives IID_IAccessible as the
// address of an import thunk, not the GUID.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT GiveString(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  if (text.empty()) {
    *out = nullptr;
    return S_FALSE;
  }
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The standard object of the window with the facts put over it for CHILDID_SELF.
class FactsObject final : public IAccessible {
 public:
  FactsObject(IAccessible* standard, std::function<AccessibleFacts()> facts)
      : standard_(standard), facts_(std::move(facts)) {}
  FactsObject(const FactsObject&) = delete;
  FactsObject& operator=(const FactsObject&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(IAccessible))) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // Anything else (IEnumVARIANT of the children, IOleWindow ...) is the standard object's.
    return standard_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argument) override {
    return standard_->Invoke(id, iid, lcid, flags, params, result, exception, argument);
  }

  // IAccessible: the facts for the window itself, the rest the standard object's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return IsSelf(child) ? GiveString(facts_().name, name) : standard_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return IsSelf(child) ? GiveString(facts_().description, description)
                         : standard_->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child)) return standard_->get_accRole(child, role);
    if (!role) return E_POINTER;
    role->vt = VT_I4;
    role->lVal = facts_().role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return IsSelf(child) ? GiveString(facts_().defaultAction, action) : standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child)) return standard_->accDoDefaultAction(child);
    const AccessibleFacts facts = facts_();
    if (!facts.doDefaultAction) return DISP_E_MEMBERNOTFOUND;
    facts.doDefaultAction();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT result = standard_->get_accState(child, state);
    // A link is one whether or not it has been followed; the standard object says "focusable"
    // only of windows that take the focus, which is right as it is.
    if (SUCCEEDED(result) && IsSelf(child) && state && state->vt == VT_I4 && facts_().role == ROLE_SYSTEM_LINK)
      state->lVal |= STATE_SYSTEM_LINKED;
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return standard_->get_accHelp(child, help); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return standard_->get_accFocus(focus); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return standard_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return standard_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return standard_->put_accName(child, name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  ~FactsObject() { standard_->Release(); }

  IAccessible* standard_;
  std::function<AccessibleFacts()> facts_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

AccessibleFacts PictureFacts(std::string_view control, const std::function<std::wstring(std::string_view)>& textOf,
                             std::function<void()> follow) {
  AccessibleFacts facts;
  const auto described = layout::FindControl(control);
  if (!described) return facts;
  facts.name = WideFromUtf8(access::NameOf(*described));
  if (const auto fixed = access::FixedText(control)) facts.description = WideFromUtf8(fixed->description);
  if (const std::string_view by = access::DescribedBy(control); !by.empty()) facts.description = textOf(by);
  if (access::RoleOf(*described) == access::Role::Link) {
    facts.role = ROLE_SYSTEM_LINK;
    facts.defaultAction = L"Jump";
    facts.doDefaultAction = std::move(follow);
  } else {
    facts.role = ROLE_SYSTEM_GRAPHIC;
  }
  return facts;
}

AccessibleFacts SettingsFacts(std::string_view control, const std::wstring& shown) {
  AccessibleFacts facts;
  const auto described = settings::FindControl(control);
  if (!described) return facts;
  facts.name = WideFromUtf8(access::NameOf(*described));
  if (access::DescribedByItsText(*described)) facts.description = shown;
  switch (access::RoleOf(*described)) {
    case access::Role::TextField: facts.role = ROLE_SYSTEM_TEXT; break;
    case access::Role::CheckBox: facts.role = ROLE_SYSTEM_CHECKBUTTON; break;
    case access::Role::PushButton: facts.role = ROLE_SYSTEM_PUSHBUTTON; break;
    default: facts.role = ROLE_SYSTEM_STATICTEXT; break;
  }
  return facts;
}

LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, std::function<AccessibleFacts()> facts) {
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !facts) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
      !standard)
    return 0;
  auto* object = new FactsObject(standard, std::move(facts));
  const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
  object->Release();  // LresultFromObject keeps its own reference
  return answer;
}

}  // namespace brenvik::win

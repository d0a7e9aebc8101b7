/*
 * Wraps the system's standard MSAA object for a window's client area in a COM object that answers
 * some IAccessible questions from callbacks and passes every other question to the standard
 * object. AnswerGetObject and AnswerListGetObject make the standard object, wrap it in a
 * FactsObject, hand that to LresultFromObject and then drop their own reference. The facts
 * callback is called again at each question about the window itself (CHILDID_SELF). With a rows
 * callback, child ids 1 to n are answered from the rows it gives at that moment. PictureFacts and
 * SettingsFacts build the facts from the core's description of a named control.
 */
#include "win/accessible_object.h"

#include <oleacc.h>

#include <atomic>
#include <optional>
#include <utility>

#include "lookup/accessible_form.h"
#include "lookup/form_layout.h"
#include "win/wide.h"

namespace brenvik::win {
namespace {

// IIDs by __uuidof: MinGW's import library of oleacc.dll gives IID_IAccessible as the
// address of an import thunk, not the GUID.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Gives the caller a new BSTR, which the caller frees. An empty text gives a null BSTR with
// S_FALSE, so a client sees no value rather than an empty one.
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
  // With `rows`, the object is a list whose children are those rows, ids 1 to n.
  FactsObject(IAccessible* standard, std::function<AccessibleFacts()> facts,
              std::function<std::vector<AccessibleRow>()> rows = {})
      : standard_(standard), facts_(std::move(facts)), rows_(std::move(rows)) {}
  // Copying is deleted because each object owns one reference to `standard_`, which its destructor
  // releases once.
  FactsObject(const FactsObject&) = delete;
  FactsObject& operator=(const FactsObject&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // IUnknown, IDispatch and IAccessible all give this same pointer, so a client holding any of
    // them reaches the overrides below.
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
  // When the last reference goes, the object deletes itself, and its destructor releases the
  // standard object; `left` is kept so the freed object is never read.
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
  // Because Invoke is forwarded, late-bound callers are answered by the standard object's own
  // properties, not by the overrides in this class.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argument) override {
    return standard_->Invoke(id, iid, lcid, flags, params, result, exception, argument);
  }

  // IAccessible: the facts for the window itself, the rest the standard object's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // For a list, any child id other than the window itself must be a row; an id outside 1..n
    // gives E_INVALIDARG and is not passed on, since the standard object has no such children.
    if (rows_ && !IsSelf(child)) {
      const std::optional<AccessibleRow> row = Row(child);
      return row ? GiveString(row->name, name) : E_INVALIDARG;
    }
    // facts_() is called anew here, so the name follows the window's current state.
    return IsSelf(child) ? GiveString(facts_().name, name) : standard_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (rows_ && !IsSelf(child)) {
      const std::optional<AccessibleRow> row = Row(child);
      return row ? GiveString(row->description, description) : E_INVALIDARG;
    }
    return IsSelf(child) ? GiveString(facts_().description, description)
                         : standard_->get_accDescription(child, description);
  }
  // The order matters: a child of a plain window goes to the standard object before `role` is
  // checked, and a row id is validated before anything is written.
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child) && !rows_) return standard_->get_accRole(child, role);
    if (!role) return E_POINTER;
    if (!IsSelf(child) && !Row(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    // Every valid row is a list item; the window's own role is whatever facts_() gives, such as
    // ROLE_SYSTEM_LINK from PictureFacts.
    role->lVal = IsSelf(child) ? facts_().role : ROLE_SYSTEM_LISTITEM;
    return S_OK;
  }
  // Only the window itself has the facts' action; every other child id, rows included, is asked of
  // the standard object.
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return IsSelf(child) ? GiveString(facts_().defaultAction, action) : standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child)) return standard_->accDoDefaultAction(child);
    // The facts are copied into a local, so the action being run stays alive for the whole call.
    // An empty action gives DISP_E_MEMBERNOTFOUND.
    const AccessibleFacts facts = facts_();
    if (!facts.doDefaultAction) return DISP_E_MEMBERNOTFOUND;
    facts.doDefaultAction();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (rows_ && !IsSelf(child)) {
      const std::optional<AccessibleRow> row = Row(child);
      if (!row) return E_INVALIDARG;
      if (!state) return E_POINTER;
      state->vt = VT_I4;
      // A row is always selectable, focusable and read-only. A selected but unfocused row, for
      // example, gives SELECTABLE|FOCUSABLE|READONLY|SELECTED.
      state->lVal = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY |
                    (row->selected ? STATE_SYSTEM_SELECTED : 0) | (row->focused ? STATE_SYSTEM_FOCUSED : 0);
      return S_OK;
    }
    const HRESULT result = standard_->get_accState(child, state);
    // A link is one whether or not it has been followed; the standard object says "focusable"
    // only of windows that take the focus, which is right as it is.
    if (SUCCEEDED(result) && IsSelf(child) && state && state->vt == VT_I4 && facts_().role == ROLE_SYSTEM_LINK)
      state->lVal |= STATE_SYSTEM_LINKED;
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (!rows_) return standard_->get_accChildCount(count);
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(rows_().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!rows_) return standard_->get_accChild(child, out);
    if (!out) return E_POINTER;
    *out = nullptr;
    // A valid id gives a null IDispatch with S_FALSE, which tells the client to ask this object
    // about that child id instead.
    return Row(child) ? S_FALSE : E_INVALIDARG;  // a row is a simple element of the list
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    // A row has no value: GiveString turns the empty string into a null BSTR with S_FALSE.
    if (rows_ && !IsSelf(child)) return Row(child) ? GiveString(L"", value) : E_INVALIDARG;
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
    if (!rows_ || IsSelf(child)) return standard_->accLocation(left, top, width, height, child);
    const std::optional<AccessibleRow> row = Row(child);
    if (!row) return E_INVALIDARG;
    if (!left || !top || !width || !height) return E_POINTER;
    *left = row->place.left, *top = row->place.top;
    *width = row->place.right - row->place.left, *height = row->place.bottom - row->place.top;
    return S_OK;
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
  // The destructor is private, so the object ends only through Release. It gives back the
  // reference that CreateStdAccessibleObject handed to the factory functions.
  ~FactsObject() { standard_->Release(); }

  // The row of a child id, 1 to n.
  std::optional<AccessibleRow> Row(const VARIANT& child) const {
    // Ids are 1-based because 0 is CHILDID_SELF. With three rows, id 3 gives rows[2] and id 4
    // gives nothing.
    if (child.vt != VT_I4 || child.lVal < 1) return std::nullopt;
    std::vector<AccessibleRow> rows = rows_();
    if (static_cast<std::size_t>(child.lVal) > rows.size()) return std::nullopt;
    return std::move(rows[static_cast<std::size_t>(child.lVal) - 1]);
  }

  IAccessible* standard_;
  std::function<AccessibleFacts()> facts_;
  // When this is empty, the window is plain; when it is set, the object answers as a list with row
  // children.
  std::function<std::vector<AccessibleRow>()> rows_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

// When the layout knows no such control, this returns default facts (empty name, role 0). A
// control named by DescribedBy replaces any fixed description with textOf of that control.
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
    // `follow` is moved in so that accDoDefaultAction can run it; other pictures are graphics with
    // no action.
    facts.doDefaultAction = std::move(follow);
  } else {
    facts.role = ROLE_SYSTEM_GRAPHIC;
  }
  return facts;
}

AccessibleFacts SettingsFacts(std::string_view control, const std::wstring& shown) {
  AccessibleFacts facts;
  // The control is looked up in the settings dialog's description; an unknown name gives default
  // facts, and any role other than the three mapped ones reads as static text.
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
  // The comparison uses the low 32 bits, so OBJID_CLIENT (-4) matches whether lParam carries it
  // sign-extended or not.
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !facts) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
      !standard)
    return 0;
  // The new object takes over the reference to `standard` and starts with one reference of its
  // own.
  auto* object = new FactsObject(standard, std::move(facts));
  const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
  object->Release();  // LresultFromObject keeps its own reference
  return answer;
}

LRESULT AnswerListGetObject(HWND window, WPARAM wParam, LPARAM lParam, std::function<AccessibleFacts()> facts,
                            std::function<std::vector<AccessibleRow>()> rows) {
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !facts || !rows) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
      !standard)
    return 0;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  VariantInit(&role);
  // If the standard object already calls the window a list or table, the system reads its rows
  // itself.
  const bool systemReadsIt = SUCCEEDED(standard->get_accRole(self, &role)) && role.vt == VT_I4 &&
                             (role.lVal == ROLE_SYSTEM_LIST || role.lVal == ROLE_SYSTEM_TABLE);
  VariantClear(&role);
  if (systemReadsIt) {
    // Nothing takes this reference over, so it is released here, and 0 leaves the answer to the
    // system.
    standard->Release();
    return 0;
  }
  auto* object = new FactsObject(standard, std::move(facts), std::move(rows));
  const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
  object->Release();
  return answer;
}

}  // namespace brenvik::win

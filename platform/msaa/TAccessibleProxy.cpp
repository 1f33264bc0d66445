/*
 * Answers a client's WM_GETOBJECT request with an object layered over the system's standard one.
 * Answer hands the proxy out and gives up the caller's reference, after which COM's counting
 * decides how long it lives. Questions about the window itself go to the subclass's virtual
 * methods for name, value, role and states; the rest pass to standard_. That reference may be
 * empty, so every forwarding method tests it and returns E_FAIL.
 */
#include "TAccessibleProxy.h"

#include "TOleRoutines.h"

namespace {

// Not kIidAccessible: mingw-w64's oleacc import library also names the DLL's export of that
// name, and a link that finds it there gets the address of an import thunk instead of the GUID.
const IID& kIidAccessible = __uuidof(IAccessible);

// Only a VT_I4 holding CHILDID_SELF means the window itself. A variant of another type or with
// another number counts as a child and goes to the system's object.
bool IsSelf(const VARIANT& Child) { return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF; }

} // namespace

TAccessibleProxy::TAccessibleProxy(HWND Window) : window_(Window)
{
    // A missing routine leaves standard_ empty and the proxy still usable: role and states, and
    // any name or value the subclass gives, do not depend on it.
    const auto create = TOleRoutines::Get().createStdAccessibleObject;
    if (create != nullptr) create(Window, OBJID_CLIENT, kIidAccessible, reinterpret_cast<void**>(standard_.Put()));
}

LRESULT TAccessibleProxy::Answer(TAccessibleProxy* Proxy, WPARAM WParam)
{
    // Handing the object out marshals it, which needs COM on this thread; a program that never
    // uses COM otherwise starts it only when a client first asks.
    const TOleRoutines& ole = TOleRoutines::Get();
    // Initialised once, on the first request, and the outcome is kept, so a failure is not
    // retried. S_FALSE, meaning COM was already started on this thread, passes SUCCEEDED too.
    static const HRESULT com =
        ole.initializeCom != nullptr ? ole.initializeCom(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
    const LRESULT result = SUCCEEDED(com) && ole.lresultFromObject != nullptr
                               ? ole.lresultFromObject(kIidAccessible, WParam, static_cast<IAccessible*>(Proxy))
                               : 0;
    // Drops the reference the proxy was constructed with (references_ starts at 1). A successful
    // LresultFromObject has taken its own, so the object lives on for the client; after a failure
    // this deletes it. It must come after the hand-out, and the caller must not touch Proxy again.
    Proxy->Release();
    // LresultFromObject reports failure as a negative HRESULT, which must not go back to the
    // client as if it were an object.
    return result < 0 ? 0 : result;
}

// Allocates a BSTR that the caller then owns. The length is passed along, so a null character
// inside the text does not cut it short.
HRESULT TAccessibleProxy::Text(const std::wstring& Text, BSTR* Out)
{
    if (Out == nullptr) return E_INVALIDARG;
    const auto allocate = TOleRoutines::Get().sysAllocStringLen;
    *Out = allocate != nullptr ? allocate(Text.data(), UINT(Text.size())) : nullptr;
    return *Out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT TAccessibleProxy::QueryInterface(REFIID Iid, void** Object)
{
    if (Object == nullptr) return E_POINTER;
    // Both bases derive from IUnknown, so a plain cast to it would be ambiguous. Always going
    // through IAccessible also gives the one stable IUnknown pointer that COM uses to compare
    // identity.
    if (Iid == __uuidof(IUnknown) || Iid == __uuidof(IDispatch) || Iid == kIidAccessible)
        *Object = static_cast<IAccessible*>(this);
    else if (Iid == __uuidof(IOleWindow))
        *Object = static_cast<IOleWindow*>(this);
    else {
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TAccessibleProxy::AddRef() { return ULONG(InterlockedIncrement(&references_)); }

ULONG TAccessibleProxy::Release()
{
    // The count is read from the decrement's result, since the member may be gone once another
    // release has run.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return ULONG(left);
}

HRESULT TAccessibleProxy::GetTypeInfoCount(UINT* Count)
{
    // Zero type descriptions agrees with GetTypeInfo, GetIDsOfNames and Invoke, which all refuse:
    // clients have to call through the IAccessible interface itself.
    if (Count == nullptr) return E_POINTER;
    *Count = 0;
    return S_OK;
}

HRESULT TAccessibleProxy::GetTypeInfo(UINT, LCID, ITypeInfo** Info)
{
    if (Info != nullptr) *Info = nullptr;
    return E_NOTIMPL;
}

HRESULT TAccessibleProxy::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT TAccessibleProxy::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

HRESULT TAccessibleProxy::get_accParent(IDispatch** Parent)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accParent(Parent);
}

HRESULT TAccessibleProxy::get_accChildCount(long* Count)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accChildCount(Count);
}

HRESULT TAccessibleProxy::get_accChild(VARIANT Child, IDispatch** Object)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accChild(Child, Object);
}

HRESULT TAccessibleProxy::get_accName(VARIANT Child, BSTR* Name)
{
    if (IsSelf(Child)) {
        const std::wstring name = this->Name();
        // An empty name from the subclass falls through to the system's answer.
        if (!name.empty()) return Text(name, Name);
    }
    if (!standard_) return E_FAIL;
    return standard_->get_accName(Child, Name);
}

HRESULT TAccessibleProxy::get_accValue(VARIANT Child, BSTR* Value)
{
    if (IsSelf(Child)) {
        // Tested before anything reads the value, so a withheld value comes neither from Value()
        // nor from the system's object, which might report the window's text.
        if (HidesValue()) {
            if (Value != nullptr) *Value = nullptr;
            return E_ACCESSDENIED;
        }
        const std::wstring value = this->Value();
        if (!value.empty()) return Text(value, Value);
    }
    if (!standard_) return E_FAIL;
    return standard_->get_accValue(Child, Value);
}

HRESULT TAccessibleProxy::get_accDescription(VARIANT Child, BSTR* Description)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accDescription(Child, Description);
}

HRESULT TAccessibleProxy::get_accRole(VARIANT Child, VARIANT* Role)
{
    // The role has no fallback: for the window itself the subclass's answer is final, even when
    // standard_ is empty.
    if (!IsSelf(Child)) return standard_ ? standard_->get_accRole(Child, Role) : E_FAIL;
    if (Role == nullptr) return E_POINTER;
    Role->vt = VT_I4;
    Role->lVal = this->Role();
    return S_OK;
}

HRESULT TAccessibleProxy::get_accState(VARIANT Child, VARIANT* State)
{
    if (!IsSelf(Child)) return standard_ ? standard_->get_accState(Child, State) : E_FAIL;
    if (State == nullptr) return E_POINTER;
    long state = 0;
    VARIANT standard{};
    // If the system's object is absent, fails or answers with another type, the states start from
    // 0 and the call still succeeds.
    if (standard_ && SUCCEEDED(standard_->get_accState(Child, &standard)) && standard.vt == VT_I4)
        state = standard.lVal;
    State->vt = VT_I4;
    // Removal comes last, so a state both added and removed ends up cleared. With system states
    // 0x5, added 0x40 and removed 0x4, the result is 0x41.
    State->lVal = (state | StatesAdded()) & ~StatesRemoved();
    return S_OK;
}

HRESULT TAccessibleProxy::get_accHelp(VARIANT Child, BSTR* Help)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accHelp(Child, Help);
}

HRESULT TAccessibleProxy::get_accHelpTopic(BSTR* File, VARIANT Child, long* Topic)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accHelpTopic(File, Child, Topic);
}

HRESULT TAccessibleProxy::get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accKeyboardShortcut(Child, Shortcut);
}

HRESULT TAccessibleProxy::get_accFocus(VARIANT* Child)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accFocus(Child);
}

HRESULT TAccessibleProxy::get_accSelection(VARIANT* Children)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accSelection(Children);
}

HRESULT TAccessibleProxy::get_accDefaultAction(VARIANT Child, BSTR* Action)
{
    if (!standard_) return E_FAIL;
    return standard_->get_accDefaultAction(Child, Action);
}

HRESULT TAccessibleProxy::accSelect(long Flags, VARIANT Child)
{
    if (!standard_) return E_FAIL;
    return standard_->accSelect(Flags, Child);
}

HRESULT TAccessibleProxy::accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child)
{
    if (!standard_) return E_FAIL;
    return standard_->accLocation(Left, Top, Width, Height, Child);
}

HRESULT TAccessibleProxy::accNavigate(long Direction, VARIANT Start, VARIANT* End)
{
    if (!standard_) return E_FAIL;
    return standard_->accNavigate(Direction, Start, End);
}

HRESULT TAccessibleProxy::accHitTest(long Left, long Top, VARIANT* Child)
{
    if (!standard_) return E_FAIL;
    return standard_->accHitTest(Left, Top, Child);
}

HRESULT TAccessibleProxy::accDoDefaultAction(VARIANT Child)
{
    if (!standard_) return E_FAIL;
    return standard_->accDoDefaultAction(Child);
}

HRESULT TAccessibleProxy::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }

HRESULT TAccessibleProxy::put_accValue(VARIANT Child, BSTR Value)
{
    // A hidden value cannot be written either; the refusal matches get_accValue and comes before
    // the system's object is tried.
    if (IsSelf(Child) && HidesValue()) return E_ACCESSDENIED;
    if (!standard_) return E_FAIL;
    return standard_->put_accValue(Child, Value);
}

HRESULT TAccessibleProxy::GetWindow(HWND* Window)
{
    if (Window == nullptr) return E_POINTER;
    *Window = window_;
    return S_OK;
}

HRESULT TAccessibleProxy::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

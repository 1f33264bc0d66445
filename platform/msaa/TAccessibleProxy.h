#pragma once
// An MSAA object for a window's client area that answers as the system's own object for the
// window does, except where a subclass says otherwise about the window itself (its children are
// left to the system's object). Made on the window's thread; COM calls it on that thread.

#include <windows.h>

#include <oleacc.h>

#include <string>

#include "TComRef.h"

class TAccessibleProxy : public IAccessible, public IOleWindow {
public:
    TAccessibleProxy(const TAccessibleProxy&) = delete;
    TAccessibleProxy& operator=(const TAccessibleProxy&) = delete;

    // The window's thread, answering WM_GETOBJECT: the result for the client's request WParam,
    // given Proxy (which this call releases); 0 when the proxy could not be handed out.
    static LRESULT Answer(TAccessibleProxy* Proxy, WPARAM WParam);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT Index, LCID Locale, ITypeInfo** Info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID Locale, DISPID* Ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID Id, REFIID Iid, LCID Locale, WORD Flags, DISPPARAMS* Params,
                                     VARIANT* Result, EXCEPINFO* Exception, UINT* ArgError) override;
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, long* Topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long Flags, VARIANT Child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long Direction, VARIANT Start, VARIANT* End) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long Left, long Top, VARIANT* Child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT Child, BSTR Name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT Child, BSTR Value) override;
    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* Window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL Enter) override;

protected:
    explicit TAccessibleProxy(HWND Window);
    virtual ~TAccessibleProxy() = default;

    HWND Window() const { return window_; }
    // The system's own object for the window's client area; may be empty.
    IAccessible* Standard() const { return standard_.Get(); }

    // About the window itself: what the subclass says in place of the system's object. Name and
    // Value are empty to leave the system's answer (a value: also to withhold it, see HidesValue).
    virtual std::wstring Name() const = 0;
    virtual std::wstring Value() const { return {}; }
    virtual bool HidesValue() const { return false; }
    virtual long Role() const = 0;
    // The states to add to the system's, and those to take away.
    virtual long StatesAdded() const { return 0; }
    virtual long StatesRemoved() const { return 0; }

    static HRESULT Text(const std::wstring& Text, BSTR* Out);

private:
    HWND window_;
    TComRef<IAccessible> standard_;
    LONG references_ = 1;
};

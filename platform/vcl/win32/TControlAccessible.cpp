#include "TControlAccessible.h"

#include <commctrl.h>

#include <string>

#include "NativeWindow.h"
#include "TControl.h"

namespace {

std::wstring ClassOf(HWND Window)
{
    wchar_t name[64] = {};
    GetClassNameW(Window, name, 64);
    return name;
}

bool SameClass(const std::wstring& Class, const wchar_t* Name) { return lstrcmpiW(Class.c_str(), Name) == 0; }

// A caption as read out: "&Open" is "Open", "&&" an ampersand.
std::wstring WithoutMnemonics(const std::wstring& Caption)
{
    std::wstring out;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == L'&' && i + 1 < Caption.size()) ++i;
        out.push_back(Caption[i]);
    }
    return out;
}

} // namespace

// A served window's procedure is ours in place of its class's, which it passes every message on
// to. The class's procedure is asked of the class on each message rather than kept for the window:
// that needs no window property (the system's subclass chains keep one per window, a visit to the
// window server under wine for each property and each message), and nothing beside. Ours is set
// in the window's own interface, 8-bit or Unicode, so that the window stays as it was made.
void TControlAccessible::Serve(HWND Window)
{
    if (IsWindowUnicode(Window)) {
        if (GetWindowLongPtrW(Window, GWLP_WNDPROC) == LONG_PTR(GetClassLongPtrW(Window, GCLP_WNDPROC)))
            SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass<true>));
    } else if (GetWindowLongPtrA(Window, GWLP_WNDPROC) == LONG_PTR(GetClassLongPtrA(Window, GCLP_WNDPROC))) {
        SetWindowLongPtrA(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass<false>));
    }
}

void TControlAccessible::Stop(HWND Window)
{
    if (IsWindowUnicode(Window)) {
        if (GetWindowLongPtrW(Window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Subclass<true>))
            SetWindowLongPtrW(Window, GWLP_WNDPROC, LONG_PTR(GetClassLongPtrW(Window, GCLP_WNDPROC)));
    } else if (GetWindowLongPtrA(Window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Subclass<false>)) {
        SetWindowLongPtrA(Window, GWLP_WNDPROC, LONG_PTR(GetClassLongPtrA(Window, GCLP_WNDPROC)));
    }
}

template <bool Unicode>
LRESULT CALLBACK TControlAccessible::Subclass(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    const auto classProc = [Window, Message, WParam, LParam] {
        if constexpr (Unicode)
            return CallWindowProcW(reinterpret_cast<WNDPROC>(GetClassLongPtrW(Window, GCLP_WNDPROC)), Window, Message,
                                   WParam, LParam);
        else
            return CallWindowProcA(reinterpret_cast<WNDPROC>(GetClassLongPtrA(Window, GCLP_WNDPROC)), Window, Message,
                                   WParam, LParam);
    };
    if (Message == WM_NCDESTROY) Stop(Window);
    if (Message != WM_GETOBJECT || LONG(LParam) != OBJID_CLIENT) return classProc();
    // A window class with an object of its own (the terminal area) answers first. A window whose
    // control has gone is left to the system's object, should another subclass have kept ours in
    // its chain.
    if (const LRESULT own = classProc(); own != 0 || NativeWindow::ControlOf(Window) == nullptr) return own;
    return Answer(new TControlAccessible(Window), WParam);
}

bool TControlAccessible::IsEdit() const { return SameClass(ClassOf(Window()), L"Edit"); }

std::wstring TControlAccessible::Name() const
{
    HWND window = Window();
    if (SameClass(ClassOf(window), STATUSCLASSNAMEW)) {
        // What the line says now is what a reader announces on a change (EVENT_OBJECT_NAMECHANGE).
        std::wstring text = NativeWindow::WideText(window);
        if (!text.empty()) return text;
    }
    const TControl* control = NativeWindow::ControlOf(window);
    if (control != nullptr && !control->AccessibleName().empty()) return NativeWindow::Wide(control->AccessibleName());
    if (IsEdit()) return {};
    std::wstring text = NativeWindow::WideText(window);
    const bool noPrefix = SameClass(ClassOf(window), L"Static") && (GetWindowLongPtrW(window, GWL_STYLE) & SS_NOPREFIX);
    return noPrefix ? text : WithoutMnemonics(text);
}

std::wstring TControlAccessible::Value() const { return IsEdit() ? NativeWindow::WideText(Window()) : L""; }

bool TControlAccessible::HidesValue() const
{
    return IsEdit() && SendMessageW(Window(), EM_GETPASSWORDCHAR, 0, 0) != 0;
}

long TControlAccessible::Role() const
{
    HWND window = Window();
    const std::wstring windowClass = ClassOf(window);
    if (SameClass(windowClass, L"Edit")) return ROLE_SYSTEM_TEXT;
    if (SameClass(windowClass, STATUSCLASSNAMEW)) return ROLE_SYSTEM_STATUSBAR;
    if (SameClass(windowClass, L"Static")) return ROLE_SYSTEM_STATICTEXT;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if ((style & BS_TYPEMASK) == BS_GROUPBOX) return ROLE_SYSTEM_GROUPING;
    if (SameClass(windowClass, L"Button")) return ROLE_SYSTEM_PUSHBUTTON;
    // A class of ours made from the button class (a group box).
    return ROLE_SYSTEM_GROUPING;
}

long TControlAccessible::StatesAdded() const
{
    long states = 0;
    if (HidesValue()) states |= STATE_SYSTEM_PROTECTED;
    if (CannotShow()) states |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    return states;
}

long TControlAccessible::StatesRemoved() const
{
    // What cannot show cannot be used either.
    return CannotShow() ? STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED : 0;
}

bool TControlAccessible::CannotShow() const
{
    HWND window = Window();
    if (!IsWindowVisible(window)) return true;
    RECT shown{};
    GetWindowRect(window, &shown);
    // Each parent shows its children only within its client area.
    for (HWND child = window; (GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD) != 0; child = GetParent(child)) {
        HWND parent = GetParent(child);
        RECT area{};
        GetClientRect(parent, &area);
        MapWindowPoints(parent, HWND_DESKTOP, reinterpret_cast<POINT*>(&area), 2);
        if (!IntersectRect(&shown, &shown, &area)) return true;
    }
    return false;
}

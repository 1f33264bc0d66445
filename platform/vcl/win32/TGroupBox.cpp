#include "TGroupBox.h"

#include "NativeWindow.h"

namespace {

constexpr const char* kClassName = "KelvaraGroupBox";

LRESULT CALLBACK GroupBoxProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

// The system's group box as a class of this program (a superclass), so that it can hold controls:
// they are placed from its corner and clipped to it. A subclass would do the same at the price of
// a look-up of its chain on every message. Registered once; the system's button procedure, which
// draws the box and its caption, is what it returns.
WNDPROC RegisterGroupBoxClass()
{
    WNDCLASSEXA box{};
    box.cbSize = sizeof box;
    if (!GetClassInfoExA(nullptr, "BUTTON", &box)) return DefWindowProcA;
    const WNDPROC buttonProc = box.lpfnWndProc;
    box.style &= ~UINT(CS_GLOBALCLASS);
    box.lpfnWndProc = GroupBoxProc;
    box.hInstance = GetModuleHandleA(nullptr);
    box.lpszClassName = kClassName;
    RegisterClassExA(&box); // fails harmlessly when already registered
    return buttonProc;
}

WNDPROC ButtonProc()
{
    static const WNDPROC proc = RegisterGroupBoxClass();
    return proc;
}

// The controls in the box tell it of their clicks and ask it for their colours; the form answers.
LRESULT CALLBACK GroupBoxProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: return SendMessageA(GetAncestor(Window, GA_ROOT), Message, WParam, LParam);
    case WM_ERASEBKGND: {
        // a group box paints only its frame and caption: the face inside is the form's
        RECT client;
        GetClientRect(Window, &client);
        FillRect(reinterpret_cast<HDC>(WParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    default: return CallWindowProcA(ButtonProc(), Window, Message, WParam, LParam);
    }
}

HWND NewGroupBox(HWND Parent, const TCreateParams& Params)
{
    ButtonProc(); // the class is registered
    // Tab moves into it.
    return NativeWindow::CreateChild(kClassName, WS_VISIBLE | BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
                                     Parent, Params);
}

} // namespace

TGroupBox::TGroupBox(TComponent* AOwner, TControl* AParent, const TCreateParams& Params)
    : TControl(AOwner, AParent, NewGroupBox(AParent->Handle(), Params))
{
}

AnsiString TGroupBox::Caption() const { return NativeWindow::Text(Handle()); }
void TGroupBox::SetCaption(const AnsiString& Value)
{
    if (Caption() != Value) SetWindowTextA(Handle(), Value.c_str());
}

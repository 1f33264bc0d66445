#include "TerminalWindow.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "NativeWindow.h"
#include "TControl.h"
#include "TLineStore.h"

namespace {

constexpr const char* kClassName = "KelvaraTerminal";

// The window's store is kept in its extra bytes: read on every message, without the window server.
TerminalWindow::Store* StoreOf(HWND Window)
{
    return reinterpret_cast<TerminalWindow::Store*>(GetWindowLongPtrA(Window, 0));
}

TShiftState ShiftState()
{
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (GetKeyState(VK_LBUTTON) < 0) shift |= ssLeft;
    if (GetKeyState(VK_RBUTTON) < 0) shift |= ssRight;
    if (GetKeyState(VK_MBUTTON) < 0) shift |= ssMiddle;
    return shift;
}

HFONT FixedPitch(HFONT Font)
{
    LOGFONTA wanted{};
    if (Font == nullptr || GetObjectA(Font, sizeof wanted, &wanted) == 0) return nullptr;
    wanted.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    return CreateFontIndirectA(&wanted);
}

void Paint(HWND Window, TerminalWindow::Store& Store, HDC dc)
{
    RECT client;
    GetClientRect(Window, &client);
    const TControl* control = NativeWindow::ControlOf(Window);
    const COLORREF background = NativeWindow::ColorRef(control ? control->Color() : clBlack);
    const COLORREF text = NativeWindow::ColorRef(control ? control->Font().Color : clWhite);
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    HGDIOBJ oldFont = Store.Font ? SelectObject(dc, Store.Font.get()) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int lineHeight = std::max<int>(1, metrics.tmHeight);
    const int margin = 2;
    const int rows = std::max<int>(1, (client.bottom - 2 * margin) / lineHeight);
    const int columns = std::max<int>(1, (client.right - 2 * margin) / std::max<int>(1, metrics.tmAveCharWidth));
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    if (Store.Lines != nullptr) {
        // The bytes go to the system unchanged: they are in its own code page.
        int y = margin;
        for (const TTerminalRow& row : Store.Lines->LastRows(size_t(rows), columns)) {
            const std::string_view bytes = Store.Lines->Line(row.Line).substr(row.Begin, row.End - row.Begin);
            TextOutA(dc, margin, y, bytes.data(), int(bytes.size()));
            y += lineHeight;
        }
    }
    if (oldFont) SelectObject(dc, oldFont);
}

// The lines joined by CR LF, as a multi-line edit control gives its text (for screen readers and
// for programs that read the window from outside): at most Room bytes of it into Out, and the
// length of the whole text.
size_t CopyLines(const TLineStore& Lines, char* Out, size_t Room)
{
    size_t length = 0;
    const auto put = [&](std::string_view Bytes) {
        if (length < Room) std::copy_n(Bytes.data(), std::min(Bytes.size(), Room - length), Out + length);
        length += Bytes.size();
    };
    for (size_t i = 0; i < Lines.Count(); ++i) {
        if (i > 0) put("\r\n");
        put(Lines.Line(i));
    }
    return length;
}

LRESULT CALLBACK TerminalProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    auto* store = StoreOf(Window);
    switch (Message) {
    case WM_NCDESTROY: {
        const std::unique_ptr<TerminalWindow::Store> owned(store); // the window's last message
        SetWindowLongPtrA(Window, 0, 0);
        break;
    }
    case WM_PAINT:
        if (store) {
            PAINTSTRUCT paint;
            Paint(Window, *store, BeginPaint(Window, &paint));
            EndPaint(Window, &paint);
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        // into another device: a picture of the window, for printing or a screen capture
        if (store) {
            Paint(Window, *store, reinterpret_cast<HDC>(WParam));
            return 0;
        }
        break;
    case WM_ERASEBKGND: return 1;
    case WM_GETTEXTLENGTH: return store && store->Lines ? LRESULT(CopyLines(*store->Lines, nullptr, 0)) : 0;
    case WM_GETTEXT: {
        // The text and its terminating zero in a buffer of WParam bytes; the bytes copied.
        if (WParam == 0 || LParam == 0) return 0;
        char* out = reinterpret_cast<char*>(LParam);
        const size_t room = size_t(WParam) - 1;
        const size_t length = store && store->Lines ? CopyLines(*store->Lines, out, room) : 0;
        out[std::min(length, room)] = '\0';
        return LRESULT(std::min(length, room));
    }
    case WM_SETFONT:
        if (store) store->Font.reset(FixedPitch(reinterpret_cast<HFONT>(WParam)));
        if (LParam) InvalidateRect(Window, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return store ? reinterpret_cast<LRESULT>(store->Font.get()) : 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: SetFocus(Window); return 0;
    case WM_KEYDOWN:
        if (store && store->KeyPressed) {
            // The text of the key is already queued behind it (TranslateMessage): one report for both.
            std::string typed;
            MSG next;
            while (PeekMessageA(&next, Window, WM_CHAR, WM_CHAR, PM_REMOVE)) typed += char(next.wParam);
            store->KeyPressed(uint16_t(WParam), ShiftState(), typed);
            return 0;
        }
        break;
    case WM_CHAR:
        if (store && store->KeyPressed) {
            store->KeyPressed(0, ShiftState(), std::string(1, char(WParam)));
            return 0;
        }
        break;
    default: break;
    }
    return DefWindowProcA(Window, Message, WParam, LParam);
}

} // namespace

namespace TerminalWindow {

HWND Create(HWND Parent)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = TerminalProc;
    windowClass.cbWndExtra = sizeof(TerminalWindow::Store*);
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass); // fails harmlessly when already registered
    HWND window = NativeWindow::CreateChild(kClassName, WS_VISIBLE, WS_EX_CLIENTEDGE, Parent);
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(std::make_unique<Store>().release())); // see WM_NCDESTROY
    return window;
}

Store& Of(HWND Window) { return *StoreOf(Window); }

} // namespace TerminalWindow

#include "TTerminalView.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Exception.h"
#include "TTerminalAccessible.h"
#include "Unicode.h"

namespace {

constexpr const char* kClassName = "KelvaraTerminal";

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

struct ObjectDeleter {
    void operator()(HGDIOBJ Object) const { DeleteObject(Object); }
};
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, ObjectDeleter>;

// A character for ExtTextOutW, with the advance Width to the next; a character beyond 16 bits
// takes both of its units, the advance on the first.
void Append(std::wstring& Text, std::vector<INT>& Advances, char32_t Code, int Width)
{
    const size_t before = Text.size();
    Unicode::AppendUtf16(Text, Code);
    Advances.push_back(Width);
    if (Text.size() - before == 2) Advances.push_back(0);
}

// A combining mark drawn over the cell at Left, Width pixels wide; cut out of a control's block.
struct CombiningMark {
    int left;
    int width;
    char32_t code;
    bool cutOut;
};

// What one paint draws with: the device, the grid, the colours, and the row being laid out.
struct Frame {
    HDC dc;
    const TTerminalLayout& layout;
    COLORREF background;
    COLORREF ink;
    HBRUSH inkBrush;
    std::vector<TTerminalCell> cells;
    // A row's characters in ink, and the letters of its control marks in the background colour,
    // each a string that holds a space in every other cell.
    std::wstring text, marks;
    std::vector<INT> textAdvances, markAdvances;
    std::vector<CombiningMark> combining;
    std::u32string cluster; // a cell's character and the characters of zero width after it
};

// Composes Cluster as the system does (MAP_PRECOMPOSED), where it can.
void Compose(std::u32string& Cluster)
{
    std::wstring units;
    std::vector<INT> advances;
    for (const char32_t code : Cluster) Append(units, advances, code, 0);
    std::wstring composed(units.size(), L'\0');
    const int length =
        FoldStringW(MAP_PRECOMPOSED, units.data(), int(units.size()), composed.data(), int(composed.size()));
    if (length <= 0) return;
    Cluster.clear();
    for (size_t i = 0; i < size_t(length); ++i) {
        char32_t code = composed[i];
        if (Unicode::IsHighSurrogate(code) && i + 1 < size_t(length) && Unicode::IsLowSurrogate(composed[i + 1]))
            code = Unicode::FromSurrogates(code, composed[++i]);
        Cluster.push_back(code);
    }
}

// Placed by its own outline over the middle of its cell: the system draws a mark where the font
// puts it, which in a monospaced font may be the next cell.
void PaintCombiningMark(const Frame& F, const CombiningMark& Mark, int Top)
{
    std::wstring unit;
    std::vector<INT> advance;
    Append(unit, advance, Mark.code, 0);
    int left = Mark.left;
    GLYPHMETRICS metrics{};
    static constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    if (Mark.code <= 0xFFFF &&
        GetGlyphOutlineW(F.dc, UINT(Mark.code), GGO_METRICS, &metrics, 0, nullptr, &kIdentity) != GDI_ERROR)
        left += (Mark.width - int(metrics.gmBlackBoxX)) / 2 - metrics.gmptGlyphOrigin.x;
    SetTextColor(F.dc, Mark.cutOut ? F.background : F.ink);
    ExtTextOutW(F.dc, left, Top, 0, nullptr, unit.data(), UINT(unit.size()), nullptr);
}

// Paints shown row Row of the frame's layout; returns the column after its last cell.
int PaintRow(Frame& F, const TLineStore& Lines, int Row)
{
    Lines.RowCells(F.layout.ShownRows()[size_t(Row)], F.layout.Columns(), F.cells);
    F.text.clear(), F.marks.clear(), F.textAdvances.clear(), F.markAdvances.clear(), F.combining.clear();
    bool anyText = false, anyMark = false;
    int column = 0;
    for (size_t i = 0; i < F.cells.size();) {
        const TTerminalCell& cell = F.cells[i];
        // The characters of zero width after a cell show with it; only characters that show
        // nothing begin a line without a cell.
        size_t next = i + 1;
        F.cluster.assign(1, cell.Code);
        for (; next < F.cells.size() && F.cells[next].Width == 0; ++next) F.cluster.push_back(F.cells[next].Code);
        if (cell.Width == 0) {
            i = next;
            continue;
        }
        const TPixelRect box = F.layout.CellRect(column, Row, cell.Width);
        // A letter and marks that make one character (e and U+0301 make é) show as that character.
        if (cell.Kind == TCellKind::Text && F.cluster.size() > 1) Compose(F.cluster);
        for (size_t m = 1; m < F.cluster.size(); ++m)
            if (ZeroWidthOf(F.cluster[m]) == TZeroWidth::Mark)
                F.combining.push_back({box.Left, box.Width(), F.cluster[m], cell.Kind == TCellKind::Control});
        char32_t text = U' ', mark = U' ';
        switch (cell.Kind) {
        case TCellKind::Text:
            text = F.cluster.front();
            anyText = anyText || text != U' ';
            break;
        case TCellKind::Control: {
            const RECT block{box.Left, box.Top + 1, box.Right, box.Bottom - 1};
            FillRect(F.dc, &block, F.inkBrush);
            mark = MarkLetter(cell.Code);
            anyMark = true;
            break;
        }
        case TCellKind::Tab: break; // blanks, the row's text spaced over them
        case TCellKind::Invalid: {
            const RECT outline{box.Left + 1, box.Top + 2, box.Right - 1, box.Bottom - 2};
            FrameRect(F.dc, &outline, F.inkBrush);
            break;
        }
        case TCellKind::LoneMark:
            // On a dotted circle, as a mark alone is shown in print.
            text = U'\u25CC';
            anyText = true;
            F.combining.push_back({box.Left, box.Width(), cell.Code, false});
            break;
        }
        Append(F.text, F.textAdvances, text, box.Width());
        Append(F.marks, F.markAdvances, mark, box.Width());
        column += cell.Width;
        i = next;
    }
    const TPixelRect start = F.layout.CellRect(0, Row);
    if (anyText) {
        SetTextColor(F.dc, F.ink);
        ExtTextOutW(F.dc, start.Left, start.Top, 0, nullptr, F.text.data(), UINT(F.text.size()), F.textAdvances.data());
    }
    if (anyMark) {
        SetTextColor(F.dc, F.background);
        ExtTextOutW(F.dc, start.Left, start.Top, 0, nullptr, F.marks.data(), UINT(F.marks.size()),
                    F.markAdvances.data());
    }
    for (const CombiningMark& mark : F.combining) PaintCombiningMark(F, mark, start.Top);
    return column;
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

} // namespace

TTerminalView::TTerminalView(HWND Parent)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Proc;
    windowClass.cbWndExtra = sizeof(TTerminalView*);
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass); // fails harmlessly when already registered
    // Placed by the control it shows, once made.
    window_ = CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Parent, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (window_ == nullptr) throw Exception(AnsiString("Cannot create a window of class ") + kClassName);
    // Kept in the window's extra bytes: read on every message, without the window server.
    SetWindowLongPtrA(window_, 0, reinterpret_cast<LONG_PTR>(this)); // see WM_NCDESTROY
    valueChanged_ = std::make_unique<TValueChangeNotice>(window_);
}

TTerminalView* TTerminalView::Of(HWND Window)
{
    return IsWindow(Window) ? reinterpret_cast<TTerminalView*>(GetWindowLongPtrA(Window, 0)) : nullptr;
}

void TTerminalView::SetStore(const TLineStore* Store)
{
    store_ = Store;
    StoreChanged();
}

void TTerminalView::StoreChanged()
{
    InvalidateRect(window_, nullptr, FALSE);
    valueChanged_->Changed();
}

TTerminalLayout TTerminalView::LayoutOn(HDC Dc) const
{
    RECT client{};
    GetClientRect(window_, &client);
    TEXTMETRICW metrics{};
    GetTextMetricsW(Dc, &metrics);
    // The advance of the widest Latin letter: every character's in a fixed-pitch face, and room
    // for most in another; whole pixels, so every cell of a kind is painted alike.
    SIZE letter{};
    GetTextExtentPoint32W(Dc, L"M", 1, &letter);
    const int cellWidth = letter.cx > 0 ? int(letter.cx) : int(metrics.tmAveCharWidth);
    return {{client.left, client.top, client.right, client.bottom}, cellWidth, int(metrics.tmHeight), store_};
}

TTerminalLayout TTerminalView::Layout() const
{
    HDC dc = GetDC(window_);
    const int saved = SaveDC(dc);
    if (font_) SelectObject(dc, font_.get());
    TTerminalLayout layout = LayoutOn(dc);
    RestoreDC(dc, saved);
    ReleaseDC(window_, dc);
    return layout;
}

void TTerminalView::Paint(HDC Dc) const
{
    RECT client;
    GetClientRect(window_, &client);
    const COLORREF background = Background ? Background() : RGB(0, 0, 0);
    const COLORREF ink = Ink ? Ink() : RGB(255, 255, 255);
    const Brush backgroundBrush(CreateSolidBrush(background));
    const Brush inkBrush(CreateSolidBrush(ink));
    FillRect(Dc, &client, backgroundBrush.get());
    if (store_ == nullptr) return;
    const int saved = SaveDC(Dc);
    if (font_) SelectObject(Dc, font_.get());
    const TTerminalLayout layout = LayoutOn(Dc);
    const TPixelRect area = layout.TextArea();
    IntersectClipRect(Dc, area.Left, area.Top, area.Right, area.Bottom);
    SetBkMode(Dc, TRANSPARENT);
    SetTextAlign(Dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    Frame frame{Dc, layout, background, ink, inkBrush.get(), {}, {}, {}, {}, {}, {}, {}};
    const int rows = int(layout.ShownRows().size());
    int caretColumn = 0;
    for (int row = 0; row < rows; ++row) caretColumn = PaintRow(frame, *store_, row);
    // Typing goes on at the end of the last line, so that is where the caret stands.
    if (GetFocus() == window_ && IsWindowEnabled(window_) && rows > 0) {
        const TPixelRect cell = layout.CellRect(caretColumn, rows - 1);
        const RECT caret{cell.Left, cell.Top, cell.Left + 1, cell.Bottom};
        FillRect(Dc, &caret, inkBrush.get());
    }
    RestoreDC(Dc, saved);
}

LRESULT CALLBACK TTerminalView::Proc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    auto* view = reinterpret_cast<TTerminalView*>(GetWindowLongPtrA(Window, 0));
    if (view == nullptr) return DefWindowProcA(Window, Message, WParam, LParam);
    if (Message == WM_NCDESTROY) {
        // The window's last message: the view goes with it.
        SetWindowLongPtrA(Window, 0, 0);
        delete view;
        return DefWindowProcA(Window, Message, WParam, LParam);
    }
    return view->Dispatch(Message, WParam, LParam);
}

LRESULT TTerminalView::Dispatch(UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        Paint(BeginPaint(window_, &paint));
        EndPaint(window_, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        // into another device: a picture of the window, for printing or a screen capture
        Paint(reinterpret_cast<HDC>(WParam));
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(window_, nullptr, FALSE); break; // the caret shows or goes
    case WM_GETTEXTLENGTH: return store_ ? LRESULT(CopyLines(*store_, nullptr, 0)) : 0;
    case WM_GETTEXT: {
        // The text and its terminating zero in a buffer of WParam bytes; the bytes copied.
        if (WParam == 0 || LParam == 0) return 0;
        char* out = reinterpret_cast<char*>(LParam);
        const size_t room = size_t(WParam) - 1;
        const size_t length = store_ ? CopyLines(*store_, out, room) : 0;
        out[std::min(length, room)] = '\0';
        return LRESULT(std::min(length, room));
    }
    case WM_SETFONT:
        font_.reset(FixedPitch(reinterpret_cast<HFONT>(WParam)));
        if (LParam) InvalidateRect(window_, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_.get());
    case WM_GETOBJECT:
        if (LONG(LParam) == OBJID_CLIENT) return TTerminalAccessible::Answer(window_, WParam);
        break;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: SetFocus(window_); return 0;
    case WM_KEYDOWN:
        if (KeyPressed) {
            // The text of the key is already queued behind it (TranslateMessage): one report for both.
            std::string typed;
            MSG next;
            while (PeekMessageA(&next, window_, WM_CHAR, WM_CHAR, PM_REMOVE)) typed += char(next.wParam);
            KeyPressed(uint16_t(WParam), ShiftState(), typed);
            return 0;
        }
        break;
    case WM_CHAR:
        if (KeyPressed) {
            KeyPressed(0, ShiftState(), std::string(1, char(WParam)));
            return 0;
        }
        break;
    default: break;
    }
    return DefWindowProcA(window_, Message, WParam, LParam);
}

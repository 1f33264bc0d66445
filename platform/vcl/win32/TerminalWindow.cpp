#include "TerminalWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "NativeWindow.h"
#include "TControl.h"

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

// Room between the edge and the first cell, as an edit control leaves it.
constexpr int kMargin = 2;

struct ObjectDeleter {
    void operator()(HGDIOBJ Object) const { DeleteObject(Object); }
};
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, ObjectDeleter>;

// The grid for the window's size and the font selected into Dc.
TerminalWindow::Grid Measure(HWND Window, HDC Dc)
{
    TerminalWindow::Grid grid;
    GetClientRect(Window, &grid.Area);
    grid.Area.left += kMargin;
    grid.Area.right = std::max(grid.Area.left, grid.Area.right - kMargin);
    TEXTMETRICW metrics{};
    GetTextMetricsW(Dc, &metrics);
    // The advance of the widest Latin letter: every character's in a fixed-pitch face, and room
    // for most in another; whole pixels, so every cell of a kind is painted alike.
    SIZE letter{};
    GetTextExtentPoint32W(Dc, L"M", 1, &letter);
    grid.CellWidth = std::max<int>(1, letter.cx > 0 ? letter.cx : metrics.tmAveCharWidth);
    grid.RowHeight = std::max<int>(1, metrics.tmHeight);
    grid.Columns = std::max<int>(1, (grid.Area.right - grid.Area.left) / grid.CellWidth);
    grid.VisibleRows = std::max<int>(1, (grid.Area.bottom - grid.Area.top) / grid.RowHeight);
    return grid;
}

std::vector<TTerminalRow> ShownRows(const TerminalWindow::Store& Store, const TerminalWindow::Grid& Grid)
{
    // One more row than fit, so a partly shown row fills the top when the rows overflow.
    return Store.Lines ? Store.Lines->LastRows(size_t(Grid.VisibleRows) + 1, Grid.Columns)
                       : std::vector<TTerminalRow>();
}

// The last row ends on the bottom edge once the rows overflow; until then they hang from the top.
int FirstRowTop(const TerminalWindow::Grid& Grid, size_t Shown)
{
    const int height = int(Shown) * Grid.RowHeight;
    return height > Grid.Area.bottom - Grid.Area.top ? Grid.Area.bottom - height : Grid.Area.top;
}

// A character for ExtTextOutW, with the advance Width to the next; a character beyond 16 bits
// takes both of its units, the advance on the first.
void Append(std::wstring& Text, std::vector<INT>& Advances, char32_t Code, int Width)
{
    if (Code > 0xFFFF) {
        Text.push_back(wchar_t(0xD800 + ((Code - 0x10000) >> 10)));
        Text.push_back(wchar_t(0xDC00 + ((Code - 0x10000) & 0x3FF)));
        Advances.push_back(Width);
        Advances.push_back(0);
        return;
    }
    Text.push_back(wchar_t(Code));
    Advances.push_back(Width);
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
    const TerminalWindow::Grid& grid;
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
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < size_t(length) && composed[i + 1] >= 0xDC00 &&
            composed[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(composed[++i]) - 0xDC00);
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

// Returns where the row's last cell ends.
int PaintRow(Frame& F, const TLineStore& Lines, const TTerminalRow& Row, int Top)
{
    Lines.RowCells(Row, F.cells);
    F.text.clear(), F.marks.clear(), F.textAdvances.clear(), F.markAdvances.clear(), F.combining.clear();
    bool anyText = false, anyMark = false;
    int x = F.grid.Area.left;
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
        const int width = F.grid.CellWidth * cell.Width;
        // A letter and marks that make one character (e and U+0301 make é) show as that character.
        if (cell.Kind == TCellKind::Text && F.cluster.size() > 1) Compose(F.cluster);
        for (size_t m = 1; m < F.cluster.size(); ++m)
            if (ZeroWidthOf(F.cluster[m]) == TZeroWidth::Mark)
                F.combining.push_back({x, width, F.cluster[m], cell.Kind == TCellKind::Control});
        char32_t text = U' ', mark = U' ';
        switch (cell.Kind) {
        case TCellKind::Text:
            text = F.cluster.front();
            anyText = anyText || text != U' ';
            break;
        case TCellKind::Control: {
            const RECT block{x, Top + 1, x + width, Top + F.grid.RowHeight - 1};
            FillRect(F.dc, &block, F.inkBrush);
            mark = MarkLetter(cell.Code);
            anyMark = true;
            break;
        }
        case TCellKind::Invalid: {
            const RECT outline{x + 1, Top + 2, x + width - 1, Top + F.grid.RowHeight - 2};
            FrameRect(F.dc, &outline, F.inkBrush);
            break;
        }
        case TCellKind::LoneMark:
            // On a dotted circle, as a mark alone is shown in print.
            text = U'\u25CC';
            anyText = true;
            F.combining.push_back({x, width, cell.Code, false});
            break;
        }
        Append(F.text, F.textAdvances, text, width);
        Append(F.marks, F.markAdvances, mark, width);
        x += width;
        i = next;
    }
    if (anyText) {
        SetTextColor(F.dc, F.ink);
        ExtTextOutW(F.dc, F.grid.Area.left, Top, 0, nullptr, F.text.data(), UINT(F.text.size()), F.textAdvances.data());
    }
    if (anyMark) {
        SetTextColor(F.dc, F.background);
        ExtTextOutW(F.dc, F.grid.Area.left, Top, 0, nullptr, F.marks.data(), UINT(F.marks.size()),
                    F.markAdvances.data());
    }
    for (const CombiningMark& mark : F.combining) PaintCombiningMark(F, mark, Top);
    return x;
}

void Paint(HWND Window, TerminalWindow::Store& Store, HDC Dc)
{
    RECT client;
    GetClientRect(Window, &client);
    const TControl* control = NativeWindow::ControlOf(Window);
    const COLORREF background = NativeWindow::ColorRef(control ? control->Color() : clBlack);
    const COLORREF ink = NativeWindow::ColorRef(control ? control->Font().Color : clWhite);
    const Brush backgroundBrush(CreateSolidBrush(background));
    const Brush inkBrush(CreateSolidBrush(ink));
    FillRect(Dc, &client, backgroundBrush.get());
    if (Store.Lines == nullptr) return;
    const int saved = SaveDC(Dc);
    if (Store.Font) SelectObject(Dc, Store.Font.get());
    const TerminalWindow::Grid grid = Measure(Window, Dc);
    IntersectClipRect(Dc, grid.Area.left, grid.Area.top, grid.Area.right, grid.Area.bottom);
    SetBkMode(Dc, TRANSPARENT);
    SetTextAlign(Dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    Frame frame{Dc, grid, background, ink, inkBrush.get(), {}, {}, {}, {}, {}, {}, {}};
    const std::vector<TTerminalRow> rows = ShownRows(Store, grid);
    const int top = FirstRowTop(grid, rows.size());
    int caretX = grid.Area.left;
    for (size_t r = 0; r < rows.size(); ++r)
        caretX = PaintRow(frame, *Store.Lines, rows[r], top + int(r) * grid.RowHeight);
    // Typing goes on at the end of the last line, so that is where the caret stands.
    if (GetFocus() == Window && IsWindowEnabled(Window) && !rows.empty()) {
        const int caretTop = top + int(rows.size() - 1) * grid.RowHeight;
        const RECT caret{caretX, caretTop, caretX + 1, caretTop + grid.RowHeight};
        FillRect(Dc, &caret, inkBrush.get());
    }
    RestoreDC(Dc, saved);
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
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(Window, nullptr, FALSE); break; // the caret shows or goes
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

Grid GridOf(HWND Window)
{
    HDC dc = GetDC(Window);
    const int saved = SaveDC(dc);
    if (Of(Window).Font) SelectObject(dc, Of(Window).Font.get());
    const Grid grid = Measure(Window, dc);
    RestoreDC(dc, saved);
    ReleaseDC(Window, dc);
    return grid;
}

std::vector<TTerminalRow> ShownRows(HWND Window) { return ::ShownRows(Of(Window), GridOf(Window)); }

RECT CellRect(HWND Window, int Column, int Row)
{
    const Grid grid = GridOf(Window);
    const int left = grid.Area.left + Column * grid.CellWidth;
    const int top = FirstRowTop(grid, ::ShownRows(Of(Window), grid).size()) + Row * grid.RowHeight;
    return {left, top, left + grid.CellWidth, top + grid.RowHeight};
}

} // namespace TerminalWindow

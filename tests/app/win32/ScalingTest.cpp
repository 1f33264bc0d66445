// The window at other pixel densities: after the system reports a new one, the client area, every
// control's place and size and every font are the form description's scaled by it, from the design
// values (a detour through other densities changes nothing), and no text is cut off. Win32 only: Qt
// lays the window out in device-independent pixels and scales it by itself.

#include <ostream>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "Unit1Dfm.h"

#include <windows.h>

namespace {

struct ScalingCase {
    std::vector<int> detour; // densities the window passes through first
    int dpi;
    int clientWidth, clientHeight;
};

void PrintTo(const ScalingCase& Case, std::ostream* Out)
{
    *Out << Case.dpi << " dpi";
    for (const int dpi : Case.detour) *Out << " via " << dpi;
}

class Scaling : public FormFixture, public ::testing::WithParamInterface<ScalingCase> {};

// Within a pixel of the design length times the factor.
constexpr double kRounding = 1.0;

RECT RectInParent(HWND Window)
{
    RECT rect{};
    GetWindowRect(Window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(Window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

struct TextSize {
    SIZE extent{};
    int lineHeight = 0;
};

TextSize MeasureText(HWND Window, const std::string& Text)
{
    HDC dc = GetDC(Window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(Window, WM_GETFONT, 0, 0)));
    TextSize size;
    GetTextExtentPoint32A(dc, Text.c_str(), int(Text.size()), &size.extent);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    size.lineHeight = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(Window, dc);
    return size;
}

// Every control's rectangle in its parent and its font's height, in the description's order.
std::vector<int> Layout(TForm1& Form)
{
    std::vector<int> layout;
    for (const TControlDescription& design : Form1Description().Controls) {
        HWND native = dynamic_cast<TControl*>(Form.FindComponent(design.Name))->Handle();
        const RECT rect = RectInParent(native);
        LOGFONTA font{};
        GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(native, WM_GETFONT, 0, 0)), sizeof font, &font);
        layout.insert(layout.end(), {rect.left, rect.top, rect.right, rect.bottom, int(font.lfHeight)});
    }
    return layout;
}

void ChangeDpi(HWND Form, int Dpi, POINT Origin)
{
    // the suggested rectangle's size is the system's guess; the window keeps its own exact one
    RECT suggested{Origin.x, Origin.y, Origin.x + 100, Origin.y + 100};
    SendMessageA(Form, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Whether the design rectangle of C lies inside its parent's design area.
bool InsideInDesign(const TFormDescription& D, const TControlDescription& C)
{
    int width = D.ClientWidth, height = D.ClientHeight;
    for (const TControlDescription& p : D.Controls)
        if (C.Parent != nullptr && std::string(p.Name) == C.Parent) width = p.Width, height = p.Height;
    return C.Left >= 0 && C.Top >= 0 && C.Left + C.Width <= width && C.Top + C.Height <= height;
}

TEST_P(Scaling, LayoutFontsAndTextFollowTheDensity)
{
    const ScalingCase& c = GetParam();
    const double factor = c.dpi / 96.0;
    TForm1& form = CreateForm();
    HWND window = form.Handle();
    RECT screen{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
    if (300 + c.clientWidth + 100 > screen.right || 80 + c.clientHeight + 100 > screen.bottom)
        GTEST_SKIP() << "the screen is too small for the window at " << c.dpi << " pixels per inch";
    for (const int dpi : c.detour) ChangeDpi(window, dpi, POINT{310, 70});
    ChangeDpi(window, c.dpi, POINT{300, 80});

    RECT frame{}, client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    EXPECT_EQ(frame.left, 300);
    EXPECT_EQ(frame.top, 80);
    EXPECT_EQ(client.right, c.clientWidth);
    EXPECT_EQ(client.bottom, c.clientHeight);
    // the class layer keeps speaking in design pixels
    EXPECT_EQ(form.ClientWidth(), 648);
    EXPECT_EQ(form.ClientHeight(), 340);

    const TFormDescription& d = Form1Description();
    for (const TControlDescription& design : d.Controls) {
        SCOPED_TRACE(design.Name);
        auto* control = dynamic_cast<TControl*>(form.FindComponent(design.Name));
        ASSERT_NE(control, nullptr);
        HWND native = control->Handle();
        const RECT rect = RectInParent(native);
        EXPECT_NEAR(rect.left, design.Left * factor, kRounding);
        EXPECT_NEAR(rect.top, design.Top * factor, kRounding);
        const bool isLabel = design.Kind == TControlKind::Label;
        if (!isLabel) { // a label takes its caption's size
            EXPECT_NEAR(rect.right, (design.Left + design.Width) * factor, kRounding);
            EXPECT_NEAR(rect.bottom, (design.Top + design.Height) * factor, kRounding);
        }

        const TFont& font = design.Font ? *design.Font : d.Font;
        LOGFONTA logFont{};
        ASSERT_NE(GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(native, WM_GETFONT, 0, 0)), sizeof logFont,
                             &logFont),
                  0);
        EXPECT_NEAR(logFont.lfHeight, font.Height * factor, 0.5);

        if (InsideInDesign(d, design)) {
            RECT area{};
            GetClientRect(GetParent(native), &area);
            EXPECT_GE(rect.left, 0);
            EXPECT_GE(rect.top, 0);
            EXPECT_LE(rect.right, area.right);
            EXPECT_LE(rect.bottom, area.bottom);
        }

        RECT inside{};
        GetClientRect(native, &inside);
        const TextSize text = MeasureText(native, design.Caption);
        switch (design.Kind) {
        case TControlKind::Label:
            EXPECT_GE(inside.right, text.extent.cx);
            EXPECT_GE(inside.bottom, text.lineHeight);
            break;
        case TControlKind::Button: {
            // room for the button's frame on either side
            const int frameWidth = 2 * GetSystemMetrics(SM_CXEDGE), frameHeight = 2 * GetSystemMetrics(SM_CYEDGE);
            EXPECT_LE(text.extent.cx + frameWidth, inside.right);
            EXPECT_LE(text.lineHeight + frameHeight, inside.bottom);
            break;
        }
        case TControlKind::Edit: EXPECT_LE(text.lineHeight, inside.bottom); break;
        default: break;
        }
    }

    // the same pixels, to the last one, as when coming straight from the design density
    const std::vector<int> reached = Layout(form);
    ChangeDpi(window, 96, POINT{300, 80});
    ChangeDpi(window, c.dpi, POINT{300, 80});
    EXPECT_EQ(Layout(form), reached);
}

class StartDensity : public FormFixture {};

TEST_F(StartDensity, TheWindowOpensAtItsPlaceScaledToTheScreensDensity)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    TForm1& form = CreateForm();
    RECT frame{}, client{};
    GetWindowRect(form.Handle(), &frame);
    GetClientRect(form.Handle(), &client);
    RecordProperty("ScreenDpi", dpi);
    RecordProperty("ClientArea", std::to_string(client.right) + "x" + std::to_string(client.bottom));
    // the place is on the screen, in its pixels, and stays
    EXPECT_EQ(frame.left, 334);
    EXPECT_EQ(frame.top, 95);
    EXPECT_EQ(client.right, MulDiv(648, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(340, dpi, 96));
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(form.Edit1->Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, MulDiv(-11, dpi, 96));
}

INSTANTIATE_TEST_SUITE_P(Densities, Scaling,
                         ::testing::Values(ScalingCase{{}, 96, 648, 340}, ScalingCase{{}, 120, 810, 425},
                                           ScalingCase{{}, 144, 972, 510}, ScalingCase{{120, 192}, 144, 972, 510},
                                           ScalingCase{{144}, 192, 1296, 680}, ScalingCase{{192, 120}, 96, 648, 340}),
                         [](const ::testing::TestParamInfo<ScalingCase>& Info) {
                             std::string name = "Dpi" + std::to_string(Info.param.dpi);
                             for (const int dpi : Info.param.detour) name += "Via" + std::to_string(dpi);
                             return name;
                         });

} // namespace

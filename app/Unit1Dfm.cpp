/*
 * Holds the main window's layout as data, which the TForm1 constructor turns into live objects.
 * The form description goes to the TForm base and then to Load, while the constructor builds the
 * telnet component itself from the second description. Controls and handlers appear here as
 * strings that have to match the names the constructor publishes; the compiler does not compare
 * the two, so a rename in Unit1.h must be repeated here by hand.
 */
#include "Unit1Dfm.h"

#include <algorithm>

#include "Unit1.h"

namespace {

// For Label1 and Label2, the captions beside the address and port boxes; Label3 and Label4 set no
// font of their own.
const TFont kLabelFont{.Name = "MS Sans Serif", .Height = -13, .Bold = true, .Color = clWindowText};
// White text relies on the black background in Memo1's entry, so change the two colours together.
const TFont kTerminalFont{.Name = "Courier New", .Height = -13, .Bold = false, .Color = clWhite};

// The preset access-point password is a setting of the site, kept in the settings file and never
// written by the program; only twelve decimal digits count as one.
AnsiString PresetAccessPointPassword()
{
    const AnsiString value = SettingsIni.ReadString("AccessPoint", "Password", "");
    // The length is tested first because all_of is true for an empty range and would accept an
    // empty value. Comparing with '0' and '9' keeps the test independent of the locale and well
    // defined for negative chars. 1234567890ab has the right length but fails at the a.
    const bool valid =
        value.size() == 12 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    // A value that fails is dropped whole, never cut or padded: eleven digits leave Edit6 empty.
    return valid ? value : AnsiString();
}

using K = TControlKind;

} // namespace

// The description is built on the first call and shared by later ones, even when a process creates
// the window again, as the flood benchmark can. Edit6 therefore stores the function
// PresetAccessPointPassword, not its result, which would freeze the password at its first reading.
const TFormDescription& Form1Description()
{
    // Left, Top and TabOrder count within the parent: Button2 at 16 in GroupBox1 at 32 sits 48
    // down the window. The lower rows reach past their boxes (Button3 ends at 44 + 21 = 65,
    // GroupBox1 is 45 high), and FormCreate hides their buttons; showing one needs a taller box.
    // GroupBox2 would need 80 + 21 = 101, which from 116 ends at 217, over Memo1 at 180.
    // FormCreate replaces the texts of Edit1 and Edit2, so their defaults must also change in
    // Unit1.cpp. Memo1's one empty line is counted on by the flood benchmark's block count.
    static const TFormDescription description{
        .Caption = "Conf WIFI  for Torvane  V1.1   support@kelvara.example    07.04.2015",
        .Left = 334,
        .Top = 95,
        .ClientWidth = 648,
        .ClientHeight = 340,
        .BorderStyle = bsSingle,
        .BorderIcons = biSystemMenu | biMinimize,
        .Color = clBtnFace,
        .Font = TFont{.Name = "MS Sans Serif", .Height = -11, .Bold = false, .Color = clWindowText},
        .OnCreate = "FormCreate",
        .OnClose = "FormClose",
        // clang-format off
        .Controls = {
            {.Name = "Label1", .Kind = K::Label, .Left = 112, .Top = 12, .Width = 19, .Height = 16, .Caption = "IP:",
             .Font = kLabelFont},
            {.Name = "Label2", .Kind = K::Label, .Left = 300, .Top = 12, .Width = 47, .Height = 16,
             .Caption = "PORT:", .Font = kLabelFont},
            {.Name = "Edit1", .Kind = K::Edit, .Left = 136, .Top = 8, .Width = 145, .Height = 21,
             .Caption = "192.168.4.1", .TabOrder = 3, .Hint = "192.168.4.1", .ShowHint = true,
             .AccessibleName = "IP"},
            {.Name = "Edit2", .Kind = K::Edit, .Left = 352, .Top = 8, .Width = 53, .Height = 21, .Caption = "23",
             .TabOrder = 4, .AccessibleName = "PORT"},
            {.Name = "Button1", .Kind = K::Button, .Left = 472, .Top = 8, .Width = 105, .Height = 21,
             .Caption = "OPEN", .TabOrder = 1, .OnClick = "Button1Click"},
            {.Name = "GroupBox1", .Kind = K::GroupBox, .Left = 4, .Top = 32, .Width = 637, .Height = 45,
             .Caption = "Command", .TabOrder = 5},
            {.Name = "Button2", .Kind = K::Button, .Parent = "GroupBox1", .Left = 16, .Top = 16, .Width = 89,
             .Height = 21, .Caption = "GetIP", .TabOrder = 0, .OnClick = "Button2Click"},
            {.Name = "Button3", .Kind = K::Button, .Parent = "GroupBox1", .Left = 16, .Top = 44, .Width = 89,
             .Height = 21, .Caption = "Heap", .TabOrder = 1, .OnClick = "Button3Click"},
            {.Name = "Button4", .Kind = K::Button, .Parent = "GroupBox1", .Left = 116, .Top = 16, .Width = 89,
             .Height = 21, .Caption = "FileList", .TabOrder = 2, .OnClick = "Button4Click"},
            {.Name = "Button5", .Kind = K::Button, .Parent = "GroupBox1", .Left = 116, .Top = 44, .Width = 89,
             .Height = 21, .Caption = "ListIP", .TabOrder = 3, .OnClick = "Button5Click"},
            {.Name = "Button8", .Kind = K::Button, .Parent = "GroupBox1", .Left = 216, .Top = 16, .Width = 89,
             .Height = 21, .Caption = "Restart", .TabOrder = 4, .OnClick = "Button8Click"},
            {.Name = "Button9", .Kind = K::Button, .Parent = "GroupBox1", .Left = 216, .Top = 44, .Width = 89,
             .Height = 21, .Caption = "Format", .TabOrder = 5, .OnClick = "Button9Click"},
            {.Name = "Button10", .Kind = K::Button, .Parent = "GroupBox1", .Left = 316, .Top = 16, .Width = 81,
             .Height = 21, .Caption = "ChipID", .TabOrder = 6, .OnClick = "Button10Click"},
            {.Name = "Button11", .Kind = K::Button, .Parent = "GroupBox1", .Left = 316, .Top = 44, .Width = 81,
             .Height = 21, .Caption = "FlashID", .TabOrder = 7, .OnClick = "Button11Click"},
            {.Name = "GroupBox2", .Kind = K::GroupBox, .Left = 4, .Top = 116, .Width = 637, .Height = 57,
             .Caption = "Setting", .TabOrder = 6},
            {.Name = "Label3", .Kind = K::Label, .Parent = "GroupBox2", .Left = 52, .Top = 8, .Width = 292,
             .Height = 13,
             .Caption = "NAME  STA                                                 PASSWORD STA"},
            {.Name = "Label4", .Kind = K::Label, .Parent = "GroupBox2", .Left = 52, .Top = 60, .Width = 287,
             .Height = 13,
             .Caption = "NAME AP                                                    PASSWORD  AP"},
            {.Name = "Edit3", .Kind = K::Edit, .Parent = "GroupBox2", .Left = 52, .Top = 24, .Width = 189,
             .Height = 21, .Caption = "", .TabOrder = 0, .AccessibleName = "NAME STA"},
            {.Name = "Edit4", .Kind = K::Edit, .Parent = "GroupBox2", .Left = 252, .Top = 24, .Width = 181,
             .Height = 21, .Caption = "", .TabOrder = 1, .AccessibleName = "PASSWORD STA",
             .PasswordChar = '*'},
            {.Name = "Edit5", .Kind = K::Edit, .Parent = "GroupBox2", .Left = 52, .Top = 80, .Width = 189,
             .Height = 21, .Caption = "", .TabOrder = 2, .AccessibleName = "NAME AP"},
            {.Name = "Edit6", .Kind = K::Edit, .Parent = "GroupBox2", .Left = 252, .Top = 80, .Width = 181,
             .Height = 21, .TabOrder = 3, .Enabled = false, .AccessibleName = "PASSWORD AP", .PasswordChar = '*',
             .TextSource = PresetAccessPointPassword},
            {.Name = "Button6", .Kind = K::Button, .Parent = "GroupBox2", .Left = 464, .Top = 24, .Width = 105,
             .Height = 21, .Caption = "SET STA", .TabOrder = 4, .OnClick = "Button6Click"},
            {.Name = "Button7", .Kind = K::Button, .Parent = "GroupBox2", .Left = 464, .Top = 80, .Width = 105,
             .Height = 21, .Caption = "SET AP", .TabOrder = 5, .OnClick = "Button7Click"},
            {.Name = "Memo1", .Kind = K::Memo, .Left = 4, .Top = 180, .Width = 641, .Height = 137, .TabOrder = 0,
             .Font = kTerminalFont, .Color = clBlack, .AccessibleName = "Module output", .Lines = {""},
             .OnKeyDown = "Memo1KeyDown"},
            {.Name = "StatusBar1", .Kind = K::StatusBar, .Left = 0, .Top = 319, .Width = 648, .Height = 21,
             .AccessibleName = "Status", .Align = alBottom, .PanelWidths = {50}},
        },
        // clang-format on
    };
    return description;
}

// Kept apart from the controls because the constructor creates this component itself and looks up
// its three handlers by name, which works only after the methods have been published. Port is just
// a starting value: Button1Click overwrites it from Edit2 before it opens a session.
const TIdTelnetDescription& IdTelnet1Description()
{
    // The language guarantees that a local static is initialised once even when threads race, and
    // it is const afterwards, so callers need no lock.
    static const TIdTelnetDescription description{
        .Name = "IdTelnet1",
        .Port = 23,
        .Terminal = "dumb",
        .OnDataAvailable = "IdTelnet1DataAvailable",
        .OnConnect = "IdTelnet1Connect",
        .OnDisconnect = "IdTelnet1Disconnect",
    };
    return description;
}

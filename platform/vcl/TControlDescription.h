#pragma once
// One control of a form description: what the form creates, where, and how it starts.

#include <optional>
#include <vector>

#include "TFont.h"
#include "VclTypes.h"

enum class TControlKind { Label, Edit, Button, GroupBox, Memo, StatusBar };

struct TControlDescription {
    const char* Name = "";
    TControlKind Kind = TControlKind::Label;
    const char* Parent = nullptr; // nullptr: the form itself
    int Left = 0, Top = 0, Width = 0, Height = 0;
    const char* Caption = ""; // the caption, or an edit box's text
    int TabOrder = -1;        // within the parent; -1 takes no focus
    bool Visible = true;
    bool Enabled = true;
    std::optional<TFont> Font{}; // none: the parent's
    std::optional<TColor> Color{};
    const char* Hint = "";
    bool ShowHint = false;
    // Ours, beside the class library's properties: what a screen reader calls the control where
    // its caption does not say it (an edit box is named after the label beside it). Empty: the
    // toolkit's own name, a button's caption say.
    const char* AccessibleName = "";
    char PasswordChar = 0;
    TAlign Align = alNone;
    std::vector<AnsiString> Lines{}; // memo
    std::vector<int> PanelWidths{};  // status bar
    // Supplies the text when the form loads, for a text that comes from configuration.
    AnsiString (*TextSource)() = nullptr;
    // Handler names, looked up among the form's published methods.
    const char* OnClick = nullptr;
    const char* OnKeyDown = nullptr;
};

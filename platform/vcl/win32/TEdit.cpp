#include "TEdit.h"

#include "NativeWindow.h"

TEdit::TEdit(TComponent* AOwner, TControl* AParent, const TCreateParams& Params)
    : TControl(AOwner, AParent,
               NativeWindow::CreateUnicodeChild(L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT,
                                                WS_EX_CLIENTEDGE, AParent->Handle(), Params))
{
    // An edit box of the class library has no length limit of its own.
    SendMessageA(Handle(), EM_SETLIMITTEXT, 0, 0);
}

AnsiString TEdit::Text() const
{
    // Read as the box holds it: the 8-bit routines would put a look-alike or a question mark in
    // place of a character the code page lacks, and send a network name other than the one typed.
    std::optional<AnsiString> text = NativeWindow::ExactSystemText(NativeWindow::WideText(Handle()));
    if (!text) throw EEncodingError("The system's code page cannot represent the text");
    return *std::move(text);
}

void TEdit::SetText(const AnsiString& Value)
{
    // The same text again changes nothing: the box keeps its caret and selection.
    const std::wstring wide = NativeWindow::Wide(Value);
    if (NativeWindow::WideText(Handle()) != wide) SetWindowTextW(Handle(), wide.c_str());
}

void TEdit::SetPasswordChar(char Value)
{
    if (Value == passwordChar_) return; // a box starts unmasked
    passwordChar_ = Value;
    // The box's own mask (ES_PASSWORD); the current controls draw their own mark for it.
    SendMessageA(Handle(), EM_SETPASSWORDCHAR, Value != 0 ? WPARAM(static_cast<unsigned char>(Value)) : 0, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

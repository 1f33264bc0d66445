#pragma once
// A one-line edit box. Its text is 8-bit text in the system's code page; what it is given comes
// back byte for byte, also bytes that are no valid UTF-8 (TextConversion.h). All methods: main
// thread.

#include "TControl.h"
#include "TCreateParams.h"

class TEdit : public TControl {
public:
    TEdit(TComponent* AOwner, TControl* AParent, const TCreateParams& Params = {});
    // Where the box holds Unicode text (Windows), raises EEncodingError when it holds a character
    // that the system's code page lacks.
    AnsiString Text() const;
    void SetText(const AnsiString& Value);

    // Non-zero: the box shows its text masked, as a password box.
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char Value);

private:
    char passwordChar_ = 0;
};

#pragma once
// A push button. All methods: main thread.

#include "TControl.h"
#include "TCreateParams.h"

class TButton : public TControl {
public:
    TButton(TComponent* AOwner, TControl* AParent, const TCreateParams& Params = {});
    AnsiString Caption() const;
    void SetCaption(const AnsiString& Value);

    // A click as the user makes it: OnClick runs with the message loop's exception handling.
    // Nothing happens while the button is disabled.
    void Click();

    TNotifyEvent OnClick;
};

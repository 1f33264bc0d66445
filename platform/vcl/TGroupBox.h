#pragma once
// A framed box with a caption that holds other controls; positions of its controls are relative
// to its top left corner and it clips them to its own area. All methods: main thread.

#include "TControl.h"
#include "TCreateParams.h"

class TGroupBox : public TControl {
public:
    TGroupBox(TComponent* AOwner, TControl* AParent, const TCreateParams& Params = {});
    AnsiString Caption() const;
    void SetCaption(const AnsiString& Value);
};

#pragma once
// A static caption. It always sizes itself to its caption, as the class library's labels do by
// default, so that a face wider than the one the window was designed with does not cut the text
// off; it paints its background with its parent's colour. All methods: main thread.

#include "TControl.h"
#include "TCreateParams.h"

class TLabel : public TControl {
public:
    TLabel(TComponent* AOwner, TControl* AParent, const TCreateParams& Params = {});
    AnsiString Caption() const;
    void SetCaption(const AnsiString& Value);

    // Only the position is taken; the size follows the caption.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetFont(const TFont& Value) override;

private:
    void AdjustSize();
};

#pragma once
// Base of every window and control: a native widget with a position in its parent's area, its own
// visible and enabled settings, font, colours, tooltip and place in the tab order. The widget is
// owned by its parent widget (the window owns the whole tree); this object only steers it.
// All methods: main thread.

#include <functional>
#include <memory>

#include "TComponent.h"
#include "TCreateParams.h"
#include "TFont.h"
#include "VclTypes.h"

#include "VclNative.h"

class TControl : public TComponent {
public:
    // AHandle is already a child of AParent's widget (or a top-level widget for a window).
    TControl(TComponent* AOwner, TControl* AParent, TNativeControl* AHandle);
    ~TControl() override;

    // The native widget, for the platform layer and for tests; made now if the toolkit had not
    // made it yet (see the second constructor).
    TNativeControl* Handle() const;
    // Whether the native widget exists yet.
    bool HandleAllocated() const;
    TControl* Parent() const { return Parent_; }

    const AnsiString& Name() const { return Name_; }
    void SetName(AnsiString AName) { Name_ = std::move(AName); }

    // Pixels at 96 per inch, as the form description gives them, relative to the parent's area;
    // the toolkit shows them scaled to the screen's density. A window's left and top are its
    // place on the screen, in the screen's own pixels, and its size is its client area's.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // The control's own settings, not whether its parents let it show or take input.
    bool Visible() const;
    void SetVisible(bool Value);
    bool Enabled() const;
    void SetEnabled(bool Value);

    const TFont& Font() const { return Font_; }
    virtual void SetFont(const TFont& Value);
    TColor Color() const { return Color_; }
    virtual void SetColor(TColor Value);

    // The tooltip, shown only while ShowHint is set.
    const AnsiString& Hint() const { return Hint_; }
    bool ShowHint() const { return ShowHint_; }
    void SetHint(const AnsiString& Value, bool Show);

    // What a screen reader calls the control; empty leaves the toolkit's own name (a button's
    // caption).
    const AnsiString& AccessibleName() const { return AccessibleName_; }
    void SetAccessibleName(const AnsiString& Value);

    // Place within the parent; -1 takes no focus.
    int TabOrder() const { return TabOrder_; }
    void SetTabOrder(int Value);

    // Whether the control can take the keyboard focus now: shown, enabled (with its parents) and
    // a tab stop.
    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    // Runs an event handler the way the message loop does: an exception that leaves it goes to the
    // application's exception handling and does not leave this call. False when one did.
    bool RunHandler(const std::function<void()>& Handler) const;

protected:
    // Receiver of the widget's signal connections: they end with this control.
    TNativeContext* Context() const;

    // For a widget a toolkit may make only when the control is first shown on its form (or its
    // handle is asked for): forms often hide controls until they apply, and on some systems each
    // widget made costs the window server visits. MakeWidget makes it from the control's text
    // and bounds as they are then; Params are where they start.
    using TMakeWidget = std::function<TNativeControl*(const TCreateParams& Params)>;
    TControl(TComponent* AOwner, TControl* AParent, const TMakeWidget& MakeWidget, const TCreateParams& Params);
    // The text the widget will be made with, while it is not made yet.
    AnsiString PendingText() const;
    void SetPendingText(const AnsiString& Value);

private:
    // A form shows the controls whose widgets are made late.
    friend class TForm;

    // The toolkit's part, in the backend: the tooltip's text (empty: none) and whether the
    // control is a tab stop.
    void ShowTooltip(const AnsiString& Text);
    void ShowAccessibleName(const AnsiString& Text);
    void SetTabStop(bool Stop);
    // Win32: makes a late widget now, with what was set meanwhile; TakeTabPlace also puts it in
    // its form's tab chain (a form showing many at once does that once for all).
    void MakeLateWindow(bool TakeTabPlace);

    struct Impl;
    std::unique_ptr<Impl> d_;
    TControl* const Parent_;
    AnsiString Name_;
    TFont Font_;
    TColor Color_ = clBtnFace;
    AnsiString Hint_;
    bool ShowHint_ = false;
    AnsiString AccessibleName_;
    int TabOrder_ = -1;
};

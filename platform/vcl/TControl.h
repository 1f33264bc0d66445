#pragma once
// Base of every window and control: a native widget with a position in its parent's area, its own
// visible and enabled settings, font, colours, tooltip and place in the tab order. The widget is
// owned by its parent widget (the window owns the whole tree); this object only steers it.
// All methods: main thread.

#include <functional>
#include <memory>

#include "TComponent.h"
#include "TFont.h"
#include "VclTypes.h"

#include "VclNative.h"

class TApplication;

class TControl : public TComponent {
public:
    // AHandle is already a child of AParent's widget (or a top-level widget for a window), or
    // nullptr where the backend makes the widget itself later.
    TControl(TComponent* AOwner, TControl* AParent, TNativeControl* AHandle);
    ~TControl() override;

    // The native widget, for the platform layer and for tests; made now if the backend had not
    // made it yet.
    TNativeControl* Handle() const;
    // Whether the native widget exists yet.
    bool HandleAllocated() const;
    TControl* Parent() const { return parent_; }

    const AnsiString& Name() const { return name_; }
    void SetName(AnsiString AName) { name_ = std::move(AName); }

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

    const TFont& Font() const { return font_; }
    virtual void SetFont(const TFont& Value);
    TColor Color() const { return color_; }
    virtual void SetColor(TColor Value);

    // The tooltip, shown only while ShowHint is set.
    const AnsiString& Hint() const { return hint_; }
    bool ShowHint() const { return showHint_; }
    void SetHint(const AnsiString& Value, bool Show);

    // What a screen reader calls the control; empty leaves the toolkit's own name (a button's
    // caption).
    const AnsiString& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const AnsiString& Value);

    // Place within the parent; -1 takes no focus.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int Value);

    // Whether the control can take the keyboard focus now: shown, enabled (with its parents) and
    // a tab stop.
    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    // Runs an event handler the way the message loop does: an exception that leaves it goes to the
    // application's exception handling and does not leave this call. False when one did.
    bool RunHandler(const std::function<void()>& Handler) const;

    // The application whose exception handling takes what leaves this control's handlers: its
    // form's, or nullptr.
    virtual TApplication* Application() const;

protected:
    // Receiver of the widget's signal connections: they end with this control.
    TNativeContext* Context() const;

    // The backend's part of the control, defined by the backend for its own control classes.
    struct Impl;
    Impl& Backend() const { return *d_; }

private:
    // The toolkit's part, in the backend: the tooltip's text (empty: none) and whether the
    // control is a tab stop.
    void ShowTooltip(const AnsiString& Text);
    void ShowAccessibleName(const AnsiString& Text);
    void SetTabStop(bool Stop);

    std::unique_ptr<Impl> d_;
    TControl* const parent_;
    AnsiString name_;
    TFont font_;
    TColor color_ = clBtnFace;
    AnsiString hint_;
    bool showHint_ = false;
    AnsiString accessibleName_;
    int tabOrder_ = -1;
};

#pragma once
// A window built from a form description: it creates and owns its controls and components, fills
// the derived form's published fields, binds their events to its published methods by name, and
// runs OnCreate once everything is loaded. All methods: main thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "TControl.h"
#include "TFormDescription.h"
#include "TPublished.h"

class TApplication;

class TForm : public TControl {
public:
    explicit TForm(TComponent* AOwner);
    // Destroys the components, newest first, then the window with its widgets.
    ~TForm() override;

    AnsiString Caption() const;
    void SetCaption(const AnsiString& Value);
    // Pixels at 96 per inch, as for every control.
    int ClientWidth() const;
    int ClientHeight() const;
    // Whether the user can change the window's size, and whether it has a maximise button.
    bool Resizable() const;
    bool CanMaximize() const;

    // Shows the window and puts the focus on the first control in tab order that can take it.
    void Show();
    // Closes the window as the user would: OnClose runs with the message loop's exception
    // handling, and an exception from it or the action caNone keeps the window open. A close
    // asked for while OnClose of an earlier one still runs does nothing.
    void Close();

    // The control that holds the window's focus, or nullptr.
    TControl* ActiveControl() const;
    // The control after (or before) Current in the window's focus chain that can take the focus
    // now; Current itself when there is no other.
    TControl* FindNextControl(TControl* Current, bool GoForward) const;

    // A component loaded or inserted under Name, or nullptr.
    TComponent* FindComponent(std::string_view Name) const;

    // The application that owns the form, or nullptr when its owner is none.
    TApplication* Application() const override { return application_; }

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

protected:
    // A form whose window starts with the window settings of Description (place, client size,
    // border, caption) where the toolkit makes it at once, so that Load finds them in place.
    // Load(Description) still follows.
    TForm(TComponent* AOwner, const TFormDescription& Description);

    // Builds the window and its controls from Description, binds them through Published(), then
    // raises OnCreate. Exceptions leave (a missing handler, a field of the wrong class, OnCreate).
    void Load(const TFormDescription& Description);

    // Hands a component to the window, which owns it from now on and knows it under Name.
    template <class T> T* InsertComponent(const char* Name, std::unique_ptr<T> Component)
    {
        T* raw = Component.get();
        if constexpr (std::is_base_of_v<TControl, T>) controls_.push_back(raw);
        AddComponent(Name, std::move(Component));
        return raw;
    }

    TPublished& Published() { return published_; }

private:
    // The window's widget together with the form's own hooks on it, defined by the backend.
    struct Window;
    struct WindowDeleter {
        void operator()(Window* W) const;
    };
    using WindowPtr = std::unique_ptr<Window, WindowDeleter>;
    // The backend's part of construction: the window of Form, with the window settings of
    // Description where the toolkit takes them at once (nullptr: the toolkit's own), and its
    // native widget.
    static WindowPtr NewWindow(TForm& Form, const TFormDescription* Description);
    static TNativeControl* WindowHandle(Window& W);
    TForm(TComponent* AOwner, WindowPtr AWindow);
    void AddComponent(const char* Name, std::unique_ptr<TComponent> Component);
    // The toolkit's part, in the backend: the window's own settings (the first step of Load),
    // showing and closing the window, the native focus, and the tab chain handed to the toolkit.
    void ApplyWindowSettings(const TFormDescription& D);
    void ShowNative();
    void CloseNative();
    TNativeControl* NativeFocus() const;
    void LinkTabChain();
    // The steps of Load after the window's settings, in their order.
    TControl& ParentOf(const TControlDescription& C);
    std::unique_ptr<TControl> CreateControl(const TControlDescription& C, TControl& Parent);
    std::unique_ptr<TControl> CreateLabel(const TControlDescription& C, TControl& Parent);
    std::unique_ptr<TControl> CreateEdit(const TControlDescription& C, TControl& Parent);
    std::unique_ptr<TControl> CreateButton(const TControlDescription& C, TControl& Parent);
    std::unique_ptr<TControl> CreateGroupBox(const TControlDescription& C, TControl& Parent);
    std::unique_ptr<TControl> CreateMemo(const TControlDescription& C, TControl& Parent);
    std::unique_ptr<TControl> CreateStatusBar(const TControlDescription& C, TControl& Parent);
    static void ApplyCommonProperties(TControl& Control, const TControlDescription& C, TControl& Parent);
    void ApplyTabOrder();
    void BindFormEvents(const TFormDescription& D);
    void AppendTabChain(const TControl* Parent, std::vector<TControl*>& Chain) const;
    bool CloseRequested();

    WindowPtr window_;
    TPublished published_;
    std::vector<std::unique_ptr<TComponent>> components_;
    std::map<std::string, TComponent*, std::less<>> names_;
    std::vector<TControl*> controls_;
    std::vector<TControl*> tabChain_;
    TApplication* const application_;
    // Set while OnClose runs.
    bool closing_ = false;
    // Set once the destructor runs: the derived form and its handlers are gone.
    bool destroying_ = false;
};

#pragma once
// The application object: the platform's application instance, the forms, the message loop and
// the exception box through which every failure reaches the user.

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "Exception.h"
#include "TComponent.h"
#include "TForm.h"

#include "VclNative.h"

class TApplication : public TComponent {
public:
    // Main thread. Takes the title from the program file's name, up to its first dot.
    TApplication();
    // Main thread. Destroys the forms, newest first, then the platform's application instance if
    // Initialize made it.
    ~TApplication() override;

    // Main thread. Takes termination requests from now on, so that one that comes while the main
    // form is created and reads its settings ends the program the orderly way once Run starts.
    // Brings up the platform's application instance unless one exists already.
    void Initialize();

    // Main thread. Creates a form owned by this application and keeps it in Reference, which is
    // cleared again when the form is destroyed. The first form created is the main form.
    template <class T> void CreateForm(T*& Reference)
    {
        auto form = std::make_unique<T>(this);
        Reference = form.get();
        AddForm(std::move(form), [&Reference] { Reference = nullptr; });
    }

    // Main thread. Shows the main form and runs the message loop until the main form has closed.
    // A termination request (SIGTERM, SIGINT, SIGHUP) that arrives meanwhile calls Terminate.
    // Hand-offs to the main thread still queued then are dropped, which cancels them.
    void Run();

    // Main thread. Ends the program the orderly way without anybody at the window: closes the
    // exception boxes still open, runs the main form's close handler once and ends the message
    // loop whatever the handler did. From then on exception boxes go to standard error. Where
    // ClosesUnderOpenBoxes() is false, the request resumes from the loop once the boxes have gone.
    void Terminate();

    // Any thread. Whether a termination request runs the close handler at once while exception
    // boxes (and an earlier close's handler behind them) are still open.
    static bool ClosesUnderOpenBoxes();

    // Main thread. The exception box: MessageText(E) with the title as caption, the error icon
    // and one OK button; or OnException instead, when it is set. Once termination has been
    // requested, the title and MessageText(E) go to standard error instead.
    void ShowException(const Exception& E);

    // Main thread. What the message loop does with an exception that left a handler: EAbort shows
    // nothing, an Exception shows its box, anything else a box with an empty message.
    void HandleException(std::exception_ptr Error) noexcept;

    // Main thread. Called by a form whose window has closed; closing the main form ends Run.
    void FormClosed(TForm* Form);

    // Any thread. The box's text: the message, with a full stop appended when it is not empty and
    // its last character's code is above that of ".".
    static AnsiString MessageText(const Exception& E);

    // Main thread.
    const AnsiString& Title() const { return title_; }
    // Main thread. The first form created, or nullptr.
    TForm* MainForm() const { return mainForm_; }

    // Main thread: raised by ShowException instead of the modal box.
    std::function<void(const Exception&)> OnException;

private:
    struct OwnedForm {
        std::unique_ptr<TForm> Form;
        std::function<void()> ClearReference;
    };
    // Deletes what the backend made; only the backend knows its types.
    struct NativeDeleter {
        void operator()(TNativeApplication* Application) const;
        void operator()(TNativeLoopContext* Context) const;
    };
    // The backend's part of construction: the program file's path, and the receiver of the calls
    // this object queues on the loop.
    static AnsiString ProgramPath();
    static std::unique_ptr<TNativeLoopContext, NativeDeleter> NewLoopContext();

    void AddForm(std::unique_ptr<TForm> Form, std::function<void()> ClearReference);
    // Main thread, from the destructor: the forms, newest first.
    void DestroyForms();
    // The backend's part, main thread. Shows the exception box with Text, kept in openBoxes_
    // while it is open, and returns when it has gone.
    void ShowBox(const AnsiString& Text);
    // Ends every open exception box as its OK button would.
    void CloseBoxes();
    // Ends the message loop whatever the windows say.
    void EndLoop();

    int argc_ = 1;
    AnsiString programPath_;
    char* argv_[2] = {nullptr, nullptr};
    AnsiString title_;
    // Declared before the forms so that it outlives them.
    std::unique_ptr<TNativeApplication, NativeDeleter> platformApplication_;
    std::vector<OwnedForm> forms_;
    TForm* mainForm_ = nullptr;
    // Receiver of the calls this object queues on the loop; they end with it.
    std::unique_ptr<TNativeLoopContext, NativeDeleter> context_;
    // The exception boxes open now, outermost first.
    std::vector<TNativeBox*> openBoxes_;
    bool terminationRequested_ = false;
    bool terminated_ = false;
};

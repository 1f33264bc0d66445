#include "TApplication.h"

#include <cstdio>
#include <filesystem>

#include "MainThread.h"
#include "TerminationRequest.h"

TApplication::TApplication() : TComponent(nullptr), programPath_(ProgramPath()), context_(NewLoopContext())
{
    argv_[0] = programPath_.data();
    const AnsiString fileName = std::filesystem::path(programPath_).filename().string();
    title_ = fileName.substr(0, fileName.find('.'));
}

TApplication::~TApplication() { DestroyForms(); }

void TApplication::DestroyForms()
{
    while (!forms_.empty()) {
        OwnedForm last = std::move(forms_.back());
        forms_.pop_back();
        last.Form.reset();
        last.ClearReference();
    }
}

void TApplication::AddForm(std::unique_ptr<TForm> Form, std::function<void()> ClearReference)
{
    if (mainForm_ == nullptr) mainForm_ = Form.get();
    forms_.push_back({std::move(Form), std::move(ClearReference)});
}

void TApplication::Terminate()
{
    AssertMainThread();
    terminationRequested_ = true;
    if (!openBoxes_.empty()) {
        CloseBoxes();
        // Each box runs a loop of its own inside the handler that showed it. Where closing the
        // window would pull it from under that handler, the request resumes once the outermost
        // box has gone.
        if (!ClosesUnderOpenBoxes()) return;
    }
    if (terminated_) return;
    terminated_ = true;
    if (mainForm_ != nullptr) mainForm_->Close();
    // Ends the loop even when the close handler failed or kept the window: nobody may be there.
    EndLoop();
}

AnsiString TApplication::MessageText(const Exception& E)
{
    AnsiString text = E.Message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

void TApplication::ShowException(const Exception& E)
{
    AssertMainThread();
    // Nobody is there to answer a box once the program has been asked to end.
    if (terminationRequested_ || TerminationRequest::Requested()) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), MessageText(E).c_str());
        return;
    }
    if (OnException) {
        OnException(E);
        return;
    }
    ShowBox(MessageText(E));
}

void TApplication::HandleException(std::exception_ptr Error) noexcept
{
    try {
        try {
            std::rethrow_exception(std::move(Error));
        } catch (const EAbort&) {
        } catch (const Exception& E) {
            ShowException(E);
        } catch (...) {
            ShowException(Exception(""));
        }
    } catch (...) {
        std::fprintf(stderr, "%s: the exception box failed\n", title_.c_str());
    }
}

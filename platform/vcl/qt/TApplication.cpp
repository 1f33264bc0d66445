#include "TApplication.h"

#include "MainThread.h"
#include "TThread.h"
#include "TerminationRequest.h"
#include "TextConversion.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {

AnsiString ProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? AnsiString("kelvara") : path.string();
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {32, 64, 256}) icon.addFile(QStringLiteral(":/kelvara/kelvara-%1.png").arg(size));
    return icon;
}

} // namespace

TApplication::TApplication() : TComponent(nullptr), programPath_(ProgramPath()), context_(std::make_unique<QObject>())
{
    argv_[0] = programPath_.data();
    const AnsiString fileName = std::filesystem::path(programPath_).filename().string();
    Title_ = fileName.substr(0, fileName.find('.'));
}

TApplication::~TApplication()
{
    while (!forms_.empty()) {
        OwnedForm last = std::move(forms_.back());
        forms_.pop_back();
        last.Form.reset();
        last.ClearReference();
    }
}

void TApplication::Initialize()
{
    if (QCoreApplication::instance() == nullptr) platformApplication_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvara"));
    // Only the main form's closing ends the loop, not the last window (an exception box) closing.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::AddForm(std::unique_ptr<TForm> Form, std::function<void()> ClearReference)
{
    if (MainForm_ == nullptr) MainForm_ = Form.get();
    forms_.push_back({std::move(Form), std::move(ClearReference)});
}

void TApplication::Run()
{
    if (MainForm_ == nullptr) return;
    std::unique_ptr<QSocketNotifier> termination;
    if (const int fd = TerminationRequest::Install(); fd >= 0) {
        termination = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, [this, notifier = termination.get()] {
            // The pipe stays readable: one request is all it takes.
            notifier->setEnabled(false);
            Terminate();
        });
    }
    MainForm_->Show();
    QApplication::exec();
    // A receive thread blocked in its hand-off must not wait for a loop that has ended.
    TThread::CancelPendingHandOffs();
}

void TApplication::Terminate()
{
    AssertMainThread();
    terminationRequested_ = true;
    if (!openBoxes_.empty()) {
        // Each box runs a loop of its own inside the handler that showed it; that handler has to
        // finish before the close handler may run. ShowException resumes the request once the
        // outermost box has gone.
        for (QMessageBox* box : openBoxes_) box->done(QMessageBox::Ok);
        return;
    }
    if (terminated_) return;
    terminated_ = true;
    if (MainForm_ != nullptr) MainForm_->Close();
    // Ends the loop even when the close handler failed or kept the window: nobody may be there.
    // Not quit(), which asks every window to close again and gives up when one refuses.
    QCoreApplication::exit(0);
}

void TApplication::FormClosed(TForm* Form)
{
    if (Form == MainForm_) QCoreApplication::quit();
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
        std::fprintf(stderr, "%s: %s\n", Title_.c_str(), MessageText(E).c_str());
        return;
    }
    if (OnException) {
        OnException(E);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", Title_.c_str(), MessageText(E).c_str());
        return;
    }
    QWidget* parent = MainForm_ != nullptr && MainForm_->Visible() ? MainForm_->Handle() : nullptr;
    QMessageBox box(QMessageBox::Critical, ToQString(Title_), ToQString(MessageText(E)), QMessageBox::Ok, parent);
    openBoxes_.push_back(&box);
    box.exec();
    openBoxes_.pop_back();
    if (terminationRequested_ && openBoxes_.empty()) QTimer::singleShot(0, context_.get(), [this] { Terminate(); });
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
        std::fprintf(stderr, "%s: the exception box failed\n", Title_.c_str());
    }
}

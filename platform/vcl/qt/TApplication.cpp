#include "TApplication.h"

#include "TAccessibleFit.h"
#include "TThread.h"
#include "TerminationRequest.h"
#include "TextConversion.h"

#include <QAccessible>
#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int kIconSizes[] = {32, 64, 256};

// Read as PNG outright: a reader left to find the format itself loads every image-format plugin
// installed, to ask each whether it knows the file, before the window can show.
QPixmap IconImage(int Size)
{
    QImageReader reader(QStringLiteral(":/kelvara/kelvara-%1.png").arg(Size), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon ReadProgramIcon()
{
    QIcon icon;
    for (const int size : kIconSizes) icon.addPixmap(IconImage(size));
    return icon;
}

// The program's icon, its pictures read when first asked for: X11 asks as the window is made,
// while the offscreen platform and window systems that take the icon from the desktop entry never
// do. The sizes are known without them.
class ProgramIconEngine : public QIconEngine {
public:
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override
    {
        QList<QSize> sizes;
        if (Mode == QIcon::Normal && State == QIcon::Off)
            for (const int size : kIconSizes) sizes.append(QSize(size, size));
        return sizes;
    }
    // The icon's pictures are all of scale 1, so the scale changes nothing in the choice.
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return Read().pixmap(Size, 1.0, Mode, State);
    }
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal /*Scale*/) override
    {
        return pixmap(Size, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return pixmap(Size, Mode, State).size();
    }
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        Read().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

private:
    const QIcon& Read()
    {
        if (icon_.isNull()) icon_ = ReadProgramIcon();
        return icon_;
    }

    QIcon icon_;
};

} // namespace

AnsiString TApplication::ProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? AnsiString("kelvara") : path.string();
}

std::unique_ptr<QObject, TApplication::NativeDeleter> TApplication::NewLoopContext()
{
    return std::unique_ptr<QObject, NativeDeleter>(std::make_unique<QObject>().release());
}

void TApplication::NativeDeleter::operator()(QApplication* Application) const
{
    std::default_delete<QApplication>()(Application);
}

void TApplication::NativeDeleter::operator()(QObject* Context) const { std::default_delete<QObject>()(Context); }

void TApplication::Initialize()
{
    TerminationRequest::Install();
    if (QCoreApplication::instance() == nullptr)
        platformApplication_.reset(std::make_unique<QApplication>(argc_, argv_).release());
    TAccessibleFit::Install();
    QApplication::setWindowIcon(QIcon(new ProgramIconEngine));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvara"));
    // Only the main form's closing ends the loop, not the last window (an exception box) closing.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::Run()
{
    if (mainForm_ == nullptr) return;
    std::unique_ptr<QSocketNotifier> termination;
    if (const int fd = TerminationRequest::Install(); fd >= 0) {
        termination = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, [this, notifier = termination.get()] {
            // The pipe stays readable: one request is all it takes.
            notifier->setEnabled(false);
            Terminate();
        });
    }
    mainForm_->Show();
    QApplication::exec();
    // A receive thread blocked in its hand-off must not wait for a loop that has ended.
    TThread::CancelPendingHandOffs();
}

void TApplication::CloseBoxes()
{
    // ShowException resumes the termination request once the outermost box has gone.
    for (QMessageBox* box : openBoxes_) box->done(QMessageBox::Ok);
}

// Not quit(), which asks every window to close again and gives up when one refuses.
// Closing the window would destroy it behind the handler that showed the box.
bool TApplication::ClosesUnderOpenBoxes() { return false; }

void TApplication::EndLoop() { QCoreApplication::exit(0); }

void TApplication::FormClosed(TForm* Form)
{
    if (Form == mainForm_) QCoreApplication::quit();
}

void TApplication::ShowBox(const AnsiString& Text)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), Text.c_str());
        return;
    }
    QWidget* parent = mainForm_ != nullptr && mainForm_->Visible() ? mainForm_->Handle() : nullptr;
    QMessageBox box(QMessageBox::Critical, ToQString(title_), ToQString(Text), QMessageBox::Ok, parent);
    openBoxes_.push_back(&box);
    box.exec();
    openBoxes_.pop_back();
    if (terminationRequested_ && openBoxes_.empty()) QTimer::singleShot(0, context_.get(), [this] { Terminate(); });
}

/*
 * Drives and inspects the Qt widgets behind the program's controls, reached through Handle().
 * Input is made as Qt events sent straight to the widget, so it is handled before the call returns
 * and needs no real keyboard or mouse. The readers ask the widget or its window, not the
 * component's own properties. AnswerExceptionBox and Later depend on a running event loop, since
 * both work through timers.
 */
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "TextConversion.h"

namespace {

// Counted from the start of AnswerExceptionBox, not from the moment a box appears.
constexpr int kBoxWaitMs = 5000;

// Captions without their mnemonic marks ("&OK").
std::string Plain(QString Text) { return Text.remove(QLatin1Char('&')).toStdString(); }

Qt::Key QtKey(uint16_t Key, bool Keypad)
{
    // Qt's codes for capital letters and digits equal their ASCII values, as the virtual key codes
    // do, so they pass unchanged: 'A' is 65 in both.
    if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return Qt::Key(Key);
    switch (Key) {
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 13: return Keypad ? Qt::Key_Enter : Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 46: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

// The text the key types, as the X11 keyboard gives it.
QString KeyText(uint16_t Key, TShiftState Shift)
{
    if (Key >= 'A' && Key <= 'Z') {
        // Ctrl with a letter types a control character: for 'C' 67 - 65 + 1 = 3. Without Ctrl or
        // Shift the same key gives 67 - 65 + 97 = 99, 'c'.
        if (Shift & ssCtrl) return QString(QChar(Key - 'A' + 1));
        return QString(QChar(Shift & ssShift ? Key : Key - 'A' + 'a'));
    }
    if ((Key >= '0' && Key <= '9') || Key == 32) return QString(QChar(Key));
    if (Key == 13) return QStringLiteral("\r");
    if (Key == 8) return QStringLiteral("\b");
    if (Key == 27) return QStringLiteral("\x1b");
    return {};
}

Qt::KeyboardModifiers Modifiers(TShiftState Shift, bool Keypad)
{
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (Shift & ssShift) modifiers |= Qt::ShiftModifier;
    if (Shift & ssCtrl) modifiers |= Qt::ControlModifier;
    if (Shift & ssAlt) modifiers |= Qt::AltModifier;
    if (Keypad) modifiers |= Qt::KeypadModifier;
    return modifiers;
}

std::vector<QLabel*> Panels(const TControl* Bar)
{
    // Only direct children count, so labels nested deeper are not taken for panels. StatusText
    // uses the position in this list as the panel number.
    const QList<QLabel*> labels = Bar->Handle()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    return {labels.begin(), labels.end()};
}

} // namespace

std::optional<ExceptionBoxSeen> WindowDriver::AnswerExceptionBox(const std::string& Caption,
                                                                 const std::function<void()>& Show)
{
    std::optional<ExceptionBoxSeen> seen;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    // Show blocks while its box is up, so the box has to be answered from this timer, which the
    // box's own event loop keeps running. The captured locals outlive it, as poll is destroyed on
    // return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        if (box->windowTitle().toStdString() != Caption) {
            // A box with another caption is left alone until the wait is over, then closed so that
            // Show can return; seen stays empty.
            if (waited.elapsed() > kBoxWaitMs) box->done(QMessageBox::Cancel);
            return;
        }
        ExceptionBoxSeen found{.Caption = FromQString(box->windowTitle()),
                               .Text = FromQString(box->text()),
                               .ErrorIcon = box->icon() == QMessageBox::Critical,
                               .Buttons = {}};
        QAbstractButton* ok = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            found.Buttons.push_back(Plain(button->text()));
            // The caption just stored has already lost its mnemonic mark, so "&OK" matches as
            // well.
            if (found.Buttons.back() == "OK") ok = button;
        }
        // The box is read in full before the click that closes it.
        seen = found;
        if (ok != nullptr)
            ok->click();
        else
            box->done(QMessageBox::Cancel);
    });
    poll.start(10);
    Show();
    return seen;
}

void WindowDriver::Later(std::function<void()> Routine) { QTimer::singleShot(0, qApp, std::move(Routine)); }

void WindowDriver::Click(const TControl* Button) { qobject_cast<QAbstractButton*>(Button->Handle())->click(); }

void WindowDriver::Type(const TControl* Control, const std::u16string& Text)
{
    for (const char16_t typed : Text) {
        // The key code is 0 and only the text counts, so characters without a key of their own can
        // be typed too. Each UTF-16 unit becomes one press, with no release.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(typed)));
        QApplication::sendEvent(Control->Handle(), &press);
    }
}

void WindowDriver::PressKey(const TControl* Control, uint16_t Key, TShiftState Shift, bool Keypad)
{
    QKeyEvent press(QEvent::KeyPress, QtKey(Key, Keypad), Modifiers(Shift, Keypad), KeyText(Key, Shift));
    QApplication::sendEvent(Control->Handle(), &press);
}

void WindowDriver::PressTab(const TForm& Window, bool Forward)
{
    // Asked afresh at each call, because the previous Tab moved the focus. With no focus widget
    // the key goes to the window itself.
    QWidget* focus = Window.Handle()->focusWidget();
    // Qt has a key code of its own for Shift+Tab, sent together with the Shift modifier.
    QKeyEvent press(QEvent::KeyPress, Forward ? Qt::Key_Tab : Qt::Key_Backtab,
                    Forward ? Qt::NoModifier : Qt::ShiftModifier);
    QApplication::sendEvent(focus != nullptr ? focus : Window.Handle(), &press);
}

void WindowDriver::ClickCloseButton(const TForm& Window)
{
    QCloseEvent click;
    // Sent to the QWindow, where the platform's close request arrives too, so the widget gets it
    // by the usual route.
    QApplication::sendEvent(Window.Handle()->windowHandle(), &click);
}

std::optional<std::string> WindowDriver::SystemBytes(const std::u16string& Text)
{
    const QString text = QString::fromUtf16(Text.data(), qsizetype(Text.size()));
    const QByteArray bytes = text.toLocal8Bit();
    // A character the code page lacks comes back as a replacement, so the round trip no longer
    // equals the text.
    if (QString::fromLocal8Bit(bytes) != text) return std::nullopt;
    return bytes.toStdString();
}

bool WindowDriver::SystemCodePageIsAlwaysUtf8() { return true; }

std::string WindowDriver::WindowTitle(const TForm& Window) { return FromQString(Window.Handle()->windowTitle()); }

TitleBarSeen WindowDriver::TitleBar(const TForm& Window)
{
    const Qt::WindowFlags flags = Window.Handle()->windowFlags();
    return {.SystemMenu = flags.testFlag(Qt::WindowSystemMenuHint),
            .Minimize = flags.testFlag(Qt::WindowMinimizeButtonHint),
            .Maximize = flags.testFlag(Qt::WindowMaximizeButtonHint)};
}

bool WindowDriver::WindowShown(const TForm& Window)
{
    const QWindow* window = Window.Handle()->windowHandle();
    // isVisible alone is Qt's flag; a non-null handle shows that the platform window has been
    // created.
    return window != nullptr && window->isVisible() && window->handle() != nullptr;
}

FontSeen WindowDriver::FontOf(const TControl* Control)
{
    const QFont font = Control->Handle()->font();
    const QFontInfo made(font);
    // Face and size are those asked for, while weight and pitch come from the font that was
    // actually matched.
    return {.Face = font.family().toStdString(),
            .Points = font.pointSize(),
            .Bold = made.bold(),
            .FixedPitch = made.fixedPitch()};
}

bool WindowDriver::FaceInstalled(const std::string& Face)
{
    return QFontDatabase::hasFamily(QString::fromStdString(Face));
}

Extent WindowDriver::TextExtent(const TControl* Control)
{
    const QFontMetrics metrics(Control->Handle()->font());
    // Reading the property by name serves labels, buttons and edit boxes alike; a widget without
    // it measures as zero width.
    return {metrics.horizontalAdvance(Control->Handle()->property("text").toString()), metrics.height()};
}

// The region is empty for a hidden widget too, so the answer speaks of clipping only for a control
// that is visible.
bool WindowDriver::ClippedAway(const TControl* Control) { return Control->Handle()->visibleRegion().isEmpty(); }

bool WindowDriver::Masked(const TControl* Edit)
{
    const auto* box = qobject_cast<const QLineEdit*>(Edit->Handle());
    // Other echo modes, such as showing nothing, count as masked as well; a widget that is not a
    // line edit does not.
    return box != nullptr && box->echoMode() != QLineEdit::Normal;
}

// Qt's widgets keep their tips themselves and show them without the program's loop.
void WindowDriver::RestMouseOn(const TControl*) {}

std::string WindowDriver::ToolTip(const TControl* Control) { return FromQString(Control->Handle()->toolTip()); }

std::map<std::string, std::string> WindowDriver::ToolTips(const TForm& Window, const std::vector<const char*>& Names)
{
    std::map<std::string, std::string> shown;
    for (const char* name : Names) {
        const QString tip = dynamic_cast<TControl*>(Window.FindComponent(name))->Handle()->toolTip();
        // Controls without a tip are left out of the map rather than entered with an empty string.
        if (!tip.isEmpty()) shown[name] = tip.toStdString();
    }
    return shown;
}

bool WindowDriver::HasScrollBars(const TControl* Control)
{
    // Visibility is asked relative to the control, so a bar is found even while the window itself
    // is hidden.
    for (const QScrollBar* bar : Control->Handle()->findChildren<QScrollBar*>())
        if (bar->isVisibleTo(Control->Handle())) return true;
    return false;
}

Picture WindowDriver::Paint(const TControl* Control)
{
    QWidget* widget = Control->Handle();
    // The contents rectangle leaves out the frame. RGB32 pixels carry 0xFF in the top byte, which
    // the mask below removes: white 0xFFFFFFFF becomes 0xFFFFFF.
    const QImage image = widget->grab(widget->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    Picture picture{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) picture.Pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
    return picture;
}

int WindowDriver::StatusPanelCount(const TControl* Bar) { return int(Panels(Bar).size()); }

std::string WindowDriver::StatusText(const TControl* Bar, int Panel)
{
    // at throws for a panel number out of range; a negative one turns into a huge index and throws
    // as well.
    return FromQString(Panels(Bar).at(size_t(Panel))->text());
}

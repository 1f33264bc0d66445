#include "TMemo.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace {

class MemoEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Gets the virtual key code and shift state; returns the key code the memo goes on with.
    std::function<uint16_t(uint16_t, TShiftState)> KeyDown;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};

uint16_t VirtualKey(const QKeyEvent& Event)
{
    const int key = Event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return uint16_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return uint16_t(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return uint16_t(Event.nativeVirtualKey() & 0xFFFF);
    }
}

TShiftState ShiftState(const QKeyEvent& Event)
{
    TShiftState shift = 0;
    const Qt::KeyboardModifiers modifiers = Event.modifiers();
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

void MemoEdit::keyPressEvent(QKeyEvent* Event)
{
    if (KeyDown && KeyDown(VirtualKey(*Event), ShiftState(*Event)) == 0) {
        Event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(Event);
}

// Owned by the parent widget. Keeps every line for the window's life, so no undo history.
MemoEdit* NewMemo(TControl* Parent)
{
    auto* edit = new MemoEdit(Parent->Handle());
    edit->setUndoRedoEnabled(false);
    edit->setFrameShape(QFrame::StyledPanel);
    return edit;
}

} // namespace

TMemo::TMemo(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, NewMemo(AParent)),
      Lines_(std::make_unique<TStrings>(static_cast<QPlainTextEdit*>(Handle())))
{
    static_cast<MemoEdit*>(Handle())->KeyDown = [this](uint16_t Key, TShiftState Shift) {
        RunHandler([&] {
            if (OnKeyDown) OnKeyDown(this, Key, Shift);
        });
        return Key;
    };
}

TMemo::~TMemo()
{
    if (QWidget* widget = Handle()) static_cast<MemoEdit*>(widget)->KeyDown = nullptr;
}

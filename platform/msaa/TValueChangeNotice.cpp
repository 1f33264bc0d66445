/*
 * Limits value notices with a window timer: changes at 0, 100 and 200 ms give notices at 0 and 250
 * ms.
 */
#include "TValueChangeNotice.h"

TValueChangeNotice::~TValueChangeNotice()
{
    // The timer's number is this object's address, so a later tick would reach a destroyed object.
    if (waiting_) KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
}

void TValueChangeNotice::Changed()
{
    if (waiting_) {
        pending_ = true;
        return;
    }
    Notify();
    // The timer's number is this object, which the timer's routine gets back.
    waiting_ = SetTimer(window_, reinterpret_cast<UINT_PTR>(this), kPeriod, Tick) != 0;
}

void CALLBACK TValueChangeNotice::Tick(HWND, UINT, UINT_PTR Id, DWORD)
{
    auto* notice = reinterpret_cast<TValueChangeNotice*>(Id);
    if (notice->pending_) {
        notice->pending_ = false;
        notice->Notify();
        // The timer keeps running, so another full period follows this notice.
        return;
    }
    KillTimer(notice->window_, Id);
    notice->waiting_ = false;
}

void TValueChangeNotice::Notify() const
{
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
}

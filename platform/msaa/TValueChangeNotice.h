#pragma once
// Tells accessibility clients that a window's value changed (EVENT_OBJECT_VALUECHANGE on its client
// area), at once for a first change and then at most once a period however many come: a reader
// reading each block of a flood would fall behind it. Main thread.

#include <windows.h>

class TValueChangeNotice {
public:
    explicit TValueChangeNotice(HWND Window) : window_(Window) {}
    TValueChangeNotice(const TValueChangeNotice&) = delete;
    TValueChangeNotice& operator=(const TValueChangeNotice&) = delete;
    ~TValueChangeNotice();

    // The least time between two notices, in milliseconds.
    static constexpr UINT kPeriod = 250;

    // The value has changed.
    void Changed();

private:
    static void CALLBACK Tick(HWND Window, UINT Message, UINT_PTR Id, DWORD Time);
    void Notify() const;

    HWND window_;
    bool waiting_ = false; // a notice was given less than a period ago: the timer runs
    bool pending_ = false; // a change came since
};

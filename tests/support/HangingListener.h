#pragma once
// A port on 127.0.0.1 on which connecting hangs: its one-place backlog is already taken, so the
// system drops further connection requests and the client keeps retrying, as towards an address
// where nothing answers. The thread that made it.

#include <cstdint>

class HangingListener {
public:
    HangingListener();
    ~HangingListener();
    HangingListener(const HangingListener&) = delete;
    HangingListener& operator=(const HangingListener&) = delete;

    uint16_t Port() const { return port_; }

private:
    int listen_ = -1;
    int filler_ = -1;
    uint16_t port_ = 0;
};

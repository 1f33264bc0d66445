/*
 * Takes up the listener's backlog of 0 with one connection that is never accepted.
 */
#include "HangingListener.h"

#include "SocketShim.h"

HangingListener::HangingListener()
{
    listen_ = SocketShim::ListenOnLoopback(port_, 0);
    filler_ = SocketShim::ConnectToLoopback(port_);
}

HangingListener::~HangingListener()
{
    SocketShim::Close(filler_);
    SocketShim::Close(listen_);
}
